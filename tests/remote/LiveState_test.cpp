/*
 * Sets up a controller through its setters and reads back the JSON document that control surfaces
 * get, both whole and as polls that name a revision. The fixture fixes the time zone and hands the
 * controller a wall clock held by the test, so elapsed times, countdowns and fades come out the
 * same on every run. The document is read anew after each change, so a test sees a setter's effect
 * in its next read. One test compares a full show byte for byte with a stored file; the others
 * take one area at a time, and the last polls a rundown of 10000 items through a series of edits.
 */
#include "church/ChurchSettings.h"
#include "controller/ChurchController.h"
#include "controller/ControlController.h"
#include "controller/StreamController.h"
#include "core/show/ProjectFile.h"
#include "graphics/ltops_support.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ctime>

using namespace tvx;

namespace {

// Ids that are the same on every run.
QUuid fixedID(int kind, int n) { return QUuid(uint(kind), ushort(n), 0x4000, 0x80, 0, 0, 0, 0, 0, 0, uchar(n)); }

// A test moves time by assigning to `wall`. The edit helpers copy the current value, change the
// copy and hand it back whole, so each change goes through the controller's own setter.
class LiveState : public test::ControllerFixture {
protected:
    void SetUp() override
    {
        // Set before the base SetUp builds the controller. tzset() makes the C library read TZ
        // again, so times come out in UTC wherever the test runs.
        qputenv("TZ", "UTC");
        tzset();
        ControllerFixture::SetUp();
        // `c` exists only after the base SetUp. The lambda reads `wall` at each call, so later
        // changes to it are seen.
        c->wallClock = [this] { return wall; };
        QSettings().setValue("tvx.page", "gc");
        // A PIN left in the store would turn "pin_set" on.
        QSettings().remove("control.pin");
    }

    // Goes through the text and back, so the tests read what a client would parse.
    QJsonObject state() { return QJsonDocument::fromJson(c->controlController().controlStateJSON()).object(); }
    const Match &match() const { return c->football().match(); }
    void editMatch(const std::function<void(Match &)> &change)
    {
        Match m = match();
        change(m);
        c->football().setMatch(m);
    }
    void editStream(const std::function<void(StreamSettings &)> &change)
    {
        StreamSettings s = c->stream().settings();
        change(s);
        c->stream().setSettings(s);
    }

    QDateTime wall = QDateTime(QDate(2026, 5, 10), QTime(15, 0), Qt::UTC);
};

// Every object's keys in ascending order, as they stand in the text.
bool keysSortedInText(const QByteArray &json)
{
    // The text itself is scanned because a parsed QJsonObject gives its keys sorted whatever their
    // order was. The two stacks grow and shrink together, one level for each open bracket.
    std::vector<QByteArray> lastKey{};  // one per open object; arrays hold a placeholder
    std::vector<bool> isObject;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char ch = json[i];
        if (ch == '{' || ch == '[') {
            isObject.push_back(ch == '{');
            lastKey.emplace_back();
        } else if (ch == '}' || ch == ']') {
            isObject.pop_back();
            lastKey.pop_back();
        } else if (ch == '"') {
            // Finds the closing quote, stepping over a backslash together with the character it
            // escapes, so an escaped quote does not end the string. The text has to be well-formed
            // JSON, as only a closing quote stops the loop.
            qsizetype end = i + 1;
            while (json[end] != '"')
                end += json[end] == '\\' ? 2 : 1;
            const QByteArray text = json.mid(i + 1, end - i - 1);
            // In compact JSON a key is the string with ':' right after its closing quote; a string
            // value is followed by a comma or a bracket and is passed over.
            if (!isObject.empty() && isObject.back() && json[end + 1] == ':') {
                // The order is strict, so the same key twice in one object also fails. An empty
                // last key means that none has been read in this object yet.
                if (!lastKey.back().isEmpty() && !(lastKey.back() < text))
                    return false;
                lastKey.back() = text;
            }
            // Jumps to the closing quote, so brackets inside a string are not counted as levels.
            i = end;
        }
    }
    return true;
}

// The text between the strings: compact JSON has no blank there.
QByteArray outsideStrings(const QByteArray &json)
{
    QByteArray out;
    for (qsizetype i = 0; i < json.size(); ++i) {
        if (json[i] != '"') {
            out += json[i];
            continue;
        }
        // Starts after the opening quote and stops on the closing one, which the outer loop then
        // steps over. A backslash moves one further, so an escaped quote does not end the string.
        for (++i; json[i] != '"'; ++i)
            i += json[i] == '\\' ? 1 : 0;
    }
    return out;
}

// Looks at every depth, through arrays and objects alike, and stops at the first null found.
bool hasNull(const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return true;
    if (value.isArray()) {
        for (const QJsonValue &v : value.toArray())
            if (hasNull(v))
                return true;
    }
    if (value.isObject()) {
        for (const QJsonValue &v : value.toObject())
            if (hasNull(v))
                return true;
    }
    return false;
}

} // namespace

// A full show: 300 rundown items, 60 players, 100 events, with the stream,
// media and church lists filled. Set TVX_WRITE_GOLDEN=1 to write the file
// again after a deliberate change, and read the difference before committing.
TEST_F(LiveState, FullShowMatchesTheGoldenDocument)
{
    // The subtitles carry quotes, a slash and accents, so the stored file also holds the escaping
    // of strings.
    std::vector<LowerThird> rundown;
    for (int i = 1; i <= 300; ++i) {
        LowerThird item;
        item.id = fixedID(1, i);
        item.title = QStringLiteral("Pessoa %1").arg(i);
        item.subtitle = QStringLiteral("Cargo \"%1\" / função").arg(i);
        rundown.push_back(item);
    }
    c->lowerThirds().setRundown(rundown);
    // Indexes count from 0: "Pessoa 42" is selected and "Pessoa 41" is on air, so the two flags
    // fall on different rows.
    c->lowerThirds().setSelection(rundown[41].id);
    c->lowerThirds().setOnAirID(rundown[40].id);

    editStream([](StreamSettings &s) {
        // Emptied first, so that only the sources made here, with their fixed ids, are in the
        // document.
        s.sources.clear();
        for (int i = 1; i <= 5; ++i) {
            VideoSource v;
            v.id = fixedID(2, i);
            v.name = QStringLiteral("Câmera %1").arg(i);
            s.sources.push_back(v);
        }
        s.programID = s.sources[2].id;
        s.previewID = s.sources[0].id;
        s.channels.resize(3);
        for (int i = 0; i < 3; ++i) {
            s.channels[size_t(i)].name = QStringLiteral("Canal %1").arg(i + 1);
            // The gains come to -0.0, -1.5 and -3.0; the first is a negative zero, as -1.5 times 0
            // keeps the sign.
            s.channels[size_t(i)].gainDB = -1.5 * i;
        }
        s.channels[1].muted = true;
        s.masterDB = -3.25;
        s.fadeSeconds = 0.8;
        s.bitrateMode = BitrateMode::automatic;
        s.destinations.resize(2);
        s.destinations[0].id = fixedID(3, 1);
        s.destinations[0].name = "YouTube";
        s.destinations[1].name = "Desligado";
        s.destinations[1].enabled = false;
    });
    c->stream().setDestState({{fixedID(3, 1), DestLight::warning}});
    c->stream().setNetworkUp(true);  // whatever the network of the machine running the test
    // 3725 seconds before the clock's time, so the recording has run for 1 h 2 min 5 s.
    c->stream().setRecordStartedAt(wall.addSecs(-3725));

    editMatch([](Match &m) {
        m.home.short_ = "CAS";
        m.away.short_ = "VIS";
        for (Side side : {Side::home, Side::away}) {
            m.team(side).players.clear();
            for (int i = 1; i <= 30; ++i) {
                Player p;
                p.id = fixedID(side == Side::home ? 4 : 5, i);
                // The remainder gives player 25 the number 0 and lets players 26 to 30 repeat the
                // numbers 1 to 5, so the squad has both a player without a number and shared
                // numbers.
                p.number = i % 25;
                p.name = QStringLiteral("Jogador %1").arg(i);
                p.starter = i <= 11;
                m.team(side).players.push_back(p);
            }
        }
        for (int i = 1; i <= 100; ++i) {
            MatchEvent e;
            e.id = fixedID(6, i);
            // The remainder walks through the first seven kinds, and odd events go to the home
            // side, even ones to the away side. The minute starts over as well: event 90 has 0'
            // and event 91 has 1'.
            e.kind = allCases<EventKind>()[size_t(i % 7)];
            e.side = i % 2 ? Side::home : Side::away;
            e.minute = QStringLiteral("%1'").arg(i % 90);
            e.playerName = QStringLiteral("Jogador %1").arg(i % 30 + 1);
            e.playerNumber = i % 30 + 1;
            e.outName = QStringLiteral("Jogador %1").arg(i % 11 + 1);
            e.outNumber = i % 11 + 1;
            // Red cards also point at a player by id. The remainder by 11 stays among the
            // starters, and the squads have to be filled before this loop for the index to be
            // valid.
            if (e.kind == EventKind::red)
                e.playerID = m.team(e.side).players[size_t(i % 11)].id;
            m.events.push_back(e);
        }
        m.homeScore = 3;
        m.awayScore = 2;
        m.period = MatchPeriod::second;
        m.stoppage = 4;
        m.clockElapsed = 754.9;
        m.homePens = {true, false};
        m.awayPens = {true};
        // The match's own statistics are kept and only given fixed ids, so the document does not
        // change from run to run.
        for (size_t i = 0; i < m.stats.size(); ++i)
            m.stats[i].id = fixedID(7, int(i));
        m.stats[1].enabled = false;
    });
    c->football().setPickedPlayer({{Side::home, fixedID(4, 10)}});

    ChurchSettings church = c->church().settings();
    church.verses.clear();
    for (int i = 1; i <= 4; ++i) {
        Verse v;
        v.id = fixedID(8, i);
        v.reference = QStringLiteral("Salmos 23:%1").arg(i);
        church.verses.push_back(v);
    }
    c->church().setSettings(church);
    c->church().setVerseOnID(fixedID(8, 2));
    c->church().setCountdownOn(true);
    // A little over 2 h 5 min ahead, so the time left has hours in it and a fraction of a second
    // to deal with.
    c->church().setCountdownEnd(double(wall.toSecsSinceEpoch()) + 7500.4);

    MediaSettings media = c->media().settings();
    for (int i = 1; i <= 3; ++i) {
        MediaItem item;
        item.id = fixedID(9, i);
        item.name = QStringLiteral("Vídeo %1").arg(i);
        item.kind = i == 2 ? MediaKind::image : MediaKind::video;
        media.playlist.push_back(item);
    }
    c->media().setSettings(media);
    c->media().setSelection(fixedID(9, 3));
    // Still 1.5 s ahead of a clock that stands still, so the arming is in force when the state is
    // read.
    c->control().setRecArmedUntil(wall.addMSecs(1500));
    c->setErrorMessage(QStringLiteral("Atenção: teste"));

    const QByteArray json = c->controlController().controlStateJSON();
    const QString golden = test::sourceDir() + "/tests/remote/live-state.golden.json";
    // The comparison below reads the file just written, so on such a run it holds by itself; the
    // checks after it still judge the new document.
    if (qEnvironmentVariableIsSet("TVX_WRITE_GOLDEN")) {
        QFile out(golden);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(json + '\n');
    }
    QFile in(golden);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(json + '\n', in.readAll());

    const QJsonObject document = QJsonDocument::fromJson(json).object();
    // The number of top-level entries. One added or taken away changes it here and in
    // ExtraEntriesReplaceTheDocuments, which counts two more.
    EXPECT_EQ(document.size(), 93);
    EXPECT_FALSE(hasNull(document));
    EXPECT_TRUE(keysSortedInText(json));
    // Blanks inside names and titles are allowed, so the strings are taken out before looking for
    // blanks and line breaks.
    const QByteArray bare = outsideStrings(json);
    EXPECT_FALSE(bare.contains(' ') || bare.contains('\n')) << "compact";
    EXPECT_EQ(document["rundown"].toArray().size(), 300);
    // Of the 100 events only 12 are sent; FootballEntries checks which ones and in what order.
    EXPECT_EQ(document["events"].toArray().size(), 12);
}

TEST_F(LiveState, NothingConfigured)
{
    c->lowerThirds().setRundown({});
    editStream([](StreamSettings &s) {
        s.sources.clear();
        s.channels.clear();
        s.destinations.clear();
    });
    ChurchSettings church = c->church().settings();
    church.verses.clear();
    c->church().setSettings(church);
    const QJsonObject d = state();
    // A list with nothing in it is still sent as an empty array, so a client finds the key in
    // either case.
    for (const char *key : {"sources", "channels", "destinations", "rundown", "playlist", "verses"})
        EXPECT_TRUE(d[key].isArray() && d[key].toArray().isEmpty()) << key;
    // The default "?" comes back for a missing key or one that is not a string, so neither can
    // pass for an empty text. The -1 below does the same for the numbers that must be 0.
    for (const char *key : {"program_name", "preview_name", "live_time", "rec_time", "health_text", "verse_ref",
                            "media_remaining", "countdown_left", "panel", "home_picked_name", "lt_title"})
        EXPECT_EQ(d[key].toString("?"), "") << key;
    EXPECT_EQ(d["program_index"].toInteger(-1), 0);
    EXPECT_EQ(d["preview_index"].toInteger(-1), 0);
    EXPECT_EQ(d["health"], "off");
    EXPECT_EQ(d["pin_set"], false);
    EXPECT_EQ(d["media_pos"], "00:00");
    EXPECT_EQ(d["media_duration"], "00:00");
    EXPECT_EQ(d["media_progress"].toInteger(-1), 0);
    EXPECT_EQ(d["home_pick"], "gire ▸");
    EXPECT_EQ(d["away_pick"], "gire ▸");
    EXPECT_EQ(d["periods"].toArray().size(), 8);

    // Blanks and tabs around the digits do not matter, and a PIN made of nothing else counts as
    // none.
    QSettings().setValue("control.pin", " \t1234 ");
    EXPECT_EQ(state()["pin_set"], true);
    QSettings().setValue("control.pin", " \t ");
    EXPECT_EQ(state()["pin_set"], false);
}

TEST_F(LiveState, StreamEntries)
{
    c->stream().setPipelineOn(true);
    c->streamMonitor().setHealth(StreamHealth::failure, "falhou");
    EXPECT_EQ(state()["health"], "ready") << "not live: the monitor is not asked";
    EXPECT_EQ(state()["health_text"], "");
    c->stream().setLive(true);
    // 360000 s are exactly 100 hours: the hours neither start over after a day nor stop at two
    // digits.
    c->stream().setStartedAt(wall.addSecs(-360000));
    EXPECT_EQ(state()["health"], "failure");
    EXPECT_EQ(state()["health_text"], "falhou");
    EXPECT_EQ(state()["live_time"], "100:00:00");

    // With a fade of 1.0 s, 990 ms after its start lies inside it and 1000 ms does not.
    editStream([](StreamSettings &s) { s.fadeSeconds = 1.0; });
    c->stream().setTransitionStartedAt(wall.addMSecs(-990));
    EXPECT_EQ(state()["transition"], true);
    c->stream().setTransitionStartedAt(wall.addMSecs(-1000));
    EXPECT_EQ(state()["transition"], false) << "the flag drops exactly at the end of the fade";

    c->control().setLiveArmedUntil(wall);
    EXPECT_EQ(state()["live_arm"], false) << "an arming that ends now is over";
}

TEST_F(LiveState, MediaEntries)
{
    MediaSettings media = c->media().settings();
    MediaItem item;
    item.name = "Clipe";
    media.playlist = {item};
    MediaItem ad = item;  // a commercial sharing the playlist item's id
    ad.name = "Comercial";
    media.ads = {ad};
    c->media().setSettings(media);
    c->media().setOnAir(true);
    c->media().setPlayingFromAds(true);
    c->media().setNowPlaying(item.id);
    QJsonObject d = state();
    EXPECT_EQ(d["ads_playing"], true);
    EXPECT_EQ(d["media_now"], "Clipe") << "the playlist is looked at first";
    EXPECT_EQ(d["playlist"][0]["on"], false) << "a commercial lights no playlist row";

    // The id is still the same and only this flag has changed, so it was the flag that kept the
    // row dark.
    c->media().setPlayingFromAds(false);
    EXPECT_EQ(state()["playlist"][0]["on"], true);
}

TEST_F(LiveState, FootballEntries)
{
    editMatch([](Match &m) {
        m.home.players.clear();
        // The number 0 means no number: Ana is shown by her name alone with an empty number, Beto
        // as "9 · Beto".
        for (auto [n, name] : {std::pair{0, "Ana"}, {9, "Beto"}}) {
            Player p;
            p.number = n;
            p.name = name;
            m.home.players.push_back(p);
        }
        m.stats.resize(3);
        m.stats[1].enabled = false;
        m.stats[2].isPercent = true;
        m.stats[2].home = 62;
        // One event more than the 12 that are sent, so exactly one has to drop out.
        for (int i = 1; i <= 13; ++i) {
            MatchEvent e;
            e.kind = EventKind::substitution;
            e.minute = QString::number(i);
            e.playerName = "Caio";
            e.outName = "Davi";
            m.events.push_back(e);
        }
        m.period = MatchPeriod::halftime;
    });
    const QUuid ana = match().home.players[0].id;
    const QUuid beto = match().home.players[1].id;
    c->football().setPickedPlayer({{Side::home, ana}});
    QJsonObject d = state();
    EXPECT_EQ(d["home_pick"], "Ana");
    EXPECT_EQ(d["home_player"], "Ana");
    EXPECT_EQ(d["home_picked_name"], "Ana");
    EXPECT_EQ(d["home_player_number"], "");
    EXPECT_EQ(d["home_players"][0]["picked"], true);
    // Ids are written in upper case and without braces, and a client's comparison of texts depends
    // on that form.
    EXPECT_EQ(d["home_players"][0]["id"], ana.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(d["away_pick"], "gire ▸");
    EXPECT_EQ(d["away_player_name"], "");

    c->football().setPickedPlayer({{Side::home, beto}});
    d = state();
    EXPECT_EQ(d["home_pick"], "9 · Beto");
    EXPECT_EQ(d["home_player_name"], "Beto");
    EXPECT_EQ(d["home_player_number"], "9");

    c->football().setPickedPlayer({{Side::home, QUuid::createUuid()}});
    d = state();
    EXPECT_EQ(d["home_pick"], "gire ▸") << "an id gone from the squad is no pick";
    EXPECT_EQ(d["home_players"][1]["picked"], false);

    // The newest event comes first: the 13th leads, and the first one added is the one left out.
    const QJsonArray events = d["events"].toArray();
    ASSERT_EQ(events.size(), 12);
    EXPECT_EQ(events[0]["minute"], "13");
    EXPECT_EQ(events[11]["minute"], "2");
    EXPECT_EQ(events[0]["kind"], "Substituição");
    EXPECT_EQ(events[0]["player"], "Caio ↔ Davi");

    const QJsonArray stats = d["stats"].toArray();
    ASSERT_EQ(stats.size(), 2);
    // The second statistic is off and is left out, but the third keeps index 3: the index is the
    // place in the full list, not among the rows sent.
    EXPECT_EQ(stats[0]["index"], 1);
    EXPECT_EQ(stats[1]["index"], 3);
    // For a percentage the away side is what is left of 100: 100 - 62 = 38. With the home side at
    // 130 that would be -30, and 0 is sent instead.
    EXPECT_EQ(stats[1]["away"], 38);
    editMatch([](Match &m) { m.stats[2].home = 130; });
    EXPECT_EQ(state()["stats"][1]["away"], 0);

    // One period in three forms: the text in capitals, the fixed name that does not depend on the
    // language, and the label in the list of periods.
    EXPECT_EQ(d["period"], "INTERVALO");
    EXPECT_EQ(d["period_name"], "halftime");
    EXPECT_EQ(d["periods"][2]["label"], "Intervalo");
    EXPECT_EQ(d["panel"], "");
    c->footballController().showPanel(SportsPanel::stats);
    EXPECT_EQ(state()["panel"], "stats");
}

// The live state reads one wall clock whichever seam sets it: a countdown's
// end and the time it is measured against agree, at the last millisecond of
// a year as at any other moment.
TEST_F(LiveState, OneWallClockWhicheverSeamSetsIt)
{
    // One millisecond before the new year, so a clock rounded up anywhere on the way would show
    // 00:00:00.
    wall = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc());
    for (const bool inSeconds : {false, true}) {
        SCOPED_TRACE(inSeconds ? "the services' seconds" : "the controller's date");
        if (inSeconds) {
            // The old controller goes first and `wallSeconds` is set before the new one is built.
            // The base SetUp is called, and not the one of this class, so that `wallClock` stays
            // unset and the seconds are the only source of time.
            c.reset();
            wallSeconds = [this] { return double(wall.toMSecsSinceEpoch()) / 1000.0; };
            ControllerFixture::SetUp();
        }
        ChurchSettings s = c->church().settings();
        s.countdown.mode = CountdownMode::duration;
        s.countdown.minutes = 1;
        s.countdown.seconds = 30;
        c->church().setSettings(s);
        c->churchController().startCountdown();
        // The clock stands still, so the full 1 min 30 s is left. An end and a present taken from
        // two different clocks would show here as another number.
        EXPECT_EQ(state()["countdown_left"], "01:30");
        EXPECT_EQ(state()["time"], "23:59:59");
        // The clock can be read as a date and as seconds, and both must give the same moment
        // whichever of the two was set.
        EXPECT_EQ(c->wallDate(), wall);
        EXPECT_DOUBLE_EQ(c->wallNow(), double(wall.toMSecsSinceEpoch()) / 1000.0);
    }
}

// A fade is timed on the controller's wall clock, the one the state is read
// against: its flag stays up until the fade's length has passed on it.
TEST_F(LiveState, AFadeIsTimedOnTheControllersWallClock)
{
    // The fade begins in one year and ends in the next, so its length has to come from the
    // difference of two full dates.
    wall = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999), QTimeZone::utc());
    editStream([](StreamSettings &s) {
        s.sources.clear();
        for (const char *name : {"S1", "S2"}) {
            VideoSource source;
            source.name = name;
            s.sources.push_back(source);
        }
        s.programID = s.sources[0].id;
        s.fadeSeconds = 1.0;
    });
    c->streamController().takeSource(c->stream().settings().sources[1].id, TransitionKind::fade);
    EXPECT_EQ(c->stream().transitionStartedAt(), wall);
    EXPECT_EQ(state()["transition"], true);
    // Only `wall` moves and nothing is called on the controller, so the flag has to be worked out
    // each time the state is read. At 999 ms it is up; one more, and the 1.0 s is over.
    wall = wall.addMSecs(999);
    EXPECT_EQ(state()["transition"], true);
    wall = wall.addMSecs(1);
    EXPECT_EQ(state()["transition"], false);
}

TEST_F(LiveState, ChurchEntries)
{
    const double now = double(wall.toMSecsSinceEpoch()) / 1000;
    EXPECT_EQ(state()["countdown_left"], "");
    c->church().setCountdownOn(true);
    // 90.6 s are left and 01:30 is shown: the fraction is cut off, not rounded up to 01:31.
    c->church().setCountdownEnd(now + 90.6);
    EXPECT_EQ(state()["countdown_left"], "01:30");
    // Ten seconds past its end the countdown stays at 00:00 and does not go negative, and it
    // remains on until it is turned off.
    c->church().setCountdownEnd(now - 10);
    EXPECT_EQ(state()["countdown_left"], "00:00");
    EXPECT_EQ(state()["countdown_on"], true);

    c->church().setVerseOnID(QUuid::createUuid());
    EXPECT_EQ(state()["verse_on"], true);
    EXPECT_EQ(state()["verse_ref"], "") << "an id that names no verse";
}

TEST_F(LiveState, ExtraEntriesReplaceTheDocuments)
{
    const QJsonObject d = QJsonDocument::fromJson(
        c->controlController().controlStateJSON({{"ok", false}, {"action", "nada"}, {"app", "outro"}})).object();
    // The 93 entries of the document plus "ok" and "action"; "app" replaces one that is there and
    // adds nothing.
    EXPECT_EQ(d.size(), 95);
    EXPECT_EQ(d["ok"], false);
    EXPECT_EQ(d["action"], "nada");
    EXPECT_EQ(d["app"], "outro");
}

// A phone polling a long rundown, each poll naming the revision the last one
// answered: whatever changes the rundown reaches it in the next poll, and a
// poll with the rundown unchanged does not send it.
TEST_F(LiveState, PollingALongRundownSeesEachChangeInTheNextPoll)
{
    std::vector<LowerThird> items(10000);
    for (size_t i = 0; i < items.size(); ++i)
        items[i].title = QStringLiteral("Pessoa %1").arg(i + 1);
    c->lowerThirds().setRundown(items);
    ControlController &control = c->controlController();
    QString rev;
    // Sends the revision of the answer before and keeps the new one, so each poll reports what
    // happened since the last. Only the very first has no revision to name, and it must get the
    // whole document.
    const auto poll = [&] {
        const QJsonObject o = QJsonDocument::fromJson(control.controlStateAnswer(rev)).object();
        EXPECT_EQ(o.contains("since"), !rev.isEmpty());
        rev = o["rev"].toString();
        return o;
    };
    EXPECT_EQ(poll()["rundown"].toArray().size(), 10000);
    EXPECT_FALSE(poll().contains("rundown"));

    const auto edit = [this](const std::function<void(std::vector<LowerThird> &)> &change) {
        std::vector<LowerThird> list = c->lowerThirds().rundown();
        change(list);
        c->lowerThirds().setRundown(list);
    };
    const auto titled = [](const QString &title) {
        LowerThird item;
        item.title = title;
        return item;
    };
    const QString project = test::freshFolder("projeto") + "/Outro.tavrixel";
    // The cases run in order on one controller, each on the list the one before left. With 10001
    // items after the addition, the removal takes "Pessoa 1", so "Pessoa 2" leads, and the swap
    // then puts "Pessoa 3" first. Moved around, the checks would no longer hold.
    const struct {
        const char *name;
        std::function<void()> change;
        std::function<void(const QJsonArray &)> check;
    } cases[] = {
        {"one item's title", [&] { edit([](auto &list) { list[4999].title = "Editada"; }); },
         [](const QJsonArray &r) { EXPECT_EQ(r[4999]["title"], "Editada"); }},
        {"one item's subtitle", [&] { edit([](auto &list) { list[9999].subtitle = "Cargo"; }); },
         [](const QJsonArray &r) { EXPECT_EQ(r[9999]["subtitle"], "Cargo"); }},
        {"an item added", [&] { edit([&](auto &list) { list.push_back(titled("Nova")); }); },
         [](const QJsonArray &r) {
             // A failed ASSERT only leaves this lambda, which is enough to keep the rows below
             // from being read out of range.
             ASSERT_EQ(r.size(), 10001);
             EXPECT_EQ(r[10000]["title"], "Nova");
             EXPECT_EQ(r[10000]["index"], 10001);
         }},
        {"an item removed", [&] { edit([](auto &list) { list.erase(list.begin()); }); },
         [](const QJsonArray &r) {
             ASSERT_EQ(r.size(), 10000);
             EXPECT_EQ(r[0]["title"], "Pessoa 2");
             EXPECT_EQ(r[0]["index"], 1);
         }},
        {"two items swapped", [&] { edit([](auto &list) { std::swap(list[0], list[1]); }); },
         [](const QJsonArray &r) {
             EXPECT_EQ(r[0]["title"], "Pessoa 3");
             EXPECT_EQ(r[1]["title"], "Pessoa 2");
         }},
        {"the selection", [&] { c->lowerThirds().setSelection(idAt(7)); },
         [](const QJsonArray &r) { EXPECT_EQ(r[7]["selected"], true); }},
        {"the item on air", [&] { c->lowerThirds().setOnAirID(idAt(9)); },
         [](const QJsonArray &r) {
             // The selection from the case before has to survive a change of the item on air.
             EXPECT_EQ(r[9]["on"], true);
             EXPECT_EQ(r[7]["selected"], true);
         }},
        {"a project opened",
         [&] {
             // The project file is written by ProjectFile itself, so the case does not depend on a
             // file kept beside the tests.
             SavedState show;
             show.rundown = {titled("Ana"), titled("Bia")};
             QFile file(project);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(QJsonDocument(ProjectFile::projectDocument(show)).toJson());
             file.close();
             c->projectController().openProject(QUrl::fromLocalFile(project), false);
         },
         [](const QJsonArray &r) {
             ASSERT_EQ(r.size(), 2);
             EXPECT_EQ(r[1]["title"], "Bia");
             // The saved show was given a rundown and nothing else, and its first item still comes
             // out selected.
             EXPECT_EQ(r[0]["selected"], true);
         }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        k.change();
        // Polled once for each case: the poll moves `rev` on, so a second one would no longer
        // carry this change.
        const QJsonObject delta = poll();
        ASSERT_TRUE(delta["rundown"].isArray());
        k.check(delta["rundown"].toArray());
        // state() names no revision and leaves `rev` alone, so it can be compared here without
        // disturbing the next case.
        EXPECT_EQ(delta["rundown"], state()["rundown"]) << "the same as the whole document";
    }
    // The list is still set again, with equal contents, so what decides is whether the rundown
    // differs and not whether the setter was called.
    edit([](auto &) {});
    EXPECT_FALSE(poll().contains("rundown")) << "the same rundown written again";
}
