// The four media layers at 1080p: each alone and all together, standing and
// animated (the sponsor box popping in and out, the L-frame sliding, the
// logos dissolving, the break ticking), each frame timed beside one
// full-frame image draw into the same picture; and the glass renders that
// sponsor pop-ins cost. The layers are drawn on a thread like the engine's
// video tick (one of Qt's pool), the image draw on the main thread.

#include "graphics/BenchSupport.h"

#include "core/SerialWorker.h"

#include "graphics/MediaFrameSource.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "media/MediaGraphics.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>

using namespace tvx;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The process's CPU time in milliseconds: on a shared machine it shows the
// work of a frame apart from the time spent waiting for a core.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

QImage bars(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    const QColor colours[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
    for (int i = 0; i < 8; ++i)
        p.fillRect(QRect(i * w / 8, 0, w / 8 + 1, h), colours[i]);
    return image;
}

QString picture(const QString &name, int w, int h)
{
    static QTemporaryDir dir;
    const QString path = dir.path() + '/' + name + ".png";
    if (!QFile::exists(path))
        bars(w, h).save(path);
    return path;
}

// The player's picture: without alpha as a video frame comes, or with it as
// a still picture may.
class Programme final : public MediaFrameSource {
public:
    explicit Programme(bool opaque) : frame_(bars(1920, 1080))
    {
        if (opaque)
            frame_.convertTo(QImage::Format_RGB32);
    }
    QImage currentFrame(double) override { return frame_; }

private:
    QImage frame_;
};

constexpr Fade on{1, 1, 0, 0};

enum Layer { media = 1, lframe = 2, sponsors = 4, adBreak = 8, all = 15 };

GraphicsState layers(int which)
{
    GraphicsState s;
    MediaGraphics &m = s.edit<MediaGraphics>();
    if (which & (media | adBreak))
        m.fade = on;
    if (which & lframe) {
        m.lframe = on;
        m.l.sideImages = {picture("side-1", 400, 700), picture("side-2", 400, 700), picture("side-3", 400, 700)};
        m.l.sideSeconds = 2;
        m.l.bottomText = QStringLiteral("Promoção de verão na loja do centro");
    }
    if (which & sponsors) {
        m.sponsors = on;
        m.sponsorPaths = {picture("logo-1", 600, 240), picture("logo-2", 600, 240)};
        m.sponsorSeconds = 2;
        m.sponsorLabel = QStringLiteral("Patrocínio");
    }
    if (which & adBreak) {
        m.countdownOn = true;
        m.countdownEnd = 100 + 3600;
    }
    return s;
}

// Every two seconds the overlays come in over 0.8 s and go out over 0.5 s.
GraphicsState animated(int which, double time)
{
    GraphicsState s = layers(which);
    const double cycle = std::floor((time - 100) / 2) * 2 + 100;
    // Taken out only from its moment on: taking it out earlier would hold it
    // in until then and skip the way in.
    const bool out = time >= cycle + 1.2;
    MediaGraphics &m = s.edit<MediaGraphics>();
    if (which & sponsors) {
        m.showSponsors(true, cycle, 0.8);
        if (out)
            m.showSponsors(false, cycle + 1.2, 0.8);
    }
    if (which & lframe) {
        m.showLFrame(true, cycle, 0.8);
        if (out)
            m.showLFrame(false, cycle + 1.2, 0.8);
    }
    return s;
}

// Frames at 60 per second from media time 100 after one untimed round of
// every picture (decodes, the glass and text caches).
void run(benchmark::State &state, int which, bool moving, bool opaque = true)
{
    ensureGuiApp();
    Renderer renderer{MediaClock::system(), showLayers()};
    Programme programme(opaque);
    renderer.setMediaSource(&programme);
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    const QImage reference = bars(1920, 1080);
    auto stateAt = [&](double t) { return moving ? animated(which, t) : layers(which); };
    SerialWorker drawThread(QStringLiteral("tavrixel.bench"), SerialWorker::Home::qtPool);
    drawThread.post([&] {
        for (int i = 0; i < 240; ++i) {
            frame.fill(Qt::transparent);
            renderer.draw(frame, stateAt(100 + i / 60.0), 100 + i / 60.0);
        }
    });
    drawThread.waitIdle();
    const quint64 glassBefore = Renderer::glassRenders();
    std::vector<double> draws, cpu, copies, copiesCpu;
    int i = 0;
    for (auto _ : state) {
        const double time = 100 + i / 60.0;
        const GraphicsState s = stateAt(time);
        frame.fill(Qt::transparent);
        drawThread.post([&] {
            const double cpuStart = cpuMs();
            const auto start = Clock::now();
            renderer.draw(frame, s, time);
            draws.push_back(msSince(start));
            cpu.push_back(cpuMs() - cpuStart);
        });
        drawThread.waitIdle();
        const double copyCpuStart = cpuMs();
        const auto start = Clock::now();
        {
            QPainter p(&frame);
            p.drawImage(0, 0, reference);
        }
        copies.push_back(msSince(start));
        copiesCpu.push_back(cpuMs() - copyCpuStart);
        benchmark::DoNotOptimize(frame.constBits());
        ++i;
    }
    const double p95 = quantile(draws, 0.95);
    const double reference95 = quantile(copies, 0.95);
    state.counters["p95_ms"] = p95;
    state.counters["p95_cpu_ms"] = quantile(cpu, 0.95);
    state.counters["median_ms"] = quantile(draws, 0.5);
    state.counters["p95_drawImage_ms"] = reference95;
    state.counters["x_drawImage"] = reference95 > 0 ? p95 / reference95 : 0;
    const double referenceMedian = quantile(copies, 0.5);
    state.counters["median_x_drawImage"] = referenceMedian > 0 ? quantile(draws, 0.5) / referenceMedian : 0;
    // The same on CPU time, which a loaded machine's waits for a core leave out.
    const double referenceCpu95 = quantile(copiesCpu, 0.95);
    state.counters["p95_cpu_x_drawImage"] = referenceCpu95 > 0 ? quantile(cpu, 0.95) / referenceCpu95 : 0;
    state.counters["glass_renders"] = double(Renderer::glassRenders() - glassBefore);
}

// Args: layers (0 none: the draw pass alone, 1 picture, 2 L-frame, 4 sponsors,
// 8 break, 15 all four),
// 0 standing or 1 animated.
void BM_MediaLayers(benchmark::State &state)
{
    run(state, int(state.range(0)), state.range(1) != 0);
}
BENCHMARK(BM_MediaLayers)
    ->ArgsProduct({{0, media, lframe, sponsors, adBreak, all}, {0, 1}})
    ->Iterations(600)
    ->Unit(benchmark::kMillisecond);

// The same with a picture that has alpha, as a still may.
void BM_MediaLayersAlphaPicture(benchmark::State &state)
{
    run(state, int(state.range(0)), false, false);
}
BENCHMARK(BM_MediaLayersAlphaPicture)->Arg(media)->Arg(all)->Iterations(600)->Unit(benchmark::kMillisecond);

// Sponsor pop-ins with cold caches: how many times the glass card is drawn
// afresh for each one.
void BM_SponsorPopIn(benchmark::State &state)
{
    ensureGuiApp();
    Renderer renderer{MediaClock::system(), showLayers()};
    QImage frame(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    GraphicsState s = layers(sponsors);
    renderer.image(s.part<MediaGraphics>().sponsorPaths[0]);
    renderer.image(s.part<MediaGraphics>().sponsorPaths[1]);
    quint64 renders = 0;
    int popIns = 0;
    for (auto _ : state) {
        Renderer::layerCache().clear();
        const quint64 before = Renderer::glassRenders();
        s.edit<MediaGraphics>().showSponsors(true, 100, 0.8);
        for (int i = 0; i <= 60; ++i) {
            frame.fill(Qt::transparent);
            renderer.draw(frame, s, 100 + i / 60.0);
        }
        renders += Renderer::glassRenders() - before;
        ++popIns;
    }
    state.counters["glass_renders_per_popin"] = double(renders) / popIns;
}
BENCHMARK(BM_SponsorPopIn)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return runDrawingBenchmarks(argc, argv); }
