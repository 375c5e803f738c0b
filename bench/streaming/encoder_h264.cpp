// 1080p30 BGRA → H.264 at 6 Mbit/s: our conversion and encode, frame by frame,
// against the ffmpeg command line doing the same work in the same run.
// Run pinned to two cores: taskset -c 0,1 bench_streaming_encoder_h264

#include "BenchMedia.h"
#include "streaming/H264Encoder.h"
#include "streaming/YuvPicture.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

using namespace tvx;

namespace {

constexpr int kW = 1920, kH = 1080, kFps = 30, kKbps = 6000, kFrames = 300;

const std::vector<QImage> &images()
{
    static const std::vector<QImage> all = bench::patterns(kW, kH, 8);
    return all;
}

void BM_OursBgraToH264(benchmark::State &state, const char *preset)
{
    H264Tuning tuning;
    tuning.preset = preset;
    H264Encoder encoder(kW, kH, kFps, kKbps, 2, tuning);
    YuvConverter converter;
    qint64 bytes = 0;
    encoder.setOnFrame([&](const EncodedVideo &f) { bytes += f.data.size(); });
    int i = 0;
    for (auto _ : state) {
        // What the engine's video tick does for the stream: convert once, encode.
        encoder.encode(converter.convert(images()[size_t(i) % images().size()]), qint64(i) * 1000 / kFps);
        encoder.waitIdle();
        ++i;
    }
    state.counters["fps"] = benchmark::Counter(double(i), benchmark::Counter::kIsRate);
    state.counters["kbps"] = double(bytes) * 8 / 1000 / (double(i) / kFps);
    state.counters["dropped"] = double(encoder.stats().dropped);
}

// As the engine runs it: the next picture is converted while the last one is encoded.
void BM_OursPipelined(benchmark::State &state, const char *preset)
{
    H264Tuning tuning;
    tuning.preset = preset;
    H264Encoder encoder(kW, kH, kFps, kKbps, 2, tuning);
    YuvConverter converter;
    int i = 0;
    YuvPicture next = converter.convert(images()[0]);
    for (auto _ : state) {
        encoder.waitIdle();
        encoder.encode(next, qint64(i) * 1000 / kFps);
        ++i;
        next = converter.convert(images()[size_t(i) % images().size()]);
    }
    encoder.waitIdle();
    state.counters["fps"] = benchmark::Counter(double(i), benchmark::Counter::kIsRate);
}

void BM_FfmpegBgraToH264(benchmark::State &state, const char *preset)
{
    double perFrame = -1;
    for (auto _ : state) {
        perFrame = bench::ffmpegSecondsPerFrame(images(), kFrames, preset, kKbps, kFps, 2);
        state.SetIterationTime(perFrame * kFrames);
    }
    state.counters["ms_per_frame"] = perFrame * 1000;
    state.counters["fps"] = perFrame > 0 ? 1 / perFrame : 0;
}

} // namespace

BENCHMARK_CAPTURE(BM_OursBgraToH264, veryfast, "veryfast")->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegBgraToH264, veryfast, "veryfast")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OursPipelined, veryfast, "veryfast")->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OursBgraToH264, superfast, "superfast")->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegBgraToH264, superfast, "superfast")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OursBgraToH264, ultrafast, "ultrafast")->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegBgraToH264, ultrafast, "ultrafast")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

TVX_BENCHMARK_MAIN();
