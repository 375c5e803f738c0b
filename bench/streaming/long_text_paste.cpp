// The longest programme picture while a 1 MB text is pasted into the body of
// the announcement on air, then typed after: the engine composes 1080p at
// 30 fps on its own timer with the announcements burnt in; the paste and
// three keystrokes (each a new text, one picture apart; TVX_BENCH_KEYS sets
// how many) reach the graphics state as the church controller writes them. Figures from the engine's own
// counters over the paste and the three seconds after it: the longest
// picture, the ticks that overran their slot and the pictures composed
// against the grid slots that passed.

#include "BenchMain.h"
#include "BenchApplication.h"

#include "church/ChurchGraphics.h"
#include "devices/FrameSlot.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "streaming/StreamEngine.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <thread>

using namespace tvx;

namespace {

constexpr int fps = 30;

QString megabyteNotice()
{
    const QString line =
        QStringLiteral("Culto de oração às 19h30 na igreja matriz; traga a família e um amigo, todos convidados\n");
    return line.repeated(1'048'576 / int(line.size()) + 1);
}

void waitForPictures(const StreamEngine &engine, qint64 count)
{
    const qint64 until = engine.renderedFrames() + count;
    while (engine.renderedFrames() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

void LongTextPaste(benchmark::State &state)
{
    benchApplication();
    Renderer renderer{MediaClock::system(), showLayers()};
    StreamEngine engine(renderer);
    StreamEngine::VideoConfig config;
    config.fps = fps;
    engine.configure(config);
    QImage grey(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    grey.fill(QColor(60, 60, 60));
    auto programme = std::make_shared<FrameSlot>();
    programme->set(grey);
    engine.setProgram(programme, 0);
    const double now = renderer.clock().now();
    renderer.write([now](GraphicsState &s) {
        ChurchGraphics &c = s.edit<ChurchGraphics>();
        c.announce = Fade{1, 1, 0, 0};
        c.announcements = {
            {.title = QStringLiteral("Avisos da semana"), .body = QStringLiteral("Culto às 19h30"), .imagePath = {}}};
        c.announceStart = now;
    });
    engine.start();
    waitForPictures(engine, 2 * fps);
    const QString pasted = megabyteNotice();
    const int keys = qEnvironmentVariableIsSet("TVX_BENCH_KEYS") ? qEnvironmentVariableIntValue("TVX_BENCH_KEYS") : 3;

    double longest = 0;
    int late = 0;
    double composed = 0;
    double gridSlots = 0;
    for (auto _ : state) {
        engine.takeVideoStats();
        QElapsedTimer clock;
        clock.start();
        const qint64 before = engine.renderedFrames();
        QString body = pasted;
        for (int key = 0; key <= keys; ++key) {
            renderer.write([&body](GraphicsState &s) { s.edit<ChurchGraphics>().announcements.front().body = body; });
            waitForPictures(engine, 1);
            body += QChar(u'a' + key);
        }
        waitForPictures(engine, 3 * fps);
        const StreamEngine::VideoStats stats = engine.takeVideoStats();
        longest = std::max(longest, stats.maxMs);
        late += stats.late;
        composed += double(engine.renderedFrames() - before);
        gridSlots += double(clock.nsecsElapsed()) / 1e9 * fps;
        renderer.write([](GraphicsState &s) {
            s.edit<ChurchGraphics>().announcements.front().body = QStringLiteral("Culto às 19h30");
        });
        waitForPictures(engine, fps);
    }
    engine.stop();
    state.counters["longest_frame_ms"] = longest;
    state.counters["late_ticks"] = late;
    state.counters["composed_of_slots"] = gridSlots > 0 ? composed / gridSlots : 0;
}

} // namespace

BENCHMARK(LongTextPaste)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

TVX_BENCHMARK_MAIN();
