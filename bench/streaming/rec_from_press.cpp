// How much of a REC reaches its files, counted from the press: the
// programme runs in real time (a 1080p test source with its tone), REC is
// pressed for 6 s (both versions, as the live control records them), and
// ffprobe reads the span of the pictures in each file. The head a recording
// misses is what it lost while its files opened. Beside the share of the
// REC's length in the file it gives the pictures in the file against the
// REC's slots, the losses the recorder counted, the longest a picture stays
// on, the time from the press to the files being open and from the stop to
// the files being complete, and how long a quit right after a REC takes to
// finish it (the engine's limit, then the file is cut). TVX_BENCH_BUSY=N runs N busy loops (2 by
// default); TVX_BENCH_ROUNDS sets the rounds (5).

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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

using namespace tvx;

namespace {

constexpr double kPressSeconds = 6.0;

int busyLoops()
{
    const QByteArray set = qgetenv("TVX_BENCH_BUSY");
    return set.isEmpty() ? 2 : set.toInt();
}

struct FileSpan {
    double seconds = 0;
    int pictures = 0;
    double longestGap = 0; // the longest time one picture stays on screen
};

// The pictures' span: a fragmented file carries no length of its own.
FileSpan fileSpan(const QString &path, int fps)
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
        return {};
    std::sort(times.begin(), times.end());
    double gap = 1.0 / fps;
    for (size_t i = 1; i < times.size(); ++i)
        gap = std::max(gap, times[i] - times[i - 1]);
    return {times.back() - times.front() + 1.0 / fps, int(times.size()), gap};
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
    std::vector<double> kept, missing, pictures, counted, opening, gaps, closing;
    int round = 0;
    for (auto _ : state) {
        const QString h = dir.filePath(QStringLiteral("h%1.mp4").arg(round));
        const QString v = dir.filePath(QStringLiteral("v%1.mp4").arg(round));
        ++round;
        const auto pressed = std::chrono::steady_clock::now();
        auto opened = std::make_shared<std::atomic<double>>(kPressSeconds);
        engine.startRecording(h, v, s, [opened, pressed](const QString &) {
            *opened = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
        });
        std::this_thread::sleep_for(std::chrono::duration<double>(kPressSeconds));
        // Counted before the stop detaches them; a picture lost while the
        // files close is in neither figure.
        const quint64 lost[] = {engine.outputStats(StreamEngine::Output::recordH).dropped,
                                engine.outputStats(StreamEngine::Output::recordV).dropped};
        engine.stopRecording(nullptr);
        const auto stopped = std::chrono::steady_clock::now();
        // A starved encode drains its queue for minutes after the stop.
        engine.waitForRecordings(-1);
        closing.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - stopped).count());
        opening.push_back(*opened);
        int i = 0;
        for (const QString &file : {h, v}) {
            const FileSpan span = fileSpan(file, int(s.fps));
            kept.push_back(span.seconds / kPressSeconds);
            missing.push_back(kPressSeconds - span.seconds);
            pictures.push_back(span.pictures / (kPressSeconds * double(s.fps)));
            counted.push_back(double(lost[i++]));
            gaps.push_back(span.longestGap);
        }
    }
    // One more REC, ended by a quit: the drain is bounded by the engine's limit.
    engine.startRecording(dir.filePath(QStringLiteral("hq.mp4")), dir.filePath(QStringLiteral("vq.mp4")), s, {});
    std::this_thread::sleep_for(std::chrono::duration<double>(kPressSeconds));
    const auto quitting = std::chrono::steady_clock::now();
    engine.finishRecordings();
    const double quit = std::chrono::duration<double>(std::chrono::steady_clock::now() - quitting).count();
    engine.stop();
    source.stop();
    state.counters["quit_drain_s"] = quit;
    std::sort(kept.begin(), kept.end());
    std::sort(missing.begin(), missing.end());
    state.counters["busy_loops"] = busy;
    state.counters["kept_median"] = quantile(kept, 0.5);
    state.counters["kept_worst"] = kept.front();
    state.counters["missing_median_s"] = quantile(missing, 0.5);
    state.counters["missing_worst_s"] = missing.back();
    // Pictures in the file against the REC's slots, and the losses counted.
    state.counters["pictures_median"] = quantile(pictures, 0.5);
    state.counters["pictures_worst"] = *std::min_element(pictures.begin(), pictures.end());
    state.counters["lost_counted_median"] = quantile(counted, 0.5);
    state.counters["longest_gap_worst_s"] = *std::max_element(gaps.begin(), gaps.end());
    state.counters["opened_median_s"] = quantile(opening, 0.5);
    state.counters["opened_worst_s"] = *std::max_element(opening.begin(), opening.end());
    state.counters["closed_median_s"] = quantile(closing, 0.5); // from the stop to both files complete
}

} // namespace

BENCHMARK(BM_RecFromThePress)
    ->Iterations(std::max(1, qEnvironmentVariableIntValue("TVX_BENCH_ROUNDS") > 0
                                 ? qEnvironmentVariableIntValue("TVX_BENCH_ROUNDS")
                                 : 5))
    ->Unit(benchmark::kSecond);

TVX_BENCHMARK_MAIN();
