/*
 * Checks how a football match is written to JSON, read back and turned into derived values. The
 * document tests take the match from fullMatch, damage one place of its JSON with withKey, and
 * compare what is read with the original plus the expected change, while the Issues list shows
 * whether the reader reported it. The later tests fill small matches by hand and check the clock
 * texts, card counts, titles and field layouts computed from them. The tests share builders and
 * constants but no changing state, so their order does not matter; the fixture table, however,
 * leans on the exact values and list positions set in fullMatch.
 */
#include "core/show/SavedState.h"
#include "football/Match.h"

#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>

using namespace tvx;

namespace {

// A match with every record filled in and nothing at its default.
Match fullMatch(int playersPerSide = 3, int events = 4)
{
    Match m;
    m.competition = "Copa";
    m.venue = "Arena";
    m.dateText = "14/12";
    m.home.name = "Azul";
    m.home.crestPath = "/tmp/azul.png";
    m.home.coach = "Técnico";
    m.away.formation = "3-5-2";
    for (Team *t : {&m.home, &m.away})
        for (int i = 0; i < playersPerSide; ++i) {
            Player p;
            p.number = i + 1;
            p.name = QStringLiteral("Jogador %1").arg(i);
            p.position = i == 0 ? "GOL" : "ZAG";
            p.starter = i < 11;
            // The captain is at index 1 because the fixture table removes that player's "captain"
            // key and expects false; on another player the removal would change nothing.
            p.captain = i == 1;
            p.yellowCards = i % 2;
            t->players.push_back(p);
        }
    m.homeScore = 2;
    m.awayScore = 1;
    m.period = MatchPeriod::second;
    m.halfLength = 40;
    m.clockPerHalf = false;
    m.tickerTeams = TickerTeams::away;
    m.tickerContent = TickerContent::all;
    m.stoppage = 3;
    m.clockRunning = true;
    m.clockElapsed = 123.5;
    // The quarter second shows that fractions of a second survive the round trip; 0.25 is exact in
    // binary, so equality can be tested.
    m.clockStartedAt = json::dateFromJson(808000000.25);
    for (int i = 0; i < events; ++i) {
        MatchEvent e;
        // The default four events use the values 0 to 3 and alternate the sides; at least seven
        // events are needed to reach all the values this cast can give.
        e.kind = EventKind(i % 7);
        e.side = Side(i % 2);
        e.minute = QStringLiteral("%1' 2T").arg(i);
        // With no players per side there is no front() to take an id from, so a new one stands in.
        e.playerID = m.home.players.empty() ? QUuid::createUuid() : m.home.players.front().id;
        e.playerName = "Nome";
        e.playerNumber = 9;
        if (e.kind == EventKind::substitution)
            e.extraSubs = {{"Entra", 10, "Sai", 11}};
        m.events.push_back(e);
    }
    m.homePens = {true, false};
    m.awayPens = {true};
    m.stats.front().home = 61;
    // The last row is switched off so that a missing "enabled" key, which reads as true, makes a
    // visible difference in the fixture table. The 61 in the first row serves the same end against
    // the default of 50.
    m.stats.back().enabled = false;
    m.statsShowCards = false;
    m.officials.front().name = "Juiz";
    m.summaryTitle = "RESUMO";
    m.theme.accentColor = {0.1, 0.2, 0.3, 0.4};
    // This is the sole placement, which lets the fixture table expect an empty map once "banner"
    // is dropped.
    m.theme.placements.insert("banner", Placement{0.4, 0.7, 0.8});
    // Differs from scorebug, the style the reader falls back to, so that a fallback can be told
    // from a value that was kept.
    m.theme.goalStyle = GoalAnimStyle::fullscreen;
    m.theme.goalSoundPath = "/tmp/gol.wav";
    m.theme.soundVolume = 0.5;
    return m;
}

// Returns a copy of the object with the value at the path replaced, or its key removed when the
// value is undefined. It goes down one object key at a time, or an array name and index together:
// {"home", "players", "2", "starter"} enters "home", then element 2 of "players", and there
// changes "starter". A misspelt key on the way raises no error: toObject() gives an empty object
// for it, and a new branch is written, so the case would test something else than its name says.
QJsonObject withKey(QJsonObject o, const QStringList &path, const QJsonValue &value)
{
    if (path.size() == 1) {
        if (value.isUndefined())
            o.remove(path.front());
        else
            o.insert(path.front(), value);
        return o;
    }
    const QJsonValue inner = o.value(path.front());
    if (inner.isArray()) {
        QJsonArray a = inner.toArray();
        const int i = path.at(1).toInt();
        // The index must exist in the array. An element can be replaced here but not taken out, so
        // kRemove belongs on paths that end in an object key.
        a[i] = path.size() == 2 ? value : QJsonValue(withKey(a[i].toObject(), path.mid(2), value));
        o.insert(path.front(), a);
    } else {
        o.insert(path.front(), withKey(inner.toObject(), path.mid(1), value));
    }
    return o;
}

// Marks a key for removal. A JSON null would not do, since withKey would store it as a value and
// the key would still be present.
const QJsonValue kRemove = QJsonValue(QJsonValue::Undefined);

} // namespace

TEST(MatchDocument, WriteThenReadGivesAnEqualMatch)
{
    const Match m = fullMatch();
    // A match the program wrote itself must read without a single report, or every normal load
    // would seem damaged.
    json::Issues issues;
    const Match back = Match::fromJson(m.toJson(), &issues);
    EXPECT_TRUE(issues.empty()) << issues.reasons.join('\n').toStdString();
    EXPECT_EQ(back, m);
    EXPECT_EQ(qHash(back), qHash(m));
    // Counts the top-level keys with clockStartedAt among them, which is written because fullMatch
    // sets it. A new stored field of the match changes this number.
    EXPECT_EQ(m.toJson().size(), 27);
    EXPECT_EQ(m.toJson()["theme"].toObject()["version"].toInt(), 2);
    EXPECT_EQ(m.toJson()["period"].toString(), "second");
}

TEST(MatchDocument, EmptyObjectIsTheDefaultMatchWithFreshIds)
{
    json::Issues issues;
    // Absent keys are not faults: both reads share one list of issues, and it must stay empty.
    const Match a = Match::fromJson(QJsonObject(), &issues);
    const Match b = Match::fromJson(QJsonObject(), &issues);
    EXPECT_TRUE(issues.empty());
    // The sizes are asserted, not just expected, because front() and back() below need rows to be
    // there.
    ASSERT_EQ(a.stats.size(), 7u);
    ASSERT_EQ(a.officials.size(), 5u);
    ASSERT_EQ(a.crew.size(), 3u);
    // The default rows get their ids at each read. Ids made once and shared would make rows of two
    // separate matches look like the same row.
    EXPECT_NE(a.stats.front().id, b.stats.front().id);
    EXPECT_NE(a.officials.front().id, b.officials.front().id);
    EXPECT_EQ(a.stats.front().label, "Posse de bola");
    EXPECT_TRUE(a.stats.front().isPercent);
    EXPECT_EQ(a.crew.back().role, "Reportagem");
    EXPECT_EQ(a.away.name, "Visitante");
    EXPECT_EQ(a.away.primary, (RGBA{0.75, 0.08, 0.1, 1.0}));
    EXPECT_EQ(a.theme, SportsTheme());
}

TEST(MatchDocument, OptionalsWithoutAValueAreLeftOut)
{
    Match m;
    const QJsonObject o = m.toJson();
    EXPECT_FALSE(o.contains("clockStartedAt"));
    EXPECT_FALSE(o["home"].toObject().contains("crestPath"));
    EXPECT_FALSE(o["theme"].toObject().contains("goalSoundPath"));
    EXPECT_FALSE(o["theme"].toObject().contains("introSoundPath"));
    MatchEvent e;
    EXPECT_FALSE(QJsonObject(fields::write(e)).contains("playerID"));
    // An empty list is still written; leaving out the key is reserved for optionals without a
    // value.
    EXPECT_TRUE(o.contains("events"));
}

// Each case changes one place of a full match's JSON and says what the read
// match must look like; the rest of the match must read as written.
TEST(MatchDocument, FixtureTable)
{
    struct Case {
        const char *name;
        QStringList path;
        QJsonValue value;
        // Turns a copy of the full match into the expected one. The read match is passed in for
        // values no test can foretell, such as a newly made id, which is copied over so that the
        // comparison covers the rest.
        std::function<void(Match &expected, const Match &read)> expect;
        bool reported;  // a reason is left in the issues
    };
    const Match full = fullMatch();
    // A default Team and a default theme supply the fallback colours, so these cases follow the
    // defaults if they change.
    const Team homeDefaults;
    const SportsTheme themeDefaults;
    // An event without a side or a known kind is dropped and reported, while a missing id or
    // minute is filled in silently. A team without a name reads "Mandante" even on the away side,
    // since the gap is filled from the Team default and not from the away team's. Row 0 of the
    // stats is a percentage and may go below zero: swapping the sides turns 110 into 100 - 110 =
    // -10. Its lower limit is therefore 100 - limits::count, where the plain counters stop at 0.
    const std::vector<Case> cases = {
        {"event without id gets a new one", {"events", "0", "id"}, kRemove,
         [](Match &x, const Match &r) { x.events[0].id = r.events[0].id; }, false},
        {"event without minute reads empty", {"events", "0", "minute"}, kRemove,
         [](Match &x, const Match &) { x.events[0].minute.clear(); }, false},
        {"event without side is dropped alone", {"events", "1", "side"}, kRemove,
         [](Match &x, const Match &) { x.events.erase(x.events.begin() + 1); }, true},
        {"event with an unknown kind is dropped alone", {"events", "2", "kind"}, "corner",
         [](Match &x, const Match &) { x.events.erase(x.events.begin() + 2); }, true},
        {"event that is not an object is dropped alone", {"events", "3"}, 7,
         [](Match &x, const Match &) { x.events.erase(x.events.begin() + 3); }, true},
        {"away team without name reads Mandante", {"away", "name"}, kRemove,
         [](Match &x, const Match &) { x.away.name = "Mandante"; }, false},
        {"team without crest reads none", {"home", "crestPath"}, kRemove,
         [](Match &x, const Match &) { x.home.crestPath.reset(); }, false},
        {"bad team colour falls back alone", {"home", "primary"}, QJsonObject{{"r", 1}},
         [&](Match &x, const Match &) { x.home.primary = homeDefaults.primary; }, true},
        {"player without starter is a starter", {"home", "players", "2", "starter"}, kRemove,
         [](Match &x, const Match &) { x.home.players[2].starter = true; }, false},
        {"player without captain is no captain", {"home", "players", "1", "captain"}, kRemove,
         [](Match &x, const Match &) { x.home.players[1].captain = false; }, false},
        {"player with a bad name keeps the rest", {"home", "players", "0", "name"}, 5,
         [](Match &x, const Match &) { x.home.players[0].name.clear(); }, true},
        {"player that is not an object is dropped", {"away", "players", "1"}, "x",
         [](Match &x, const Match &) { x.away.players.erase(x.away.players.begin() + 1); }, true},
        // A stat row, an official and a placement are stored with every key:
        // one missing is filled in and reported.
        {"stat row without enabled is enabled", {"stats", "6", "enabled"}, kRemove,
         [](Match &x, const Match &) { x.stats[6].enabled = true; }, true},
        {"stat row without id gets a new one", {"stats", "1", "id"}, kRemove,
         [](Match &x, const Match &r) { x.stats[1].id = r.stats[1].id; }, true},
        {"counter below zero is brought to zero", {"stats", "1", "away"}, -4,
         [](Match &x, const Match &) { x.stats[1].away = 0; }, true},
        {"home counter below zero is brought to zero", {"stats", "1", "home"}, -4,
         [](Match &x, const Match &) { x.stats[1].home = 0; }, true},
        {"home share below zero after a swap stays", {"stats", "0", "home"}, -10,
         [](Match &x, const Match &) { x.stats[0].home = -10; }, false},
        {"home share below the swap of the highest count is clamped", {"stats", "0", "home"}, -5e6,
         [](Match &x, const Match &) { x.stats[0].home = 100 - limits::count; }, true},
        {"stat row with a bad value keeps the rest", {"stats", "0", "home"}, "muito",
         [](Match &x, const Match &) { x.stats[0].home = 0; }, true},
        {"official without name reads empty", {"officials", "0", "name"}, kRemove,
         [](Match &x, const Match &) { x.officials[0].name.clear(); }, true},
        {"ticker teams naming no case reads both", {"tickerTeams"}, "ninguem",
         [](Match &x, const Match &) { x.tickerTeams = TickerTeams::both; }, true},
        {"period naming no case reads preGame", {"period"}, "prorrogacao",
         [](Match &x, const Match &) { x.period = MatchPeriod::preGame; }, true},
        {"absent events read empty", {"events"}, kRemove,
         [](Match &x, const Match &) { x.events.clear(); }, false},
        {"absent stats read the default rows", {"stats"}, kRemove,
         [](Match &x, const Match &r) {
             // The default rows carry new ids, so they are taken over from the read match. That
             // makes the later comparison of stats prove nothing, and the two checks here do the
             // work instead.
             x.stats = r.stats;
             EXPECT_EQ(r.stats.size(), 7u);
             EXPECT_EQ(r.stats[0].home, 50);
         },
         false},
        {"bad shoot-out kick is dropped alone", {"homePens"}, QJsonArray{true, "x", false},
         [](Match &x, const Match &) { x.homePens = {true, false}; }, true},
        {"huge score is clamped", {"homeScore"}, 1e300,
         [](Match &x, const Match &) { x.homeScore = limits::score; }, true},
        {"negative score is clamped", {"awayScore"}, -3,
         [](Match &x, const Match &) { x.awayScore = 0; }, true},
        {"fractional score falls back", {"awayScore"}, 1.5,
         [](Match &x, const Match &) { x.awayScore = 0; }, true},
        {"huge elapsed clock is clamped", {"clockElapsed"}, 1e300,
         [](Match &x, const Match &) { x.clockElapsed = limits::seconds; }, true},
        {"huge shirt number is clamped", {"home", "players", "0", "number"}, 1e18,
         [](Match &x, const Match &) { x.home.players[0].number = limits::shirt; }, true},
        {"theme without version keeps default colours but reads the rest",
         {"theme", "version"}, kRemove,
         [&](Match &x, const Match &r) {
             // Without a version the stored accent is ignored and the default is used, yet the
             // theme comes out as version 2. Written again, it will have its colours read like
             // those of any version 2 theme.
             x.theme.accentColor = themeDefaults.accentColor;
             EXPECT_EQ(r.theme.version, 2);
         },
         false},
        {"theme of version 1 keeps default colours", {"theme", "version"}, 1,
         [&](Match &x, const Match &) { x.theme.accentColor = themeDefaults.accentColor; }, false},
        {"theme of version 2 without accent keeps the default accent",
         {"theme", "accentColor"}, kRemove,
         [&](Match &x, const Match &) { x.theme.accentColor = themeDefaults.accentColor; }, false},
        {"goal style naming no case falls back alone", {"theme", "goalStyle"}, "explode",
         [](Match &x, const Match &) { x.theme.goalStyle = GoalAnimStyle::scorebug; }, true},
        {"absent goal style follows the animation switch", {"theme", "goalStyle"}, kRemove,
         [](Match &x, const Match &) { x.theme.goalStyle = GoalAnimStyle::scorebug; }, false},
        {"placement without scale keeps the rest", {"theme", "placements", "banner", "scale"}, kRemove,
         [](Match &x, const Match &) { x.theme.placements["banner"].scale = 1; }, true},
        {"placement that is not an object is dropped", {"theme", "placements", "banner"}, 3,
         [](Match &x, const Match &) { x.theme.placements.clear(); }, true},
        {"sound volume is kept within 0 and 1", {"theme", "soundVolume"}, 4,
         [](Match &x, const Match &) { x.theme.soundVolume = 1; }, true},
        {"a whole bad theme falls back", {"theme"}, "azul",
         [](Match &x, const Match &) { x.theme = SportsTheme(); }, true},
    };
    for (const Case &c : cases) {
        json::Issues issues;
        // Each case starts from the undamaged JSON, because withKey works on a copy; the cases
        // cannot affect one another.
        const QJsonObject o = withKey(full.toJson(), c.path, c.value);
        const Match read = Match::fromJson(o, &issues);
        Match expected = full;
        c.expect(expected, read);
        EXPECT_EQ(read, expected) << c.name;
        // Checked both ways: a silent repair fails where a report is due, and so does a report for
        // input that is allowed.
        EXPECT_EQ(!issues.empty(), c.reported) << c.name << ": " << issues.reasons.join('\n').toStdString();
    }

    // The old on/off switch decides an absent goal style.
    QJsonObject old = withKey(withKey(full.toJson(), {"theme", "goalStyle"}, kRemove),
                              {"theme", "goalAnimation"}, false);
    // Both keys matter here: "goalStyle" has to be gone, as the switch is consulted when no style
    // is stored. In the table the same removal without the switch turned off gives scorebug.
    EXPECT_EQ(Match::fromJson(old).theme.goalStyle, GoalAnimStyle::off);
}

TEST(MatchDocument, OneBadValueInTheMatchCostsNothingElseOfTheSavedState)
{
    SavedState state;
    state.crawlText = "Letreiro";
    state.stream.videoKbps = 4321;
    state.match = fullMatch();
    QJsonObject o = state.toJson();
    QJsonObject match = o["match"].toObject();
    // Three kinds of damage at once: a missing key that is filled in, an event that has to be
    // dropped, and a name that fits no period. They must neither hide one another nor reach the
    // fields outside the match.
    match = withKey(match, {"stats", "0", "enabled"}, kRemove);
    match = withKey(match, {"events", "0", "side"}, kRemove);
    match = withKey(match, {"period"}, "quarto");
    o.insert("match", match);

    json::Issues issues;
    const SavedState read = SavedState::fromJson(o, &issues);
    EXPECT_EQ(read.crawlText, "Letreiro");
    EXPECT_EQ(read.stream.videoKbps, 4321);
    EXPECT_EQ(read.rundown, state.rundown);
    EXPECT_EQ(read.match.homeScore, 2);
    // One event is lost out of four; the other three stay.
    EXPECT_EQ(read.match.events.size(), state.match.events.size() - 1);
    EXPECT_TRUE(read.match.stats[0].enabled);
    EXPECT_EQ(read.match.period, MatchPeriod::preGame);
    const QString all = issues.reasons.join('\n');
    // A reason names the full path from the root of the saved state, with the index in the stored
    // list, so the place can be found in the file.
    EXPECT_TRUE(all.contains("estado.match.events[0]: falta \"side\"")) << all.toStdString();
    EXPECT_TRUE(all.contains("estado.match.period: valor desconhecido")) << all.toStdString();
}

// ---- derived values ----------------------------------------------------------------

namespace {
// A fixed moment in UTC keeps the results free of the machine's clock and time zone.
const QDateTime kStart(QDate(2026, 12, 14), QTime(15, 0), QTimeZone::utc());
}

TEST(MatchClock, ClockAndMinuteTexts)
{
    struct Case {
        bool perHalf;
        MatchPeriod period;
        double elapsed;
        qint64 half, extra;
        const char *clock;
        const char *minute;
    };
    // The minute is the one being played: 1380 s is 23:00 on the clock and minute 24. Past the end
    // of a period the surplus follows a plus sign, so 2700 s is minute 46 of 45, "45+1", and 2760
    // s is "45+2". When the clock does not restart per half, earlier periods are added first: 30 s
    // into extra2 gives 45 + 45 + 15 minutes and 105:30. A half length of 0 sets no end, so 6000 s
    // reads 101 with no plus. Periods without play have no minute text, and negative or NaN times
    // count as 0.
    const Case cases[] = {
        {true, MatchPeriod::first, 0, 45, 15, "00:00", "1' 1T"},
        {true, MatchPeriod::first, 59.99, 45, 15, "00:59", "1' 1T"},
        {true, MatchPeriod::first, 1380, 45, 15, "23:00", "24' 1T"},
        {true, MatchPeriod::second, 2700, 45, 15, "45:00", "45+1' 2T"},
        {true, MatchPeriod::second, 2759.9, 45, 15, "45:59", "45+1' 2T"},
        {true, MatchPeriod::second, 2760, 45, 15, "46:00", "45+2' 2T"},
        {true, MatchPeriod::extra1, 120, 45, 15, "02:00", "3' 1P"},
        {false, MatchPeriod::second, 0, 45, 15, "45:00", "46'"},
        {false, MatchPeriod::second, 2700, 45, 15, "90:00", "90+1'"},
        {false, MatchPeriod::extra1, 900, 45, 15, "105:00", "105+1'"},
        {false, MatchPeriod::extra2, 30, 45, 15, "105:30", "106'"},
        {true, MatchPeriod::first, 6000, 0, 15, "100:00", "101' 1T"},
        {true, MatchPeriod::halftime, 300, 45, 15, "05:00", ""},
        {true, MatchPeriod::preGame, 0, 45, 15, "00:00", ""},
        {false, MatchPeriod::penalties, 10, 45, 15, "90:10", ""},
        {true, MatchPeriod::fullTime, 0, 45, 15, "00:00", ""},
        {true, MatchPeriod::first, -50, 45, 15, "00:00", "1' 1T"},
        {true, MatchPeriod::first, std::nan(""), 45, 15, "00:00", "1' 1T"},
    };
    for (const Case &c : cases) {
        Match m;
        m.clockPerHalf = c.perHalf;
        m.period = c.period;
        m.clockElapsed = c.elapsed;
        m.halfLength = c.half;
        m.extraLength = c.extra;
        EXPECT_EQ(m.clockText(kStart), c.clock) << c.clock << " " << c.minute;
        EXPECT_EQ(m.minuteText(kStart), c.minute) << c.clock << " " << c.minute;
    }
}

TEST(MatchClock, RunningClockCountsFromItsStartAndNeverGoesBelowZero)
{
    Match m;
    m.period = MatchPeriod::first;
    m.clockRunning = true;
    m.clockElapsed = 600;
    m.clockStartedAt = kStart;
    // The time before the last start is added to the time since: 600 + 125 = 725 s, which is 12:05
    // and the 13th minute.
    EXPECT_EQ(m.clockText(kStart.addSecs(125)), "12:05");
    EXPECT_EQ(m.minuteText(kStart.addSecs(125)), "13' 1T");
    m.clockElapsed = 0;
    // A moment 30 s before the start, as after the system clock is set back, would give -30 s and
    // is held at zero.
    EXPECT_EQ(m.clockText(kStart.addSecs(-30)), "00:00");
    // A stopped clock ignores a start moment left behind.
    m.clockRunning = false;
    m.clockElapsed = 61;
    EXPECT_EQ(m.clockText(kStart.addSecs(1000)), "01:01");
}

TEST(MatchDerived, CardsStatRowsAndSummaryTitle)
{
    Match m;
    const QUuid player = QUuid::createUuid();
    auto event = [&](EventKind kind, Side side, std::optional<QUuid> id) {
        MatchEvent e;
        e.kind = kind;
        e.side = side;
        e.playerID = id;
        m.events.push_back(e);
    };
    event(EventKind::yellow, Side::home, player);
    // A second yellow counts twice, as a yellow and as a red: two home events give 2 yellows and 1
    // red, and the player is sent off without an event of kind red.
    event(EventKind::secondYellow, Side::home, player);
    // Cards without a player id still count for their side, though they cannot be tied to a
    // player.
    event(EventKind::red, Side::away, std::nullopt);
    event(EventKind::yellow, Side::away, std::nullopt);
    EXPECT_EQ(m.yellowCards(Side::home), 2);
    EXPECT_EQ(m.redCards(Side::home), 1);
    EXPECT_EQ(m.yellowCards(Side::away), 1);
    EXPECT_EQ(m.redCards(Side::away), 1);
    EXPECT_EQ(m.matchYellows(player), 2);
    EXPECT_TRUE(m.isSentOff(player));
    EXPECT_FALSE(m.isSentOff(QUuid::createUuid()));

    std::vector<StatLine> rows = m.statRows();
    // The two card rows come after the seven stored ones, at 7 and 8. They are worked out from the
    // events at each call and are not part of m.stats.
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[7].label, "Cartões amarelos");
    EXPECT_EQ(rows[7].home, 2);
    EXPECT_EQ(rows[8].label, "Cartões vermelhos");
    EXPECT_EQ(rows[8].away, 1);
    m.statsShowCards = false;
    EXPECT_EQ(m.statRows().size(), 7u);
    for (StatLine &s : m.stats)
        s.enabled = false;
    m.statsShowCards = true;
    // Switched-off rows are left out, but the card rows obey statsShowCards alone and remain.
    EXPECT_EQ(m.statRows().size(), 2u);

    const std::pair<MatchPeriod, const char *> titles[] = {
        {MatchPeriod::halftime, "INTERVALO"}, {MatchPeriod::penalties, "FIM DO TEMPO NORMAL"},
        {MatchPeriod::fullTime, "FIM DE JOGO"}, {MatchPeriod::second, "PLACAR"}};
    for (const auto &[period, title] : titles) {
        m.period = period;
        EXPECT_EQ(m.autoSummaryTitle(), title);
    }
    // Two spaces count as a title that was set: the text is returned untrimmed and the one derived
    // from the period is not used.
    m.summaryTitle = "  ";
    EXPECT_EQ(m.autoSummaryTitle(), "  ");
}

TEST(MatchDerived, FieldLayout)
{
    auto team = [](int starters, const QString &formation, const QStringList &positions = {}) {
        Team t;
        t.formation = formation;
        for (int i = 0; i < starters; ++i) {
            Player p;
            p.number = i + 1;
            p.position = i < positions.size() ? positions[i] : QStringLiteral("MEI");
            t.players.push_back(p);
        }
        // The reserve stands first in the list with a number no starter has, so a layout that took
        // players by position without looking at starter would put 99 on the field.
        Player reserve;
        reserve.starter = false;
        reserve.number = 99;
        t.players.insert(t.players.begin(), reserve);
        return t;
    };
    auto sizes = [](const Team::FieldLayout &l) {
        std::vector<size_t> out;
        for (const auto &line : l.lines)
            out.push_back(line.size());
        return out;
    };
    struct Case {
        int starters;
        const char *formation;
        std::vector<size_t> lines;
    };
    // The numbers of a formation are used here when they add up to the starters left after the
    // keeper. If not, ten players stand 4-4-2 and fewer are split in thirds with the remainder in
    // the last line: "4-3-3" with 10 starters leaves 9 and gives 3, 3, 3; 5 starters leave 4 and
    // give 1, 1, 2. Empty lines are dropped, so 2 starters give a single line of 1. The very long
    // number does not fit an integer and must end in the same fallback.
    const Case cases[] = {
        {11, "4-4-2", {4, 4, 2}},  {10, "4-3-3", {3, 3, 3}}, {11, "3/5 2", {3, 5, 2}},
        {11, "", {4, 4, 2}},       {2, "4-4-2", {1}},        {11, "4-2-3-1", {4, 2, 3, 1}},
        {13, "4-4-2", {4, 4, 2}},  {5, "x", {1, 1, 2}},      {7, "", {2, 2, 2}},
        {1, "4-4-2", {}},          {11, "99999999999999999999-1", {4, 4, 2}},
    };
    for (const Case &c : cases) {
        const Team t = team(c.starters, c.formation);
        const auto layout = t.fieldLayout();
        EXPECT_EQ(sizes(layout), c.lines) << c.starters << " " << c.formation;
        EXPECT_TRUE(layout.keeper.has_value());
        for (const auto &line : layout.lines)
            for (const Player &p : line)
                EXPECT_LE(p.number, 11) << "only the first eleven starters are laid out";
    }
    // The reserve is still in the list, but a team without starters has no keeper.
    EXPECT_FALSE(team(0, "4-4-2").fieldLayout().keeper);

    // Two positions name a keeper and the first one wins, in spite of its spaces and capitals.
    const Team keeper = team(11, "4-4-2", {"ATA", " GOLEIRO ", "Gk"});
    EXPECT_EQ(keeper.fieldLayout().keeper->number, 2);
    const Team accented = team(11, "4-4-2", {"ATA", "Góleiro"});
    EXPECT_EQ(accented.fieldLayout().keeper->number, 2);
    // When no position names a keeper, the first starter takes the place; number 1 shows that the
    // reserve ahead of him is skipped.
    EXPECT_EQ(team(11, "4-4-2", {"ATA", "ZAG"}).fieldLayout().keeper->number, 1);
}

TEST(MatchDerived, SubPairsPlacementsAndLabels)
{
    MatchEvent sub;
    sub.kind = EventKind::substitution;
    sub.playerName = "A";
    sub.playerNumber = 7;
    sub.outName = "B";
    sub.extraSubs = {{"C", 9, "D", 4}, {"E", 1, "F", 2}};
    const auto pairs = sub.subPairs();
    ASSERT_EQ(pairs.size(), 3u);
    // The first pair comes from the event's own fields, and the unset shirt number of the player
    // going out reads 0. The extra pairs follow in their stored order.
    EXPECT_EQ(pairs[0], (SubPair{"A", 7, "B", 0}));
    EXPECT_EQ(pairs[2].inName, "E");
    sub.kind = EventKind::goal;
    // The extra pairs are still in the event, but a kind other than substitution yields none.
    EXPECT_TRUE(sub.subPairs().empty());

    SportsTheme theme;
    EXPECT_EQ(theme.placement(PlaceTarget::banner), (Placement{0.5, 0.78, 1.0}));
    EXPECT_EQ(theme.placement(PlaceTarget::penalties), (Placement{0.5, 0.82, 0.85}));
    EXPECT_EQ(theme.placement(PlaceTarget::crew), (Placement{0.5, 0.5, 0.9}));
    theme.placements.insert("banner", Placement{2, -1, 0});
    // A stored placement comes back as it is, even outside the frame and with scale 0; limits are
    // not applied at this point.
    EXPECT_EQ(theme.placement(PlaceTarget::banner), (Placement{2, -1, 0}));
    EXPECT_EQ(label(PlaceTarget::summary), "Resumo / placar");
    EXPECT_EQ(placeTarget(SportsPanel::stats), PlaceTarget::stats);
    EXPECT_EQ(boardText(MatchPeriod::penalties), "PÊNALTIS");
    // Folding removes accents as well as case, so names typed differently still match.
    EXPECT_EQ(foldedName("JOÃO Ávila"), foldedName("joao avila"));
}
