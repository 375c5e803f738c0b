// Screen output at 1080p on Qt's offscreen platform with two 1080p screens:
// the cost of one frame from the bus frame to the painted window (fill alone,
// and fill with its key on a second screen), and two screens at 60 fps held
// for 60 s.
#include "BenchApplication.h"
#include "core/ScreenSettings.h"
#include "devices/GraphicsJob.h"
#include "devices/OutputWindow.h"
#include "devices/ScreenOutput.h"
#include "graphics/renderer/GraphicsBus.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <unistd.h>

using namespace tvx;

namespace {

void ensureApp()
{
    if (QApplication::instance())
        return;
    const QString path = QStringLiteral("/tmp/tavrixel-bench-screens-%1.json").arg(getpid());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(R"({"screens": [
        {"name": "Principal", "x": 0, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "HDMI-1", "x": 1280, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "HDMI-2", "x": 3200, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + path.toUtf8());
    benchApplication();
}

void animate(Renderer &r)
{
    const double now = r.clock().now();
    r.write([now](GraphicsState &s) {
        s.lowerTitle = QStringLiteral("Mariana Albuquerque");
        s.lowerSubtitle = QStringLiteral("Repórter • Esporte Clube São José");
        s.lower = Fade{1, 1, 0, 0};
        s.crawlText = QStringLiteral("Bem-vindos à nossa transmissão • Acompanhe também pelas redes sociais");
        s.crawl = Fade{1, 1, 0, 0};
        s.crawlStart = now;
        s.clock = Fade{1, 1, 0, 0};
    });
}

double quantile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5))];
}

// One tick of the graphics job (bus frame at hand, key made) and the
// window's paint of it.
void BM_ScreenFrame1080(benchmark::State &state)
{
    ensureApp();
    const bool withKey = state.range(0) != 0;
    ManualClock clock;
    Renderer renderer(clock, showLayers());
    animate(renderer);
    const QList<QScreen *> screens = QGuiApplication::screens();
    OutputWindow fill(screens[1], Qt::black, false);
    OutputWindow key(screens[2], Qt::black, false);
    fill.show();
    key.show();
    QCoreApplication::processEvents();
    GraphicsJob job(renderer.bus(), &fill, withKey ? &key : nullptr, 1920, 1080, false);
    std::vector<double> ms;
    QElapsedTimer t;
    for (auto _ : state) {
        state.PauseTiming();
        clock.advance(1.0 / 60);
        renderer.bus().frame(1920, 1080);  // rendered outside the measure: the bus frame is at hand
        state.ResumeTiming();
        t.start();
        job.tick();
        fill.repaint();
        if (withKey)
            key.repaint();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    state.counters["p95_ms"] = quantile(ms, 0.95);
    state.counters["median_ms"] = quantile(ms, 0.5);
}
BENCHMARK(BM_ScreenFrame1080)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Fill and key on two 1080p screens at 60 fps with the real redraw timer for
// 60 s: pictures painted per second on each screen.
void BM_TwoScreensAt60(benchmark::State &state)
{
    ensureApp();
    Renderer renderer{MediaClock::system(), showLayers()};
    animate(renderer);
    ScreenSettings settings;
    settings.content = ScreenContent::graphics;
    settings.mode = ScreenMode::fillKey;
    settings.fillScreenName = QStringLiteral("HDMI-1");
    settings.keyScreenName = QStringLiteral("HDMI-2");
    settings.fps = 60;
    for (auto _ : state) {
        ScreenOutput output;
        if (output.start(settings, renderer.bus(), {})) {
            state.SkipWithError("no start");
            break;
        }
        const auto windows = output.windows();
        QElapsedTimer t;
        t.start();
        const double seconds = double(state.range(0));
        while (t.elapsed() < qint64(seconds * 1000))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        const double elapsed = double(t.elapsed()) / 1000;
        state.counters["fill_fps"] = double(windows[0]->paints()) / elapsed;
        state.counters["key_fps"] = double(windows[1]->paints()) / elapsed;
        output.stop();
    }
}
BENCHMARK(BM_TwoScreensAt60)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

TVX_BENCHMARK_MAIN();
