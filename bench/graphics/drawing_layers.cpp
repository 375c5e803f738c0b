// Each of the lower-third, crawl, clock and logo layers alone on a cleared
// 1920 x 1080 frame, steady and in motion, and the first frame of a new
// lower third (when its picture is drawn and cached).

#include "BenchSupport.h"

#include "core/LTStyle.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"

#include <QPainter>
#include <QTemporaryDir>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>

using namespace tvx;

namespace {

QString makeLogo(const QTemporaryDir &dir)
{
    QImage logo(600, 300, QImage::Format_ARGB32);
    logo.fill(QColor(220, 30, 40));
    const QString path = dir.path() + "/logo.png";
    logo.save(path);
    return path;
}

GraphicsState lowerThird(int preset, bool shadow)
{
    GraphicsState s;
    s.lowerTitle = QStringLiteral("Mariana Albuquerque");
    s.lowerSubtitle = QStringLiteral("Repórter • Esporte Clube São José");
    s.lowerStyle = LTStyle::presets().at(size_t(preset));
    s.lowerStyle.shadow = shadow;
    s.lower = Fade{1, 1, 0, 0};
    return s;
}

// Times one draw per iteration on a cleared frame; reports median and p99.
void run(benchmark::State &state, Renderer &renderer, const std::function<GraphicsState(int)> &stateAt)
{
    ensureGuiApp();
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> all;
    int i = 0;
    for (int warm = 0; warm < 20; ++warm) {
        frame.fill(Qt::transparent);
        renderer.draw(frame, stateAt(i), 100 + i / 60.0);
        ++i;
    }
    for (auto _ : state) {
        const GraphicsState s = stateAt(i);
        frame.fill(Qt::transparent);
        const auto start = std::chrono::steady_clock::now();
        renderer.draw(frame, s, 100 + i / 60.0);
        all.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        benchmark::DoNotOptimize(frame.constBits());
        ++i;
    }
    state.counters["median_ms"] = quantile(all, 0.5);
    state.counters["p99_ms"] = quantile(all, 0.99);
}

void BM_LowerThirdSteady(benchmark::State &state)
{
    ensureGuiApp();
    Renderer renderer{MediaClock::system(), showLayers()};
    const GraphicsState s = lowerThird(int(state.range(0)), state.range(1) != 0);
    run(state, renderer, [&](int) { return s; });
}
BENCHMARK(BM_LowerThirdSteady)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}})
    ->Iterations(1000)
    ->Unit(benchmark::kMillisecond);

// Every frame at another point of its motion (the pill and the accent of
// box and minimal change with it; the rest is copied).
void BM_LowerThirdInMotion(benchmark::State &state)
{
    ensureGuiApp();
    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s = lowerThird(int(state.range(0)), true);
    run(state, renderer, [&](int i) {
        s.lower = Fade{0, 1, 100 + i / 60.0 - (i % 30) / 60.0, 0.5};
        return s;
    });
}
BENCHMARK(BM_LowerThirdInMotion)->DenseRange(0, 4)->Iterations(1000)->Unit(benchmark::kMillisecond);

// A new title on every frame: the picture is drawn (with its shadows) each time.
void BM_LowerThirdFirstFrame(benchmark::State &state)
{
    ensureGuiApp();
    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s = lowerThird(0, true);
    run(state, renderer, [&](int i) {
        s.lowerTitle = QStringLiteral("Convidado %1").arg(i);
        return s;
    });
}
BENCHMARK(BM_LowerThirdFirstFrame)->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_Crawl(benchmark::State &state)
{
    ensureGuiApp();
    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s;
    s.crawlText = QStringLiteral("Bem-vindos à nossa transmissão • Acompanhe também pelas redes sociais");
    s.crawl = Fade{1, 1, 0, 0};
    run(state, renderer, [&](int) { return s; });
}
BENCHMARK(BM_Crawl)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_Clock(benchmark::State &state)
{
    ensureGuiApp();
    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s;
    s.clock = Fade{1, 1, 0, 0};
    s.clockSeconds = true;
    run(state, renderer, [&](int) { return s; });
}
BENCHMARK(BM_Clock)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_Logo(benchmark::State &state)
{
    ensureGuiApp();
    QTemporaryDir dir;
    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s;
    s.logoPath = makeLogo(dir);
    s.logo = Fade{1, 1, 0, 0};
    run(state, renderer, [&](int) { return s; });
}
BENCHMARK(BM_Logo)->Iterations(1000)->Unit(benchmark::kMillisecond);

} // namespace

TVX_BENCHMARK_MAIN();
