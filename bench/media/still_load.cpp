// A 24-megapixel JPEG from showStill() to its picture being handed out, the
// decode running off the calling thread.

#include "BenchMedia.h"

#include "media/engine/MediaEngine.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace {

// The lambda runs on the first call only, so later calls return the same path without drawing or
// encoding again.
QString photo()
{
    static const QString path = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 6000, 4000);
        g.setColorAt(0, Qt::darkBlue);
        g.setColorAt(1, Qt::yellow);
        p.fillRect(image.rect(), g);
        // Multiplying by primes and taking the remainder scatters the squares the same way in each
        // run: i = 1 lands at (2119, 2129). The moduli are the image size less 200, which keeps
        // each square inside.
        for (int i = 0; i < 400; ++i)
            p.fillRect((i * 7919) % 5800, (i * 104729) % 3800, 200, 200, QColor::fromHsv(i % 360, 200, 220));
        p.end();
        const QString file = bench::media::folder() + "/foto24mp.jpg";
        image.save(file, "JPEG", 90);
        return file;
    }();
    return path;
}

void BM_StillOnAir24Megapixels(benchmark::State &state)
{
    const QString path = photo();
    tvx::MediaEngine engine;
    for (auto _ : state) {
        // Done before the timer starts. The wait below ends at the first non-null picture, so one
        // left from the previous round would end it at once.
        engine.stop();
        QElapsedTimer timer;
        timer.start();
        engine.showStill(path);
        while (engine.currentFrame().isNull())
            std::this_thread::yield();
        state.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
}
BENCHMARK(BM_StillOnAir24Megapixels)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

TVX_BENCHMARK_MAIN();
