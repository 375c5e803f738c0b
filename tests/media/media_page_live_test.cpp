// The media page as the operator runs it, on a real X server (ctest runs it
// under xvfb-run): three clips made here are added, played with the
// automatic advance and sought with the scrubber, a commercial break starts,
// and the programme, L-frame on, goes to a local nginx, from which a frame is
// read back. Real time throughout; every wait is for an event.
#include "BlackProgramme.h"
#include "MediaFixtures.h"
#include "../streaming/RtmpTestPeer.h"

#include "controller/AppController.h"
#include "controller/MediaController.h"
#include "controller/StreamController.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "media/engine/MediaEngine.h"
#include "media/MediaGraphics.h"
#include "media/views/AdsSettingsView.h"
#include "media/views/AdsTab.h"
#include "media/views/LFrameTab.h"
#include "media/views/MediaOperationView.h"
#include "media/views/MediaScrubber.h"
#include "media/views/NowPlayingBar.h"
#include "media/views/PlayerSettingsView.h"
#include "media/views/PlayerTab.h"
#include "media/views/SponsorsTab.h"
#include "support/TestSupport.h"
#include "widgets/RowList.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QPushButton>
#include <QSettings>
#include <QSlider>

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

namespace {

// How long a test waits for what happens eventually, however busy the machine.
constexpr int kEventually = 120000;

// A clip of one solid colour with a tone, made at test time.
QString colourClip(const QString &folder, const QString &colour, double seconds)
{
    const QString path = folder + "/" + colour + ".mp4";
    const bool ok = media::run(
        "ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", QString("color=c=%1:s=320x180:r=25:d=%2").arg(colour).arg(seconds),
                   "-f", "lavfi", "-i", QString("sine=frequency=1000:sample_rate=48000:duration=%1").arg(seconds), "-c:v",
                   "libx264", "-preset", "veryfast", "-g", "12", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path});
    return ok ? path : QString();
}

// One frame of the stream, read back by ffmpeg; empty when none came.
QImage readBack(const QString &url, const QString &folder)
{
    const QString png = folder + "/lido.png";
    QFile::remove(png);
    QProcess p;
    p.start(findProgram("ffmpeg"), {"-v", "error", "-rw_timeout", "60000000", "-i", url, "-frames:v", "1", "-y", png});
    if (!p.waitForFinished(kEventually)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QImage(png);
}

struct MediaPageLive : ::testing::Test {
    NginxPeer nginx;
    std::unique_ptr<AppController> c;
    QString folder = freshFolder("media-page-live");
    QUuid destination;
    const QString key = QStringLiteral("chave-midia-3b7e");

    void SetUp() override
    {
        if (QGuiApplication::platformName() == "offscreen")
            GTEST_SKIP() << "runs on an X server: ctest's media_page_live_xvfb";
        if (!NginxPeer::available() || findProgram("ffmpeg").isEmpty())
            GTEST_SKIP() << "nginx with the RTMP module and ffmpeg are needed";
        qputenv("HOME", freshFolder("home").toUtf8());
        ASSERT_TRUE(nginx.start()) << nginx.errorLog().toStdString();
        c = blackProgrammeController(folder, 640, 360);

        StreamSettings s = c->stream().settings();
        s.videoKbps = 1500;
        s.keyframeSeconds = 1;
        s.recordHorizontal = s.recordVertical = false;
        StreamDestination d = StreamDestination::make(StreamPlatform::custom);
        d.name = "Servidor local";
        d.url = QString("rtmp://127.0.0.1:%1/live").arg(nginx.rtmpPort);
        destination = d.id;
        s.destinations = {d};
        c->stream().setSettings(s);
        c->streamController().setStreamKey(destination, key);
    }
    void TearDown() override
    {
        if (c) {
            c->streamController().stopLive(false);
            c->shutdown();
        }
    }
    QString streamURL() const { return QString("rtmp://127.0.0.1:%1/live/%2").arg(nginx.rtmpPort).arg(key); }
    bool playing(int index) const
    {
        const auto &list = c->media().settings().playlist;
        return c->media().nowPlaying() == list[size_t(index)].id && !c->media().playingFromAds();
    }
};

} // namespace

TEST_F(MediaPageLive, PlaysSeeksBreaksAndStreamsTheClipInsideTheHole)
{
    MediaOperationView page(c->mediaController(), QColor(160, 125, 230));
    page.resize(1100, 720);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    c->streamController().startStreamPipeline();
    c->streamController().goLive();
    ASSERT_TRUE(processEventsUntil([&] { return c->stream().destState().value(destination) == DestLight::live; }, kEventually))
        << c->stream().destStatus().value(destination).toStdString();

    // The last one long enough to be read back from the stream while it plays, however slowly.
    const QStringList clips{colourClip(folder, "red", 3), colourClip(folder, "lime", 3), colourClip(folder, "blue", 60)};
    for (const QString &clip : clips)
        ASSERT_FALSE(clip.isEmpty());
    c->mediaController().addMedia(clips, false);
    QImage promo(320, 180, QImage::Format_RGB32);
    promo.fill(Qt::yellow);
    ASSERT_TRUE(promo.save(folder + "/promo.png"));
    c->mediaController().addMedia({folder + "/promo.png"}, true);
    ASSERT_TRUE(processEventsUntil([&] {
        return !c->media().reading() && c->media().settings().playlist.size() == 3 && c->media().settings().ads.size() == 1;
    }, kEventually));

    // Take the first clip from the list, then seek it near its end with the scrubber.
    PlayerTab *player = page.playerTab();
    player->list()->setCurrentRow(0);
    player->takeButton()->click();
    ASSERT_TRUE(playing(0)) << c->errorMessage().value_or("").toStdString();
    ASSERT_TRUE(processEventsUntil([&] { return c->mediaEngine().position().duration > 2.5; }, kEventually));
    MediaScrubber *scrubber = page.bar()->scrubber();
    ASSERT_TRUE(scrubber);
    QSlider *slider = scrubber->slider();
    slider->setSliderDown(true);
    slider->setValue(slider->maximum() * 85 / 100);
    slider->setSliderDown(false);
    ASSERT_TRUE(processEventsUntil([&] { return c->mediaEngine().position().current > 2.2 || !playing(0); }, kEventually));

    // The automatic advance goes on to the second clip, and then the third.
    ASSERT_TRUE(processEventsUntil([&] { return playing(1); }, kEventually));
    ASSERT_TRUE(processEventsUntil([&] { return playing(2); }, kEventually));
    EXPECT_EQ(page.bar()->title()->text(), "blue");
    const QString shots = qEnvironmentVariable("TVX_MEDIA_SHOTS");
    if (!shots.isEmpty() && QDir().mkpath(shots))
        page.grab().save(shots + "/pagina-midia-video.png");

    // With the L-frame on, the blue clip shows through its hole and the band is the L's own.
    c->mediaController().toggleLFrame();
    const LFrameSettings l = c->media().settings().lframe;
    const double hole = l.holeFraction();
    QImage frame;
    const auto holeShowsTheClip = [&] {
        frame = readBack(streamURL(), folder);
        if (frame.isNull())
            return false;
        const QColor inside = frame.pixelColor(int(frame.width() * (l.margin + hole / 2)),
                                               int(frame.height() * (l.margin + hole / 2)));
        const QColor band = frame.pixelColor(int(frame.width() * 0.95), int(frame.height() * 0.5));
        return inside.blue() > 150 && inside.red() < 90 && inside.green() < 90 && band.blue() < 110;
    };
    bool seen = false;
    while (!seen && playing(2))
        seen = holeShowsTheClip();
    EXPECT_TRUE(seen) << "read back " << frame.width() << "x" << frame.height();
    if (!frame.isNull())
        frame.save(folder + "/programa-com-L.png");

    // The break cuts in from the commercials card, with its countdown.
    page.adsTab()->startButton()->click();
    EXPECT_TRUE(c->media().playingFromAds());
    EXPECT_EQ(page.bar()->title()->text(), "Comercial: promo");
    EXPECT_TRUE(c->renderer()->snapshot().part<MediaGraphics>().countdownOn);
    EXPECT_FALSE(page.bar()->scrubber()) << "a picture has no position";

    // Pictures of the page and of each inspector section, when asked for.
    if (shots.isEmpty())
        return;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    c->mediaController().mediaChooser = [&](const QString &, bool, bool) { return QStringList{folder + "/promo.png"}; };
    c->mediaController().addSponsors();
    page.grab().save(shots + "/pagina-midia.png");
    if (!frame.isNull())
        frame.save(shots + "/programa-com-L.png");
    const std::vector<std::pair<QString, QWidget *>> sections{{"player", new PlayerSettingsView(c->mediaController())},
                                                             {"comerciais", new AdsSettingsView(c->mediaController())},
                                                             {"patrocinio", new SponsorsTab(c->mediaController())},
                                                             {"telaL", new LFrameTab(c->mediaController())}};
    for (const auto &[name, view] : sections) {
        view->setFixedWidth(362);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        view->grab().save(shots + "/inspetor-" + name + ".png");
        delete view;
    }
}
