// How much of a REC reaches its files, counted from the press: the
// programme runs in real time (a 1080p test source with its tone), REC is
// pressed for 6 s (both versions, as the live control records them), and
// ffprobe reads the span of the pictures in each file. The head a recording
// misses is what it lost while its files opened. TVX_BENCH_BUSY=N runs N
// busy loops (2 by default: with every core taken the recordings, which give
// way, get nothing at all); TVX_BENCH_ROUNDS sets the rounds (5).

#include "../graphics/BenchSupport.h"

#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "streaming/StreamEngine.h"
#include "streaming/TestSource.h"

#include "BenchMain.h"
#include "BusyLoops.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

using namespace tvx;

namespace {

constexpr double kPressSeconds = 6.0;

int busyLoops()
{
    const QByteArray set = qgetenv("TVX_BENCH_BUSY");
    return set.isEmpty() ? 2 : set.toInt();
}

// The pictures' span: a fragmented file carries no length of its own.
double fileSeconds(const QString &path, int fps)
{
    QProcess probe;
    probe.start("ffprobe", {"-v", "error", "-select_streams", "v", "-show_entries", "packet=pts_time", "-of",
                            "csv=p=0", path});
    probe.waitForFinished(120000);
    std::vector<double> times;
    for (const QByteArray &line : probe.readAllStandardOutput().split('\n'))
        if (bool ok = false; !line.trimmed().isEmpty())
            if (const double t = line.trimmed().toDouble(&ok); ok)
                times.push_back(t);
    if (times.empty())
        return 0;
    const auto [first, last] = std::minmax_element(times.begin(), times.end());
    return *last - *first + 1.0 / fps;
}

void BM_RecFromThePress(benchmark::State &state)
{
    ensureGuiApp();
    QTemporaryDir dir;
    Renderer renderer(MediaClock::system(), showLayers());
    StreamEngine engine(renderer);
    StreamSettings s;
    s.fps = 30;
    s.recordContainer = RecordContainer::mp4;
    engine.applySettings(s);
    TestSource source(int(s.width), int(s.height), int(s.fps), &engine.mixer(), QStringLiteral("teste:tom"));
    source.start();
    engine.setProgram(source.slot(), 0);
    engine.start();
    const int busy = busyLoops();
    const BusyLoops loops(busy);
    std::vector<double> kept, missing;
    int round = 0;
    for (auto _ : state) {
        const QString h = dir.filePath(QStringLiteral("h%1.mp4").arg(round));
        const QString v = dir.filePath(QStringLiteral("v%1.mp4").arg(round));
        ++round;
        engine.startRecording(h, v, s, [](const QString &) {});
        std::this_thread::sleep_for(std::chrono::duration<double>(kPressSeconds));
        engine.stopRecording(nullptr);
        engine.waitForRecordings(120000);
        for (const QString &file : {h, v}) {
            const double seconds = fileSeconds(file, int(s.fps));
            kept.push_back(seconds / kPressSeconds);
            missing.push_back(kPressSeconds - seconds);
        }
    }
    engine.stop();
    source.stop();
    std::sort(kept.begin(), kept.end());
    std::sort(missing.begin(), missing.end());
    state.counters["busy_loops"] = busy;
    state.counters["kept_median"] = quantile(kept, 0.5);
    state.counters["kept_worst"] = kept.front();
    state.counters["missing_median_s"] = quantile(missing, 0.5);
    state.counters["missing_worst_s"] = missing.back();
}

} // namespace

BENCHMARK(BM_RecFromThePress)
    ->Iterations(std::max(1, qEnvironmentVariableIntValue("TVX_BENCH_ROUNDS") > 0
                                 ? qEnvironmentVariableIntValue("TVX_BENCH_ROUNDS")
                                 : 5))
    ->Unit(benchmark::kSecond);

TVX_BENCHMARK_MAIN();
