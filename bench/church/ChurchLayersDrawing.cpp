// Each church layer alone on a cleared frame with warm caches, at 1080p and
// 2160p (the offering in its three layouts, the web page as captured); the
// web page again with a new capture every fourth frame (15 captures a second
// at 60 fps); the lyrics layer during a change of slide; and one PIX QR build.

#include "graphics/BenchSupport.h"

#include "church/ChurchGraphics.h"
#include "church/Pix.h"
#include "church/WebFrameStore.h"
#include "church/offering_fixture.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <ctime>
#include <thread>

using namespace tvx;

namespace {

constexpr Fade on{1, 1, 0, 0};

// The process's CPU time (all its threads) in milliseconds: on a shared
// machine it shows the work of a frame apart from the time spent waiting
// for a core.
double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

GraphicsState layer(int which)
{
    GraphicsState s;
    ChurchGraphics &c = s.edit<ChurchGraphics>();
    switch (which) {
    case 0:
        c.lyrics = on;
        c.lyricsTitle = QStringLiteral("Grande é o Senhor");
        c.lyricsText = QStringLiteral("Grande é o Senhor e mui digno de louvor\nNa cidade do nosso Deus");
        break;
    case 1:
        c.verse = on;
        c.verseReference = QStringLiteral("Salmos 23:1-4");
        c.verseText = QStringLiteral("O Senhor é o meu pastor; nada me faltará. Deitar-me faz em verdes pastos, "
                                     "guia-me mansamente a águas tranquilas.");
        break;
    case 2:
        c.countdown = on;
        c.countdownEnd = double(QDateTime::currentSecsSinceEpoch()) + 600;
        break;
    case 3:
        c.announce = on;
        c.announcements = {Announcement{{}, "Culto de oração", "Toda quarta-feira, às 19h30. Traga sua família!", {}},
                           Announcement{{}, "Santa ceia", "Domingo, no culto da noite.", {}}};
        break;
    case 4:
    case 5:
    case 6:
        test::putOffering(c, std::array{OfferingLayout::card, OfferingLayout::side,
                                        OfferingLayout::fullscreen}[size_t(which - 4)]);
        break;
    case 7:
        c.web = on;
        c.webSettings.placement = Placement{0.5, 0.5, 1};
        break;
    }
    return s;
}

// `warm` frames are drawn first, untimed, so every picture the timed frames
// need has been made once. `beforeFrame` runs untimed before each frame.
void run(benchmark::State &state, int height, const std::function<GraphicsState(int)> &stateAt,
         const std::function<double(int)> &timeAt, int warm = 20,
         const std::function<void(int, WebFrameStore &)> &beforeFrame = {})
{
    ensureGuiApp();
    Renderer renderer{MediaClock::system(), showLayers()};
    // A captured page at the web source's size, as the capture hands it over.
    auto page = std::make_shared<WebFrameStore>();
    QImage captured(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    captured.fill(QColor(30, 60, 90, 200));
    page->set(captured);
    renderer.setWebFrames(page);
    QImage frame(height * 16 / 9, height, QImage::Format_ARGB32_Premultiplied);
    std::vector<double> all;
    std::vector<double> cpu;
    int i = 0;
    for (int w = 0; w < warm; ++w, ++i) {
        if (beforeFrame)
            beforeFrame(i, *page);
        frame.fill(Qt::transparent);
        renderer.draw(frame, stateAt(i), timeAt(i));
    }
    // The page as kept at the drawn size, as a live page has it after its first capture.
    page->waitForScaling();
    for (auto _ : state) {
        if (beforeFrame)
            beforeFrame(i, *page);
        const GraphicsState s = stateAt(i);
        frame.fill(Qt::transparent);
        const double cpuStart = cpuMs();
        const auto start = std::chrono::steady_clock::now();
        renderer.draw(frame, s, timeAt(i));
        all.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(cpuMs() - cpuStart);
        benchmark::DoNotOptimize(frame.constBits());
        ++i;
    }
    state.counters["median_ms"] = quantile(all, 0.5);
    state.counters["p99_ms"] = quantile(all, 0.99);
    state.counters["p99_cpu_ms"] = quantile(cpu, 0.99);
}

// Args: layer (0 lyrics, 1 verse, 2 countdown, 3 announcements, 4 offering
// card, 5 offering side panel, 6 offering full screen, 7 web page), output
// height.
void BM_ChurchLayerWarm(benchmark::State &state)
{
    const GraphicsState s = layer(int(state.range(0)));
    // The announcements change cards on their period: the warm-up goes once
    // round every card, so the timed cross-fades draw known cards.
    const ChurchGraphics &c = s.part<ChurchGraphics>();
    const int warm = state.range(0) == 3 ? int(60 * c.announceSeconds * double(c.announcements.size())) + 20 : 20;
    run(state, int(state.range(1)), [&](int) { return s; }, [](int i) { return 100 + i / 60.0; }, warm);
}
BENCHMARK(BM_ChurchLayerWarm)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {1080, 2160}})
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

// A new page capture every fourth frame, the frames paced at 60 fps as on
// air: its copy at the drawn size is made beside the draws, which show the
// one before until it is ready.
void BM_WebPageRecaptured(benchmark::State &state)
{
    const auto start = std::chrono::steady_clock::now();
    const GraphicsState s = layer(7);
    std::array<QImage, 2> captures;
    for (size_t c = 0; c < captures.size(); ++c) {
        captures[c] = QImage(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        captures[c].fill(QColor(30 + 60 * int(c), 60, 90, 200));
    }
    run(state, int(state.range(0)), [&](int) { return s; }, [](int i) { return 100 + i / 60.0; }, 20,
        [&](int i, WebFrameStore &page) {
            std::this_thread::sleep_until(start + std::chrono::microseconds(16667) * i);
            if (i % 4 == 0)
                page.set(captures[size_t(i / 4) % captures.size()]);
        });
}
BENCHMARK(BM_WebPageRecaptured)->Arg(1080)->Arg(2160)->Iterations(300)->Unit(benchmark::kMillisecond);

// A new slide every 0.35 s: the box eases and both blocks are drawn.
void BM_LyricsChange(benchmark::State &state)
{
    GraphicsState s = layer(0);
    s.edit<ChurchGraphics>().lyricsPrev = QStringLiteral("Santo, santo, santo\nDeus todo-poderoso");
    run(state, int(state.range(0)), [&](int i) {
            s.edit<ChurchGraphics>().lyricsChanged = 100 + (i / 21) * 0.35;
            return s;
        },
        [](int i) { return 100 + i / 60.0; });
}
BENCHMARK(BM_LyricsChange)->Arg(1080)->Iterations(300)->Unit(benchmark::kMillisecond);

void BM_PixQrBuild(benchmark::State &state)
{
    const QString text = *Pix::payload(test::pixOffering());
    std::vector<double> all;
    std::vector<double> cpu;
    for (auto _ : state) {
        const double cpuStart = cpuMs();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Pix::qrImage(text, 900));
        all.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(cpuMs() - cpuStart);
    }
    state.counters["p99_ms"] = quantile(all, 0.99);
    state.counters["p99_cpu_ms"] = quantile(cpu, 0.99);
}
BENCHMARK(BM_PixQrBuild)->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return runDrawingBenchmarks(argc, argv); }
