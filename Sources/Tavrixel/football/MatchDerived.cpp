// Values computed from the match and never stored.

#include "football/Match.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tvx {

namespace {

// Seconds to whole seconds, clamped first so no conversion can overflow.
qint64 wholeSeconds(double seconds)
{
    // Truncation keeps 59.9 at 59, so a second shows only once it is complete; a negative input
    // gives 0.
    return qint64(std::trunc(std::clamp(seconds, 0.0, 1.0e15)));
}

} // namespace

QString boardText(MatchPeriod period)
{
    switch (period) {
    case MatchPeriod::preGame: return QStringLiteral("PRÉ-JOGO");
    case MatchPeriod::first: return QStringLiteral("1T");
    case MatchPeriod::halftime: return QStringLiteral("INTERVALO");
    case MatchPeriod::second: return QStringLiteral("2T");
    case MatchPeriod::extra1: return QStringLiteral("1P");
    case MatchPeriod::extra2: return QStringLiteral("2P");
    case MatchPeriod::penalties: return QStringLiteral("PÊNALTIS");
    case MatchPeriod::fullTime: return QStringLiteral("FIM");
    }
    return {};
}

QString periodName(MatchPeriod period)
{
    switch (period) {
    case MatchPeriod::preGame: return QStringLiteral("Pré-jogo");
    case MatchPeriod::first: return QStringLiteral("1º tempo");
    case MatchPeriod::halftime: return QStringLiteral("Intervalo");
    case MatchPeriod::second: return QStringLiteral("2º tempo");
    case MatchPeriod::extra1: return QStringLiteral("1º tempo da prorrogação");
    case MatchPeriod::extra2: return QStringLiteral("2º tempo da prorrogação");
    case MatchPeriod::penalties: return QStringLiteral("Pênaltis");
    case MatchPeriod::fullTime: return QStringLiteral("Fim de jogo");
    }
    return {};
}

// True only for the two halves and the two extra-time periods. The shootout does not count as
// playing, so minuteText gives it no minute.
bool isPlaying(MatchPeriod period)
{
    return period == MatchPeriod::first || period == MatchPeriod::second ||
           period == MatchPeriod::extra1 || period == MatchPeriod::extra2;
}

// Own goals count as goals here. eventBanner relies on that to choose its fallback line when no
// player is named.
bool isGoal(EventKind kind)
{
    return kind == EventKind::goal || kind == EventKind::penaltyGoal || kind == EventKind::ownGoal;
}

QString label(PlaceTarget target)
{
    switch (target) {
    case PlaceTarget::intro: return QStringLiteral("Apresentação");
    case PlaceTarget::lineupHome: return QStringLiteral("Escalação mandante");
    case PlaceTarget::lineupAway: return QStringLiteral("Escalação visitante");
    case PlaceTarget::officials: return QStringLiteral("Arbitragem");
    case PlaceTarget::crew: return QStringLiteral("Transmissão");
    case PlaceTarget::summary: return QStringLiteral("Resumo / placar");
    case PlaceTarget::penalties: return QStringLiteral("Pênaltis");
    case PlaceTarget::stats: return QStringLiteral("Estatísticas");
    case PlaceTarget::banner: return QStringLiteral("Banners de lance");
    }
    return {};
}

// The lookup goes through the stored text and the optional is dereferenced without a test, so a
// new SportsPanel value needs a PlaceTarget with the same stored value before it reaches this
// function.
PlaceTarget placeTarget(SportsPanel panel)
{
    // Every panel has the target of the same stored name.
    return *enumFromStoredValue<PlaceTarget>(storedValue(panel));
}

bool isLineup(SportsPanel panel)
{
    return panel == SportsPanel::lineupHome || panel == SportsPanel::lineupAway;
}

// The intro, both line-ups and the summary share the default case, as would a newly added target
// until it gets its own.
Placement SportsTheme::defaultPlacement(PlaceTarget target)
{
    switch (target) {
    case PlaceTarget::officials:
    case PlaceTarget::crew:
    case PlaceTarget::stats: return {0.5, 0.5, 0.9};
    case PlaceTarget::penalties: return {0.5, 0.82, 0.85};
    case PlaceTarget::banner: return {0.5, 0.78, 1.0};
    default: return {0.5, 0.5, 1.0};
    }
}

Placement SportsTheme::placement(PlaceTarget target) const
{
    // The map is keyed by stored text, not by enum value. A target the theme has no entry for gets
    // the built-in default, so the map may be partial or empty.
    const auto it = placements.constFind(storedValue(target));
    return it != placements.cend() ? *it : defaultPlacement(target);
}

QString foldedName(const QString &text)
{
    // Decomposition splits an accented letter into its base letter and a combining mark, which the
    // loop then drops: "São" becomes "sao". Letters without a decomposition, such as "ø", keep
    // their form. Dropping marks without this step would miss precomposed accents.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out.toCaseFolded();
}

// ---- match clock ------------------------------------------------------------

double Match::elapsedSeconds(const QDateTime &at) const
{
    // clockElapsed holds the time already banked, and a running clock adds the time since its
    // start. With 120 banked and a start 30.5 seconds before `at`, the result is 150.5. Nothing is
    // written back, so any moment can be asked for.
    double e = clockElapsed;
    if (clockRunning && clockStartedAt)
        e += double(clockStartedAt->msecsTo(at)) / 1000.0;
    // NaN compares false with everything, so it needs its own test. A moment far enough before the
    // start would give a negative time, which also becomes 0.
    return std::isnan(e) || e < 0 ? 0 : e;
}

// Minutes already played when the period begins, added to the period's own elapsed time by
// clockText and minuteText. With halves of 45 and extra periods of 15, the second half starts at
// 45, the first extra period at 90 and the second at 105. A clock that restarts each period has
// base 0 throughout.
qint64 Match::periodBaseMinutes() const
{
    if (clockPerHalf)
        return 0;
    switch (period) {
    case MatchPeriod::preGame:
    case MatchPeriod::first: return 0;
    case MatchPeriod::halftime:
    case MatchPeriod::second: return halfLength;
    case MatchPeriod::extra1: return 2 * halfLength;
    case MatchPeriod::extra2: return 2 * halfLength + extraLength;
    case MatchPeriod::penalties:
    case MatchPeriod::fullTime: return 2 * halfLength;
    }
    return 0;
}

QString Match::clockText(const QDateTime &at) const
{
    // In a second half with base 45, 754.9 elapsed seconds become 754 + 2700 = 3454, shown as
    // 57:34. Minutes are padded to two digits but not cut, so 105:00 stays whole.
    const qint64 s = wholeSeconds(elapsedSeconds(at)) + periodBaseMinutes() * 60;
    return QStringLiteral("%1:%2")
        .arg(s / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString Match::minuteText(const QDateTime &at) const
{
    // Breaks, the shootout and the time before and after the match have no minute, so callers must
    // accept an empty text.
    if (!isPlaying(period))
        return {};
    // The cap keeps the later conversions to qint64 within range.
    const double e = std::min(elapsedSeconds(at), 1.0e15);
    const bool extra = period == MatchPeriod::extra1 || period == MatchPeriod::extra2;
    const qint64 length = extra ? extraLength : halfLength;
    const qint64 base = periodBaseMinutes();
    const double lengthSeconds = double(length) * 60;
    QString text;
    // Minutes count from 1, so the first second of the match is already 1'. With a base and length
    // of 45, 750 seconds give 45 + 12 + 1 = 58', and 2830 seconds are 130 past the length, giving
    // 90+3'. A period length of zero or less has no stoppage time and keeps the plain form.
    if (lengthSeconds < 1 || e < lengthSeconds)
        text = QString::number(base + qint64(e / 60) + 1) + '\'';
    else
        text = QString::number(base + length) + '+' +
               QString::number(qint64((e - lengthSeconds) / 60) + 1) + '\'';
    // With a per-period clock the base is 0 and the same minute occurs in several periods, so the
    // period's short text is added, as in 13' 2T.
    if (clockPerHalf)
        text += ' ' + boardText(period);
    return text;
}

// ---- cards and statistics -----------------------------------------------------

qint64 Match::yellowCards(Side side) const
{
    return std::count_if(events.begin(), events.end(), [side](const MatchEvent &e) {
        return e.side == side && (e.kind == EventKind::yellow || e.kind == EventKind::secondYellow);
    });
}

// A second yellow counts both here and in yellowCards: a player shown a yellow and then a second
// yellow adds two yellows and one red to the side.
qint64 Match::redCards(Side side) const
{
    return std::count_if(events.begin(), events.end(), [side](const MatchEvent &e) {
        return e.side == side && (e.kind == EventKind::secondYellow || e.kind == EventKind::red);
    });
}

// Counts by player id alone, whatever side the event carries.
qint64 Match::matchYellows(const QUuid &player) const
{
    return std::count_if(events.begin(), events.end(), [&](const MatchEvent &e) {
        return e.playerID == player &&
               (e.kind == EventKind::yellow || e.kind == EventKind::secondYellow);
    });
}

bool Match::isSentOff(const QUuid &player) const
{
    return std::any_of(events.begin(), events.end(), [&](const MatchEvent &e) {
        return e.playerID == player && (e.kind == EventKind::secondYellow || e.kind == EventKind::red);
    });
}

std::vector<StatLine> Match::statRows() const
{
    std::vector<StatLine> rows;
    std::copy_if(stats.begin(), stats.end(), std::back_inserter(rows),
                 [](const StatLine &s) { return s.enabled; });
    // The card rows are counted from the events at each call and follow the enabled stored rows,
    // so they keep step with the log and never enter stats.
    if (statsShowCards) {
        StatLine yellow;
        yellow.label = QStringLiteral("Cartões amarelos");
        yellow.home = yellowCards(Side::home);
        yellow.away = yellowCards(Side::away);
        StatLine red;
        red.label = QStringLiteral("Cartões vermelhos");
        red.home = redCards(Side::home);
        red.away = redCards(Side::away);
        rows.push_back(yellow);
        rows.push_back(red);
    }
    return rows;
}

QString Match::autoSummaryTitle() const
{
    // A title typed by the user wins in every period; the texts below are only the fallback.
    if (!summaryTitle.isEmpty())
        return summaryTitle;
    switch (period) {
    case MatchPeriod::halftime: return QStringLiteral("INTERVALO");
    case MatchPeriod::penalties: return QStringLiteral("FIM DO TEMPO NORMAL");
    case MatchPeriod::fullTime: return QStringLiteral("FIM DE JOGO");
    default: return QStringLiteral("PLACAR");
    }
}

// ---- squads -------------------------------------------------------------------

std::optional<Player> Team::player(const std::optional<QUuid> &id) const
{
    // No id and an unknown id both give nullopt. A match is returned as a copy, so changing it
    // does not alter the squad.
    if (!id)
        return std::nullopt;
    for (const Player &p : players)
        if (p.id == *id)
            return p;
    return std::nullopt;
}

// Squad order is kept, and fieldLayout depends on it to fill the lines from the front of the list.
std::vector<Player> Team::starters() const
{
    std::vector<Player> out;
    std::copy_if(players.begin(), players.end(), std::back_inserter(out),
                 [](const Player &p) { return p.starter; });
    return out;
}

std::vector<Player> Team::reserves() const
{
    std::vector<Player> out;
    std::copy_if(players.begin(), players.end(), std::back_inserter(out),
                 [](const Player &p) { return !p.starter; });
    return out;
}

namespace {

bool isKeeperWord(const QString &position)
{
    // Entries must be written as foldedName returns them, lower case and without accents, or they
    // can never match. The list is allocated once and never destroyed.
    static const QStringList &words = *new QStringList{"gol", "gk", "g", "goleiro", "goalkeeper"};
    // Drawn on every frame: a long text is no such word, and is not folded.
    const QStringView word = QStringView(position).trimmed();
    // The length test must stay on the left, since it is what spares long texts the folding.
    return word.size() <= 32 && words.contains(foldedName(word.toString()).trimmed());
}

// Line sizes of a formation text such as "4-4-2"; numbers too large to be a
// line are dropped like words.
std::vector<qint64> formationSizes(const QString &formation)
{
    static const QRegularExpression &notDigit = *new QRegularExpression(QStringLiteral("\\D"));
    std::vector<qint64> sizes;
    for (const QString &piece : formation.split(notDigit, Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 n = piece.toLongLong(&ok);
        // toLongLong reports failure on overflow, and a zero is dropped too, so "4-0-6" gives 4
        // and 6. The upper bound also keeps the sum in fieldLayout small.
        if (ok && n >= 1 && n <= 1000)
            sizes.push_back(n);
    }
    return sizes;
}

// Used when the formation does not fit the number of outfield players. Seven players give 2, 2, 3
// and five give 1, 1, 3. A single player gives 1, 1, one more than there are, which fieldLayout
// cuts back.
std::vector<qint64> fallbackSizes(qint64 n)
{
    if (n == 0)
        return {};
    if (n == 10)
        return {4, 4, 2};
    const qint64 a = n < 3 ? 1 : n / 3;
    std::vector<qint64> sizes{a, a};
    if (n - 2 * a > 0)
        sizes.push_back(n - 2 * a);
    return sizes;
}

} // namespace

Team::FieldLayout Team::fieldLayout() const
{
    // This is a copy, so cutting and erasing below leave the squad untouched.
    std::vector<Player> eleven = starters();
    if (eleven.size() > 11)
        eleven.resize(11);
    FieldLayout layout;
    if (eleven.empty())
        return layout;
    auto keeper = std::find_if(eleven.begin(), eleven.end(),
                               [](const Player &p) { return isKeeperWord(p.position); });
    // With no keeper word among the starters, the first one listed takes the goal.
    if (keeper == eleven.end())
        keeper = eleven.begin();
    // The copy must come before the erase, which invalidates the iterator.
    layout.keeper = *keeper;
    eleven.erase(keeper);

    const qint64 n = qint64(eleven.size());
    // Its numbers come first; a pasted text is not read to its end on every frame.
    std::vector<qint64> sizes = formationSizes(formation.left(100));
    qint64 sum = 0;
    for (qint64 k : sizes)
        sum += k;
    // A formation is used only if it accounts for every outfield player: "4-3-3" with nine of them
    // is replaced by 3, 3, 3.
    if (sum != n)
        sizes = fallbackSizes(n);
    qint64 p = 0;
    for (qint64 k : sizes) {
        // The end is held to n and an empty line is skipped, so sizes adding up to more than n
        // cannot read past the players.
        const qint64 end = std::min(n, p + k);
        if (end > p)
            layout.lines.emplace_back(eleven.begin() + p, eleven.begin() + end);
        p = end;
    }
    return layout;
}

std::vector<SubPair> MatchEvent::subPairs() const
{
    if (kind != EventKind::substitution)
        return {};
    // The event's own fields form the first pair, and extraSubs adds the others made at the same
    // stop, in order.
    std::vector<SubPair> pairs{{playerName, playerNumber, outName, outNumber}};
    pairs.insert(pairs.end(), extraSubs.begin(), extraSubs.end());
    return pairs;
}

} // namespace tvx
