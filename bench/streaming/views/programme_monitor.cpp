// The programme monitor's costs. Targets:
//  - PaintFrame: a new 1080p programme frame scaled and painted into a
//    640 x 360 monitor, p95 < 4 ms.
//  - EngineTick: the engine's mean 1080p video tick with the monitor on
//    screen (its own thread looking 120 times a second) at most 1.05 x the
//    tick with it hidden, for the barest tick (a copy of the camera) and for
//    the usual one (a lower third burnt in); blocks of each alternate so
//    load spikes fall on both. With `control` the monitor stays hidden on
//    both sides: the spread of that ratio around 1 is the measurement's own.
//  - HiddenLooks: a hidden monitor never asks the engine for a frame
//    (engine_reads must be 0).
#include "BenchApplication.h"

#include "core/LTStyle.h"

#include "devices/FrameSlot.h"
#include "graphics/Frame.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "streaming/views/FrameMonitor.h"
#include "streaming/StreamEngine.h"
#include "streaming/TestSource.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <vector>

using namespace tvx;

namespace {

std::shared_ptr<const Frame> pattern(int index)
{
    auto frame = std::make_shared<Frame>(1920, 1080);
    QImage image = frame->image();
    const QImage picture = TestSource::picture(1920, 1080, quint64(index));
    std::memcpy(image.bits(), picture.constBits(), size_t(picture.sizeInBytes()));
    return frame;
}

void PaintFrame(benchmark::State &state)
{
    benchApplication();
    std::vector<std::shared_ptr<const Frame>> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(pattern(i));
    size_t next = 0;
    std::shared_ptr<const Frame> current = frames[0];
    FrameMonitor monitor([&current](bool) { return current; }, false);
    monitor.resize(640, 360);
    monitor.show();
    monitor.stop(); // looks on this thread, so the whole path is timed
    QCoreApplication::processEvents();
    std::vector<double> ms;
    for (auto _ : state) {
        current = frames[next++ % frames.size()];
        QElapsedTimer t;
        t.start();
        monitor.tick();
        monitor.repaint();
        ms.push_back(t.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p95_ms"] = ms[std::min(ms.size() - 1, size_t(ms.size() * 0.95))];
}
BENCHMARK(PaintFrame)->Iterations(600)->Unit(benchmark::kMicrosecond);

struct Programme {
    Renderer renderer{MediaClock::system(), showLayers()};
    StreamEngine engine{renderer};
    std::shared_ptr<FrameSlot> slot = std::make_shared<FrameSlot>();

    // withLowerThird: the show's usual tick, a lower third burnt in; else the
    // barest tick there is, a copy of the camera.
    explicit Programme(bool withLowerThird = false)
    {
        StreamEngine::VideoConfig config; // 1080p30
        config.burnGraphics = withLowerThird;
        if (withLowerThird)
            renderer.write([](GraphicsState &s) {
                s.lowerTitle = QStringLiteral("Mariana Albuquerque");
                s.lowerSubtitle = QStringLiteral("Repórter");
                s.lowerStyle = LTStyle::presets().front();
                s.lower = Fade{1, 1, 0, 0};
            });
        engine.configure(config);
        engine.setProgram(slot, 0);
        engine.resetClock();
        for (int i = 0; i < 6; ++i)
            camera.push_back(TestSource::picture(1920, 1080, quint64(i)));
        slot->set(camera.front());
    }

    std::vector<QImage> camera;
};

// Mean milliseconds of `ticks` engine ticks paced at 30 a second, with the
// main loop serving the monitor's repaints in between. A camera delivers a
// new picture for every tick, so no tick finds its source still in the cache.
double meanTick(Programme &p, int ticks)
{
    StreamEngine &engine = p.engine;
    double total = 0;
    for (int i = 0; i < ticks; ++i) {
        p.slot->set(p.camera[size_t(i) % p.camera.size()]);
        QElapsedTimer t;
        t.start();
        engine.runVideoTick();
        total += t.nsecsElapsed() / 1e6;
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 33)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return total / ticks;
}

void EngineTick(benchmark::State &state)
{
    benchApplication();
    Programme p(state.range(0) != 0);
    const bool control = state.range(1) != 0;
    QWidget page;
    page.resize(660, 380);
    auto *monitor = new FrameMonitor(FrameMonitor::engineSource(p.engine), false, &page);
    monitor->setGeometry(10, 10, 640, 360);
    page.show();
    QCoreApplication::processEvents();
    // The first ticks allocate the engine's frames and fault their pages in;
    // left out of both sides.
    for (bool shown : {true, false}) {
        monitor->setVisible(shown);
        meanTick(p, 30);
    }
    double visible = 0, hidden = 0;
    int blocks = 0;
    for (auto _ : state) {
        // Alternating which goes first, so a drifting load falls on both.
        const bool visibleFirst = blocks % 2 == 0;
        for (int half = 0; half < 2; ++half) {
            const bool shown = (half == 0) == visibleFirst;
            monitor->setVisible(shown && !control);
            // Showing starts the monitor's thread and its first look; the
            // steady state is what is measured.
            QElapsedTimer settle;
            settle.start();
            while (settle.elapsed() < 100)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            (shown ? visible : hidden) += meanTick(p, 30);
        }
        ++blocks;
    }
    state.counters["visible_ms"] = visible / blocks;
    state.counters["hidden_ms"] = hidden / blocks;
    state.counters["ratio"] = visible / hidden;
}
BENCHMARK(EngineTick)
    ->ArgNames({"lower_third", "control"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Iterations(40)->Unit(benchmark::kMillisecond);

void HiddenLooks(benchmark::State &state)
{
    benchApplication();
    Programme p;
    std::atomic<int> reads{0};
    QWidget page;
    auto *monitor = new FrameMonitor(
        [&](bool vertical) {
            ++reads;
            return vertical ? p.engine.lastV() : p.engine.lastH();
        },
        false, &page);
    monitor->resize(640, 360);
    page.show();
    QCoreApplication::processEvents();
    const bool started = monitor->running();
    page.hide(); // the page goes behind another one
    reads = 0;
    for (auto _ : state) {
        p.engine.runVideoTick();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 33)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    state.counters["engine_reads"] = reads.load();
    state.counters["monitor_running"] = started && monitor->running();
}
BENCHMARK(HiddenLooks)->Iterations(60)->Unit(benchmark::kMillisecond);

} // namespace

TVX_BENCHMARK_MAIN();
