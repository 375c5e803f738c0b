// One full 1920 x 1080 frame as the graphics bus draws it: cleared, then a
// lower third with its shadow, the crawl, the clock and the logo.

#include "BenchSupport.h"

#include "core/LTStyle.h"
#include "graphics/Frame.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <future>

using namespace tvx;

namespace {

GraphicsState fullState(const QString &logoPath)
{
    GraphicsState s;
    s.lowerTitle = QStringLiteral("Mariana Albuquerque");
    s.lowerSubtitle = QStringLiteral("Repórter • Esporte Clube São José");
    s.lowerStyle = LTStyle::presets().front();
    s.lowerStyle.shadow = true;
    s.lower = Fade{1, 1, 0, 0};
    s.crawlText = QStringLiteral("Bem-vindos à nossa transmissão • Acompanhe também pelas redes sociais");
    s.crawl = Fade{1, 1, 0, 0};
    s.clock = Fade{1, 1, 0, 0};
    s.clockSeconds = true;
    s.logoPath = logoPath;
    s.logo = Fade{1, 1, 0, 0};
    return s;
}

QString makeLogo(const QTemporaryDir &dir)
{
    QImage logo(600, 300, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(220, 30, 40));
    p.drawEllipse(QRectF(20, 20, 260, 260));
    p.fillRect(QRectF(300, 100, 280, 100), QColor(255, 255, 255, 200));
    p.end();
    const QString path = dir.path() + "/logo.png";
    logo.save(path);
    return path;
}

// Draws `frames` frames 1/60 s apart; returns each frame's time in ms.
std::vector<double> drawFrames(Renderer &renderer, const GraphicsState &state, int frames, double &t)
{
    auto pool = FramePool::make(1920, 1080);
    std::vector<double> ms;
    ms.reserve(size_t(frames));
    for (int i = 0; i < frames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        auto frame = pool->take();
        frame->clear();
        QImage image = frame->image();
        {
            QPainter painter(&image);
            renderer.draw(painter, 1920, 1080, state, t);
        }
        benchmark::DoNotOptimize(frame->bits());
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        t += 1.0 / 60;
    }
    return ms;
}

void report(benchmark::State &state, const std::vector<double> &all)
{
    state.counters["median_ms"] = quantile(all, 0.5);
    state.counters["p99_ms"] = quantile(all, 0.99);
}

// The frame drawn on the calling thread: Qt may spread large fills over its
// global thread pool.
void BM_FullFrame(benchmark::State &state)
{
    ensureGuiApp();
    QTemporaryDir dir;
    Renderer renderer{MediaClock::system(), showLayers()};
    const GraphicsState s = fullState(makeLogo(dir));
    double t = 100;
    drawFrames(renderer, s, 30, t);  // warm the caches
    std::vector<double> all;
    for (auto _ : state) {
        auto ms = drawFrames(renderer, s, 1, t);
        all.push_back(ms.front());
    }
    report(state, all);
}
BENCHMARK(BM_FullFrame)->Iterations(3000)->Unit(benchmark::kMillisecond);

// The same frame drawn from inside a pool thread, where Qt keeps every fill
// on the drawing thread.
void BM_FullFrameSerialFills(benchmark::State &state)
{
    ensureGuiApp();
    QTemporaryDir dir;
    Renderer renderer{MediaClock::system(), showLayers()};
    const GraphicsState s = fullState(makeLogo(dir));
    double t = 100;
    std::vector<double> all;
    std::promise<void> done;
    QThreadPool::globalInstance()->start([&] {
        drawFrames(renderer, s, 30, t);
        for (auto _ : state) {
            auto ms = drawFrames(renderer, s, 1, t);
            all.push_back(ms.front());
        }
        done.set_value();
    });
    done.get_future().wait();
    report(state, all);
}
BENCHMARK(BM_FullFrameSerialFills)->Iterations(3000)->Unit(benchmark::kMillisecond);

// The clear alone, for reference.
void BM_ClearFrame(benchmark::State &state)
{
    auto pool = FramePool::make(1920, 1080);
    auto frame = pool->take();
    for (auto _ : state) {
        frame->clear();
        benchmark::DoNotOptimize(frame->bits());
    }
}
BENCHMARK(BM_ClearFrame)->Unit(benchmark::kMicrosecond);

} // namespace

TVX_BENCHMARK_MAIN();
