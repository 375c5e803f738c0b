// SDI latency on the simulated device at 1080i59.94: from the render of a
// frame (the fill callback through the renderer) to its completion on the
// device, in frames. Four frames are pre-rolled, so the device holds up to
// four frames; the target is at most four.
#include "DeckLinkBridge/DeckLinkOutputBridge.h"
#include "DeckLinkBridge/SimulatedDeckLinkOutput.h"
#include "devices/DeckLinkOutput.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

using namespace tvx;

namespace {

using Clock = std::chrono::steady_clock;

// What the fill and the on-show callback share. The lock guards the numbers, the map and the
// vectors; renderer is set before the output starts and only read afterwards. Frame numbers start
// at 1, so 0 in onWire means that nothing has been shown yet.
struct Stamps {
    Renderer *renderer = nullptr;
    std::mutex lock;
    std::uint32_t next = 0;
    std::map<std::uint32_t, Clock::time_point> rendered;
    std::vector<double> latencies;  // seconds, render to completion
    std::uint32_t onWire = 0;
    Clock::time_point onWireSince;
    std::vector<double> renderMs;
};

// The renderer's fill, then a frame number in the first pixel.
void fill(void *context, void *bytes, std::int32_t width, std::int32_t height, std::int32_t rowBytes)
{
    auto *s = static_cast<Stamps *>(context);
    // Taken before the render, so that the latency includes the render itself.
    const auto t0 = Clock::now();
    DeckLinkOutput::renderCallback(s->renderer, bytes, width, height, rowBytes);
    // Locked only after the render, so that the on-show callback never waits for a whole picture
    // to be drawn.
    std::lock_guard guard(s->lock);
    const std::uint32_t n = ++s->next;
    std::memcpy(bytes, &n, 4);
    s->rendered[n] = t0;
    // The clock is read again here, so this figure also holds the wait for the lock and the
    // stamping, not the drawing alone.
    s->renderMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
}

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

void BM_SdiLatency(benchmark::State &state)
{
    // QGuiApplication keeps references to argc and argv, so they must live as long as it does;
    // hence the statics.
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);  // never destroyed: see BenchSupport.h
    }
    auto driver = std::make_shared<dlb::SimulatedOutputDriver>(dlb::SimulatedOutputDriver::standardDevices());
    dlb::setDriver(driver);
    dlb_refresh_devices();
    Renderer renderer{MediaClock::system(), showLayers()};
    renderer.write([&](GraphicsState &g) {
        g.lowerTitle = QStringLiteral("Mariana Albuquerque");
        g.lowerSubtitle = QStringLiteral("Repórter");
        g.lower = Fade{1, 1, 0, 0};
        g.crawlText = QStringLiteral("Bem-vindos à nossa transmissão • Acompanhe também pelas redes sociais");
        g.crawl = Fade{1, 1, 0, 0};
        g.clock = Fade{1, 1, 0, 0};
    });
    Stamps stamps;
    stamps.renderer = &renderer;
    // One interlaced frame of two fields lasts about 33.37 ms, so a latency of 100 ms reads as
    // about 3.0 frames.
    const double frame = 1001.0 / 30000.0;
    for (auto _ : state) {
        // A frame completes when the next one replaces it on the wire.
        driver->output(0)->setOnShow([&](dlb::VideoFrame &f, double) {
            std::uint32_t n = 0;
            std::memcpy(&n, f.bytes(), 4);
            const auto now = Clock::now();
            std::lock_guard guard(stamps.lock);
            // A repeat of the same picture is not a completion: its latency runs on until another
            // number shows. The first picture has no predecessor, and a number that fill never
            // stamped has no start time.
            if (n != stamps.onWire && stamps.onWire != 0 && stamps.rendered.count(stamps.onWire))
                stamps.latencies.push_back(std::chrono::duration<double>(now - stamps.rendered[stamps.onWire]).count());
            stamps.onWire = n;
        });
        char error[512] = {};
        if (!dlb_start(0, dlb::fourcc("Hi59"), 0, &fill, &stamps, error, sizeof error)) {
            state.SkipWithError(error);
            break;
        }
        // The callbacks do the measuring while this thread sleeps; the iteration time is just the
        // length of the run, and the results are in the counters.
        std::this_thread::sleep_for(std::chrono::seconds(int(state.range(0))));
        std::uint64_t late = 0, dropped = 0;
        dlb_get_stats(&late, &dropped, nullptr);
        dlb_stop();
        std::lock_guard guard(stamps.lock);
        state.counters["latency_frames_median"] = quantile(stamps.latencies, 0.5) / frame;
        state.counters["latency_frames_max"] = quantile(stamps.latencies, 1.0) / frame;
        state.counters["render_ms_median"] = quantile(stamps.renderMs, 0.5);
        state.counters["render_ms_p99"] = quantile(stamps.renderMs, 0.99);
        state.counters["late"] = double(late);
        state.counters["dropped"] = double(dropped);
    }
    dlb::setDriver(nullptr);
}
// Stamps is not reset between iterations, so more than one would mix their latencies.
BENCHMARK(BM_SdiLatency)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TVX_BENCHMARK_MAIN();
