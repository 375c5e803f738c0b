/*
 * Reads squad members out of spreadsheet rows. The first kept row decides how columns are found:
 * by header, as a single column of names, or by fixed position. One loop then reads the rows the
 * same way for all three, with an unset column index standing for a column the sheet does not
 * have.
 */
#include "football/SquadSheet.h"

#include "sheets/SheetText.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace tvx {

using namespace sheettext;

namespace {

// A shirt number: "10" and "10.0" (a number cell exported with its fraction)
// both give 10; otherwise every digit of the cell, so "Nº 10" and "10a" give 10.
int shirtNumber(const QString &text)
{
    // Collecting every digit of "10.0" would give 100, so this form is recognised first and only
    // its whole part is used.
    static const QRegularExpression &wholeWithZeroFraction =
        *new QRegularExpression(QStringLiteral("^([0-9]+)[.,]0+$"));
    const QRegularExpressionMatch match = wholeWithZeroFraction.match(text);
    const auto n = collectedDigits(match.hasMatch() ? match.captured(1) : text);
    // A cell with no digits, or a number too large for int, gives 0.
    if (!n || *n > std::numeric_limits<int>::max())
        return 0;
    return int(*n);
}

bool isYes(const QString &text)
{
    static const QStringList &yes = *new QStringList{"s", "sim", "x", "1", "t", "titular", "yes", "y", "c"};
    return yes.contains(fold(text));
}

} // namespace

std::vector<Player> SquadSheet::players(const SheetRows &rows)
{
    const SheetRows kept = keptRows(rows);
    if (kept.empty())
        return {};

    QStringList header;
    for (const QString &c : kept.front())
        header << fold(c);
    std::optional<qsizetype> name = findColumn(header, {u"nome", u"jogador", u"name", u"atleta"});
    std::optional<qsizetype> number, position, starter, captain, yellow;
    size_t first = 0;
    // Only a name column marks the row as a header; the data then starts one row later.
    if (name) {
        number = findColumn(header, {u"numero", u"num", u"no", u"n", u"nº", u"n°", u"camisa", u"#"});
        position = findColumn(header, {u"posicao", u"pos", u"funcao"});
        starter = findColumn(header, {u"titular", u"titulares", u"starter", u"tit"});
        captain = findColumn(header, {u"capitao", u"cap", u"captain"});
        yellow = findColumn(header, {u"amarelos", u"amarelo", u"cartoes", u"ca"});
        first = 1;
    } else if (kept.front().size() == 1 && !wholeNumber(trimSpaces(kept.front().front()))) {
        name = 0; // a plain list of names
    } else {
        // With no header, the order is number, name, position, starter, and the first row is
        // already a player.
        number = 0;
        name = 1;
        position = 2;
        starter = 3;
    }

    std::vector<Player> players;
    for (size_t r = first; r < kept.size(); ++r) {
        const QStringList &row = kept[r];
        const size_t p = r - first;
        Player player;
        player.name = cell(row, name);
        if (player.name.isEmpty())
            continue;
        player.number = number ? std::min<qint64>(shirtNumber(cell(row, number)), limits::shirt) : 0;
        player.position = cell(row, position).toUpper();
        const QString starterCell = cell(row, starter);
        // The fallback works per row: an empty starter cell uses the row's place, while a filled
        // one decides by itself.
        player.starter = starterCell.isEmpty() ? p < 11 : isYes(starterCell);
        player.captain = captain && isYes(cell(row, captain));
        player.yellowCards = yellow ? std::min<qint64>(shirtNumber(cell(row, yellow)), limits::count) : 0;
        players.push_back(std::move(player));
    }
    return players;
}

} // namespace tvx
