// Screen outputs on a machine with four screens (Qt's offscreen platform with
// a screen list): the display list, graphics as fill and key or over a solid
// colour, the multiview picture, the controller's start, Esc and an unplugged
// screen.
#include "AppControllerTestAccess.h"
#include "SimulatedDeckLinkSupport.h"
#include "controller/OutputsController.h"
#include "controller/StreamController.h"
#include "core/ControllerFixture.h"
#include "devices/GraphicsJob.h"
#include "devices/MultiviewJob.h"
#include "devices/OutputWindow.h"
#include "graphics/OutputConversion.h"
#include "graphics/renderer/GraphicsBus.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "streaming/StreamEngine.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <unistd.h>

using namespace tvx;

namespace {

// The offscreen platform's screens, read when the application starts; the
// file goes when the program ends.
struct ScreensFile {
    // Stays empty when no screen list was written, and the destructor then removes nothing.
    std::string path;
    ~ScreensFile()
    {
        // With an error code, remove reports a failure instead of throwing, which a destructor
        // must not do.
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove(path, ignored);
    }
};
// Must stay above screensConfigured: objects in one source file are initialised in the order they
// are defined, and that initialiser stores its path here.
ScreensFile screensFile;

// Before the application object exists: four screens, the first the main one.
const bool screensConfigured = [] {
    // An unset platform or an offscreen one gets the screen list. Another platform, such as a real
    // X server, is left as it is, and screensConfigured is then false.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("offscreen"))
        return false;
    // The process id in the name keeps test programs running at the same time from sharing a file.
    const std::string path = (std::filesystem::temp_directory_path()
                              / ("tavrixel-screens-" + std::to_string(getpid()) + ".json"))
                                 .string();
    screensFile.path = path;
    // The file closes when this function returns, so the list is completely written before the
    // application object reads it.
    QFile file(QString::fromStdString(path));
    file.open(QIODevice::WriteOnly);
    // The offscreen platform lists its screens by name: DP-1 comes first.
    file.write(R"({"screens": [
        {"name": "DP-1", "x": 0, "y": 0, "width": 800, "height": 450, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "HDMI-1", "x": 800, "y": 0, "width": 640, "height": 360, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "HDMI-2", "x": 1440, "y": 0, "width": 640, "height": 360, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "HDMI-3", "x": 2080, "y": 0, "width": 320, "height": 180, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    // Qt reads this variable while the application object is built. Set later, it would have no
    // effect.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QByteArray::fromStdString(path));
    return true;
}();

// Waits for the window's first picture and returns what the widget paints, in a format without
// premultiplied colours. If the wait runs out, the failure is recorded and the grab still goes on.
QImage grabbed(OutputWindow *window)
{
    EXPECT_TRUE(test::waitFor([&] { return !window->picture().isNull(); }));
    return window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

// Gives the bus frame of that size as a reference picture, or a null image when there is none. The
// copy owns its pixels and doesn't depend on the frame's lifetime.
QImage busPicture(Renderer &renderer, int width, int height)
{
    const auto frame = renderer.bus().frame(width, height);
    return frame ? frame->constImage().copy() : QImage();
}

// A lower third fully on air with the clock standing still, so each size has
// one bus picture.
void putLowerThird(Renderer &renderer, ManualClock &clock)
{
    // The 0.01 given to go is far less than the step of 1 the clock takes afterwards, so the
    // entrance is over when a picture is drawn.
    renderer.write([&](GraphicsState &s) {
        s.lowerTitle = QStringLiteral("Joana Prado");
        s.lowerSubtitle = QStringLiteral("Repórter");
        s.lower.go(1, clock.now(), 0.01);
    });
    clock.advance(1);
}

// Settings for graphics output in tests. Without a key name the key screen is left at its default.
// The size of 640 × 360 is that of HDMI-1 and HDMI-2, so their windows can be compared with the
// bus pixel by pixel.
ScreenSettings graphics(ScreenMode mode, const char *fill, const char *key = nullptr)
{
    ScreenSettings s;
    s.content = ScreenContent::graphics;
    s.mode = mode;
    s.fillScreenName = QString::fromLatin1(fill);
    if (key)
        s.keyScreenName = QString::fromLatin1(key);
    s.width = 640;
    s.height = 360;
    return s;
}

// A slot holding one still picture of a single colour, so a sampled pixel tells which source is
// being shown.
std::shared_ptr<FrameSlot> slotOf(QColor color)
{
    QImage image(320, 180, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    auto slot = std::make_shared<FrameSlot>();
    slot->set(image);
    return slot;
}

} // namespace

TEST(ScreenOutput, DisplaysHaveStableIdsAndNumberedNames)
{
    // The other tests in this file count on the four configured screens too; on another platform
    // the failure shows up here by its cause.
    ASSERT_TRUE(screensConfigured);
    const std::vector<DisplayInfo> list = ScreenOutput::displays();
    ASSERT_EQ(list.size(), 4u);
    const QStringList ids{"DP-1", "HDMI-1", "HDMI-2", "HDMI-3"};
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].id, ids[int(i)]);
        EXPECT_EQ(list[i].name, ids[int(i)]);
        EXPECT_EQ(list[i].isMain, i == 0);
    }
    EXPECT_EQ(list[3].width, 320);
    EXPECT_EQ(list[3].height, 180);

    // Two monitors of one model: the second is numbered; ids come from the
    // connector and serial, else the name, made unique.
    using Facts = ScreenOutput::ScreenFacts;
    // The list covers each way to an id: connector with serial, connector alone, and name alone,
    // the last with two kinds of clash.
    const std::vector<DisplayInfo> same = ScreenOutput::describe({
        Facts{"HDMI-1", "S1", "DELL U2720Q", 3840, 2160},
        Facts{"HDMI-2", "", "DELL U2720Q", 1920, 1080},
        Facts{"", "", "Projetor", 1280, 720},
        Facts{"", "", "Projetor", 1280, 720},
        Facts{"", "", "Projetor (2)", 1280, 720},
    });
    // The fourth screen repeats "Projetor" and becomes "Projetor (2)". That is already the fifth
    // screen's own name, so the fifth gets the id "Projetor (2)#1". Ids have to be unique, but the
    // two shown names may be equal.
    const std::vector<std::pair<QString, QString>> expected{{"HDMI-1:S1", "DELL U2720Q"},
                                                            {"HDMI-2", "DELL U2720Q (2)"},
                                                            {"Projetor", "Projetor"},
                                                            {"Projetor (2)", "Projetor (2)"},
                                                            {"Projetor (2)#1", "Projetor (2)"}};
    ASSERT_EQ(same.size(), expected.size());
    for (size_t i = 0; i < same.size(); ++i) {
        EXPECT_EQ(same[i].id, expected[i].first);
        EXPECT_EQ(same[i].name, expected[i].second);
        EXPECT_EQ(same[i].legacyName, same[i].name);
    }
}

TEST(ScreenOutput, SettingsFindTheirScreenByIdOrOldName)
{
    EXPECT_EQ(ScreenOutput::screen(QStringLiteral("HDMI-3")), QGuiApplication::screens()[3]);
    // A name that matches no screen gives null, as no name does. Neither falls back to the main
    // screen.
    EXPECT_EQ(ScreenOutput::screen(QStringLiteral("Sumiu")), nullptr);
    EXPECT_EQ(ScreenOutput::screen(std::nullopt), nullptr);
}

TEST(ScreenOutput, FillAndKeyWindowsShowTheBusFrameAndItsAlpha)
{
    ManualClock clock;
    Renderer renderer(clock, showLayers());
    putLowerThird(renderer, clock);
    ScreenOutput output;
    // start returns the error text, or no value when it succeeds. The program feed can be empty
    // because graphics are taken from the bus.
    ASSERT_EQ(output.start(graphics(ScreenMode::fillKey, "HDMI-1", "HDMI-2"), renderer.bus(), {}), std::nullopt);
    const std::vector<OutputWindow *> windows = output.windows();
    ASSERT_EQ(windows.size(), 2u);
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (size_t i = 0; i < 2; ++i) {
        // The fill window comes first, then the key window. They sit on screens 1 and 2, since
        // screen 0 is the main one.
        EXPECT_EQ(windows[i]->geometry(), screens[int(i) + 1]->geometry()) << "covers its screen";
        EXPECT_TRUE(windows[i]->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_TRUE(windows[i]->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        EXPECT_TRUE(windows[i]->windowFlags().testFlag(Qt::WindowTransparentForInput)) << "clicks go through";
    }
    const QImage fill = grabbed(windows[0]);
    const QImage key = grabbed(windows[1]);
    const QImage bus = busPicture(renderer, 640, 360);
    ASSERT_EQ(fill.size(), bus.size());
    ASSERT_EQ(key.size(), bus.size());
    // The largest difference over the whole picture is kept for each window, so one wrong pixel is
    // enough to fail.
    int worstFill = 0, worstKey = 0, covered = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            const QRgb b = bus.pixel(x, y);  // premultiplied: its colours are the graphics over black
            const QRgb f = fill.pixel(x, y);
            const QRgb k = key.pixel(x, y);
            worstFill = std::max({worstFill, std::abs(qRed(f) - qRed(b)), std::abs(qGreen(f) - qGreen(b)),
                                  std::abs(qBlue(f) - qBlue(b))});
            // The key must be grey: red, green and blue are each compared with the alpha of the
            // bus pixel.
            worstKey = std::max({worstKey, std::abs(qRed(k) - qAlpha(b)), std::abs(qGreen(k) - qAlpha(b)),
                                 std::abs(qBlue(k) - qAlpha(b))});
            covered += qAlpha(b) > 0;
        }
    // A difference of one step per channel is allowed for rounding.
    EXPECT_LE(worstFill, 1);
    EXPECT_LE(worstKey, 1);
    // With an empty bus both differences could be 0 as well, so the test also needs pixels that
    // the graphics cover.
    EXPECT_GT(covered, 1000) << "the lower third is in the picture";
    output.stop();
    EXPECT_TRUE(output.windows().empty());
}

TEST(ScreenOutput, SolidModeWithOpaqueArtShowsTheBackgroundOrTheArtFullyOpaque)
{
    ManualClock clock;
    Renderer renderer(clock, showLayers());
    putLowerThird(renderer, clock);
    ScreenSettings settings = graphics(ScreenMode::solid, "HDMI-1");
    // An opaque colour far from black, so a pixel of background can't pass for an empty one.
    settings.background = RGBA{0, 0.69, 0.25, 1};
    settings.opaqueArt = true;
    ScreenOutput output;
    ASSERT_EQ(output.start(settings, renderer.bus(), {}), std::nullopt);
    ASSERT_EQ(output.windows().size(), 1u);
    const QImage shown = grabbed(output.windows()[0]);
    const QImage bus = busPicture(renderer, 640, 360);
    const QColor green = Renderer::color(settings.background);
    int background = 0, art = 0, wrong = 0;
    // Every second pixel in both directions is checked, 320 × 180 = 57,600 in all.
    for (int y = 0; y < 360; y += 2)
        for (int x = 0; x < 640; x += 2) {
            const QRgb b = bus.pixel(x, y);
            const QRgb s = shown.pixel(x, y);
            // The limit of 48 is the one makeOpaque uses. Below it the art is dropped and the
            // exact background shows, so a faint edge with alpha 47 is not blended in.
            if (qAlpha(b) < 48) {
                ++background;
                wrong += s != green.rgb();
            } else {
                ++art;
                // The bus colours are multiplied by alpha. Opaque art shows the colour before
                // that, which is recovered here with a rounding error of up to one step.
                const QRgb straight = qUnpremultiply(b);
                wrong += std::abs(qRed(s) - qRed(straight)) > 1 || std::abs(qGreen(s) - qGreen(straight)) > 1
                    || std::abs(qBlue(s) - qBlue(straight)) > 1;
            }
        }
    // Both kinds of pixel must occur, or one half of the rule would go untested.
    EXPECT_GT(background, 1000);
    EXPECT_GT(art, 100);
    EXPECT_EQ(wrong, 0);
}

TEST(ScreenOutput, OpaqueArtRuleOnSinglePixels)
{
    // Premultiplied pixels as 0xAARRGGBB. In the second, alpha 0x30 is 48 and the channels 0x18
    // are 24; 24 × 255 / 48 = 127.5, rounded to 128, which is 0x80.
    const struct {
        quint32 in;
        quint32 out;
    } cases[] = {
        {0x2f101010u, 0x00000000u},  // alpha 47: dropped
        {0x30181818u, 0xff808080u},  // alpha 48: straight colour, opaque
        {0xff336699u, 0xff336699u},
        {0x00000000u, 0x00000000u},
    };
    for (const auto &k : cases) {
        quint32 px = k.in;
        // Works in place on a picture of one pixel, whose single row is four bytes long.
        GraphicsJob::makeOpaque(reinterpret_cast<uchar *>(&px), 4, 1, 1);
        EXPECT_EQ(px, k.out) << std::hex << k.in;
    }
}

TEST(ScreenOutput, StartRefusesMissingOrSharedScreensAndClampsRateAndSize)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    ScreenOutput output;
    // A screen that no longer exists gets the same message as one never chosen. Fill and key on
    // one screen are refused because each window covers its whole screen.
    const struct {
        ScreenSettings settings;
        QString error;
    } refused[] = {
        {graphics(ScreenMode::solid, "Sumiu"), QStringLiteral("Escolha a tela de saída.")},
        {graphics(ScreenMode::fillKey, "HDMI-1"), QStringLiteral("No modo Fill + Key escolha também a tela do Key.")},
        {graphics(ScreenMode::fillKey, "HDMI-1", "HDMI-1"), QStringLiteral("Fill e Key precisam estar em telas diferentes.")},
    };
    for (const auto &k : refused) {
        EXPECT_EQ(output.start(k.settings, renderer.bus(), {}), k.error);
        // A refused start must leave nothing behind, neither a running state nor a window.
        EXPECT_FALSE(output.running());
        EXPECT_TRUE(output.windows().empty());
    }

    // Values below the lower limits are raised, not refused: 5 frames per second become 10, and
    // 100 × 100 becomes 320 × 180.
    ScreenSettings small = graphics(ScreenMode::solid, "HDMI-1");
    small.width = 100;
    small.height = 100;
    small.fps = 5;
    ASSERT_EQ(output.start(small, renderer.bus(), {}), std::nullopt);
    EXPECT_EQ(output.fps(), 10);
    ASSERT_TRUE(test::waitFor([&] { return !output.windows()[0]->picture().isNull(); }));
    EXPECT_EQ(output.windows()[0]->picture().size(), QSize(320, 180));

    ScreenSettings multiview;
    multiview.content = ScreenContent::multiview;
    multiview.fillScreenName = QStringLiteral("HDMI-2");
    // The multiview has an upper limit of its own, so 60 becomes 30.
    multiview.fps = 60;
    // Started without a stop in between. The output on HDMI-1 has to go, which leaves one window,
    // not two.
    ASSERT_EQ(output.start(multiview, renderer.bus(), {}), std::nullopt);
    EXPECT_EQ(output.fps(), 30);
    EXPECT_EQ(output.windows().size(), 1u) << "the earlier output was replaced";
}

TEST(ScreenOutput, MultiviewStatusText)
{
    // A fixed time is passed in, so the elapsed times don't depend on when the test runs.
    const QDateTime now(QDate(2026, 12, 14), QTime(20, 15, 30));
    MultiviewInfo info;
    EXPECT_EQ(MultiviewJob::statusText(info, now), QString());
    info.live = true;
    info.liveSince = now;
    EXPECT_EQ(MultiviewJob::statusText(info, now), QStringLiteral("● NO AR 00:00:00"));
    // 65 seconds on air read as one minute and five seconds.
    info.liveSince = now.addSecs(-65);
    info.recording = true;
    EXPECT_EQ(MultiviewJob::statusText(info, now), QStringLiteral("● NO AR 00:01:05   ● REC"));
    // A start 30 seconds in the future, as after the system clock is set back, counts as zero.
    info.liveSince = now.addSecs(30);
    EXPECT_EQ(MultiviewJob::elapsed(info.liveSince, now), QStringLiteral(" 00:00:00")) << "never negative";
    info.live = false;
    // The three spaces belong to the recording mark and stay even when no on-air text stands
    // before it.
    EXPECT_EQ(MultiviewJob::statusText(info, now), QStringLiteral("   ● REC"));
    EXPECT_EQ(MultiviewJob::elapsed(std::nullopt, now), QString());
}

// The multiview on a 640 x 360 screen: tiles, names, tally borders, clock and
// the on-air line, against a golden picture.
TEST(ScreenOutput, MultiviewDrawsTilesNamesAndTheOnAirLine)
{
    const QDateTime now(QDate(2026, 12, 14), QTime(20, 15, 30));
    MultiviewInfo info;
    // The two flags of a tile are on air and in preview, in that order; the border checks below
    // rely on them.
    info.tiles = {{QStringLiteral("Câmera 1"), slotOf(QColor(200, 60, 60)), true, false},
                  {QStringLiteral("Câmera 2"), slotOf(QColor(60, 160, 60)), false, true},
                  {QStringLiteral("Púlpito"), slotOf(QColor(60, 60, 200)), false, false}};
    info.previewName = QStringLiteral("Câmera 2");
    // The preview shares the slot of the second tile, so both show the same source.
    info.previewSlot = info.tiles[1].slot;
    info.programName = QStringLiteral("Câmera 1");
    info.live = true;
    info.liveSince = now.addSecs(-65);
    info.recording = true;
    QImage program(640, 360, QImage::Format_ARGB32_Premultiplied);
    program.fill(QColor(200, 60, 60));

    Renderer renderer{MediaClock::system(), showLayers()};
    ScreenOutput output;
    // Set before start, so that even the first picture has the fixed time. With the real time the
    // clock and the on-air line would never match the golden picture.
    output.multiviewClock = [now] { return now; };
    ScreenSettings settings;
    settings.content = ScreenContent::multiview;
    settings.fillScreenName = QStringLiteral("HDMI-1");
    // Both functions hold their own copies of the picture and the info, so they stay valid for as
    // long as the output calls them.
    ASSERT_EQ(output.start(settings, renderer.bus(),
                           ProgramFeed{[program] { return program; }, [info] { return info; }}),
              std::nullopt);
    const QImage shown = grabbed(output.windows()[0]);
    ASSERT_EQ(shown.size(), QSize(640, 360));

    // Tally borders and the hidden tiles beyond the last source.
    const auto near = [](QRgb a, QColor b) {
        return std::abs(qRed(a) - b.red()) <= 2 && std::abs(qGreen(a) - b.green()) <= 2
            && std::abs(qBlue(a) - b.blue()) <= 2;
    };
    // The upper half holds the preview on the left and the programme on the right, each 320 × 180.
    // Below it the tiles are 160 wide. So x = 1, 161 and 320 lie on the left borders of the first
    // three tiles, and 560 is the middle of the empty fourth place.
    EXPECT_TRUE(near(shown.pixel(1, 100), MultiviewJob::green)) << "preview border";
    EXPECT_TRUE(near(shown.pixel(638, 100), MultiviewJob::red)) << "programme border";
    EXPECT_TRUE(near(shown.pixel(1, 230), MultiviewJob::red)) << "input 1 on air";
    EXPECT_TRUE(near(shown.pixel(161, 230), MultiviewJob::green)) << "input 2 in preview";
    EXPECT_TRUE(near(shown.pixel(320, 230), MultiviewJob::idle)) << "input 3 idle";
    EXPECT_TRUE(near(shown.pixel(560, 230), Qt::black)) << "no fourth source: no tile";
    EXPECT_TRUE(near(shown.pixel(400, 120), QColor(200, 60, 60))) << "programme picture";

    const QString goldenPath = test::sourceDir() + QStringLiteral("/tests/devices/golden/multiview-640x360.png");
    // In this mode the picture just drawn becomes the golden one, and the comparison below then
    // reads it back. The new file has to be looked at by eye.
    if (qEnvironmentVariableIsSet("TVX_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(goldenPath).path());
        shown.save(goldenPath);
    }
    const QImage golden = QImage(goldenPath).convertToFormat(QImage::Format_ARGB32);
    // A file that can't be read gives a null image with an empty size, so it fails here before a
    // pixel is read.
    ASSERT_EQ(golden.size(), shown.size()) << "golden picture missing: run with TVX_UPDATE_GOLDEN=1";
    int differing = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            const QRgb a = golden.pixel(x, y), b = shown.pixel(x, y);
            // A pixel counts once, however many of its channels are more than 24 steps off. The
            // limit below is 640 × 360 / 200 = 1152 pixels.
            differing += std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24
                || std::abs(qBlue(a) - qBlue(b)) > 24;
        }
    EXPECT_LT(differing, 640 * 360 / 200) << "at most 0.5 % of the pixels differ (text antialiasing)";
}

// ---- the controller's screen output ------------------------------------------

namespace {

// The settings go through the saved state file, written before the start, so the controller meets
// them as it would after a restart.
AppController &startController(test::ControllerFixture &f, const ScreenSettings &screen)
{
    SavedState state;
    state.screen = screen;
    f.writeStateFile(state.encodeCompact());
    return f.start();
}

} // namespace

TEST(ScreenOutputControl, RefreshTurnsOldNamesIntoIdsAndPicksAScreenThatIsNotMain)
{
    // A missing or unknown fill screen is replaced by HDMI-1, the first that is not the main one.
    // The main screen is kept if it was chosen. The key screen is never filled in: an unknown name
    // stays as it is.
    const struct {
        std::optional<QString> fill, key;
        std::optional<QString> expectedFill, expectedKey;
    } cases[] = {
        {QStringLiteral("Sumiu"), QStringLiteral("Sumiu"), QStringLiteral("HDMI-1"), QStringLiteral("Sumiu")},
        {std::nullopt, std::nullopt, QStringLiteral("HDMI-1"), std::nullopt},
        {QStringLiteral("DP-1"), std::nullopt, QStringLiteral("DP-1"), std::nullopt},
    };
    for (const auto &k : cases) {
        test::ControllerFixture f;
        ScreenSettings settings;
        settings.fillScreenName = k.fill;
        settings.keyScreenName = k.key;
        AppController &c = startController(f, settings);
        EXPECT_EQ(c.screen().displays().size(), 4u);
        EXPECT_EQ(c.screen().settings().fillScreenName, k.expectedFill);
        EXPECT_EQ(c.screen().settings().keyScreenName, k.expectedKey);
        // Changed settings reach the disk after a delay, so the clock is moved on before the file
        // is read.
        f.advance(1);
        EXPECT_EQ(f.stateOnDisk().screen.fillScreenName, k.expectedFill) << "saved";
    }
}

TEST(ScreenOutputControl, StartWritesTheStatusOrTellsTheOperator)
{
    ScreenSettings program;
    program.content = ScreenContent::program;
    program.fillScreenName = QStringLiteral("HDMI-1");
    ScreenSettings multiview = program;
    multiview.content = ScreenContent::multiview;
    ScreenSettings solid = graphics(ScreenMode::solid, "HDMI-1");
    // The status of graphics names the size they are drawn at, here 1280 × 720, not the 640 × 360
    // of the screen.
    solid.width = 1280;
    solid.height = 720;
    const ScreenSettings fillKey = graphics(ScreenMode::fillKey, "HDMI-1", "HDMI-3");
    const std::pair<ScreenSettings, QString> cases[] = {
        {program, QStringLiteral("No ar em HDMI-1: programa completo.")},
        {multiview, QStringLiteral("No ar em HDMI-1: Multiview.")},
        {solid, QStringLiteral("No ar em HDMI-1 (1280×720).")},
        {fillKey, QStringLiteral("No ar: Fill em HDMI-1, Key em HDMI-3.")},
    };
    test::ControllerFixture f;
    AppController &c = f.start();
    // All cases share one controller. The first toggle starts the output and the second stops it,
    // so each case begins from a stopped one.
    for (const auto &[settings, status] : cases) {
        c.screen().setSettings(settings);
        c.outputsController().toggleScreenOutput();
        EXPECT_TRUE(c.screen().running());
        EXPECT_EQ(c.screen().status(), status);
        EXPECT_TRUE(f.confirmations.isEmpty()) << "no other screen shows the window";
        c.outputsController().toggleScreenOutput();
        EXPECT_FALSE(c.screen().running());
        EXPECT_EQ(c.screen().status(), QStringLiteral("Saída em tela parada."));
    }
    c.screen().setSettings(graphics(ScreenMode::fillKey, "HDMI-1"));
    c.outputsController().startScreenOutput();
    // A refused start is told through the error message, while the status keeps the text of the
    // last stop.
    EXPECT_EQ(c.errorMessage(), QStringLiteral("No modo Fill + Key escolha também a tela do Key."));
    EXPECT_FALSE(c.screen().running());
    EXPECT_EQ(c.screen().status(), QStringLiteral("Saída em tela parada.")) << "unchanged";
}

TEST(ScreenOutputControl, AnOutputOverTheWindowAsksFirstAndEscLeavesIt)
{
    test::ControllerFixture f;
    AppController &c = f.start();
    // Shown without a position, the window comes up on the main screen, DP-1, which the output
    // below will cover.
    QWidget window;
    window.show();
    c.screen().setSettings(graphics(ScreenMode::solid, "DP-1"));
    // The fixture answers the question with this value. A "no" must leave the output off, and the
    // question is asked before anything starts.
    f.confirmAnswer = false;
    c.outputsController().startScreenOutput();
    EXPECT_EQ(f.confirmations, QStringList{QStringLiteral("Ligar a saída nesta tela?")});
    EXPECT_FALSE(c.screen().running()) << "cancelled";

    f.confirmAnswer = true;
    c.outputsController().startScreenOutput();
    ASSERT_TRUE(c.screen().running());
    ASSERT_EQ(c.outputsController().screenOutput().windows().size(), 1u);
    OutputWindow *output = c.outputsController().screenOutput().windows()[0];
    // Unlike an output on another screen, this one must not let clicks through to the window
    // hidden beneath it.
    EXPECT_FALSE(output->windowFlags().testFlag(Qt::WindowTransparentForInput)) << "holds the clicks";
    EXPECT_TRUE(output->hint().contains(QStringLiteral("pressione Esc")));
    // The key goes to the covered window, not to the output, so Esc has to be caught for the
    // application as a whole.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(c.screen().running());
    EXPECT_EQ(c.screen().status(), QStringLiteral("Saída em tela parada."));
    // The monitor must go along with the output, or it would go on taking Esc from the other
    // windows.
    EXPECT_EQ(AppControllerTestAccess::escapeMonitor(c), nullptr);

    // Elsewhere, Esc is the window's own key again.
    c.screen().setSettings(graphics(ScreenMode::solid, "HDMI-1"));
    c.outputsController().startScreenOutput();
    // The same key to the same window changes nothing now, because the output on HDMI-1 does not
    // cover it.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(c.screen().running());
    c.outputsController().stopScreenOutput();
}

TEST(ScreenOutputControl, AnUnpluggedScreenStopsItsOutputAndLeavesTheSdiOutputRunning)
{
    // Declared before the fixture, so the simulated driver is there when the controller starts and
    // is destroyed after the controller.
    test::SimulatedDeckLink sim;
    test::ControllerFixture f;
    AppController &c = f.start();
    c.outputsController().startOutput();
    ASSERT_TRUE(c.sdi().running());
    c.screen().setSettings(graphics(ScreenMode::fillKey, "HDMI-1", "HDMI-2"));
    c.outputsController().startScreenOutput();
    ASSERT_TRUE(c.screen().running());
    // The signal is sent by hand and the screen object itself stays. Screen 2 is HDMI-2, which
    // shows the key; losing it stops the fill window as well.
    emit qGuiApp->screenRemoved(QGuiApplication::screens()[2]);
    EXPECT_FALSE(c.screen().running());
    EXPECT_EQ(c.screen().status(), QStringLiteral("A tela HDMI-2 foi desconectada: saída em tela parada."));
    EXPECT_TRUE(c.outputsController().screenOutput().windows().empty());
    EXPECT_TRUE(c.sdi().running()) << "the SDI output goes on";
    // Asks the simulated device itself, since the controller's state alone would not show that its
    // playback had stopped.
    EXPECT_TRUE(sim.driver->output(0)->playing());
    c.outputsController().toggleOutput();
}

// The programme and the multiview come from the engine: starting either with
// the sources off turns them on, and the window shows the composed programme.
TEST(ScreenOutputControl, TheProgrammeAndMultiviewShowTheEngineFrameWithTheSourcesOn)
{
    const QColor onAir(40, 170, 90);
    struct Case {
        ScreenContent content;
        QPoint where;  // inside the programme picture
    };
    // The programme fills the whole 640 × 360 screen, so its centre is (320, 180). In the
    // multiview it takes the upper right quarter, whose centre is (480, 90).
    const Case cases[] = {{ScreenContent::program, {320, 180}}, {ScreenContent::multiview, {480, 90}}};
    for (const Case &k : cases) {
        test::ControllerFixture f;
        AppController &c = f.start();
        ScreenSettings settings;
        settings.content = k.content;
        settings.fillScreenName = QStringLiteral("HDMI-1");
        c.screen().setSettings(settings);
        // The sources must be off here, or the check after the start would prove nothing.
        ASSERT_FALSE(c.stream().pipelineOn());
        c.outputsController().startScreenOutput();
        ASSERT_TRUE(c.screen().running());
        EXPECT_TRUE(c.stream().pipelineOn()) << "the sources came on";
        // Puts a known colour on air in the engine, so a matching pixel must have come all the way
        // from there to the window.
        c.streamController().engine().setProgram(slotOf(onAir), 0);
        OutputWindow *window = c.outputsController().screenOutput().windows()[0];
        // Grabs the window again on each call, because the composed programme arrives some time
        // after the source is set.
        const auto shows = [&] {
            const QRgb p = window->grab().toImage().pixel(k.where);
            return std::abs(qRed(p) - onAir.red()) <= 2 && std::abs(qGreen(p) - onAir.green()) <= 2
                && std::abs(qBlue(p) - onAir.blue()) <= 2;
        };
        EXPECT_TRUE(test::waitFor(shows, 10)) << "the engine's programme on screen";
        // The output is stopped before the controller shuts down, and the next case begins with a
        // new fixture.
        c.outputsController().stopScreenOutput();
        c.shutdown();
    }
}
