// The studio strip: its preview drawn off the window's thread, the stills of
// media items, the stage of each page and the edit-in-preview controls.
#include "graphics/ltops_support.h"
#include "graphics/show/ShowLayers.h"

#include "church/ChurchGraphics.h"
#include "devices/FrameSlot.h"
#include "graphics/renderer/EditTarget.h"
#include "streaming/views/TileButton.h"
#include "window/EditBanner.h"
#include "window/EditInPreviewButton.h"
#include "window/EditMenu.h"
#include "window/MediaThumbnails.h"
#include "window/StudioMonitors.h"
#include "window/StudioPreviewView.h"
#include "widgets/ElidedLabel.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <cmath>

using namespace tvx;
using namespace tvx::test;

namespace {

// Both colours carry full alpha because the checks compare whole ARGB values: a pixel of the right
// red, green and blue but another alpha would count as different.
constexpr QRgb camera = 0xFF1E6E32;  // opaque green-grey
constexpr QRgb stillRed = 0xFFD01010;

// The picture has one flat colour and twice the preview's width and height, so scaling it to 960
// by 540 leaves that exact colour in every pixel and the tests can compare without a tolerance.
// The format matters too: the RGB888 picture of a later test is not drawn at all.
std::shared_ptr<FrameSlot> cameraSlot(QRgb color = camera)
{
    auto slot = std::make_shared<FrameSlot>();
    QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    picture.fill(color);
    slot->set(picture);
    return slot;
}

// Pixels of `frame` inside `area` that differ from `color`.
int differing(const QImage &frame, QRect area, QRgb color)
{
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside the area, hence `<=`:
    // topPart is 200 high, its bottom() is 199, and rows 0 to 199 are read. `area` must lie within
    // the frame.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += frame.pixel(x, y) != color;
    return n;
}

const QRect whole(0, 0, 960, 540);
const QRect topPart(0, 0, 960, 200);

// Pictures are made by calling tick() by hand on a clock that moves only when a test advances it,
// so a test decides both when a picture is drawn and what time it shows. The members are declared
// in the order they need each other: the renderer takes the clock and the driver takes the
// renderer, and they are destroyed the other way round.
class Preview : public ::testing::Test {
protected:
    QImage frameOf(StudioPreviewDriver::Input input)
    {
        driver.setInput(std::move(input));
        driver.tick();
        return driver.shownFrame();
    }

    // A new text is laid out off the drawing thread and shows from the
    // picture after its layout is ready.
    QImage settledFrameOf(StudioPreviewDriver::Input input)
    {
        // This first picture is thrown away; it is drawn so that the text's layout is asked for.
        // The tick after the wait is the one that can show the text.
        frameOf(std::move(input));
        renderer.waitForTextLayouts();
        driver.tick();
        return driver.shownFrame();
    }

    ManualClock clock{500};
    Renderer renderer{clock, showLayers()};
    StudioPreviewDriver driver{renderer};
};

} // namespace

TEST_F(Preview, StagedItemsAreDrawnOverTheCameraWithoutTouchingTheProgramme)
{
    const LTStyle style = LTStyle::presets()[1];
    struct Case {
        const char *name;
        StudioStage stage;
        bool drawsSomething;
    };
    const Case cases[] = {
        {"none", StudioStage{}, false},
        {"lower third", StagedLowerThird{"Mariana Albuquerque", "Repórter", style}, true},
        {"verse", StagedVerse{"João 3:16", "Porque Deus amou o mundo de tal maneira"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QImage frame = settledFrameOf({cameraSlot(), c.stage, {}});
        ASSERT_EQ(frame.size(), QSize(960, 540));
        // 500 is under a thousandth of the 518,400 pixels: it tells that something was drawn, not
        // how it looks. With nothing staged the count must be exactly 0, so even one stray pixel
        // fails.
        if (c.drawsSomething)
            EXPECT_GT(differing(frame, whole, camera), 500);
        else
            EXPECT_EQ(differing(frame, whole, camera), 0);
    }
    // The lower third stands in the lower part of the picture, the camera above it.
    const QImage lower = settledFrameOf({cameraSlot(), StagedLowerThird{"Mariana", "Repórter", style}, {}});
    // Rows 0 to 199 must be untouched camera and rows 300 to 539 must hold the graphic. The rows
    // between are left unchecked, so a taller style does not fail here.
    EXPECT_EQ(differing(lower, topPart, camera), 0);
    EXPECT_GT(differing(lower, QRect(0, 300, 960, 240), camera), 500);

    // The stages above were handed to the driver alone. The state that goes on air is read back
    // here to show that previewing a lower third and a verse put neither of them in it.
    const GraphicsState onAir = renderer.snapshot();
    EXPECT_FALSE(onAir.lower.shown(clock.now()));
    EXPECT_FALSE(onAir.part<ChurchGraphics>().verse.shown(clock.now()));
}

TEST_F(Preview, StillsStandFittedAndCentredWithTheBackgroundInTheBars)
{
    struct Case {
        const char *name;
        QSize still;
        std::shared_ptr<FrameSlot> slot;
        QRgb background;
        QPoint bar, inside;
    };
    // The points stand a few pixels either side of the still's edge. Portrait: 540/960 = 0.5625,
    // so it is 303.75 wide, from x = 328.1 to 631.9; 320 is bar and 336 is still. Panorama:
    // 960/1800 makes 600 rows 320, from y = 110 to 430; 100 is bar and 120 is still.
    const Case cases[] = {
        // Portrait: 540 high, 303.75 wide, centred at 480.
        {"portrait over the camera", {540, 960}, cameraSlot(), camera, {320, 270}, {336, 270}},
        {"portrait over black", {540, 960}, nullptr, 0xFF000000, {100, 270}, {620, 270}},
        // Wider than 16:9: the whole width, 320 high, bars above and below.
        {"panorama", {1800, 600}, cameraSlot(), camera, {480, 100}, {480, 120}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage still(c.still, QImage::Format_ARGB32_Premultiplied);
        still.fill(stillRed);
        // The red comes from the image handed in as the input's third field; the path only says
        // what is staged, and the test makes no file there.
        const QImage frame = frameOf({c.slot, StagedMedia{"/x/foto.png", MediaKind::image}, still});
        EXPECT_EQ(frame.pixel(c.bar), c.background);
        EXPECT_EQ(frame.pixel(c.inside), stillRed);
        EXPECT_EQ(frame.pixel(480, 270), stillRed);
        // The bar's point mirrored through the centre must be bar as well, which a still pushed to
        // one side would fail: (320, 270) becomes (639, 269), beyond the portrait's right edge at
        // 631.9.
        EXPECT_EQ(frame.pixel(959 - c.bar.x(), 539 - c.bar.y()), c.background);
    }
}

TEST_F(Preview, CameraOfAnotherFormatOrNoneGivesBlack)
{
    auto slot = std::make_shared<FrameSlot>();
    // The picture's pixels are left unset on purpose of no value: the format alone must keep it
    // from being drawn, so what it holds cannot show.
    slot->set(QImage(64, 36, QImage::Format_RGB888));
    // Three ways to have no usable camera: a picture in another format, a slot nothing was put in,
    // and no slot at all. Each must give a full black frame rather than an empty one.
    for (const auto &s : {slot, std::make_shared<FrameSlot>(), std::shared_ptr<FrameSlot>()}) {
        const QImage frame = frameOf({s, StudioStage{}, {}});
        EXPECT_EQ(differing(frame, whole, 0xFF000000), 0);
    }
}

TEST_F(Preview, TestAnimationFadesTheStagedItemInOverAtLeastATenthOfASecond)
{
    const StagedLowerThird staged{"Mariana", "Repórter", LTStyle::presets()[1]};
    const QRect lower(0, 300, 960, 240);
    const QImage shown = frameOf({cameraSlot(), staged, {}});
    // The edit is of the logo, yet the staged lower third is what the test animation fades.
    // Beginning the edit changes nothing in the picture; the fade runs from startEditTest.
    renderer.beginEdit(editSpec(EditTarget::logo, clock.now(), 0.02, clock), 0.02);
    EXPECT_EQ(frameOf({cameraSlot(), staged, {}}).copy(lower), shown.copy(lower)) << "fully shown while no test runs";

    renderer.startEditTest(clock.now());
    // The clock has not moved since the test began, so the fade stands at its very start and the
    // lower area is bare camera.
    EXPECT_EQ(differing(frameOf({cameraSlot(), staged, {}}), lower, camera), 0);
    clock.advance(0.05);  // past the edit's own 0.02 s, inside the 0.1 s floor
    const QImage half = frameOf({cameraSlot(), staged, {}});
    EXPECT_GT(differing(half, lower, camera), 0);
    EXPECT_NE(half.copy(lower), shown.copy(lower));
    // This makes 0.11 s since the test began, just past the 0.1 s floor, so the picture must be
    // the same as the one before the test.
    clock.advance(0.06);
    EXPECT_EQ(frameOf({cameraSlot(), staged, {}}).copy(lower), shown.copy(lower));
}

// Without graphics the picture changes only with the camera's, the still's
// or the size it is shown at; an unchanged one is not drawn again, and a
// picture like the one shown is not shown again.
TEST_F(Preview, AnUnchangedPictureWithoutGraphicsIsDrawnOnce)
{
    const auto slot = cameraSlot();
    driver.setInput({slot, StudioStage{}, {}});
    driver.tick();
    driver.tick();
    // ticks() counts the pictures that came out, not the calls of tick(): two calls with nothing
    // changed between them leave it at 1. The counts below go on from there, so a step added in
    // the middle shifts the later ones.
    EXPECT_EQ(driver.ticks(), 1u);
    QImage next(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    next.fill(stillRed);
    // The slot stays the same object and only its picture is replaced, so the driver has to notice
    // the new contents without another setInput().
    slot->set(next);
    driver.tick();
    driver.tick();
    EXPECT_EQ(driver.ticks(), 2u);
    EXPECT_EQ(driver.shownFrame().pixel(480, 270), stillRed);
    // The new size has the same 16:9 shape and the input is unchanged; the size alone must bring a
    // new picture.
    driver.setDisplaySize(QSize(480, 270));
    driver.tick();
    EXPECT_EQ(driver.ticks(), 3u);
    driver.setInput({slot, StagedLowerThird{"Mariana", "Repórter", LTStyle::presets()[1]}, {}});
    driver.tick();
    driver.tick();
    EXPECT_EQ(driver.ticks(), 4u) << "a still graphic is shown once";
}

// A staged graphic standing still is drawn once over a quiet stretch; a new
// stage, a change on air, a new camera picture or the edit's test animation
// is drawn at the next tick.
TEST_F(Preview, AStillStagedGraphicIsDrawnOnceUntilSomethingChanges)
{
    const auto slot = cameraSlot();
    const QRect lower(0, 300, 960, 240);
    // A new text's layout comes from the layout thread a tick or more later
    // and is drawn once when it has come: the quiet stretch starts after.
    const auto quiet = [&] {
        // Ticks until one draws nothing. `drawn` starts at the largest value so that the body runs
        // at least once. With draws() at 7 and a layout just ready, the tick makes it 8, 7 is not
        // 8, and the loop goes round; the next tick draws nothing, 8 equals 8, and it ends.
        for (quint64 drawn = ~quint64(0); drawn != driver.draws();) {
            drawn = driver.draws();
            renderer.waitForTextLayouts();
            driver.tick();
        }
        const quint64 before = driver.draws();
        for (int i = 0; i < 5; ++i) {
            // The clock moves a whole second before each tick, so a graphic redrawn merely because
            // time passed would be counted. The result is how many of the five ticks drew, 0 for a
            // still picture.
            clock.advance(1);
            driver.tick();
        }
        return driver.draws() - before;
    };
    driver.setInput({slot, StagedLowerThird{"Mariana", "Repórter", LTStyle::presets()[1]}, {}});
    driver.tick();
    EXPECT_EQ(quiet(), 0u);
    const QImage mariana = driver.shownFrame();

    const quint64 beforeJoana = driver.draws();
    driver.setInput({slot, StagedLowerThird{"Joana", "Repórter", LTStyle::presets()[1]}, {}});
    driver.tick();
    // Exactly one more drawing, at the very next tick. The text's layout may still be on its way
    // then, so the picture itself is compared only after quiet() has let it settle.
    EXPECT_EQ(driver.draws(), beforeJoana + 1) << "the new stage";
    EXPECT_EQ(quiet(), 0u);
    EXPECT_NE(driver.shownFrame().copy(lower), mariana.copy(lower)) << "the new stage, its text laid out";

    // The verse and its text are two separate writes, but both are in before the next tick, so
    // together they cost one drawing.
    renderer.write([](GraphicsState &s) { s.edit<ChurchGraphics>().verse = Fade{1, 1, 0, 0}; });
    renderer.write([](GraphicsState &s) { s.edit<ChurchGraphics>().verseText = "No princípio era o Verbo."; });
    const quint64 beforeVerse = driver.draws();
    driver.tick();
    EXPECT_EQ(driver.draws(), beforeVerse + 1) << "a verse put on air";
    EXPECT_EQ(quiet(), 0u);

    QImage red(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    red.fill(stillRed);
    slot->set(red);
    driver.tick();
    // The point is near the top edge, where the camera must show through, because a verse and a
    // lower third are drawn over the picture by now.
    EXPECT_EQ(driver.shownFrame().pixel(480, 20), stillRed) << "the new camera picture";
    EXPECT_EQ(quiet(), 0u);

    renderer.beginEdit(editSpec(EditTarget::logo, clock.now(), 0.5, clock), 0.5);
    renderer.startEditTest(clock.now());
    const quint64 beforeTest = driver.draws();
    // The three ticks fall 0, 0.2 and 0.4 s into a fade of 0.5 s, so each has a different picture
    // to draw. The clock then stands at 0.6 s, and the tick after the loop draws the finished
    // state before the quiet stretch is measured.
    for (int i = 0; i < 3; ++i) {
        driver.tick();
        clock.advance(0.2);
    }
    EXPECT_EQ(driver.draws(), beforeTest + 3) << "drawn at every tick while it fades in";
    driver.tick();
    EXPECT_EQ(quiet(), 0u) << "and no more once it has";
}

TEST(StudioPreviewView, DrawsNothingWhileItsPageIsHiddenItsWindowMinimisedOrItIsInactive)
{
    // The views tick by themselves here, so the renderer runs on the system clock and the test has
    // to wait for events instead of stepping the time. The renderer is declared before the windows
    // and outlives them.
    Renderer renderer{MediaClock::system(), showLayers()};
    // A crawl moving on air: a shown preview has a new picture at every tick.
    renderer.write([&](GraphicsState &s) {
        s.crawlText = "Bem-vindos à nossa transmissão";
        s.crawl = Fade{1, 1, 0, 0};
        s.crawlStart = renderer.clock().now();
    });
    // A view that draws nothing gives no event to wait for. This second driver on the same
    // renderer measures the time instead: once it has made eight pictures, the view would have
    // made some too if it were still drawing.
    StudioPreviewDriver other(renderer);  // the clock the flat counter is read against
    enum class How { pageHidden, minimised, inactive };
    for (How how : {How::pageHidden, How::minimised, How::inactive}) {
        SCOPED_TRACE(int(how));
        QStackedWidget window;
        auto *view = new StudioPreviewView(renderer);
        // The stacked widget owns both pages and deletes them with itself at the end of the round.
        // The empty second page is there to be switched to, which hides the view.
        window.addWidget(view);
        window.addWidget(new QWidget);
        window.resize(480, 270);
        window.show();
        // The view must be seen working before it is hidden; otherwise a preview that never
        // started would pass the flat count below.
        ASSERT_TRUE(processEventsUntil([&] { return view->driver().ticks() >= 3; }));
        ASSERT_TRUE(processEventsUntil([&] { return !view->frame().isNull(); }));

        switch (how) {
        case How::pageHidden: window.setCurrentIndex(1); break;
        case How::minimised: window.setWindowState(Qt::WindowMinimized); break;
        case How::inactive: view->update({}, false); break;
        }
        // Lets the hiding or the window's new state reach the view before its counter is read.
        QCoreApplication::processEvents();
        view->driver().stop();  // wait out a tick that began before
        // Started again before the count is taken: a driver left stopped would keep the counter
        // flat by itself and prove nothing about the hidden view.
        view->driver().start();
        const quint64 flat = view->driver().ticks();
        other.start();
        const quint64 from = other.ticks();
        ASSERT_TRUE(processEventsUntil([&] { return other.ticks() >= from + 8; }));
        other.stop();
        EXPECT_EQ(view->driver().ticks(), flat);

        switch (how) {
        case How::pageHidden: window.setCurrentIndex(0); break;
        case How::minimised: window.setWindowState(Qt::WindowNoState); break;
        case How::inactive: view->update({}, true); break;
        }
        // Two more pictures, not one, so that a single late picture is not taken for a preview
        // that runs again.
        EXPECT_TRUE(processEventsUntil([&] { return view->driver().ticks() >= flat + 2; }));
    }
}

// ---- stills of media items ------------------------------------------------------

namespace {

// Likeness of two pictures in decibels over red, green and blue; alpha is left out. An error of 1
// in every channel gives a mean square of 1 and about 48.1 dB. Equal pictures would divide by
// zero, so they get 99. The size is read from `a` alone: `b` must be at least as large.
double psnr(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)})
                sum += double(d) * d;
        }
    const double mse = sum / (3.0 * a.width() * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

bool run(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.start(program, arguments);
    // waitForFinished() is also false when the program could not start. The exit code means
    // something only after a normal exit, so that is asked first.
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

TEST(MediaThumbnails, VideoStillMatchesFfmpegsFrameAtOneSecond)
{
    const QString ffmpeg = findProgram("ffmpeg");
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString dir = freshFolder("thumbs");
    const QString clip = dir + "/clip.mp4", reference = dir + "/ref.png";
    // Two seconds at 25 frames a second put the one-second mark well inside the clip. The test
    // pattern moves, so a still taken from a distant frame would not match the reference.
    ASSERT_TRUE(run(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1024x576:rate=25", "-t", "2",
                             "-pix_fmt", "yuv420p", "-c:v", "libx264", "-crf", "16", "-y", clip}));
    ASSERT_TRUE(run(ffmpeg, {"-v", "error", "-ss", "1", "-i", clip, "-frames:v", "1", "-vf", "scale=640:360",
                             "-y", reference}));

    Renderer renderer{MediaClock::system(), showLayers()};
    MediaThumbnails thumbs;
    int ready = 0;
    // The first request returns a null image and starts the work; the callback tells when the
    // still is there. A null image therefore means "not yet", while a failure gives the
    // placeholder.
    EXPECT_TRUE(thumbs.image(clip, MediaKind::video, renderer, [&] { ++ready; }).isNull());
    EXPECT_TRUE(thumbs.image(clip, MediaKind::video, renderer, {}).isNull()) << "asked again while it is made";
    ASSERT_TRUE(processEventsUntil([&] { return ready > 0; }));
    const QImage still = thumbs.image(clip, MediaKind::video, renderer, {});
    ASSERT_EQ(still.size(), QSize(640, 360));
    // Two requests were made before the still was ready, and the first one's callback has run
    // once.
    EXPECT_EQ(ready, 1);
    EXPECT_TRUE(thumbs.problem(clip).isEmpty());
    // 35 dB allows a mean square error of about 20.6, some 4.5 levels a channel: room for the
    // difference between two scalers, not for another picture.
    EXPECT_GE(psnr(still, QImage(reference)), 35.0);
}

TEST(MediaThumbnails, APhonesTurnedClipStandsUprightAndSmallOnesAreNotEnlarged)
{
    const QString ffmpeg = findProgram("ffmpeg");
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString dir = freshFolder("thumbs-turned");
    const QString flat = dir + "/flat.mp4", turned = dir + "/turned.mp4";
    // Left half white, right half black, so the turn's direction shows.
    ASSERT_TRUE(run(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "color=white:size=320x180:rate=25", "-f", "lavfi",
                             "-i", "color=black:size=160x180:rate=25", "-filter_complex", "[0][1]overlay=160:0",
                             "-t", "2", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-y", flat}));
    // The pictures are copied without encoding them again; only the rotation tag is added, so the
    // turn has to come from whoever reads the tag.
    ASSERT_TRUE(run(ffmpeg, {"-v", "error", "-i", flat, "-c", "copy", "-metadata:s:v:0", "rotate=90", "-y", turned}));

    const auto upright = MediaThumbnails::grabVideo(flat);
    ASSERT_EQ(upright.image.size(), QSize(320, 180)) << upright.problem.toStdString();
    const auto grab = MediaThumbnails::grabVideo(turned);
    ASSERT_EQ(grab.image.size(), QSize(180, 320)) << grab.problem.toStdString();
    // Turned the way ffmpeg's own player turns it.
    const QString reference = dir + "/turned.png";
    ASSERT_TRUE(run(ffmpeg, {"-v", "error", "-i", turned, "-frames:v", "1", "-y", reference}));
    const QImage theirs(reference);
    ASSERT_EQ(theirs.size(), QSize(180, 320));
    // One point in the upper part and one in the lower: the clip's left and right halves lie one
    // above the other once it is turned by 90 degrees.
    for (const QPoint at : {QPoint(90, 40), QPoint(90, 280)})
        EXPECT_NEAR(qGray(grab.image.pixel(at)), qGray(theirs.pixel(at)), 30) << at.y();
    // The reference itself must be light at one end and dark at the other, or the comparison above
    // could not tell a turn one way from a turn the other way.
    EXPECT_NE(qGray(theirs.pixel(90, 40)) > 128, qGray(theirs.pixel(90, 280)) > 128);
}

TEST(MediaThumbnails, AFileThatGivesNoStillGetsThePlaceholderAndItsReason)
{
    const QString dir = freshFolder("thumbs-bad");
    QFile text(dir + "/notas.mp4");
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("isto não é um vídeo\n");
    // Closed before the thumbnails read it, so that the bytes are on disk and not still in QFile's
    // buffer.
    text.close();
    QFile badImage(dir + "/foto.png");
    ASSERT_TRUE(badImage.open(QIODevice::WriteOnly));
    badImage.write("\x89PNG garbage");
    badImage.close();
    struct Case {
        QString path;
        MediaKind kind;
        QString reason;  // a word the reason must hold
    };
    const Case cases[] = {
        {dir + "/nao-existe.mp4", MediaKind::video, "encontrado"},
        {text.fileName(), MediaKind::video, "vídeo"},
        {dir, MediaKind::video, "pasta"},
        {badImage.fileName(), MediaKind::image, "imagem"},
        {dir + "/sumiu.png", MediaKind::image, "encontrado"},
    };
    Renderer renderer{MediaClock::system(), showLayers()};
    MediaThumbnails thumbs;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        bool ready = false;
        // A failure calls back just as a success does; without that, whoever waits for the still
        // would wait for ever.
        EXPECT_TRUE(thumbs.image(c.path, c.kind, renderer, [&] { ready = true; }).isNull());
        ASSERT_TRUE(processEventsUntil([&] { return ready; }));
        EXPECT_EQ(thumbs.image(c.path, c.kind, renderer, {}), MediaThumbnails::placeholder());
        EXPECT_TRUE(thumbs.problem(c.path).contains(c.reason)) << thumbs.problem(c.path).toStdString();
    }
}

TEST(MediaThumbnails, AFileMendedAfterItFailedIsTriedAgainAndShown)
{
    const QString path = freshFolder("thumbs-mended") + "/cartaz.png";
    Renderer renderer{MediaClock::system(), showLayers()};
    MediaThumbnails thumbs;
    // With no delay, the next request after a failure tries the file again, and the test need not
    // wait out a pause.
    thumbs.setRetryAfter(0);
    bool ready = false;
    thumbs.image(path, MediaKind::image, renderer, [&] { ready = true; });
    ASSERT_TRUE(processEventsUntil([&] { return ready; }));
    // This request does two things: it returns the placeholder of the first failure and starts
    // another try. That try must end before the poster is written, so that the request after it
    // begins a fresh one; it has no callback, hence the wait on loading().
    EXPECT_EQ(thumbs.image(path, MediaKind::image, renderer, {}), MediaThumbnails::placeholder());
    ASSERT_TRUE(processEventsUntil([&] { return !thumbs.loading(path); }));
    EXPECT_FALSE(thumbs.problem(path).isEmpty()) << "still missing: still the placeholder";

    QImage poster(64, 32, QImage::Format_ARGB32_Premultiplied);
    poster.fill(stillRed);
    ASSERT_TRUE(poster.save(path));
    // Cleared because the first failure left it true, and the wait below would end at once.
    ready = false;
    EXPECT_EQ(thumbs.image(path, MediaKind::image, renderer, [&] { ready = true; }), MediaThumbnails::placeholder());
    ASSERT_TRUE(processEventsUntil([&] { return ready; }));
    const QImage shown = thumbs.image(path, MediaKind::image, renderer, {});
    EXPECT_EQ(shown.size(), QSize(64, 32));
    EXPECT_EQ(shown.pixel(10, 10), stillRed);
    EXPECT_TRUE(thumbs.problem(path).isEmpty());
}

// ---- the strip on its pages --------------------------------------------------------

namespace {

// One strip for each page, made and shown at its first use and then kept, so repeated calls in a
// test reach the same widget and its state. Several can be open at once on the same controller.
class Strip : public ControllerFixture {
protected:
    StudioMonitors &strip(AppPage page)
    {
        auto &made = strips[page];
        if (!made) {
            made = std::make_unique<StudioMonitors>(*c, page);
            made->resize(1000, 280);
            made->show();
        }
        return *made;
    }
    void TearDown() override
    {
        // The strips hold a reference to the controller, so they go before the fixture takes it
        // down.
        strips.clear();
        ControllerFixture::TearDown();
    }
    std::map<AppPage, std::unique_ptr<StudioMonitors>> strips;
};

QStringList menuEntries(EditMenu *menu)
{
    QStringList texts;
    for (QAction *a : menu->menu()->actions())
        texts << a->text();
    return texts;
}

} // namespace

TEST_F(Strip, WithNothingSelectedThePreviewSaysSoAndTakeIsOff)
{
    c->lowerThirds().setRundown({});
    StudioMonitors &gc = strip(AppPage::gc);
    EXPECT_EQ(gc.previewTitle(), "PRÉVIA");
    EXPECT_EQ(gc.previewCaption(), "nada preparado");
    EXPECT_FALSE(gc.tile("TAKE")->isEnabled());
    EXPECT_FALSE(gc.tile("TAKE")->isOn());

    // The strip is already on screen when the rundown is filled, so this also checks that it
    // follows the change by itself.
    rundownOf(2);
    EXPECT_EQ(gc.previewCaption(), "A");
    EXPECT_TRUE(gc.tile("TAKE")->isEnabled());
    gc.tile("TAKE")->click();
    advance(1.0);
    ASSERT_TRUE(c->lowerThirdsController().onAirItem());
    EXPECT_EQ(c->lowerThirdsController().onAirItem()->title, "A");
    EXPECT_TRUE(gc.tile("TIRAR")->isOn());
    gc.tile("TIRAR")->click();
    EXPECT_FALSE(c->lowerThirds().onAirID());
    EXPECT_FALSE(gc.tile("TIRAR")->isOn());
}

// The preview's caption is one line over the picture: a short name whole, a
// long one (a pasted line break in it) cut with "…" and whole in its tooltip,
// the accents of its capitals inside the strip.
TEST_F(Strip, ThePreviewCaptionIsOneLineCutWithAnEllipsisAndItsAccentsWhole)
{
    rundownOf(1);
    StudioMonitors &gc = strip(AppPage::gc);
    // Looks the label up by its full text, not the cut one, and only among visible labels; nullptr
    // when none carries it. It is looked up again after every change of title.
    auto captionLabel = [&](const QString &text) -> ElidedLabel * {
        for (ElidedLabel *l : gc.findChildren<ElidedLabel *>())
            if (l->fullText() == text && l->isVisible())
                return l;
        return nullptr;
    };
    // The rows of `shot` with white ink between x0 and x1.
    auto inkRows = [](const QImage &shot, int x0, int x1) {
        QList<int> rows;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = x0; x < x1; ++x)
                if (qRed(shot.pixel(x, y)) > 200 && qGreen(shot.pixel(x, y)) > 200 && qBlue(shot.pixel(x, y)) > 200) {
                    rows << y;
                    break;
                }
        return rows;
    };
    auto items = c->lowerThirds().rundown();
    auto show = [&](const QString &title) {
        items[0].title = title;
        c->lowerThirds().setRundown(items);
        QCoreApplication::processEvents();
        return captionLabel(title);
    };

    const QString name = QStringLiteral("ÉRICA DOS SANTOS ALBUQUERQUE FIGUEIREDO DE MAGALHÃES\nSECRETÁRIA MUNICIPAL DE "
                                        "CULTURA, ESPORTE, LAZER E TURISMO");
    ElidedLabel *label = show(name);
    ASSERT_NE(label, nullptr);
    QWidget *caption = label->parentWidget();
    const QString shown = label->shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("ÉRICA")) && shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(u'\n'));
    EXPECT_LE(label->fontMetrics().horizontalAdvance(shown), label->width());
    EXPECT_LE(label->geometry().right(), caption->width());
    EXPECT_EQ(label->toolTip(), name);
    // The label is a child of the caption, so its x and y are positions in the caption's grab too.
    const QList<int> ink = inkRows(caption->grab().toImage(), label->x(), label->x() + label->width());
    ASSERT_FALSE(ink.isEmpty());
    // Ink on the label's very first row could be a letter cut by its edge, so that row must be
    // bare. The check below asks the same of the last row, y + height - 1.
    EXPECT_GT(ink.front(), label->y()) << "the accents' tops are drawn, not cut at the label's edge";
    EXPECT_LT(ink.back(), label->y() + label->height() - 1);

    label = show(QStringLiteral("ÂNGELA"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->shownText(), QStringLiteral("ÂNGELA"));
}

TEST_F(Strip, EachPageStagesItsOwnItemAndNothingForAMissingOne)
{
    rundownOf(2);
    ChurchSettings church = c->church().settings();
    Verse verse;
    verse.reference = "Salmos 23:1";
    verse.text = "O Senhor é o meu pastor";
    // The list gets a copy that keeps the verse's id, so `verse.id` can select it further down.
    // The clip is used in the same way.
    church.verses.push_back(verse);
    c->church().setSettings(church);
    MediaSettings media = c->media().settings();
    MediaItem clip;
    clip.path = "/videos/abertura.culto.mp4";
    clip.kind = MediaKind::video;
    media.playlist.push_back(clip);
    c->media().setSettings(media);

    EXPECT_EQ(studioStage(*c, AppPage::media), StudioStage{});
    // An id that no item has, as is left when the selected item is deleted: the stage must be
    // empty, just as with no selection.
    c->media().setSelection(QUuid::createUuid());
    EXPECT_EQ(studioStage(*c, AppPage::media), StudioStage{});
    c->media().setSelection(clip.id);
    EXPECT_EQ(studioStage(*c, AppPage::media), (StudioStage{StagedMedia{clip.path, MediaKind::video}}));
    // Only the last suffix is dropped, so a dot inside the name stays.
    EXPECT_EQ(previewDetail(studioStage(*c, AppPage::media)), "abertura.culto");

    c->church().setLastVerseID(QUuid::createUuid());
    EXPECT_EQ(studioStage(*c, AppPage::church), StudioStage{});
    c->church().setLastVerseID(verse.id);
    EXPECT_EQ(studioStage(*c, AppPage::church), (StudioStage{StagedVerse{verse.reference, verse.text}}));

    for (AppPage page : {AppPage::football, AppPage::audio, AppPage::stream, AppPage::settings}) {
        EXPECT_EQ(studioStage(*c, page), StudioStage{});
        EXPECT_FALSE(studioOnAir(*c, page));
    }
}

TEST_F(Strip, TheStyleBeingEditedIsTheOneThePreviewShowsAndTakeAppliesItFirst)
{
    rundownOf(1);
    c->lowerThirdsController().addStyle();
    const LTStyle edited = c->lowerThirds().styles().back();
    c->lowerThirds().setEditingStyleID(edited.id);
    const LowerThird item = c->lowerThirds().rundown().front();
    // The item's own style must differ from the edited one, or the two checks below would pass
    // whichever style the preview took.
    ASSERT_FALSE(c->lowerThirdsController().style(item) == edited);

    // Choosing a style to edit is not enough: until the edit begins, the preview keeps the item's
    // own style.
    EXPECT_EQ(std::get<StagedLowerThird>(studioStage(*c, AppPage::gc)).style, c->lowerThirdsController().style(item));
    c->lowerThirdsController().beginEdit(EditTarget::lowerStyle);
    EXPECT_EQ(std::get<StagedLowerThird>(studioStage(*c, AppPage::gc)).style, edited);

    StudioMonitors &gc = strip(AppPage::gc);
    EXPECT_EQ(gc.previewTitle(), "EDIÇÃO");
    gc.tile("TAKE")->click();
    EXPECT_FALSE(c->liveEdit().editing());
}

TEST_F(Strip, TheEditBannerShowsOnlyOnThePageOfTheEditedGraphic)
{
    StudioMonitors &gc = strip(AppPage::gc);
    StudioMonitors &church = strip(AppPage::church);
    StudioMonitors &media = strip(AppPage::media);
    c->lowerThirdsController().beginEdit(EditTarget::verse);
    QCoreApplication::processEvents();
    EXPECT_EQ(church.previewTitle(), "EDIÇÃO");
    EXPECT_TRUE(church.banner()->isVisible());
    EXPECT_EQ(church.banner()->text(), "Editando: Versículo");
    for (StudioMonitors *other : {&gc, &media}) {
        EXPECT_EQ(other->previewTitle(), "PRÉVIA");
        EXPECT_FALSE(other->banner()->isVisible());
        EXPECT_TRUE(other->editMenu()->isVisible());
    }

    church.banner()->button("Testar animação")->click();
    const auto test = c->renderer()->withLive([](const Renderer::Live &live) { return live.editTest; });
    ASSERT_TRUE(test);
    // The live state holds the time the test animation began. The fixture's clock has not moved
    // since the click, so it equals now().
    EXPECT_DOUBLE_EQ(*test, now());
    church.banner()->button("Cancelar")->click();
    EXPECT_FALSE(c->liveEdit().editing());
    EXPECT_EQ(church.previewTitle(), "PRÉVIA");

    // "Aplicar no ar" by its keys, while the banner shows.
    c->lowerThirdsController().beginEdit(EditTarget::announce);
    // The keys are a shortcut of the window, and shortcuts work in the active window, so the test
    // waits until this strip is it.
    church.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&church, 60'000));
    ASSERT_TRUE(church.banner()->isVisible());
    QTest::keyClick(&church, Qt::Key_Return, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(processEventsUntil([&] { return !c->liveEdit().editing(); })); // the button's click is animated
}

TEST_F(Strip, EachPagesMenuOffersItsOwnGraphics)
{
    // The order counts as well as the names: the lists are compared whole, and the triggers below
    // pick entries by position, 1 for "Relógio" and 0 for "Patrocínio".
    const std::pair<AppPage, QStringList> cases[] = {
        {AppPage::gc, {"Letreiro", "Relógio", "Logo", "Estilo de tarja"}},
        {AppPage::church,
         {"Versículo", "Avisos", "Contagem regressiva", "Ofertas", "Letras", "Visual da Igreja"}},
        {AppPage::media, {"Patrocínio", "Tela em L"}},
    };
    for (const auto &[page, labels] : cases)
        EXPECT_EQ(menuEntries(strip(page).editMenu()), labels) << rawValue(page).toStdString();

    strip(AppPage::gc).editMenu()->menu()->actions().at(1)->trigger();
    EXPECT_EQ(c->liveEdit().editing(), EditTarget::clock);
    strip(AppPage::media).editMenu()->menu()->actions().at(0)->trigger();  // applies the clock's edit first
    EXPECT_EQ(c->liveEdit().editing(), EditTarget::sponsors);
}

TEST_F(Strip, SectionButtonBeginsItsEditAndAppliesItWhenActive)
{
    int begun = 0;
    EditInPreviewButton crawl(c->lowerThirdsController(), EditTarget::crawl, [&] { ++begun; });
    EditInPreviewButton logo(c->lowerThirdsController(), EditTarget::logo);
    EXPECT_EQ(crawl.text(), "Editar");
    EXPECT_EQ(crawl.toolTip(), "Editar Letreiro na prévia, sem mexer no programa");

    crawl.click();
    EXPECT_EQ(c->liveEdit().editing(), EditTarget::crawl);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(crawl.text(), "Editando");
    EXPECT_EQ(crawl.toolTip(), "Aplicar no ar o que foi editado");
    EXPECT_EQ(logo.text(), "Editar");

    crawl.click();
    EXPECT_FALSE(c->liveEdit().editing());
    // The second click applied the edit, so the callback for a begun edit must not have run again.
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(crawl.text(), "Editar");
}

TEST_F(Strip, CutAndAutoOnlyWithVideoSourcesAndTheProgrammeNamedEvenWithThePipelineOff)
{
    StreamSettings settings = c->stream().settings();
    settings.sources.clear();
    c->stream().setSettings(settings);
    StudioMonitors &gc = strip(AppPage::gc);
    EXPECT_FALSE(gc.switchRowShown());
    EXPECT_EQ(gc.programCaption(), "");

    VideoSource camera;
    camera.name = "Câmera 1";
    settings.sources = {camera};
    settings.programID = camera.id;
    c->stream().setSettings(settings);
    EXPECT_TRUE(gc.switchRowShown());
    EXPECT_EQ(gc.programCaption(), "Câmera 1");
    EXPECT_FALSE(c->stream().pipelineOn());
    // The class is checked by the name in its meta-object, namespace included, so renaming or
    // moving it breaks this line at run time and not when compiling.
    EXPECT_STREQ(gc.programContent()->metaObject()->className(), "tvx::OperatorPreview");
}

TEST_F(Strip, AnUnreadableMediaFileShowsThePlaceholderWithItsReason)
{
    MediaSettings media = c->media().settings();
    MediaItem clip;
    // The folder is made but the file is not, so the still fails because the file is missing.
    clip.path = freshFolder("strip-media") + "/sumiu.mp4";
    media.playlist.push_back(clip);
    c->media().setSettings(media);
    c->media().setSelection(clip.id);
    StudioMonitors &page = strip(AppPage::media);
    ASSERT_TRUE(processEventsUntil([&] { return !page.preview()->toolTip().isEmpty(); }));
    EXPECT_TRUE(page.preview()->toolTip().contains("encontrado")) << page.preview()->toolTip().toStdString();
    ASSERT_TRUE(processEventsUntil([&] {
        const QImage f = page.preview()->frame();
        // The reason and the picture may arrive at different moments, so each has its own wait.
        // Until the placeholder is drawn, the frame is null or black at its centre.
        return !f.isNull() && f.pixel(480, 270) != 0xFF000000;
    }));
    EXPECT_EQ(previewDetail(studioStage(*c, AppPage::media)), "sumiu");
}
