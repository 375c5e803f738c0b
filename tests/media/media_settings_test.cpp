// The stored form of the media settings: defaults, the tolerant reading key
// by key and item by item, and the round trip.
#include "media/MediaGraphics.h"
#include "media/RotationFrame.h"
#include "media/MediaSettings.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace tvx;

namespace {

// A text that is not valid JSON fails the test through EXPECT, which does not stop it: object() of
// the null document is then an empty object, and the caller goes on reading with no keys present.
QJsonObject parse(const char *text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

// The text goes through Qt's parser first, so fromJson sees real JSON types; a quoted "30" arrives
// as a string and not as a number, which several cases below depend on.
MediaSettings read(const char *text, json::Issues *issues = nullptr)
{
    return MediaSettings::fromJson(parse(text), issues);
}

} // namespace

TEST(MediaSettings, DefaultsAreTheDocumentedOnes)
{
    const MediaSettings m;
    EXPECT_TRUE(m.playlist.empty());
    EXPECT_EQ(m.layout, MediaLayout::fullscreen);
    EXPECT_EQ(m.window, (Placement{0.66, 0.4, 0.5}));
    EXPECT_EQ(m.endAction, MediaEndAction::next);
    EXPECT_DOUBLE_EQ(m.fadeSeconds, 0.5);
    EXPECT_DOUBLE_EQ(m.imageSeconds, 8.0);
    EXPECT_EQ(m.adCountdownText, "VOLTAMOS EM");
    EXPECT_EQ(m.sponsorPlacement, (Placement{0.87, 0.13, 1.0}));
    EXPECT_EQ(m.sponsorLabel, "PATROCÍNIO");
    EXPECT_EQ(m.lframe.tint, (RGBA{0.05, 0.07, 0.13, 1.0}));
    EXPECT_EQ(m.lframe.accent, (RGBA{1.0, 0.82, 0.1, 1.0}));
    EXPECT_DOUBLE_EQ(m.lframe.sideSeconds, 8.0);

    // A graphics state that has not taken a look yet must agree with the default settings;
    // otherwise the label, the corner or the L-frame would jump at the first takeLook.
    const MediaGraphics g;
    EXPECT_EQ(g.countdownText, m.adCountdownText);
    EXPECT_EQ(g.sponsorPlacement, m.sponsorPlacement);
    EXPECT_EQ(g.l, m.lframe);
    // The 5 is an arbitrary time: a fade that was never started gives 0 there, so nothing shows
    // before the first item.
    EXPECT_DOUBLE_EQ(g.fade.value(5), 0);
}

// Each case: the stored media value, and what must come out of it.
TEST(MediaSettings, ReadsEachKeyAndItemAlone)
{
    // One row of the table. The check runs on the value read from json; reported is compared with
    // whether that read left at least one reason.
    struct Case {
        const char *name;
        const char *json;
        std::function<void(const MediaSettings &)> check;
        bool reported;  // a reason is left for the operator
    };
    const std::vector<Case> cases = {
        {"empty object gives the defaults", "{}",
         [](const MediaSettings &m) { EXPECT_EQ(m, MediaSettings{}); }, false},
        {"an item with only a path", R"({"playlist":[{"path":"/x/a.mov"}]})",
         [](const MediaSettings &m) {
             // An ASSERT inside the lambda returns from the lambda only, so the loop still makes
             // its reported check and goes on to the next case.
             ASSERT_EQ(m.playlist.size(), 1u);
             // A missing id is made up on reading and leaves no reason, unlike the malformed id
             // further down, which costs the item its place.
             EXPECT_FALSE(m.playlist[0].id.isNull());
             // The name comes from the last part of the path, extension included, when none is
             // stored.
             EXPECT_EQ(m.playlist[0].name, "a.mov");
             EXPECT_EQ(m.playlist[0].kind, MediaKind::video);
             EXPECT_EQ(m.playlist[0].duration, 0);
         },
         false},
        {"an unknown kind drops that item alone",
         R"({"playlist":[{"path":"/a.mp4"},{"path":"/b.mp4","kind":"audio"},{"path":"/c.png","kind":"image"}],
             "ads":[{"path":"/d.mp4","duration":30}],"volume":0.4})",
         [](const MediaSettings &m) {
             // Three items are stored and the middle one has the unknown kind, so the picture
             // moves up from index 2 to index 1. The ads and the volume that follow it in the text
             // must still be read.
             ASSERT_EQ(m.playlist.size(), 2u);
             EXPECT_EQ(m.playlist[0].name, "a.mp4");
             EXPECT_EQ(m.playlist[1].kind, MediaKind::image);
             ASSERT_EQ(m.ads.size(), 1u);
             EXPECT_EQ(m.ads[0].duration, 30);
             EXPECT_DOUBLE_EQ(m.volume, 0.4);
         },
         true},
        {"an item with a value of the wrong type is dropped",
         R"({"ads":[{"path":"/a.mp4","duration":"30"},{"path":"/b.mp4","id":"not-an-id"},{"path":"/c.mp4"}]})",
         [](const MediaSettings &m) {
             // The first commercial has its duration as a string and the second an id that does
             // not parse. Each loses only itself, so the third is what remains at index 0.
             ASSERT_EQ(m.ads.size(), 1u);
             EXPECT_EQ(m.ads[0].path, "/c.mp4");
         },
         true},
        {"a layout from a newer version falls back alone",
         R"({"layout":"pip","border":false,"playlist":[{"path":"/a.mp4"}]})",
         [](const MediaSettings &m) {
             // The unknown layout gives the default, while border, stored as false, is still taken
             // from the same object.
             EXPECT_EQ(m.layout, MediaLayout::fullscreen);
             EXPECT_FALSE(m.border);
             EXPECT_EQ(m.playlist.size(), 1u);
         },
         true},
        {"a bad placement key keeps its siblings",
         R"({"window":{"x":"left","y":0.2,"scale":0.3},"sponsorStyle":"clean"})",
         [](const MediaSettings &m) {
             // 0.2 and 0.3 differ from the defaults 0.4 and 0.5, so these lines can tell a sibling
             // that was read from one that was reset along with x.
             EXPECT_DOUBLE_EQ(m.window.y, 0.2);
             EXPECT_DOUBLE_EQ(m.window.scale, 0.3);
             EXPECT_EQ(m.sponsorStyle, SponsorStyle::clean);
         },
         true},
        {"an L-frame that is a number gives the L-frame defaults",
         R"({"lframe":3,"endAction":"hold","adCountdownText":"JÁ VOLTAMOS"})",
         [](const MediaSettings &m) {
             // With the wrong type for the whole object there is no key to rescue inside it, so
             // the full defaults stand; the keys beside it are still read.
             EXPECT_EQ(m.lframe, LFrameSettings{});
             EXPECT_EQ(m.endAction, MediaEndAction::hold);
             EXPECT_EQ(m.adCountdownText, "JÁ VOLTAMOS");
         },
         true},
        {"one bad L-frame value keeps the rest of the L-frame",
         R"({"lframe":{"size":"big","bottomText":"Oferta","tint":{"r":1,"g":0,"b":0,"a":1}}})",
         [](const MediaSettings &m) {
             // 0.25 is the default size, put in for the text "big"; the bottom text and the tint
             // next to it come from the stored object.
             EXPECT_DOUBLE_EQ(m.lframe.size, 0.25);
             EXPECT_EQ(m.lframe.bottomText, "Oferta");
             EXPECT_EQ(m.lframe.tint, (RGBA{1, 0, 0, 1}));
         },
         true},
        {"a bad sponsor path is dropped, the others kept",
         R"({"sponsors":["/a.png",7,"/b.png"]})",
         [](const MediaSettings &m) { EXPECT_EQ(m.sponsors, (QStringList{"/a.png", "/b.png"})); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh list for each case, so that a reason left by one cannot satisfy or spoil the
        // reported check of the next.
        json::Issues issues;
        c.check(read(c.json, &issues));
        // The comparison works both ways: a case with bad data must leave a reason, and a valid
        // one, such as the empty object, must leave none.
        EXPECT_EQ(!issues.empty(), c.reported) << issues.reasons.join(" | ").toStdString();
    }
}

TEST(MediaSettings, ReasonsNameTheValueInPortuguese)
{
    json::Issues issues;
    // Two faults in one read, so the second reason must be added to the first and not replace it.
    read(R"({"layout":"pip","playlist":[{"kind":"audio"}]})", &issues);
    const QString all = issues.reasons.join("\n");
    // The text given is the media object itself, yet the reason names the key with the prefix it
    // has in the whole state, and a list entry with its index counted from 0.
    EXPECT_TRUE(all.contains("midia.layout")) << all.toStdString();
    EXPECT_TRUE(all.contains("valor desconhecido \"pip\"")) << all.toStdString();
    EXPECT_TRUE(all.contains("midia.playlist[0]")) << all.toStdString();
    // The reasons are shown to the operator in Portuguese, so the English word must not slip into
    // them.
    EXPECT_FALSE(all.contains("default")) << all.toStdString();
}

TEST(MediaSettings, WritesEveryKeyAndReadsBackEqual)
{
    MediaSettings m;
    m.playlist.push_back(MediaItem{QUuid::createUuid(), "/v/Clip.mov", "Clip", MediaKind::video, 12.5});
    // A path starting with @midia is kept as written: the equality at the end fails if writing or
    // reading turns it into another path.
    m.ads.push_back(MediaItem{QUuid::createUuid(), "@midia/Foto.jpg", "Foto", MediaKind::image, 0});
    m.layout = MediaLayout::window;
    m.endAction = MediaEndAction::stop;
    m.sponsors = {"/s/a.png"};
    m.lframe.sideImages = {"/l/1.png", "/l/2.png"};
    m.lframe.bottomText = "Promoção";

    const QJsonObject o = m.toJson();
    // This counts the top-level keys. A setting added to toJson changes the number, which has to
    // be raised here together with it.
    EXPECT_EQ(o.size(), 18);
    const QJsonObject item = o["ads"].toArray()[0].toObject();
    // QJsonObject gives its keys sorted, so this list is in alphabetical order whatever order they
    // were written in.
    EXPECT_EQ(item.keys(), (QStringList{"duration", "id", "kind", "name", "path"}));
    EXPECT_EQ(item["kind"].toString(), "image");
    EXPECT_EQ(o["layout"].toString(), "window");
    const QJsonObject l = o["lframe"].toObject();
    // An optional image that is not set is left out altogether, not written as null; that is why
    // the count of 8 below does not include these two keys.
    EXPECT_FALSE(l.contains("bgImagePath"));
    EXPECT_FALSE(l.contains("bottomImagePath"));
    EXPECT_EQ(l.size(), 8);

    json::Issues issues;
    const MediaSettings back = MediaSettings::fromJson(QJsonObject(QJsonDocument(o).object()), &issues);
    // What toJson writes must be read back without a single reason; otherwise the operator would
    // be told of faults in a file the program wrote itself.
    EXPECT_TRUE(issues.empty());
    EXPECT_EQ(back, m);
    // Equal values must have equal hashes, or a comparison by hash would take an unchanged setting
    // for a changed one.
    EXPECT_EQ(qHash(back), qHash(m));

    m.lframe.bgImagePath = "/l/bg.png";
    EXPECT_EQ(m.toJson()["lframe"].toObject()["bgImagePath"].toString(), "/l/bg.png");
    // Only bgImagePath differs between the two here, so this fails if the hash leaves that field
    // out.
    EXPECT_NE(qHash(m), qHash(back));
}

TEST(MediaGraphics, TakesTheLookWithoutRestartingAnything)
{
    MediaGraphics g;
    // The sponsors start at 100 s and the countdown ends at 165 s. Both are running when the new
    // look is taken at 130 s, so a restart would show as a start moved to 130.
    g.showSponsors(true, 100, 1);
    g.countdownOn = true;
    g.countdownEnd = 165;
    MediaSettings m;
    m.sponsorLabel = "APOIO";
    m.sponsorStyle = SponsorStyle::clean;
    m.sponsors = {"/s/a.png"};
    m.layout = MediaLayout::window;
    m.adCountdownText = "JÁ VOLTAMOS";
    m.lframe.bottomText = "Oferta";
    // A copy taken before the call, since takeLook changes the state in place and there would be
    // nothing left to compare with.
    const Fade before = g.sponsors;
    g.takeLook(m, 130);
    EXPECT_EQ(g.sponsorLabel, "APOIO");
    EXPECT_EQ(g.sponsorStyle, SponsorStyle::clean);
    EXPECT_EQ(g.sponsorPaths, m.sponsors);
    EXPECT_EQ(g.layout, MediaLayout::window);
    EXPECT_EQ(g.countdownText, "JÁ VOLTAMOS");
    EXPECT_EQ(g.l, m.lframe);
    EXPECT_DOUBLE_EQ(g.sponsors.start, before.start);
    EXPECT_DOUBLE_EQ(g.sponsorStart, 100);
    EXPECT_TRUE(g.countdownOn);
    EXPECT_DOUBLE_EQ(g.countdownEnd, 165);
}

TEST(MediaGraphics, ARotationChangedOnAirKeepsTheImageItShows)
{
    const QStringList abc{"/s/a.png", "/s/b.png", "/s/c.png"};
    struct Case {
        const char *change;
        QStringList images;
        double period;
        double phase;  // seconds into the shown image's period afterwards
    };
    // Before: b shown, 2 s into its 6 s period.
    const Case cases[] = {
        {"longer period", abc, 10, 2},
        {"shorter period", abc, 1.5, 1},  // short of the 0.5 s dissolve
        {"a logo added in front", {"/s/z.png", "/s/a.png", "/s/b.png", "/s/c.png"}, 6, 2},
        {"the one before removed", {"/s/b.png", "/s/c.png"}, 6, 2},
        {"unchanged", abc, 6, 2},
    };
    // Each change must leave the second logo on screen. At 108 s, 8 s after the start, a 6 s
    // period gives 8 = 1 × 6 + 2: index 1, phase 2. With a 10 s period the start has to become,
    // for example, 96, since 12 = 1 × 10 + 2. With 1.5 s the phase 2 no longer fits and is held to
    // 1.5 − 0.5 = 1.
    for (const Case &c : cases) {
        // Sponsors and side images get the same lists and periods, and both rotations are moved by
        // the same takeLook; the two passes differ only in which start they read.
        for (bool lframe : {false, true}) {
            MediaGraphics g;
            MediaSettings m;
            m.sponsors = m.lframe.sideImages = abc;
            m.sponsorSeconds = m.lframe.sideSeconds = 6;
            g.takeLook(m, 0);
            // Set by hand after the first takeLook, so that the 100 holds whatever that call did
            // to the starts.
            g.sponsorStart = g.lStart = 100;
            m.sponsors = m.lframe.sideImages = c.images;
            m.sponsorSeconds = m.lframe.sideSeconds = c.period;
            g.takeLook(m, 108);
            const double start = lframe ? g.lStart : g.sponsorStart;
            const RotationFrame now = RotationFrame::at(size_t(c.images.size()), c.period, start, 108);
            SCOPED_TRACE(testing::Message() << c.change << (lframe ? " (L-frame)" : " (sponsors)"));
            // Compared by path and not by index, because the index moves with the list: with a
            // logo added in front the shown one goes from 1 to 2, and with the one before it
            // removed it goes to 0.
            EXPECT_EQ(c.images[qsizetype(now.current)], "/s/b.png");
            // The phase comes back through subtractions of doubles, hence the small tolerance.
            EXPECT_NEAR(now.phase, c.phase, 1e-9);
            // No dissolve may be under way right after the change, or the next logo would already
            // be mixed in.
            EXPECT_EQ(now.mix, 0);
        }
    }
    // A period that is no number: the first image, and a later valid period
    // starts from wherever that leaves it.
    MediaGraphics g;
    MediaSettings m;
    m.sponsors = abc;
    m.sponsorSeconds = std::nan("");
    // A NaN period would spread into the start if it were used in the sums, and every later frame
    // would then be wrong too. The look taken at 61 s with a period of 6 shows that the start is
    // still a usable number.
    g.takeLook(m, 50);
    EXPECT_EQ(RotationFrame::at(3, g.sponsorSeconds, g.sponsorStart, 60).current, 0u);
    m.sponsorSeconds = 6;
    g.takeLook(m, 61);
    EXPECT_EQ(RotationFrame::at(3, g.sponsorSeconds, g.sponsorStart, 61).current, 0u);
}

TEST(MediaGraphics, OverlaysFadeByTheThemesAnimationTime)
{
    struct Case {
        double anim, sponsorIn, sponsorOut, lIn, lOut;
    };
    // The figures fit a floor and a ratio: a sponsor fades in over the animation time but not
    // under 0.3 s, and out in 0.6 of that, 0.3 × 0.6 = 0.18. For the L-frame the floor is 0.4 s
    // and the ratio 0.7, giving 0.28. A time that is no number gives the floor.
    for (const Case c : {Case{1, 1, 0.6, 1, 0.7}, Case{0.1, 0.3, 0.18, 0.4, 0.28},
                         Case{std::nan(""), 0.3, 0.18, 0.4, 0.28}}) {
        EXPECT_DOUBLE_EQ(MediaGraphics::sponsorFadeSeconds(true, c.anim), c.sponsorIn);
        EXPECT_DOUBLE_EQ(MediaGraphics::sponsorFadeSeconds(false, c.anim), c.sponsorOut);
        EXPECT_DOUBLE_EQ(MediaGraphics::lframeFadeSeconds(true, c.anim), c.lIn);
        EXPECT_DOUBLE_EQ(MediaGraphics::lframeFadeSeconds(false, c.anim), c.lOut);
    }
    // Off and on again within the fade-out: a new fade from nothing, the
    // rotation from the first logo.
    MediaGraphics g;
    g.showSponsors(true, 10, 1);
    g.showSponsors(false, 12, 1);
    // The fade-out from 12 lasts 0.6 s, so 12.3 is halfway through it. The bound is loose so as
    // not to depend on the curve of the fade; it only proves that something was still visible.
    EXPECT_GT(g.sponsors.value(12.3), 0.1);
    g.showSponsors(true, 12.3, 1);
    EXPECT_DOUBLE_EQ(g.sponsors.value(12.3), 0);
    EXPECT_DOUBLE_EQ(g.sponsors.value(13.3), 1);
    EXPECT_DOUBLE_EQ(g.sponsorStart, 12.3);
    g.showLFrame(true, 20, 1);
    g.showLFrame(false, 21, 1);
    // The L-frame goes out in 0.7 s, so it is gone at 21.7. Its start is still 20 afterwards:
    // switching off does not move the rotation, which would change the image during the fade.
    EXPECT_DOUBLE_EQ(g.lframe.value(21.7), 0);
    EXPECT_DOUBLE_EQ(g.lStart, 20);
}
