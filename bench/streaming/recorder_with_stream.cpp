// The stream encoder and the 16:9 recorder together at 1080p30, the way the
// engine's video tick feeds them: each composed picture is converted once and
// the same converted picture goes to both. Paced at 30 fps for 10 s: a picture
// that an encoder could not take in time counts as dropped.
// Run pinned to two cores: taskset -c 0,1 bench_streaming_recorder_with_stream

#include "BenchMedia.h"
#include "streaming/H264Encoder.h"
#include "streaming/Recorder.h"
#include "streaming/YuvPicture.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <thread>

using namespace tvx;

namespace {

constexpr int kW = 1920, kH = 1080, kFps = 30, kFrames = 300;

const std::vector<QImage> &images()
{
    static const std::vector<QImage> all = bench::patterns(kW, kH, 8);
    return all;
}

// streamPreset, recorderPreset; recorderPreset empty = the recorder muxes the stream's frames.
void BM_StreamAndRecorder(benchmark::State &state, const char *streamPreset, const char *recorderPreset)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        H264Tuning tuning;
        tuning.preset = streamPreset;
        H264Encoder stream(kW, kH, kFps, 6000, 2, tuning);
        RecorderOptions options;
        const bool shared = QString(recorderPreset).isEmpty();
        options.video = shared ? RecorderOptions::Video::encodedFrames : RecorderOptions::Video::pictures;
        if (!shared)
            options.preset = recorderPreset;
        QString error;
        auto recorder = Recorder::create(dir.filePath("r.mov"), RecordContainer::mov, kW, kH, kFps, 12000, &error, options);
        if (!recorder) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        if (shared)
            stream.setOnFrame([&](const EncodedVideo &v) { recorder->appendEncoded(v); });
        YuvConverter converter;
        std::vector<float> silence(1600, 0.0f);
        const auto start = std::chrono::steady_clock::now();
        int late = 0;
        for (int i = 0; i < kFrames; ++i) {
            const auto due = start + std::chrono::microseconds(qint64(i) * 1000000 / kFps);
            if (std::chrono::steady_clock::now() > due + std::chrono::milliseconds(33))
                ++late;
            std::this_thread::sleep_until(due);
            const qint64 ms = qint64(i) * 1000 / kFps;
            const YuvPicture picture = converter.convert(images()[size_t(i) % images().size()]);
            stream.encode(picture, ms);
            recorder->appendVideo(picture, ms);
            recorder->appendAudio(silence.data(), silence.data(), 1600, ms);
        }
        stream.waitIdle();
        recorder->waitIdle();
        state.counters["stream_dropped"] = double(stream.stats().dropped);
        state.counters["stream_delivered"] = double(stream.stats().delivered);
        state.counters["late_ticks"] = late;
        recorder->finish(nullptr);
        recorder.reset();
    }
}

} // namespace

BENCHMARK_CAPTURE(BM_StreamAndRecorder, veryfast_plus_superfast, "veryfast", "superfast")
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamAndRecorder, veryfast_plus_ultrafast, "veryfast", "ultrafast")
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamAndRecorder, veryfast_plus_veryfast, "veryfast", "veryfast")
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StreamAndRecorder, veryfast_shared_encode, "veryfast", "")
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
