#pragma once

#include "core/FieldTable.h"
#include "core/RGBA.h"
#include "core/ShowEnums.h"
#include "graphics/Placement.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

// The football match document: teams, squads, score, clock, events,
// shoot-out, statistics, officials and the football look. Plain values; every
// record names its fields once in its table.
namespace tvx {

enum class MatchPeriod { preGame, first, halftime, second, extra1, extra2, penalties, fullTime };
enum class EventKind { goal, penaltyGoal, ownGoal, yellow, secondYellow, red, substitution };
enum class Side { home, away };
enum class TickerTeams { home, away, both };
enum class TickerContent { starters, reserves, all };
enum class GoalAnimStyle { scorebug, fullscreen, off };
// The full-screen football panels; which one is on air is never saved.
enum class SportsPanel { intro, lineupHome, lineupAway, officials, crew, summary, penalties, stats };
// The graphics the operator can move and scale.
enum class PlaceTarget { intro, lineupHome, lineupAway, officials, crew, summary, penalties, stats, banner };

template <> const EnumNames<MatchPeriod> &enumNames<MatchPeriod>();
template <> const EnumNames<EventKind> &enumNames<EventKind>();
template <> const EnumNames<Side> &enumNames<Side>();
template <> const EnumNames<TickerTeams> &enumNames<TickerTeams>();
template <> const EnumNames<TickerContent> &enumNames<TickerContent>();
template <> const EnumNames<GoalAnimStyle> &enumNames<GoalAnimStyle>();
template <> const EnumNames<SportsPanel> &enumNames<SportsPanel>();
template <> const EnumNames<PlaceTarget> &enumNames<PlaceTarget>();

inline Side otherSide(Side side) { return side == Side::home ? Side::away : Side::home; }
// The scorebug's period label ("1T", "INTERVALO", ...).
QString boardText(MatchPeriod period);
// The period's full name, as the desk and the remote state show it.
QString periodName(MatchPeriod period);
bool isPlaying(MatchPeriod period);
bool isGoal(EventKind kind);
// The name of a placeable graphic in the match settings.
QString label(PlaceTarget target);
PlaceTarget placeTarget(SportsPanel panel);
bool isLineup(SportsPanel panel);

// Bounds of the numbers a file may bring; larger ones are clamped on reading
// and counters stop there instead of overflowing.
namespace limits {
inline constexpr qint64 score = 999;
inline constexpr qint64 shirt = 9999;
inline constexpr qint64 minutes = 1000;     // period lengths and added time
inline constexpr qint64 count = 1000000;    // statistics and card counts
inline constexpr double seconds = 1.0e7;    // elapsed clock time, about 115 days
} // namespace limits

struct Player {
    QUuid id = QUuid::createUuid();
    qint64 number = 0;
    QString name;
    QString position;
    bool starter = true;
    bool captain = false;
    qint64 yellowCards = 0;

    static constexpr auto fields()
    {
        using namespace fields;
        using P = Player;
        return std::tuple{field("id", &P::id),
                          field("number", &P::number, clamped(0, limits::shirt)),
                          field("name", &P::name),
                          field("position", &P::position),
                          field("starter", &P::starter),
                          field("captain", &P::captain),
                          field("yellowCards", &P::yellowCards, clamped(0, limits::count))};
    }
    bool operator==(const Player &o) const { return fields::equal(*this, o); }
};

struct SubPair {
    QString inName;
    qint64 inNumber = 0;
    QString outName;
    qint64 outNumber = 0;

    static constexpr bool everyKeyStored = true;
    static constexpr auto fields()
    {
        using namespace fields;
        using S = SubPair;
        return std::tuple{field("inName", &S::inName),
                          field("inNumber", &S::inNumber, clamped(0, limits::shirt)),
                          field("outName", &S::outName),
                          field("outNumber", &S::outNumber, clamped(0, limits::shirt))};
    }
    bool operator==(const SubPair &o) const { return fields::equal(*this, o); }
};

struct MatchEvent {
    QUuid id = QUuid::createUuid();
    EventKind kind = EventKind::goal;
    Side side = Side::home;
    QString minute;  // as logged: 23' 1T, 45+2'
    std::optional<QUuid> playerID;
    QString playerName;   // a substitution: the player coming on
    qint64 playerNumber = 0;
    QString outName;      // a substitution: the player going off
    qint64 outNumber = 0;
    std::vector<SubPair> extraSubs;

    static constexpr auto fields()
    {
        using namespace fields;
        using E = MatchEvent;
        return std::tuple{field("id", &E::id),
                          field("kind", &E::kind, required),
                          field("side", &E::side, required),
                          field("minute", &E::minute),
                          field("playerID", &E::playerID),
                          field("playerName", &E::playerName),
                          field("playerNumber", &E::playerNumber, clamped(0, limits::shirt)),
                          field("outName", &E::outName),
                          field("outNumber", &E::outNumber, clamped(0, limits::shirt)),
                          field("extraSubs", &E::extraSubs)};
    }
    bool operator==(const MatchEvent &o) const { return fields::equal(*this, o); }

    // A substitution's own pair, then its further pairs; empty for other kinds.
    std::vector<SubPair> subPairs() const;
};

struct StatLine {
    QUuid id = QUuid::createUuid();
    QString label;
    qint64 home = 0;
    qint64 away = 0;
    bool isPercent = false;  // home and away are shares in percent
    bool enabled = true;

    static constexpr bool everyKeyStored = true;
    static constexpr auto fields()
    {
        using namespace fields;
        using S = StatLine;
        return std::tuple{field("id", &S::id),
                          field("label", &S::label),
                          field("home", &S::home),  // its range depends on the row's kind: `fromJson`
                          field("away", &S::away, clamped(0, limits::count)),
                          field("isPercent", &S::isPercent),
                          field("enabled", &S::enabled)};
    }
    bool operator==(const StatLine &o) const { return fields::equal(*this, o); }

    // The desk's own range: a count from 0; a home share may go below 0
    // only by swapping sides with a share above 100 % (it becomes 100 − share).
    static StatLine fromJson(const QJsonObject &object, json::Issues *issues, const QString &context);

    // The seven rows of a new match, with fresh ids.
    static std::vector<StatLine> defaults();
};

// A match official or a member of the broadcast crew.
struct Official {
    QUuid id = QUuid::createUuid();
    QString role;
    QString name;

    static constexpr bool everyKeyStored = true;
    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{field("id", &Official::id), field("role", &Official::role),
                          field("name", &Official::name)};
    }
    bool operator==(const Official &o) const { return fields::equal(*this, o); }
};

struct Team {
    QString name = QStringLiteral("Mandante");
    QString short_ = QStringLiteral("MAN");  // "short" is a C++ keyword
    // The characters of `short_` the scorebug shows whole at its smallest
    // size: what the team editor takes.
    static constexpr int shortRoom = 4;
    std::optional<QString> crestPath;
    RGBA primary{0.05, 0.25, 0.65, 1.0};
    RGBA secondary{1.0, 1.0, 1.0, 1.0};
    RGBA tertiary{1.0, 0.8, 0.1, 1.0};
    RGBA gkColor{0.1, 0.1, 0.12, 1.0};
    QString formation = QStringLiteral("4-4-2");
    QString coach;
    std::vector<Player> players;  // in pitch order

    static constexpr auto fields()
    {
        using namespace fields;
        using T = Team;
        return std::tuple{field("name", &T::name),         field("short", &T::short_),
                          field("crestPath", &T::crestPath), field("primary", &T::primary),
                          field("secondary", &T::secondary), field("tertiary", &T::tertiary),
                          field("gkColor", &T::gkColor),   field("formation", &T::formation),
                          field("coach", &T::coach),       field("players", &T::players)};
    }
    bool operator==(const Team &o) const { return fields::equal(*this, o); }

    static Team awayDefaults();

    // The first player with that id; none for no id.
    std::optional<Player> player(const std::optional<QUuid> &id) const;
    std::vector<Player> starters() const;
    std::vector<Player> reserves() const;

    struct FieldLayout {
        std::optional<Player> keeper;
        std::vector<std::vector<Player>> lines;  // defence first
    };
    // The first eleven starters on the pitch, by the formation's line sizes.
    FieldLayout fieldLayout() const;
};

struct SportsTheme {
    qint64 version = 2;
    RGBA panelColor{0.05, 0.07, 0.13, 0.66};
    RGBA accentColor{1.0, 0.82, 0.1, 1.0};
    RGBA textColor{1.0, 1.0, 1.0, 1.0};
    RGBA scoreBoxColor{0.97, 0.97, 0.98, 1.0};
    RGBA scoreTextColor{0.06, 0.08, 0.12, 1.0};
    RGBA clockColor{0.08, 0.1, 0.18, 0.74};
    QString boldFont = QStringLiteral("AvenirNextCondensed-Bold");
    QString regularFont = QStringLiteral("AvenirNext-Medium");
    double bannerSeconds = 8.0;  // 0 or less: a banner stays until taken off
    double scorebugScale = 1.0;
    double animSeconds = 1.0;
    QMap<QString, Placement> placements;  // by `PlaceTarget` stored name
    bool goalAnimation = true;
    GoalAnimStyle goalStyle = GoalAnimStyle::scorebug;
    QString goalText = QStringLiteral("GOOOL");
    std::optional<QString> goalSoundPath;
    std::optional<QString> introSoundPath;
    bool playIntroWithPanel = true;
    double soundVolume = 1.0;

    static constexpr auto fields()
    {
        using namespace fields;
        using T = SportsTheme;
        return std::tuple{field("version", &T::version, clamped(0, 1000)),
                          field("panelColor", &T::panelColor),
                          field("accentColor", &T::accentColor),
                          field("textColor", &T::textColor),
                          field("scoreBoxColor", &T::scoreBoxColor),
                          field("scoreTextColor", &T::scoreTextColor),
                          field("clockColor", &T::clockColor),
                          field("boldFont", &T::boldFont),
                          field("regularFont", &T::regularFont),
                          field("bannerSeconds", &T::bannerSeconds, clamped(-1, 86400)),
                          field("scorebugScale", &T::scorebugScale, clamped(0, 100)),
                          field("animSeconds", &T::animSeconds, clamped(0, 3600)),
                          field("placements", &T::placements),
                          field("goalAnimation", &T::goalAnimation),
                          field("goalStyle", &T::goalStyle),
                          field("goalText", &T::goalText),
                          field("goalSoundPath", &T::goalSoundPath),
                          field("introSoundPath", &T::introSoundPath),
                          field("playIntroWithPanel", &T::playIntroWithPanel),
                          field("soundVolume", &T::soundVolume, clamped(0, 1))};
    }
    bool operator==(const SportsTheme &o) const { return fields::equal(*this, o); }

    // The operator's placement of a graphic, else its default one.
    Placement placement(PlaceTarget target) const;
    static Placement defaultPlacement(PlaceTarget target);

    // Colours and fonts are taken only from a stored form of version 2 or
    // later; an absent goal style follows the old on/off switch.
    static SportsTheme fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                                const QString &context = QStringLiteral("tema"));
};

struct Match {
    QString competition = QStringLiteral("Campeonato");
    QString venue;
    QString dateText;
    Team home;
    Team away = Team::awayDefaults();
    qint64 homeScore = 0;
    qint64 awayScore = 0;
    MatchPeriod period = MatchPeriod::preGame;
    qint64 halfLength = 45;
    qint64 extraLength = 15;
    bool clockPerHalf = true;  // false: minutes run on from the periods before
    TickerTeams tickerTeams = TickerTeams::both;
    TickerContent tickerContent = TickerContent::starters;
    double tickerSpeed = 130.0;
    qint64 stoppage = 0;
    bool clockRunning = false;
    double clockElapsed = 0;  // seconds up to the last start or stop
    std::optional<QDateTime> clockStartedAt;
    std::vector<MatchEvent> events;
    std::vector<bool> homePens;
    std::vector<bool> awayPens;
    std::vector<StatLine> stats = StatLine::defaults();
    bool statsShowCards = true;
    std::vector<Official> officials = defaultOfficials();
    std::vector<Official> crew = defaultCrew();
    QString summaryTitle;
    SportsTheme theme;

    static constexpr auto fields()
    {
        using namespace fields;
        using M = Match;
        return std::tuple{field("competition", &M::competition),
                          field("venue", &M::venue),
                          field("dateText", &M::dateText),
                          field("home", &M::home),
                          field("away", &M::away),
                          field("homeScore", &M::homeScore, clamped(0, limits::score)),
                          field("awayScore", &M::awayScore, clamped(0, limits::score)),
                          field("period", &M::period),
                          field("halfLength", &M::halfLength, clamped(0, limits::minutes)),
                          field("extraLength", &M::extraLength, clamped(0, limits::minutes)),
                          field("clockPerHalf", &M::clockPerHalf),
                          field("tickerTeams", &M::tickerTeams),
                          field("tickerContent", &M::tickerContent),
                          field("tickerSpeed", &M::tickerSpeed, clamped(-100000, 100000)),
                          field("stoppage", &M::stoppage, clamped(0, limits::minutes)),
                          field("clockRunning", &M::clockRunning),
                          field("clockElapsed", &M::clockElapsed, clamped(0, limits::seconds)),
                          field("clockStartedAt", &M::clockStartedAt),
                          field("events", &M::events),
                          field("homePens", &M::homePens),
                          field("awayPens", &M::awayPens),
                          field("stats", &M::stats),
                          field("statsShowCards", &M::statsShowCards),
                          field("officials", &M::officials),
                          field("crew", &M::crew),
                          field("summaryTitle", &M::summaryTitle),
                          field("theme", &M::theme)};
    }
    bool operator==(const Match &o) const { return fields::equal(*this, o); }

    static std::vector<Official> defaultOfficials();
    static std::vector<Official> defaultCrew();

    QJsonObject toJson() const;
    // Tolerant: a bad value falls back alone, a bad list element (event,
    // player, statistics row) is dropped alone; each leaves a reason.
    static Match fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                          const QString &context = QStringLiteral("partida"));

    Team &team(Side side) { return side == Side::home ? home : away; }
    const Team &team(Side side) const { return side == Side::home ? home : away; }
    qint64 &score(Side side) { return side == Side::home ? homeScore : awayScore; }
    qint64 score(Side side) const { return side == Side::home ? homeScore : awayScore; }
    std::vector<bool> &pens(Side side) { return side == Side::home ? homePens : awayPens; }

    // ---- derived values (MatchDerived.cpp) ----
    // Seconds of the current period at `at`; never below 0.
    double elapsedSeconds(const QDateTime &at) const;
    qint64 periodBaseMinutes() const;
    // "MM:SS", minutes not limited to two digits.
    QString clockText(const QDateTime &at) const;
    // The minute of an event logged at `at` ("23' 1T", "45+2'"); empty
    // outside the playing periods.
    QString minuteText(const QDateTime &at) const;
    qint64 yellowCards(Side side) const;
    qint64 redCards(Side side) const;
    qint64 matchYellows(const QUuid &player) const;
    bool isSentOff(const QUuid &player) const;
    // The enabled statistics, then the card rows when shown.
    std::vector<StatLine> statRows() const;
    QString autoSummaryTitle() const;
};

size_t qHash(const Match &match, size_t seed = 0) noexcept;

// Case- and accent-free form of a name, for matching typed or sheet text.
QString foldedName(const QString &text);

} // namespace tvx
