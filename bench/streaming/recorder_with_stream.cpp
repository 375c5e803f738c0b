// The stream encoder and the 16:9 recorder together at 1080p30, the way the
// engine's video tick feeds them: each composed picture is converted once and
// the same converted picture goes to both.
//  - Throughput: as fast as they go (the next picture is converted while the
//    previous one is encoded), against one ffmpeg process doing one conversion
//    and the same two encodes.
//  - Paced: 30 pictures a second for 10 s; pictures an encoder could not take
//    in time are counted as dropped.
// Run pinned to two cores: taskset -c 0,1 bench_streaming_recorder_with_stream

#include "BenchMedia.h"
#include "streaming/H264Encoder.h"
#include "streaming/Recorder.h"
#include "streaming/YuvPicture.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <chrono>
#include <thread>

using namespace tvx;

namespace {

// 300 pictures at 30 a second are the 10 s of the paced run; the throughput runs use the same
// count as their number of iterations.
constexpr int kW = 1920, kH = 1080, kFps = 30, kFrames = 300;
constexpr int kStreamKbps = 6000, kRecordKbps = 12000; // the recorder takes twice the stream's rate

// The pictures are drawn once, on the first call, and shared by all the benchmarks; callers wrap
// their index with the size, so 8 pictures serve all 300 frames.
const std::vector<QImage> &images()
{
    static const std::vector<QImage> all = bench::patterns(kW, kH, 8);
    return all;
}

// Owns the two encoders under test and the directory they record into. The directory is declared
// first so that it is destroyed last, after the recorder writing there. The frame callback
// captures this, so a Pair has to stay where it was built.
struct Pair {
    QTemporaryDir dir;
    std::unique_ptr<H264Encoder> stream;
    std::unique_ptr<Recorder> recorder;
    bool shared = false;

    // recorderPreset empty: the recorder muxes the stream encoder's frames.
    Pair(const char *streamPreset, const char *recorderPreset, int queue, const char *recorderParams = "")
    {
        H264Tuning tuning;
        tuning.preset = streamPreset;
        tuning.maxQueued = queue;
        stream = std::make_unique<H264Encoder>(kW, kH, kFps, kStreamKbps, 2, tuning);
        RecorderOptions options;
        shared = QString(recorderPreset).isEmpty();
        options.video = shared ? RecorderOptions::Video::encodedFrames : RecorderOptions::Video::pictures;
        if (!shared) {
            options.preset = recorderPreset;
            options.x264Params = recorderParams;
        }
        // Both encoders get the same queue limit, so neither is favoured when pictures are counted
        // as dropped.
        options.maxQueuedPictures = queue;
        QString error;
        // A failed create leaves recorder null. submit() and wait() use it unchecked, so a
        // benchmark has to test it right after building the Pair.
        recorder = Recorder::create(dir.filePath("r.mov"), RecordContainer::mov, kW, kH, kFps, kRecordKbps,
                                    &error, options);
        // Connected before the first picture is submitted, so the recorder gets the encoder's
        // output from its first frame on.
        if (shared && recorder)
            stream->setOnFrame([this](const EncodedVideo &v) { recorder->appendEncoded(v); });
    }
    void submit(const YuvPicture &picture, qint64 ms)
    {
        // One video frame's worth of sound: 48000 samples a second / 30 pictures = 1600, used for
        // both channels.
        static const std::vector<float> silence(1600, 0.0f);
        stream->encode(picture, ms);
        recorder->appendVideo(picture, ms);
        recorder->appendAudio(silence.data(), silence.data(), 1600, ms);
    }
    // The stream goes first: in shared mode its encodes are what feed the recorder, which could
    // look idle and then receive another frame if it were waited for first.
    void wait()
    {
        stream->waitIdle();
        recorder->waitIdle();
    }
    ~Pair()
    {
        // The check covers the Pair whose recorder could not be created, destroyed when its
        // benchmark skips.
        if (recorder)
            recorder->finish(nullptr);
    }
};

// Keeps one picture in the encoders while this thread converts the next, so an iteration costs
// about the longer of the two jobs and not their sum.
void BM_Throughput(benchmark::State &state, const char *streamPreset, const char *recorderPreset,
                   const char *recorderParams = "")
{
    // With a limit of 1000 the queue never fills: each iteration waits for the previous picture
    // before submitting another.
    Pair pair(streamPreset, recorderPreset, 1000, recorderParams);
    if (!pair.recorder) {
        state.SkipWithError("recorder");
        return;
    }
    YuvConverter converter;
    int i = 0;
    YuvPicture next = converter.convert(images()[0]);
    for (auto _ : state) {
        pair.wait();
        // Multiplying before dividing keeps the rounding from adding up: pictures 0, 1, 2 and 3
        // get 0, 33, 66 and 100 ms.
        pair.submit(next, qint64(i) * 1000 / kFps);
        ++i;
        next = converter.convert(images()[size_t(i) % images().size()]); // overlaps the encodes
    }
    // The last picture is still being encoded when the timed loop ends; it is finished here,
    // outside the measured time.
    pair.wait();
    state.counters["fps"] = benchmark::Counter(double(i), benchmark::Counter::kIsRate);
}

void BM_FfmpegTwoEncodes(benchmark::State &state, const char *streamPreset, const char *recorderPreset)
{
    double perFrame = -1;
    for (auto _ : state) {
        perFrame = bench::ffmpegTwoEncodesSecondsPerFrame(images(), kFrames, streamPreset, kStreamKbps,
                                                          recorderPreset, kRecordKbps, kFps);
        // The helper reports seconds per frame, so one iteration stands for all 300: 0.01 s a
        // frame is reported as 3 s, with ms_per_frame 10 and fps 100.
        state.SetIterationTime(perFrame * kFrames);
    }
    state.counters["ms_per_frame"] = perFrame * 1000;
    // perFrame starts at -1; a value that is not positive gives 0 instead of a negative or
    // infinite rate.
    state.counters["fps"] = perFrame > 0 ? 1 / perFrame : 0;
}

void BM_Paced(benchmark::State &state, const char *streamPreset, const char *recorderPreset,
              const char *recorderParams = "")
{
    for (auto _ : state) {
        // Three queued pictures are 100 ms of delay at 30 a second. The Pair is new in each
        // iteration, so its drop counts start from nothing.
        Pair pair(streamPreset, recorderPreset, 3, recorderParams);
        if (!pair.recorder) {
            state.SkipWithError("recorder");
            return;
        }
        YuvConverter converter;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFrames; ++i) {
            // Each deadline is counted from the start and not from the previous picture, so delays
            // do not pile up; a late loop gets no sleep until it has caught up.
            std::this_thread::sleep_until(start + std::chrono::microseconds(qint64(i) * 1000000 / kFps));
            pair.submit(converter.convert(images()[size_t(i) % images().size()]), qint64(i) * 1000 / kFps);
        }
        // The queues are emptied before the counters are read, so pictures still waiting have been
        // dealt with.
        pair.wait();
        state.counters["stream_dropped"] = double(pair.stream->stats().dropped);
        state.counters["recorder_dropped"] = double(pair.recorder->droppedPictures());
    }
}

} // namespace

// One iteration is one picture. Real time is used because the processor time of this thread alone
// would leave out encoding done on other threads.
BENCHMARK_CAPTURE(BM_Throughput, veryfast_superfast, "veryfast", "superfast")
    ->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
// Here one iteration is the whole 300-frame run, so compare its ms_per_frame, not its iteration
// time, with the time of BM_Throughput.
BENCHMARK_CAPTURE(BM_FfmpegTwoEncodes, veryfast_superfast, "veryfast", "superfast")
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Throughput, veryfast_ultrafast, "veryfast", "ultrafast")
    ->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegTwoEncodes, veryfast_ultrafast, "veryfast", "ultrafast")
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Throughput, veryfast_veryfast, "veryfast", "veryfast")
    ->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FfmpegTwoEncodes, veryfast_veryfast, "veryfast", "veryfast")
    ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// ultrafast with the 8x8 transform and CABAC back: High profile for little work.
BENCHMARK_CAPTURE(BM_Throughput, veryfast_ultrafast_high, "veryfast", "ultrafast", "8x8dct=1:cabac=1")
    ->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Throughput, veryfast_shared, "veryfast", "")
    ->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
// The pacing fixes the duration at about 10 s, so the dropped counters are the result to read, not
// the time.
BENCHMARK_CAPTURE(BM_Paced, veryfast_superfast, "veryfast", "superfast")
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Paced, veryfast_ultrafast, "veryfast", "ultrafast")
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Paced, veryfast_veryfast, "veryfast", "veryfast")
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Paced, veryfast_ultrafast_high, "veryfast", "ultrafast", "8x8dct=1:cabac=1")
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Paced, veryfast_shared, "veryfast", "")
    ->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

TVX_BENCHMARK_MAIN();
