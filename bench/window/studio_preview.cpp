// The studio preview and its stills, in one run:
// - a preview tick: a 1080p camera scaled into 960 x 540, a staged lower
//   third and a verse on air drawn over it; targets median 6 ms, p95 12 ms;
// - its scaling against libswscale doing what `ffmpeg -vf scale=960:540`
//   does (bicubic, BGRA in and out) to the same frame; target 1.5 times;
// - a video still against the command line
//   `ffmpeg -ss 1 -i f -frames:v 1 -vf scale=640:360`; target 1.5 times, with
//   the window's thread never held up more than 5 ms while it is made.
#include "church/ChurchGraphics.h"
#include "devices/FrameSlot.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "media/MediaEnums.h"
#include "window/MediaThumbnails.h"
#include "window/StudioPreviewDriver.h"

#include "BenchApplication.h"
#include "graphics/BenchSupport.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>

extern "C" {
#include <libswscale/swscale.h>
}

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// A camera-like picture: gradients and some detail, so the scaler does real work.
QImage cameraPicture()
{
    QImage picture(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&picture);
    QLinearGradient g(0, 0, 1920, 1080);
    g.setColorAt(0, QColor(30, 80, 140));
    g.setColorAt(1, QColor(200, 150, 60));
    p.fillRect(picture.rect(), g);
    p.setPen(QColor(240, 240, 240));
    for (int i = 0; i < 1080; i += 7)
        p.drawLine(0, i, 1920, (i * 3) % 1080);
    return picture;
}

void StudioPreviewTick(benchmark::State &state)
{
    benchApplication();
    tvx::Renderer renderer{tvx::MediaClock::system(), tvx::showLayers()};
    renderer.write([](tvx::GraphicsState &s) {
        s.edit<tvx::ChurchGraphics>().verse = tvx::Fade{1, 1, 0, 0};
        s.edit<tvx::ChurchGraphics>().verseReference = QStringLiteral("João 3:16");
        s.edit<tvx::ChurchGraphics>().verseText = QStringLiteral("Porque Deus amou o mundo de tal maneira que deu o seu Filho unigênito");
    });
    tvx::StudioPreviewDriver driver(renderer);
    auto slot = std::make_shared<tvx::FrameSlot>();
    slot->set(cameraPicture());
    driver.setInput({slot, tvx::StagedLowerThird{"Mariana Albuquerque", "Repórter", tvx::LTStyle::presets()[1]}, {}});
    for (int i = 0; i < 20; ++i)
        driver.tick();
    std::vector<double> ticks;
    for (auto _ : state) {
        const auto t = Clock::now();
        driver.tick();
        ticks.push_back(msSince(t));
    }
    state.counters["median_ms"] = quantile(ticks, 0.5);
    state.counters["p95_ms"] = quantile(ticks, 0.95);
}
BENCHMARK(StudioPreviewTick)->Unit(benchmark::kMillisecond)->Iterations(300);

void StudioPreviewScaling(benchmark::State &state)
{
    const QImage camera = cameraPicture();
    QImage frame(960, 540, QImage::Format_ARGB32_Premultiplied);
    tvx::PictureScaler scaler;
    QImage theirs(960, 540, QImage::Format_ARGB32_Premultiplied);
    SwsContext *sws = sws_getContext(1920, 1080, AV_PIX_FMT_BGRA, 960, 540, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr,
                                     nullptr, nullptr);
    std::vector<double> ours, ffmpeg;
    for (auto _ : state) {
        auto t = Clock::now();
        tvx::StudioPreviewDriver::fill(camera, frame, scaler);
        ours.push_back(msSince(t));
        const uint8_t *src[4] = {camera.constBits(), nullptr, nullptr, nullptr};
        const int srcStride[4] = {int(camera.bytesPerLine()), 0, 0, 0};
        uint8_t *dst[4] = {theirs.bits(), nullptr, nullptr, nullptr};
        const int dstStride[4] = {int(theirs.bytesPerLine()), 0, 0, 0};
        t = Clock::now();
        sws_scale(sws, src, srcStride, 0, 1080, dst, dstStride);
        ffmpeg.push_back(msSince(t));
    }
    sws_freeContext(sws);
    state.counters["ours_median_ms"] = quantile(ours, 0.5);
    state.counters["ffmpeg_median_ms"] = quantile(ffmpeg, 0.5);
    state.counters["ratio"] = quantile(ours, 0.5) / std::max(quantile(ffmpeg, 0.5), 1e-9);
}
BENCHMARK(StudioPreviewScaling)->Unit(benchmark::kMillisecond)->Iterations(200);

void VideoStill(benchmark::State &state)
{
    benchApplication();
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty()) {
        state.SkipWithError("ffmpeg is not installed");
        return;
    }
    QTemporaryDir dir;
    const QString clip = dir.path() + "/clip.mp4";
    QProcess make;
    make.start(ffmpeg, {"-v", "error", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-t", "4", "-pix_fmt",
                        "yuv420p", "-c:v", "libx264", "-g", "60", "-y", clip});
    if (!make.waitForFinished(120000) || make.exitCode() != 0) {
        state.SkipWithError("could not make the clip");
        return;
    }
    tvx::Renderer renderer{tvx::MediaClock::system(), tvx::showLayers()};
    std::vector<double> cli, ours, stalls, idle, asks, answers;
    int round = 0;
    for (auto _ : state) {
        QProcess grab;
        auto t = Clock::now();
        grab.start(ffmpeg, {"-v", "error", "-ss", "1", "-i", clip, "-frames:v", "1", "-vf", "scale=640:360", "-y",
                            dir.path() + "/ref.png"});
        grab.waitForFinished(60000);
        cli.push_back(msSince(t));

        // Through the pool, as the strip asks for it, with the window's
        // thread turning its loop and noting its longest wait.
        tvx::MediaThumbnails thumbs;
        bool ready = false;
        double longest = 0;
        auto last = Clock::now();
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, msSince(last));
            last = Clock::now();
        });
        beat.start(1);
        QFile::copy(clip, dir.path() + QStringLiteral("/copy%1.mp4").arg(round));  // a path not cached yet
        const QString path = dir.path() + QStringLiteral("/copy%1.mp4").arg(round++);
        t = Clock::now();
        last = Clock::now();
        thumbs.image(path, tvx::MediaKind::video, renderer, [&] {
            const auto called = Clock::now();
            ready = true;
            answers.push_back(msSince(called));
        });
        asks.push_back(msSince(last));
        longest = std::max(longest, asks.back());
        while (!ready)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double took = msSince(t);
        ours.push_back(took);
        stalls.push_back(longest);

        // The same loop with nothing being made, as long: what the machine's
        // load alone holds the window's thread up.
        longest = 0;
        last = Clock::now();
        const auto idleFrom = Clock::now();
        while (msSince(idleFrom) < took)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        beat.stop();
        idle.push_back(longest);
    }
    state.counters["cli_median_ms"] = quantile(cli, 0.5);
    state.counters["ours_median_ms"] = quantile(ours, 0.5);
    state.counters["ratio"] = quantile(ours, 0.5) / std::max(quantile(cli, 0.5), 1e-9);
    state.counters["window_gap_max_ms"] = *std::max_element(stalls.begin(), stalls.end());
    state.counters["idle_gap_max_ms"] = *std::max_element(idle.begin(), idle.end());
    // What the still costs the window's thread itself: the request and the answer.
    state.counters["ask_max_ms"] = *std::max_element(asks.begin(), asks.end());
    state.counters["answer_max_ms"] = *std::max_element(answers.begin(), answers.end());
}
BENCHMARK(VideoStill)->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

TVX_BENCHMARK_MAIN();
