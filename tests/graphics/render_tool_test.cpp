/*
 * Draws graphics frames and checks their pixels along three paths: a GraphicsState filled by hand
 * and given to a Renderer, a saved show turned into a state by stateFromSaved or by stillRequest
 * from command-line arguments, and the built tavrixel-render program run as a process of its own.
 * sampleShow and churchShow supply the shows; tests that go through files write them as JSON into
 * a folder of their own. Tests that run the program ask renderTool for its path first and skip
 * when there is none. The golden test compares with a stored picture, or writes it when told to by
 * the environment.
 */
#include "support/ProgramHome.h"
#include "support/TestSupport.h"

#include "drawing_support.h"

#include "church/ChurchGraphics.h"
#include "church/WebFrameStore.h"
#include "core/MediaClock.h"
#include "core/show/SavedState.h"
#include "football/SportsState.h"
#include "graphics/renderer/GraphicsBus.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "graphics/show/StillRender.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace tvx;
using test::transparentImage;
using test::writtenFile;

namespace {

// A show whose first item names a style, whose second names a missing one.
SavedState sampleShow()
{
    SavedState saved;
    saved.styles = LTStyle::presets();
    // Three different places in the list are in play, so a test can tell them apart by id: 3 for
    // the first item's own style, 1 for the default, 0 for the first style. The indexes are not
    // checked, so the presets need at least four styles and a new SavedState at least two rundown
    // items.
    saved.rundown[0].styleID = saved.styles[3].id;
    // A new random id matches no style in the list, which makes the second item fall back to
    // another style.
    saved.rundown[1].styleID = QUuid::createUuid();
    saved.defaultStyleID = saved.styles[1].id;
    // With half a second the fade is halfway at 0.25, a value a double holds exactly, so the tests
    // can compare with EXPECT_EQ.
    saved.transition = 0.5;
    return saved;
}

} // namespace

// Each layer has a plain colour of its own (white page, red clock, blue crawl, green lower third),
// so one pixel tells which layer lies on top at that place.
TEST(DrawPass, LayersInTheirFixedOrder)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    auto store = std::make_shared<WebFrameStore>();
    QImage page(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    store->set(page);
    renderer.setWebFrames(store);

    GraphicsState s;
    // Both ends are 1 and there is no duration, so the layer is fully in at the time drawn and no
    // colour is blended by a half-done fade.
    s.edit<ChurchGraphics>().web = Fade{1, 1, 0, 0};  // layer 3, full frame
    s.edit<ChurchGraphics>().webSettings = {1920, 1080, {0.5, 0.5, 1}};
    s.clock = Fade{1, 1, 0, 0};        // layer 5 lies over it
    s.global.clockBarColor = RGBA{1, 0, 0, 1};
    s.crawl = Fade{1, 1, 0, 0};        // layer 7
    s.crawlText = "Letreiro";
    s.global.crawlBarColor = RGBA{0, 0, 1, 1};
    s.global.crawlLabel.clear();
    s.lower = Fade{1, 1, 0, 0};        // layer 9, asked to reach down over the crawl bar
    s.lowerTitle = "Título";
    s.lowerSubtitle = "";
    s.lowerStyle.barColor = RGBA{0, 1, 0, 1};
    s.lowerStyle.accentWidth = 0;
    s.lowerStyle.y = 1.0;
    QImage image = transparentImage(1920, 1080);
    renderer.draw(image, s, 100);

    EXPECT_EQ(image.pixel(1800, 500), qRgba(255, 255, 255, 255));  // web page alone
    // The clock box (top left, margin 0.06) over the page.
    EXPECT_EQ(image.pixel(int(1920 * 0.06) + 4, int(1080 * 0.06) + 4), qRgba(255, 0, 0, 255));
    // The crawl bar (bottom) keeps its band: the lower third stands above it.
    EXPECT_EQ(image.pixel(1800, 1000), qRgba(0, 0, 255, 255));
    // Two rows of one column, x = 144 + 4 = 148, just inside the lower third's left edge. The
    // crawl's band runs from about row 973 to row 1031, so row 1000 must still be the crawl's blue
    // and row 950, above the band, the lower third's green.
    EXPECT_EQ(image.pixel(int(1920 * 0.075) + 4, 1000), qRgba(0, 0, 255, 255));
    EXPECT_EQ(image.pixel(int(1920 * 0.075) + 4, 950), qRgba(0, 255, 0, 255));
}

// Asks the bus for five frames as an output would, with a logo file that does not exist. Each
// request must give a frame with the crawl in it, and the problem must be told once, not once a
// frame.
TEST(DrawPass, MissingImageNeitherFailsNorStallsAFrame)
{
    // This clock moves when the test advances it, so the times of the frames do not depend on how
    // fast the machine draws.
    ManualClock clock(50);
    Renderer renderer(clock, showLayers());
    QStringList problems;
    renderer.setImageProblemHandler([&](const QString &path, const QString &) { problems << path; });
    const QString missing = test::freshFolder("logo") + "/sumiu.png";
    renderer.write([&](GraphicsState &s) {
        s.logoPath = missing;
        s.logo = Fade{1, 1, 0, 0};
        s.crawlText = "Segue o letreiro";
        s.crawl = Fade{1, 1, 0, 0};
    });
    for (int i = 0; i < 5; ++i) {
        const auto frame = renderer.bus().frame(480, 270);
        ASSERT_NE(frame, nullptr);
        const QImage image = frame->constImage();
        EXPECT_GT(qAlpha(image.pixel(470, 250)), 0);  // the crawl still drawn
        EXPECT_EQ(qAlpha(image.pixel(470, 30)), 0);   // no logo
        // Each request is for a new moment, 50.00, 50.02 and so on to 50.08, which is why five
        // renders are expected below.
        clock.advance(0.02);
    }
    EXPECT_EQ(renderer.bus().renderCount(), 5u);
    // Comparing the whole list also proves that the path was reported a single time over the five
    // frames.
    EXPECT_EQ(problems, QStringList{missing});
}

// Follows one take into the state: its texts, its style and its fades, then the order in which a
// style is looked for when the item's own is missing.
TEST(StillRender, TakesItemsFromASavedShow)
{
    const SavedState saved = sampleShow();
    StillTake take;
    // Items count from 1, so this is rundown[0]. The clock is not asked for and must stay out.
    take.item = 1;
    take.crawl = true;
    GraphicsState s = stateFromSaved(saved, take);
    EXPECT_EQ(s.lowerTitle, saved.rundown[0].title);
    EXPECT_EQ(s.lowerSubtitle, saved.rundown[0].subtitle);
    EXPECT_EQ(s.lowerStyle.id, saved.styles[3].id);  // the item's own style
    EXPECT_EQ(s.lower.value(0), 0);                  // enters at time 0...
    EXPECT_EQ(s.lower.value(0.25), 0.5);             // ...over the show's transition
    EXPECT_EQ(s.lower.value(0.5), 1);
    EXPECT_EQ(s.crawl.value(1), 1);
    EXPECT_EQ(s.clock.value(1), 0);
    EXPECT_EQ(s.crawlText, saved.crawlText);

    take.item = 2;  // names a style that is gone: the default style
    EXPECT_EQ(stateFromSaved(saved, take).lowerStyle.id, saved.styles[1].id);
    // The next steps down: without a default the first style of the list is used, and with an
    // empty list one that has the name of a newly made LTStyle.
    SavedState noDefault = saved;
    noDefault.defaultStyleID.reset();
    EXPECT_EQ(stateFromSaved(noDefault, take).lowerStyle.id, saved.styles[0].id);
    SavedState noStyles = saved;
    noStyles.styles.clear();
    EXPECT_EQ(stateFromSaved(noStyles, take).lowerStyle.name, LTStyle().name);
}

// stillRequest gives either a filled request or nothing plus a message in error. The good lines
// come first, one for each kind of input and one for a panel, then the lines it must refuse.
TEST(StillRender, CommandLine)
{
    const QString folder = test::freshFolder("still");
    const QString saved = writtenFile(folder, "estado.json", sampleShow().encodeCompact());
    // A fade may be a plain number, as crawl is here, or an object with its times. The lower third
    // goes from 0 to 1 starting at 2 s over 1 s, so at the requested 2.5 s it is half in.
    const QString state = writtenFile(folder, "grafismo.json",
                                    R"({"crawl": 1, "crawlText": "Olá", "lowerTitle": "Nome", "lower": )"
                                    R"({"from": 0, "to": 1, "start": 2, "duration": 1}, "crawlSpeed": 200})");
    QString error;
    auto request = stillRequest({"--state", state, "--size", "480x270", "--time", "2.5", "--wall",
                                 "2026-03-03T09:05:07", "-o", folder + "/a.png"},
                                &error);
    ASSERT_TRUE(request) << error.toStdString();
    EXPECT_EQ(request->size, QSize(480, 270));
    EXPECT_EQ(request->time, 2.5);
    EXPECT_EQ(request->state.crawl.value(0), 1);
    EXPECT_EQ(request->state.crawlSpeed, 200);
    EXPECT_EQ(request->state.lower.value(2.5), 0.5);
    EXPECT_EQ(request->wallTime.time(), QTime(9, 5, 7));

    // No --size is given here, so the full 1920 x 1080 is expected.
    request = stillRequest({"--saved", saved, "--take", "2", "--clock", "-o", folder + "/b.png"}, &error);
    ASSERT_TRUE(request) << error.toStdString();
    EXPECT_EQ(request->size, QSize(1920, 1080));
    // sampleShow makes a new show with another random style id on each call, but its titles are
    // the same, so they can be compared across calls.
    EXPECT_EQ(request->state.lowerTitle, sampleShow().rundown[1].title);
    // Ten seconds is long past the half-second transition, so the fade has reached its end.
    EXPECT_EQ(request->state.clock.value(10), 1);

    request = stillRequest({"--saved", saved, "--panel", "lineupAway", "-o", folder + "/p.png"}, &error);
    ASSERT_TRUE(request) << error.toStdString();
    EXPECT_EQ(request->state.part<SportsState>().panelKind, SportsPanel::lineupAway);
    EXPECT_EQ(request->state.part<SportsState>().panel.value(10), 1);

    const QStringList bad[] = {
        {"--saved", saved, "--panel", "Intro", "-o", "x.png"},      // stored names only
        {"-o", folder + "/c.png"},                                  // no input
        {"--state", state, "--saved", saved, "-o", "x.png"},        // two inputs
        {"--state", state},                                         // no output
        {"--state", state, "--size", "0x270", "-o", "x.png"},
        {"--state", state, "--size", "abc", "-o", "x.png"},
        {"--state", state, "--time", "nan", "-o", "x.png"},
        {"--saved", saved, "--take", "9", "-o", "x.png"},           // past the rundown
        {"--saved", saved, "--take", "0", "-o", "x.png"},
        {"--saved", saved, "--banner", "1", "-o", "x.png"},         // the match has no events
        {"--state", folder + "/nada.json", "-o", "x.png"},
        {"--state", saved, "--bogus", "-o", "x.png"},
        {"--state"},
    };
    for (const QStringList &args : bad) {
        // Emptied before each call, or the message of the row before would satisfy the check for a
        // message.
        error.clear();
        EXPECT_FALSE(stillRequest(args, &error)) << args.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// A show whose church offering makes a valid PIX text.
static SavedState churchShow()
{
    SavedState saved = sampleShow();
    // The key has to fit its type for a QR to be made; a later test keeps the email type, puts in
    // a key that is no address and expects no QR.
    saved.church.offering.pixKeyType = PixKeyType::email;
    saved.church.offering.pixKey = "tesouraria@igreja.org.br";
    saved.church.offering.bank = "Banco do Brasil";
    return saved;
}

// Tells whether any pixel of a small frame is not fully transparent. Each call has a Renderer of
// its own, so nothing kept from an earlier state can show up in the answer.
static bool drawsSomething(const GraphicsState &state, double time, const QDateTime &wall)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    QImage frame = transparentImage(480, 270);
    renderer.draw(frame, state, time, wall);
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (qAlpha(frame.pixel(x, y)) > 0)
                return true;
    return false;
}

TEST(StillRender, TakesEachChurchLayerFromASavedShow)
{
    const SavedState saved = churchShow();
    const QDateTime wall(QDate(2026, 12, 13), QTime(18, 58, 0));
    struct Case {
        const char *name;
        std::function<void(StillTake &)> take;
    } cases[] = {
        {"letras", [](StillTake &t) { t.lyrics = "Grande é o Senhor\nE mui digno de louvor"; }},
        {"versículo", [](StillTake &t) { t.verse = 1; }},
        {"contagem", [](StillTake &t) { t.countdown = 95; }},
        {"avisos", [](StillTake &t) { t.announcements = true; }},
        {"ofertas", [](StillTake &t) { t.offering = true; }},
    };
    // An empty take must draw nothing. Without this check the cases below would prove little,
    // since their pixels could come from a layer that is always on.
    EXPECT_FALSE(drawsSomething(stateFromSaved(saved, {}, wall), 10, wall));
    for (const Case &k : cases) {
        // A new take for each case, so one layer alone is on and the case cannot pass by what an
        // earlier one switched on.
        StillTake take;
        k.take(take);
        const GraphicsState s = stateFromSaved(saved, take, wall);
        EXPECT_TRUE(drawsSomething(s, 10, wall)) << k.name;
    }

    StillTake all;
    all.verse = 1;
    all.countdown = 95;
    all.offering = true;
    const GraphicsState s = stateFromSaved(saved, all, wall);
    EXPECT_EQ(s.part<ChurchGraphics>().verseText, saved.church.verses[0].text);
    EXPECT_EQ(s.part<ChurchGraphics>().verseReference, saved.church.verses[0].reference);
    // The end is a moment in seconds since the epoch, not a length: 18:58:00 plus 95 s gives
    // 18:59:35. Dividing by 1000.0 keeps the milliseconds.
    EXPECT_DOUBLE_EQ(s.part<ChurchGraphics>().countdownEnd, wall.toMSecsSinceEpoch() / 1000.0 + 95);
    EXPECT_FALSE(s.part<ChurchGraphics>().offeringQR.isNull()) << "the PIX QR, built as on air";
    EXPECT_EQ(s.part<ChurchGraphics>().offeringSettings, saved.church.offering);
    EXPECT_EQ(s.part<ChurchGraphics>().verse.value(0), 0);
    EXPECT_EQ(s.part<ChurchGraphics>().verse.value(saved.transition), 1);

    SavedState refused = saved;
    // A key the type refuses costs the QR alone; the state is still built.
    refused.church.offering.pixKey = "abc";
    EXPECT_TRUE(stateFromSaved(refused, all, wall).part<ChurchGraphics>().offeringQR.isNull());
    all.verse = 9;  // past the list: no card, no crash
    EXPECT_EQ(stateFromSaved(saved, all, wall).part<ChurchGraphics>().verse.value(10), 0);
}

TEST(StillRender, ChurchCommandLine)
{
    const QString folder = test::freshFolder("still-church");
    const QString saved = writtenFile(folder, "estado.json", churchShow().encodeCompact());
    QString error;
    // The C++ literal holds a backslash and an n, as a shell would pass them. The request must
    // turn the pair into a real line break.
    auto request = stillRequest({"--saved", saved, "--lyrics", "um\\ndois", "--lyrics-title", "Hino", "--countdown",
                                 "30", "--wall", "2026-03-03T09:05:07", "--announce", "--offering", "-o", "x.png"},
                                &error);
    ASSERT_TRUE(request) << error.toStdString();
    EXPECT_EQ(request->state.part<ChurchGraphics>().lyricsText, "um\ndois");
    EXPECT_EQ(request->state.part<ChurchGraphics>().lyricsTitle, "Hino");
    EXPECT_DOUBLE_EQ(request->state.part<ChurchGraphics>().countdownEnd, request->wallTime.toMSecsSinceEpoch() / 1000.0 + 30);
    EXPECT_EQ(request->state.part<ChurchGraphics>().announce.value(10), 1);
    EXPECT_EQ(request->state.part<ChurchGraphics>().offering.value(10), 1);

    request = stillRequest({"--saved", saved, "--countdown", "60", "-o", "x.png"}, &error);
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->wallTime.isValid()) << "the end and the clock read one moment";
    EXPECT_DOUBLE_EQ(request->state.part<ChurchGraphics>().countdownEnd, request->wallTime.toMSecsSinceEpoch() / 1000.0 + 60);

    // Cards count from 1 to the length of the list, so both 0 and 2 fail with one card. A
    // countdown must be a finite number, and an option that ends the line has no value to take.
    const QStringList bad[] = {
        {"--saved", saved, "--verse", "2", "-o", "x.png"},  // the list has one card
        {"--saved", saved, "--verse", "0", "-o", "x.png"},
        {"--saved", saved, "--countdown", "inf", "-o", "x.png"},
        {"--saved", saved, "--lyrics"},
    };
    for (const QStringList &args : bad) {
        error.clear();
        EXPECT_FALSE(stillRequest(args, &error)) << args.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// A whole frame at 480 x 270 against its golden picture. Set
// TVX_UPDATE_GOLDEN=1 to write the picture anew after a deliberate change.
TEST(StillRender, GoldenFrame)
{
    SavedState saved = sampleShow();
    StillTake take;
    take.item = 1;
    take.crawl = true;
    take.clock = true;
    StillRequest request;
    request.state = stateFromSaved(saved, take);
    request.state.clockSeconds = true;
    request.size = QSize(480, 270);
    // Past the transition, so the layers are fully in. This time fixes where the crawl stands and
    // the wall time below fixes the digits of the clock, so each run draws the same picture.
    request.time = 3;
    request.wallTime = QDateTime(QDate(2026, 3, 3), QTime(9, 5, 7));
    Renderer renderer{MediaClock::system(), showLayers()};
    const QImage picture = renderStill(renderer, request);
    ASSERT_EQ(picture.size(), QSize(480, 270));

    const QString golden = test::sourceDir() + "/tests/graphics/fixtures/golden/full-frame-480x270.png";
    // The skip leaves the test here, so a picture just written is not compared with itself and the
    // run does not count as a pass.
    if (qEnvironmentVariableIntValue("TVX_UPDATE_GOLDEN") == 1) {
        ASSERT_TRUE(picture.save(golden));
        GTEST_SKIP() << "golden picture written";
    }
    QImage expected(golden);
    ASSERT_FALSE(expected.isNull()) << golden.toStdString();
    // QImage::pixel gives the stored value, premultiplied or not as the format has it. In another
    // format, half-transparent pixels of the same look would have different numbers.
    expected = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(expected.size(), picture.size());
    int differing = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb a = picture.pixel(x, y), b = expected.pixel(x, y);
            // The largest difference of the four channels, so a change in one channel alone is
            // enough to count the pixel.
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            // Up to 3 steps of 255 are let pass; the comparison adds 1 for a pixel beyond that.
            differing += d > 3;
        }
    // One pixel in 200 may differ: 480 x 270 is 129600 pixels, so at most 648.
    EXPECT_LE(differing, picture.width() * picture.height() / 200);
}

// Tools are built into <build>/bin, the tests into <build>/tests/graphics.
static QString renderTool()
{
    // The environment variable decides when it is set, with no second try beside the test program
    // if the tool is not there. An empty answer means no executable was found, and callers skip on
    // it.
    QString tool = qEnvironmentVariable("TVX_BINARY_DIR") + "/bin/tavrixel-render";
    if (qEnvironmentVariableIsEmpty("TVX_BINARY_DIR"))
        tool = QCoreApplication::applicationDirPath() + "/../../bin/tavrixel-render";
    return QFileInfo(tool).isExecutable() ? tool : QString();
}

// The tool's picture for `arguments`, written to `out`; null when it fails.
static QImage toolPicture(const QString &tool, QStringList arguments, const QString &out)
{
    QProcess process;
    process.start(tool, arguments << "-o" << out);
    // Waits up to two minutes. The failure is recorded with ADD_FAILURE because gtest's ASSERT
    // macros cannot leave a function that returns a value; the caller learns of it from the null
    // picture.
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        ADD_FAILURE() << process.readAllStandardError().toStdString();
        return {};
    }
    // An output file that cannot be read also ends as a null picture, but with no failure recorded
    // here, so callers have to check for null.
    return QImage(out).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Texts no box shows whole, drawn by the tool: an unbreakable lyrics line
// and a team name of 500 characters on the intro panel and a goal's banner.
TEST(StillRender, TextsNoBoxShowsWholeLeaveTheEdgesEmpty)
{
    const QString tool = renderTool();
    if (tool.isEmpty())
        GTEST_SKIP() << "tavrixel-render not built";
    const QString folder = test::freshFolder("tool-lyrics");
    SavedState show = churchShow();
    // The name is 35 characters with its last blank; 15 times that is 525, cut to 500.
    show.match.home.name = QStringLiteral("Associação Atlética Unidos da Vila ").repeated(15).left(500);
    // A goal of no known player: the banner names the team.
    show.match.events.push_back(MatchEvent{});
    const QString saved = writtenFile(folder, "estado.json", show.encodeCompact());
    // Rounded up before the cut: 20000 / 7 + 1 is 2858 words, 20006 letters, cut to 20000. There
    // is no blank in it where a line could break.
    const QString word = QStringLiteral("Aleluia").repeated(20'000 / 7 + 1).left(20'000);
    const QStringList onAir[] = {{"--lyrics", word}, {"--panel", "intro"}, {"--banner", "1"}};
    for (const QStringList &layer : onAir)
        for (const QString size : {"1920x1080", "1080x1920"}) {
            const std::string at = layer.front().toStdString() + " at " + size.toStdString();
            const QImage picture =
                toolPicture(tool, QStringList{"--saved", saved, "--size", size} << layer, folder + "/quadro.png");
            ASSERT_FALSE(picture.isNull()) << at;
            // A border of 24 pixels on every side must stay fully transparent. The check for a
            // painted box further down keeps an empty picture from passing.
            const QRect inner = picture.rect().adjusted(24, 24, -24, -24);
            int outside = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    outside += !inner.contains(x, y) && qAlpha(picture.pixel(x, y)) > 0;
            EXPECT_EQ(outside, 0) << at;
            EXPECT_FALSE(test::paintedBox(picture).isNull()) << at;
        }
}

// Compares pixel by pixel with no tolerance. The area is cut to the first picture alone, so the
// second must be at least as large. Where nothing is left to compare, as with a null first
// picture, the answer is true.
static bool sameInside(const QImage &a, const QImage &b, const QRect &area)
{
    const QRect r = area.intersected(a.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// The tool draws the crawl alone once, then again with each other layer, and the rows of the
// crawl's band must be the same in both pictures to the last bit.
TEST(StillRender, LayersOnAirLeaveABottomCrawlsBandAsTheCrawlAloneDrawsIt)
{
    const QString tool = renderTool();
    if (tool.isEmpty())
        GTEST_SKIP() << "tavrixel-render not built";
    const QString folder = test::freshFolder("tool-crawl");
    SavedState show = churchShow();
    show.crawlText = QStringLiteral("Culto de oração quarta-feira às 20h");
    // Eleven players with long names make a full line-up, and the card below names the first of
    // them.
    for (int i = 1; i <= 11; ++i) {
        Player p;
        p.number = i;
        p.name = QStringLiteral("Jogador de nome muito comprido %1").arg(i);
        show.match.home.players.push_back(p);
    }
    MatchEvent card;
    card.kind = EventKind::yellow;
    card.playerName = show.match.home.players.front().name;
    show.match.events.push_back(card);
    const QString saved = writtenFile(folder, "estado.json", show.encodeCompact());
    // Both runs share these arguments. The fixed time puts the moving text at the same place in
    // each picture, without which an exact comparison would fail.
    const QStringList crawl = {"--saved", saved, "--crawl", "--time", "3"};
    const QImage alone = toolPicture(tool, crawl, folder + "/letreiro.png");
    const QString prose = QStringLiteral("Grande é o Senhor e mui digno de louvor ").repeated(40);
    const QStringList onAir[] = {
        {"--lyrics", QStringLiteral("Santo, santo, santo")}, {"--lyrics", prose}, {"--panel", "lineupHome"},
        {"--banner", "1"}, {"--ticker"}};
    for (const QStringList &layer : onAir) {
        const std::string at = layer.join(' ').left(40).toStdString();
        const QImage both = toolPicture(tool, QStringList(crawl) << layer, folder + "/ambos.png");
        // Null pictures are ruled out before comparing, since sameInside would find no differing
        // pixel in a null first picture and answer true.
        ASSERT_FALSE(alone.isNull());
        ASSERT_FALSE(both.isNull()) << at;
        // The band: 0.955 of the height at the bottom, 1.7 × 34 design pixels high.
        const QRect band(0, int(0.955 * 1080 - 1.7 * 34), 1920, int(1.7 * 34) + 1);
        EXPECT_TRUE(sameInside(alone, both, band)) << at;
        // The pictures must differ somewhere, or a layer that drew nothing would pass the check
        // above.
        EXPECT_FALSE(sameInside(alone, both, alone.rect())) << at << ": the layer is on air";
    }
}

TEST(StillRender, ToolWritesAPng)
{
    const QString tool = renderTool();
    if (tool.isEmpty())
        GTEST_SKIP() << "tavrixel-render not built";
    const QString folder = test::freshFolder("tool");
    const QString saved = writtenFile(folder, "estado.json", sampleShow().encodeCompact());
    QProcess process;
    process.start(tool, {"--saved", saved, "--take", "1", "--crawl", "--size", "480x270", "-o", folder + "/o.png"});
    // The process has to be finished before the same object is started again below, hence an
    // ASSERT and not an EXPECT.
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QImage out(folder + "/o.png");
    EXPECT_EQ(out.size(), QSize(480, 270));

    // An item past the end of the rundown: the tool must end with code 2 and leave no file behind,
    // so a caller can tell the refusal from a drawn picture.
    process.start(tool, {"--saved", saved, "--take", "7", "-o", folder + "/p.png"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_FALSE(QFileInfo::exists(folder + "/p.png"));
}
