/*
 * Trims, folds and parses cell text, and finds rows and columns in a sheet. Headers are compared
 * in folded form on both sides: findColumn() needs a header already passed through fold() and
 * synonyms written that way. Both number readers end in decimal(), which checks digits and
 * overflow.
 */
#include "sheets/SheetText.h"

#include <QList>

#include <limits>

namespace tvx::sheettext {

bool isSpace(QChar c)
{
    return c == QChar('\t') || c.category() == QChar::Separator_Space;
}

bool isSpaceOrLineEnd(QChar c)
{
    if (isSpace(c))
        return true;
    switch (c.unicode()) {
    case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

template <typename Pred>
static QString trimmed(QStringView text, Pred pred)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && pred(text[begin]))
        ++begin;
    // Stops at begin, so text made only of matching characters gives an empty string and not a
    // negative length.
    while (end > begin && pred(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

QString trimSpaces(QStringView text)
{
    return trimmed(text, isSpace);
}

QString trimAll(QStringView text)
{
    return trimmed(text, isSpaceOrLineEnd);
}

QString fold(QStringView text)
{
    // Canonical (not compatibility) decomposition: "º" and "°" stay as they are.
    const QString decomposed = text.toString().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed) {
        // Once decomposed, "ç" is a plain "c" followed by a combining cedilla, so dropping the
        // mark leaves "c".
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        out.append(c);
    }
    return trimSpaces(out.toCaseFolded().normalized(QString::NormalizationForm_C));
}

static std::optional<qint64> decimal(QStringView digits, bool negative)
{
    if (digits.isEmpty())
        return std::nullopt;
    const qint64 limit = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (QChar c : digits) {
        if (c < QChar('0') || c > QChar('9'))
            return std::nullopt;
        const int d = c.unicode() - '0';
        // Tested before multiplying, so value cannot overflow. At 922337203685477580 a next digit
        // 7 just fits and an 8 is refused; as the sign is applied last, the lowest 64-bit value is
        // refused too.
        if (value > (limit - d) / 10)
            return std::nullopt;
        value = value * 10 + d;
    }
    return negative ? -value : value;
}

std::optional<qint64> wholeNumber(QStringView text)
{
    bool negative = false;
    // Takes one sign at most: in "+-5" the second reaches decimal(), which refuses it.
    if (!text.isEmpty() && (text[0] == QChar('+') || text[0] == QChar('-'))) {
        negative = text[0] == QChar('-');
        text = text.mid(1);
    }
    return decimal(text, negative);
}

std::optional<qint64> collectedDigits(QStringView text)
{
    QString digits;
    // Goes by code points, so a character above 16 bits is seen whole. "12 a 3" gives 123, while
    // "2½" gives none, because "½" counts as numeric and decimal() refuses it.
    for (char32_t c : text.toUcs4())
        if (QChar::isNumber(c)) {
            if (c > 0xFFFF)
                return std::nullopt;
            digits.append(QChar(char16_t(c)));
        }
    return decimal(digits, false);
}

std::vector<QStringList> keptRows(const std::vector<QStringList> &rows)
{
    std::vector<QStringList> kept;
    for (const QStringList &row : rows) {
        for (const QString &c : row) {
            if (!trimSpaces(c).isEmpty()) {
                // The row is copied whole, blank cells included, so column positions still hold.
                kept.push_back(row);
                break;
            }
        }
    }
    return kept;
}

std::optional<qsizetype> findColumn(const QStringList &foldedHeader, std::initializer_list<const char16_t *> synonyms)
{
    // Columns are the outer loop, so their order beats that of the synonyms: "title" in column 0
    // wins over "nome" in column 1.
    for (qsizetype i = 0; i < foldedHeader.size(); ++i)
        for (const char16_t *synonym : synonyms)
            if (foldedHeader[i] == QStringView(synonym))
                return i;
    return std::nullopt;
}

QString cell(const QStringList &row, std::optional<qsizetype> column)
{
    if (!column || *column < 0 || *column >= row.size())
        return {};
    return trimAll(row[*column]);
}

} // namespace tvx::sheettext
