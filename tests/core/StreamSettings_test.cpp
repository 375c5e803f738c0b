/*
 * Checks how the stream settings are built by default, read from JSON and written back. Most cases
 * feed a small JSON text through parse into fromJson and compare single fields, which pins the
 * value that a missing, wrongly typed or out-of-range entry ends up with. Where the reason counts
 * too, a json::Issues object passed along collects it beside the result. Equality takes in the
 * ids, and default settings get new ones, so a whole-object comparison holds after a round trip
 * but not between two fresh StreamSettings.
 */
#include <gtest/gtest.h>

#include "core/StreamSettings.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace tvx;

namespace {

// Broken JSON gives a null document and so an empty object: a typo in a test's text does not fail
// here, it reads as if every key were missing.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(StreamSettings, DefaultsAreFreshAndComplete)
{
    const StreamSettings a, b;
    EXPECT_NE(a, b) << "every default value makes new ids";
    EXPECT_EQ(a.width, 1920);
    EXPECT_EQ(a.fps, 30);
    EXPECT_EQ(a.videoKbps, 6000);
    ASSERT_EQ(a.sources.size(), 1u);
    EXPECT_EQ(a.sources[0].name, QStringLiteral("Só grafismo"));
    EXPECT_EQ(a.sources[0].kind, VideoSourceKind::black);
    ASSERT_EQ(a.channels.size(), 2u);
    EXPECT_EQ(a.channels[0].deviceID, QStringLiteral("media:player"));
    EXPECT_EQ(a.channels[1].name, QStringLiteral("Vinhetas"));
    ASSERT_EQ(a.destinations.size(), 2u);
    EXPECT_EQ(a.destinations[0].platform, StreamPlatform::youtube);
    EXPECT_TRUE(a.destinations[0].enabled);
    EXPECT_EQ(a.destinations[1].platform, StreamPlatform::instagram);
    // make() returns Instagram enabled, so being switched off belongs to the default list and not
    // to the platform.
    EXPECT_FALSE(a.destinations[1].enabled);
    EXPECT_EQ(a.destinations[1].format, StreamFormat::vertical);
    EXPECT_TRUE(a.destinations[1].url.isEmpty());
    EXPECT_EQ(a.vertical.videoKbps, 4500);
    EXPECT_EQ(a.vertical.bgColor, (RGBA{0.05, 0.06, 0.1, 1.0}));
}

TEST(StreamSettings, RoundTripKeepsEveryField)
{
    StreamSettings s;
    // Fields are moved off their defaults first, since one left at its default would come back
    // equal even if it were neither written nor read.
    s.fps = 25;
    s.bitrateMode = BitrateMode::automatic;
    s.programID = s.sources[0].id;
    s.monitorDeviceUID = QStringLiteral("fone");
    s.vertical.bgImagePath = QStringLiteral("/tmp/fundo.png");
    s.recordFolder = QStringLiteral("/tmp/gravações");
    s.recordContainer = RecordContainer::mp4;
    s.channels[1].pan = -0.5;
    s.channels[1].firstChannel = 3;
    s.destinations.push_back(StreamDestination::make(StreamPlatform::twitch));
    const QJsonObject json = s.toJson();
    // The count is exact for the optionals set above: a new key in toJson, or one more optional
    // set here, changes it.
    EXPECT_EQ(json.size(), 28) << "absent optionals are left out";
    EXPECT_EQ(json.value("bitrateMode").toString(), QStringLiteral("auto"));
    EXPECT_EQ(json.value("programID").toString(), json::uuidString(*s.programID));
    json::Issues issues;
    // The ids of sources, channels and destinations must survive as well, or the two objects would
    // differ.
    EXPECT_EQ(StreamSettings::fromJson(json, &issues), s);
    EXPECT_TRUE(issues.empty()) << issues.reasons.join("\n").toStdString();
}

TEST(StreamSettings, EmptyObjectHasNoChannels)
{
    const StreamSettings s = StreamSettings::fromJson(QJsonObject());
    // Missing channels read as none, though a default-constructed object has two; missing sources
    // and destinations do get their default entries.
    EXPECT_TRUE(s.channels.empty());
    EXPECT_EQ(s.sources.size(), 1u);
    EXPECT_EQ(s.destinations.size(), 2u);
    EXPECT_EQ(s.bitrateMode, BitrateMode::stable);
    EXPECT_EQ(s.recordContainer, RecordContainer::mov);
}

TEST(StreamSettings, BitrateModeFollowsOldSwitch)
{
    struct Case { const char *json; BitrateMode mode; };
    // A readable bitrateMode wins; otherwise adaptiveBitrate decides, false giving fixed and true
    // or absent giving stable. In the last case "AUTO" is not a known spelling, so the false
    // switch beside it yields fixed.
    const Case cases[] = {
        {R"({"adaptiveBitrate": false})", BitrateMode::fixed},
        {R"({"adaptiveBitrate": true})", BitrateMode::stable},
        {R"({})", BitrateMode::stable},
        {R"({"adaptiveBitrate": false, "bitrateMode": "auto"})", BitrateMode::automatic},
        {R"({"adaptiveBitrate": false, "bitrateMode": "AUTO"})", BitrateMode::fixed},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StreamSettings::fromJson(parse(c.json)).bitrateMode, c.mode) << c.json;
    EXPECT_EQ(bitrateModeFromRaw("fixed"), BitrateMode::fixed);
    // Raw names match by exact case, and an unknown or empty one gives no value, which lets the
    // caller fall back to the old switch.
    EXPECT_FALSE(bitrateModeFromRaw("Fixed"));
    EXPECT_FALSE(bitrateModeFromRaw(""));
}

// One bad value costs only itself: the rest of the stream section survives.
TEST(StreamSettings, BadValueKeepsOtherKeys)
{
    json::Issues issues;
    const StreamSettings s = StreamSettings::fromJson(parse(R"({
        "fps": "30", "width": 1280, "recordContainer": "avi",
        "transition": "cut", "programID": "not-a-uuid", "masterDB": -3.5,
        "channels": [{"name": "Púlpito", "deviceID": "abc"}]
    })"), &issues);
    // The text "30" is not taken as a number. The default is 30 too, so this line alone cannot
    // tell; the count of reasons below covers it.
    EXPECT_EQ(s.fps, 30);
    EXPECT_EQ(s.width, 1280);
    EXPECT_EQ(s.recordContainer, RecordContainer::mov);
    EXPECT_EQ(s.transition, TransitionKind::cut);
    EXPECT_FALSE(s.programID);
    EXPECT_EQ(s.masterDB, -3.5);
    ASSERT_EQ(s.channels.size(), 1u);
    EXPECT_EQ(s.channels[0].name, QStringLiteral("Púlpito"));
    // At least fps, recordContainer and programID each leave a reason. The bound is loose, so
    // further notes do not break the test.
    EXPECT_GE(issues.reasons.size(), 3);
}

// Gains and levels from a file are held to the faders; a text where a number
// belongs is named in the reasons and leaves the default.
TEST(StreamSettings, LevelsAreHeldToTheMixersRange)
{
    json::Issues issues;
    // Numbers beyond a limit are clamped, not replaced by the default: a master of 1e9 becomes 12,
    // a monitor of -500 becomes -60 and a limiter ceiling of 3 becomes 0.
    const StreamSettings s = StreamSettings::fromJson(parse(R"({
        "masterDB": 1e9, "monitorDB": -500, "limiterCeilingDB": 3,
        "channels": [{"name": "A", "gainDB": 1e9, "pan": 7, "delayMs": 5000},
                     {"name": "B", "gainDB": -1e9, "pan": -2, "delayMs": -3},
                     {"name": "C", "gainDB": "NaN"},
                     {"name": "D", "gainDB": "muito", "pan": 0.25}]
    })"), &issues);
    EXPECT_EQ(s.masterDB, 12);
    EXPECT_EQ(s.monitorDB, -60);
    EXPECT_EQ(s.limiterCeilingDB, 0);
    ASSERT_EQ(s.channels.size(), 4u);
    struct Want { double gainDB, pan, delayMs; };
    // One row per channel A to D. A is cut to the upper limits and B to the lower ones; C and D
    // have unreadable gains and get 0, while D keeps its good pan of 0.25.
    const Want want[] = {{12, 1, 1000}, {-60, -1, 0}, {0, 0, 0}, {0, 0.25, 0}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.channels[i].gainDB, want[i].gainDB) << i;
        EXPECT_EQ(s.channels[i].pan, want[i].pan) << i;
        EXPECT_EQ(s.channels[i].delayMs, want[i].delayMs) << i;
    }
    const QString all = issues.reasons.join('\n');
    EXPECT_TRUE(all.contains(QStringLiteral("não é um número: \"NaN\""))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("não é um número: \"muito\""))) << all.toStdString();
}

TEST(StreamSettings, ListsKeepGoodElements)
{
    // An element that is not an object is dropped, and an object is kept with defaults for
    // whatever it lacks. Of the four sources the 7 goes, so three remain and {} moves up to index
    // 2.
    const StreamSettings s = StreamSettings::fromJson(parse(R"({
        "sources": [{"name": "Câmera 1", "kind": "capture", "deviceID": "cam"},
                    {"name": "Estranha", "kind": "hologram"}, 7, {}],
        "channels": [{"firstChannel": "um", "name": "Mesa"}, "x"],
        "destinations": [{"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF"}]
    })"));
    ASSERT_EQ(s.sources.size(), 3u);
    EXPECT_EQ(s.sources[0].kind, VideoSourceKind::capture);
    EXPECT_EQ(s.sources[1].name, QStringLiteral("Estranha"));
    EXPECT_EQ(s.sources[1].kind, VideoSourceKind::black);
    EXPECT_EQ(s.sources[2].name, QStringLiteral("Fonte"));
    ASSERT_EQ(s.channels.size(), 1u);
    EXPECT_EQ(s.channels[0].name, QStringLiteral("Mesa"));
    EXPECT_EQ(s.channels[0].firstChannel, 1);
    EXPECT_TRUE(s.channels[0].stereo);
    ASSERT_EQ(s.destinations.size(), 1u);
    // With nothing but an id, the platform falls back to custom, and the name, address and format
    // follow from that.
    const StreamDestination &d = s.destinations[0];
    EXPECT_EQ(json::uuidString(d.id), QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ(d.platform, StreamPlatform::custom);
    EXPECT_EQ(d.name, QStringLiteral("Personalizado (RTMP)"));
    EXPECT_TRUE(d.url.isEmpty());
    EXPECT_EQ(d.format, StreamFormat::horizontal);
    EXPECT_TRUE(d.enabled);
}

TEST(StreamSettings, EmptySourcesStayEmpty)
{
    // An empty list is a choice and stays empty, unlike a missing key, which brings the defaults
    // back. With no source to fall back on, program() returns nothing.
    const StreamSettings s = StreamSettings::fromJson(parse(R"({"sources": [], "destinations": []})"));
    EXPECT_TRUE(s.sources.empty());
    EXPECT_TRUE(s.destinations.empty());
    EXPECT_FALSE(s.program());
}

TEST(StreamSettings, ProgramFallsBackToFirstSource)
{
    StreamSettings s;
    VideoSource cam;
    cam.kind = VideoSourceKind::capture;
    s.sources.push_back(cam);
    EXPECT_EQ(s.program()->id, s.sources[0].id);
    s.programID = cam.id;
    EXPECT_EQ(s.program()->id, cam.id);
    // An id that matches no source behaves like an unset one, so deleting the source on air does
    // not leave the settings without a program.
    s.programID = QUuid::createUuid(); // a removed source
    EXPECT_EQ(s.program()->id, s.sources[0].id);
}

TEST(StreamSettings, OldYouTubeAddressIsRewritten)
{
    // The old address is recognised despite outer spaces, letter case, trailing slashes or a
    // missing scheme.
    const QString old = QStringLiteral("  RTMP://A.RTMP.YOUTUBE.COM/LIVE2// ");
    for (const QString &url : {old, QStringLiteral("a.rtmp.youtube.com/live2")}) {
        QJsonObject o{{"platform", "youtube"}, {"url", url}};
        EXPECT_EQ(StreamDestination::fromJson(o).url,
                  StreamDestination::defaultUrl(StreamPlatform::youtube));
    }
    // The rewrite applies to the YouTube platform alone; a custom destination keeps the same text,
    // spaces included.
    QJsonObject custom{{"platform", "custom"}, {"url", old}};
    EXPECT_EQ(StreamDestination::fromJson(custom).url, old);
    QJsonObject other{{"platform", "youtube"}, {"url", " rtmp://b.example/x/ "}};
    // The tidying serves the comparison only: an address that is not the old one is kept exactly
    // as typed.
    EXPECT_EQ(StreamDestination::fromJson(other).url, QStringLiteral(" rtmp://b.example/x/ "));
}

TEST(StreamSettings, DestinationsByPlatform)
{
    const StreamDestination yt = StreamDestination::make(StreamPlatform::youtube);
    EXPECT_EQ(yt.name, QStringLiteral("YouTube"));
    EXPECT_TRUE(yt.url.startsWith("rtmps://"));
    EXPECT_TRUE(yt.url.endsWith(":443/live2"));
    EXPECT_TRUE(StreamDestination::make(StreamPlatform::facebook).url.endsWith(":443/rtmp/"));
    EXPECT_TRUE(StreamDestination::make(StreamPlatform::twitch).url.endsWith("/app"));
    const StreamDestination custom = StreamDestination::make(StreamPlatform::custom);
    // This name is for a destination made in the program; a custom one read from a file without a
    // name is called "Personalizado (RTMP)" instead.
    EXPECT_EQ(custom.name, QStringLiteral("Servidor RTMP"));
    EXPECT_EQ(custom.format, StreamFormat::horizontal);
    const StreamDestination insta = StreamDestination::make(StreamPlatform::instagram);
    EXPECT_EQ(insta.format, StreamFormat::vertical);
    EXPECT_TRUE(insta.enabled);
    // Missing names from a file follow the platform.
    EXPECT_EQ(StreamDestination::fromJson(QJsonObject{{"platform", "twitch"}}).name, QStringLiteral("Twitch"));
    EXPECT_EQ(StreamDestination::fromJson(QJsonObject{{"platform", "instagram"}}).format, StreamFormat::vertical);
}

TEST(StreamSettings, BadVerticalKeepsItsGoodKeys)
{
    // A colour counts as one value: with only r given, the whole default colour is used, not a mix
    // of both. A section that is no object at all reads as the full default.
    const StreamSettings s = StreamSettings::fromJson(parse(R"({
        "vertical": {"width": 720, "bgColor": {"r": 1}, "videoKbps": "muito"}
    })"));
    EXPECT_EQ(s.vertical.width, 720);
    EXPECT_EQ(s.vertical.bgColor, (RGBA{0.05, 0.06, 0.1, 1.0}));
    EXPECT_EQ(s.vertical.videoKbps, 4500);
    EXPECT_EQ(StreamSettings::fromJson(parse(R"({"vertical": 3})")).vertical, VerticalSettings());
}
