// Three outputs pulling pictures at 60 fps from one 60 fps clip for 60 s on
// the real clock, each asking for its tick's media-clock time: the share of
// source frames each output repeated or skipped, read from the frame numbers
// burnt into the clip.

#include "BenchMedia.h"

#include "media/engine/MediaEngine.h"
#include "media/engine/MediaPlayer.h"

#include <QImage>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr int kSeconds = 60;

QString numberedClip()
{
    static const QString path = [] {
        const QString p = bench::media::folder() + "/numbers60.mp4";
        const bool ok = bench::media::ffmpeg(
            {"-f", "lavfi", "-i",
             QStringLiteral("color=black:s=320x180:r=60:d=%1,geq=lum='if(lt(Y,H/4),"
                            "255*mod(floor(N/pow(2,floor(X*12/W))),2),128)':cb=128:cr=128")
                 .arg(kSeconds + 2),
             "-c:v", "libx264", "-preset", "ultrafast", "-crf", "12", "-pix_fmt", "yuv420p", p});
        return ok ? p : QString();
    }();
    return path;
}

int frameNumber(const QImage &image)
{
    if (image.isNull())
        return -1;
    int n = 0;
    for (int k = 0; k < 12; ++k)
        if (qGray(image.pixel(int((k + 0.5) * image.width() / 12), image.height() / 8)) > 128)
            n |= 1 << k;
    return n;
}

void BM_ThreeOutputsAt60(benchmark::State &state)
{
    const QString clip = numberedClip();
    tvx::MediaEngine engine;
    if (clip.isEmpty() || engine.loadVideo(clip, 1)) {
        state.SkipWithError("no clip");
        return;
    }
    for (auto _ : state) {
        std::atomic<long> repeated{0}, skipped{0}, shown{0};
        engine.player()->play();
        const auto start = std::chrono::steady_clock::now();
        // The media clock is the steady clock in seconds.
        const double startTime = std::chrono::duration<double>(start.time_since_epoch()).count();
        std::vector<std::thread> outputs;
        for (int o = 0; o < 3; ++o)
            outputs.emplace_back([&] {
                int last = -1;
                for (int tick = 0; tick < kSeconds * 60; ++tick) {
                    std::this_thread::sleep_until(start + std::chrono::microseconds(tick * 1000000LL / 60));
                    // Each output asks for its own tick's time, as the draw pass does.
                    const int n = frameNumber(engine.currentFrame(startTime + tick / 60.0));
                    if (last >= 0 && n == last)
                        ++repeated;
                    else if (last >= 0 && n > last + 1)
                        skipped += n - last - 1;
                    last = n;
                    ++shown;
                }
            });
        for (std::thread &t : outputs)
            t.join();
        state.counters["repeated_pct"] = 100.0 * double(repeated) / double(shown);
        state.counters["skipped_pct"] = 100.0 * double(skipped) / double(shown);
    }
}
BENCHMARK(BM_ThreeOutputsAt60)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

TVX_BENCHMARK_MAIN();
