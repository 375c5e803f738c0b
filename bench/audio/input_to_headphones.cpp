// From a microphone to the headphones, through a private PulseAudio whose one
// stereo null sink "L" stands for the sound card: its left side, as the mono
// source "MIC", is the microphone; its right side, as the mono sink "H", the
// headphones. Clicks over a quiet tone play into the left side, and the app's
// own road carries them to the right: the capture input, the mixer pulled on
// a 10 ms tick as the stream engine does, the headphone output. One recording
// of L's monitor holds both sides on one clock, so the latency is the distance
// from a click to its echo, to the sample, and a hole in the tone on the right
// is a dropout. Arg: threads spinning beside the run the whole time (load).
// TVX_BENCH_SECONDS sets the length of the recording (60 s).
//
// Reports the median and the worst latency, the clicks heard, the holes in
// the tone on the right, the headphone queue's underruns, and the mean
// length of the two queues inside the app (the mixer strip's, the headphones').

#include "PrivatePulse.h"
#include "audio/AudioMixer.h"
#include "audio/AudioOutputDevice.h"
#include "audio/MonitorOutput.h"
#include "core/SoundPriority.h"
#include "core/SteadyTicker.h"
#include "devices/AudioInputFeed.h"
#include "devices/CaptureBackend.h"
#include "graphics/BenchSupport.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

using namespace tvx;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 48000;
constexpr int kClickEvery = kRate / 2;
constexpr int kClickLength = 96;
constexpr float kTone = 0.1f;
constexpr float kClick = 0.8f;

int seconds()
{
    const int s = qEnvironmentVariableIntValue("TVX_BENCH_SECONDS");
    return s > 0 ? s : 60;
}

// The microphone's signal: a 440 Hz tone under a click every half second,
// the first after one second.
QByteArray clicksOverTone(int frames)
{
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const bool click = i >= kRate && (i - kRate) % kClickEvery < kClickLength;
        s[size_t(i)] = click ? kClick : kTone * float(std::sin(2 * kPi * 440.0 * i / kRate));
    }
    return QByteArray(reinterpret_cast<const char *>(s.data()), qsizetype(s.size() * 4));
}

// Where each click starts on one side of the recording: a sample well above
// the tone after a quarter second without one.
std::vector<long> onsets(const std::vector<float> &lr, int side, float threshold)
{
    std::vector<long> at;
    long last = -kRate;
    for (long i = 0; 2 * i + 1 < long(lr.size()); ++i)
        if (std::abs(lr[size_t(2 * i + side)]) > threshold) {
            if (i - last > kRate / 4)
                at.push_back(i);
            last = i;
        }
    return at;
}

// Stretches of 0.5 ms or more where the tone on one side has gone, from
// half a second after it was first heard there.
int holes(const std::vector<float> &lr, int side)
{
    const long frames = long(lr.size() / 2);
    long i = 0;
    while (i < frames && std::abs(lr[size_t(2 * i + side)]) < 0.02f)
        ++i;
    int count = 0;
    long quiet = 0;
    for (i += kRate / 2; i < frames; ++i) {
        quiet = std::abs(lr[size_t(2 * i + side)]) < 0.004f ? quiet + 1 : 0;
        count += quiet == 24;
    }
    return count;
}

bool waitForOutput(const QString &id)
{
    QElapsedTimer waited;
    waited.start();
    while (!AudioOutputs::find(id) && waited.elapsed() < 30000) {
        QCoreApplication::processEvents();
        QThread::msleep(50);
    }
    return AudioOutputs::find(id).has_value();
}

std::vector<float> record(QProcess &parec, int frames)
{
    QByteArray bytes;
    QElapsedTimer t;
    t.start();
    while (bytes.size() < qsizetype(frames) * 8 && t.elapsed() < 120000 && parec.state() == QProcess::Running) {
        parec.waitForReadyRead(100);
        bytes += parec.readAllStandardOutput();
    }
    std::vector<float> lr(size_t(bytes.size() / 4));
    std::memcpy(lr.data(), bytes.constData(), lr.size() * 4);
    return lr;
}

test::PrivatePulse &pulse()
{
    static test::PrivatePulse p;
    return p;
}

void BM_InputToHeadphones(benchmark::State &state)
{
    std::atomic<bool> spin{true};
    std::vector<std::thread> busy;
    for (int i = 0; i < state.range(0); ++i)
        busy.emplace_back([&] {
            volatile unsigned long n = 0;
            while (spin.load(std::memory_order_relaxed))
                n = n + 1;
        });
    const auto stopSpinning = qScopeGuard([&] {
        spin = false;
        for (auto &t : busy)
            t.join();
    });
    if (!waitForOutput(QStringLiteral("H"))) {
        state.SkipWithError("the private PulseAudio lists no sink H");
        return;
    }
    AudioMixer mixer;
    MonitorOutput phones;
    mixer.setMonitor(&phones);
    AudioChannel mic;
    mic.deviceID = QStringLiteral("MIC");
    mic.stereo = false;
    mixer.configure({mic}, 0, false, true, -1);
    // How the input hands its sound over: the blocks set how deep its strip must be.
    std::atomic<long long> blocks{0}, blockFrames{0};
    std::atomic<int> longestBlock{0};
    AudioInputFeed feed(
        mic.deviceID,
        [&](const QString &key, const auto &channels) {
            const int n = channels.empty() ? 0 : int(channels.front().size());
            ++blocks;
            blockFrames += n;
            longestBlock = std::max(longestBlock.load(), n);
            mixer.push(key, channels);
        },
        CaptureBackend::system());
    if (feed.start(mic.deviceID)) {
        state.SkipWithError("the microphone MIC does not open");
        return;
    }
    // The stream engine's audio tick: every 10 ms, the frames real time has made due.
    SteadyTicker tick(QStringLiteral("tavrixel.stream.audio"));
    tick.post([] { raiseToSoundPriority(); });
    const auto t0 = std::chrono::steady_clock::now();
    long long produced = 0;
    // Where the time is spent inside the app: the strip's queue and the headphones' queue, seen at every tick.
    double stripMs = 0, phonesMs = 0;
    long seen = 0;
    tick.start(std::chrono::milliseconds(10), std::chrono::milliseconds(10), [&](long long) {
        const auto queues = mixer.queueMs();
        stripMs += queues.isEmpty() ? 0 : queues.begin().value();
        phonesMs += phones.queued() * 1000.0 / kRate;
        ++seen;
        const auto due = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * kRate;
        const long long owed = (long long)due - produced;
        if (owed < 1)
            return;
        mixer.pull(int(std::min<long long>(owed, kRate)));
        produced += owed;
    });
    if (auto error = phones.start(QStringLiteral("H"))) {
        state.SkipWithError(error->toStdString().c_str());
        return;
    }

    const int frames = seconds() * kRate;
    QProcess parec, pacat;
    // From a file: pacat reads it at the sink's pace, and nothing here has to
// feed it; its long buffer keeps a loaded machine from starving the input,
// and it sets neither side's timing (both are read off one recording).
    QFile clicks(test::freshFolder(QStringLiteral("clicks")) + QStringLiteral("/clicks.raw"));
    if (!clicks.open(QIODevice::WriteOnly) || clicks.write(clicksOverTone(frames + 3 * kRate)) < 0) {
        state.SkipWithError("the clicks cannot be written");
        return;
    }
    clicks.close();
    pacat.setStandardInputFile(clicks.fileName());
    parec.start(test::findProgram(QStringLiteral("parec")),
                {"-d", "L.monitor", "--format=float32le", "--rate=48000", "--channels=2", "--raw", "--latency-msec=20"});
    pacat.start(test::findProgram(QStringLiteral("pacat")),
                {"-d", "L", "--format=float32le", "--rate=48000", "--channels=1", "--channel-map=front-left", "--raw",
                 "--latency-msec=250"});
    if (!parec.waitForStarted() || !pacat.waitForStarted()) {
        state.SkipWithError("parec or pacat does not start");
        return;
    }
    std::vector<float> lr;
    for (auto _ : state)
        lr = record(parec, frames);
    pacat.kill();
    parec.kill();
    pacat.waitForFinished();
    parec.waitForFinished();
    tick.stop();
    phones.stop();
    feed.stop();

    const std::vector<long> in = onsets(lr, 0, 0.6f * kClick);
    const std::vector<long> out = onsets(lr, 1, 0.3f * kClick);
    std::vector<double> ms;
    for (long a : in) {
        if (a > long(lr.size() / 2) - kClickEvery)
            break; // too near the end for its echo to be in the recording
        const auto b = std::lower_bound(out.begin(), out.end(), a);
        if (b != out.end() && *b - a < kClickEvery - kClickLength)
            ms.push_back(double(*b - a) * 1000.0 / kRate);
    }
    state.counters["latency_median_ms"] = quantile(ms, 0.5);
    state.counters["latency_max_ms"] = quantile(ms, 1.0);
    state.counters["clicks_heard"] = double(ms.size());
    state.counters["clicks_played"] =
        double(std::count_if(in.begin(), in.end(), [&](long a) { return a <= long(lr.size() / 2) - kClickEvery; }));
    state.counters["holes"] = holes(lr, 1);
    // Holes in what was played in: the run's own player fell behind (never seen with its long buffer).
    state.counters["holes_in"] = holes(lr, 0);
    state.counters["underruns"] = phones.underruns();
    state.counters["input_block_ms"] = double(blockFrames) * 1000.0 / kRate / double(std::max(blocks.load(), 1LL));
    state.counters["input_block_max_ms"] = longestBlock * 1000.0 / kRate;
    state.counters["strip_queue_ms"] = stripMs / double(std::max(seen, 1L));
    state.counters["phones_queue_ms"] = phonesMs / double(std::max(seen, 1L));
}
BENCHMARK(BM_InputToHeadphones)->Arg(0)->Arg(2)->ArgName("busy")->Iterations(1)->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("TVX_TEST_HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    // Before Qt's audio looks for a sound server.
    const bool started = pulse().start(
        {QStringLiteral("module-null-sink sink_name=L rate=48000 channels=2"),
         QStringLiteral("module-remap-source source_name=MIC master=L.monitor channels=1 "
                        "master_channel_map=front-left channel_map=mono remix=no"),
         QStringLiteral("module-remap-sink sink_name=H master=L channels=1 master_channel_map=front-right "
                        "channel_map=mono remix=no")});
    if (!started) {
        std::fputs("pulseaudio and its tools are needed\n", stderr);
        return 0;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return endPoolThreads();
}
