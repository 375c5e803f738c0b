// The first second of a clip started at once after loading, as a playlist
// does on air: an output at 60 Hz asks the engine for the picture of its
// tick on the real clock, and counts the frames of that second it never got
// (skipped) and the longest wait for a new one (freeze). 1080p30 H.264, VP9
// and HEVC 10-bit, and 2160p30 H.264.

#include "BenchMedia.h"

#include "core/MediaClock.h"
#include "media/engine/MediaEngine.h"
#include "media/engine/MediaPlayer.h"

#include <QFile>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <set>
#include <thread>

namespace {

QString clip(const QString &name, const QString &size, const QStringList &codec)
{
    const QString path = bench::media::folder() + "/" + name;
    if (QFile::exists(path))
        return path;
    const bool ok = bench::media::ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=s=" + size + ":r=30:d=3", "-f",
                                                     "lavfi", "-i", "sine=frequency=1000:sample_rate=48000:duration=3"} +
                                         codec + QStringList{"-c:a", "aac", path});
    return ok ? path : QString();
}

void firstSecond(benchmark::State &state, const QString &path)
{
    if (path.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    tvx::MediaClock &clock = tvx::MediaClock::system();
    std::vector<double> skipped, freezes;
    for (auto _ : state) {
        tvx::MediaEngine engine(clock);
        if (engine.loadVideo(path, 1)) {
            state.SkipWithError("the engine refused the clip");
            return;
        }
        const auto player = engine.player();
        player->play();
        const double start = clock.now();
        std::set<quint64> seen;
        double lastNew = start, freeze = 0;
        for (int tick = 1; tick <= 66; ++tick) {
            const double at = start + tick / 60.0;
            std::this_thread::sleep_for(std::chrono::duration<double>(std::max(at - clock.now(), 0.0)));
            benchmark::DoNotOptimize(engine.currentFrame(at).constBits());
            const tvx::MediaPlayer::Picture p = player->frameAt(at);
            // Numbers count decoded frames from 1: frame k of the clip is k + 1.
            if (p.frame && seen.insert(p.number).second) {
                freeze = std::max(freeze, at - lastNew);
                lastNew = at;
            }
        }
        int got = 0;
        for (quint64 n = 1; n <= 30; ++n)
            got += seen.count(n) ? 1 : 0;
        skipped.push_back(30 - got);
        freezes.push_back(freeze * 1000);
    }
    std::sort(skipped.begin(), skipped.end());
    std::sort(freezes.begin(), freezes.end());
    state.counters["skipped_median"] = skipped[skipped.size() / 2];
    state.counters["skipped_worst"] = skipped.back();
    state.counters["freeze_ms_median"] = freezes[freezes.size() / 2];
    state.counters["freeze_ms_worst"] = freezes.back();
}

const QStringList h264{"-c:v", "libx264", "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p"};

void BM_FirstSecondH264_1080(benchmark::State &state) { firstSecond(state, clip("h264-1080.mp4", "1920x1080", h264)); }
BENCHMARK(BM_FirstSecondH264_1080)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FirstSecondVp9_1080(benchmark::State &state)
{
    firstSecond(state, clip("vp9-1080.mkv", "1920x1080",
                            {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "6M"}));
}
BENCHMARK(BM_FirstSecondVp9_1080)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FirstSecondHevc10_1080(benchmark::State &state)
{
    firstSecond(state, clip("hevc10-1080.mp4", "1920x1080",
                            {"-c:v", "libx265", "-preset", "veryfast", "-pix_fmt", "yuv420p10le", "-tag:v", "hvc1",
                             "-x265-params", "log-level=error"}));
}
BENCHMARK(BM_FirstSecondHevc10_1080)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_FirstSecondH264_2160(benchmark::State &state) { firstSecond(state, clip("h264-2160.mp4", "3840x2160", h264)); }
BENCHMARK(BM_FirstSecondH264_2160)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

TVX_BENCHMARK_MAIN();
