// Decode + BGRA of 1080p H.264 on two decoding threads: our player driven
// frame by frame against `ffmpeg -threads 2 -i f.mp4 -pix_fmt bgra -f null -`
// on the same file. Both report frames per second.

#include "BenchMedia.h"

#include "core/MediaClock.h"
#include "media/engine/FrameConverter.h"
#include "media/engine/MediaPlayer.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

constexpr int kFrames = 300;

void BM_PlayerDecodeToBgra(benchmark::State &state)
{
    const QString clip = bench::media::hdClip();
    if (clip.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    for (auto _ : state) {
        tvx::ManualClock clock(0);
        auto player = tvx::MediaPlayer::open(clip, clock, nullptr, 2);
        tvx::FrameConverter converter;
        QElapsedTimer timer;
        timer.start();
        quint64 last = 0;
        int frames = 0;
        player->play();
        for (int i = 0; i < kFrames; ++i) {
            clock.set(i / 30.0);
            tvx::MediaPlayer::Picture p;
            // Polled as an output would, not in a spin that takes a core
            // (and the player's lock) from the decoder.
            for (p = player->frameNow(); !p.frame || p.number == last; p = player->frameNow())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            last = p.number;
            benchmark::DoNotOptimize(converter.convert(p.frame.get(), 0).constBits());
            ++frames;
        }
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        state.counters["fps"] = frames / (timer.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_PlayerDecodeToBgra)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_FfmpegDecodeToBgra(benchmark::State &state)
{
    const QString clip = bench::media::hdClip();
    if (clip.isEmpty()) {
        state.SkipWithError("ffmpeg could not make the clip");
        return;
    }
    for (auto _ : state) {
        QProcess p;
        QElapsedTimer timer;
        timer.start();
        p.start(QStandardPaths::findExecutable("ffmpeg"),
                {"-v", "error", "-threads", "2", "-i", clip, "-frames:v", QString::number(kFrames), "-an",
                 "-pix_fmt", "bgra", "-f", "null", "-"});
        p.waitForFinished(600000);
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
        state.counters["fps"] = kFrames / (timer.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_FfmpegDecodeToBgra)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

TVX_BENCHMARK_MAIN();
