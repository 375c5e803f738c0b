// The operator preview at its window size (640 x 360) while a lower third
// animates: the cost of one tick, and the frame rate its 30 Hz timer reaches.

#include "BenchSupport.h"
#include "BenchMain.h"

#include "core/LTStyle.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "graphics/views/PreviewDriver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

using namespace tvx;

namespace {

// A lower third with shadow that is always in the middle of its entrance,
// plus crawl and clock, so every frame draws a moving picture.
void animate(Renderer &r)
{
    const double now = r.clock().now();
    r.write([now](GraphicsState &s) {
        s.lowerTitle = QStringLiteral("Mariana Albuquerque");
        s.lowerSubtitle = QStringLiteral("Repórter • Esporte Clube São José");
        s.lowerStyle = LTStyle::presets().front();
        s.lowerStyle.shadow = true;
        s.lower = Fade{0, 1, now - 0.5, 2.0};
        s.crawlText = QStringLiteral("Bem-vindos à nossa transmissão • Acompanhe também pelas redes sociais");
        s.crawl = Fade{1, 1, 0, 0};
        s.crawlStart = now;
        s.clock = Fade{1, 1, 0, 0};
    });
}

void BM_PreviewTick(benchmark::State &state)
{
    ensureGuiApp();
    Renderer renderer{MediaClock::system(), showLayers()};
    PreviewDriver driver(renderer);
    driver.setMode(PreviewMode(state.range(0)));
    std::vector<double> ms;
    QElapsedTimer t;
    int n = 0;
    for (auto _ : state) {
        if (n++ % 30 == 0)
            animate(renderer);
        t.start();
        driver.tick();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    state.counters["p95_ms"] = quantile(ms, 0.95);
    // The picture is not empty: covered pixels of the last frame.
    const QImage last = driver.shownFrame();
    int covered = 0;
    for (int y = 0; y < last.height(); ++y)
        for (int x = 0; x < last.width(); ++x)
            covered += qAlpha(last.pixel(x, y)) > 0 && (state.range(0) != int(PreviewMode::key) || qRed(last.pixel(x, y)) > 0);
    state.counters["covered_px"] = covered;
    state.counters["max_fps"] = 1000.0 / std::max(quantile(ms, 0.5), 1e-3);
}
BENCHMARK(BM_PreviewTick)->Arg(int(PreviewMode::composite))->Arg(int(PreviewMode::key))->Unit(benchmark::kMillisecond);

// The real driver on its worker for three seconds: frames shown per second.
void BM_PreviewTimerRate(benchmark::State &state)
{
    ensureGuiApp();
    Renderer renderer{MediaClock::system(), showLayers()};
    for (auto _ : state) {
        PreviewDriver driver(renderer);
        animate(renderer);
        QElapsedTimer t;
        t.start();
        driver.start();
        while (t.elapsed() < 3000) {
            if (t.elapsed() % 1000 < 5)
                animate(renderer);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        driver.stop();
        state.counters["fps"] = double(driver.renders()) / (double(t.elapsed()) / 1000.0);
    }
}
BENCHMARK(BM_PreviewTimerRate)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TVX_BENCHMARK_MAIN();
