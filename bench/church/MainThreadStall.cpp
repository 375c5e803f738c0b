// The longest the main thread stays away from its events while a USFX Bible
// of 100,000 nested elements is imported (read, checked, copied, loaded) and
// while a 100,000-character reference is pasted into the verses tab's field.
// A 1 ms timer on the main thread measures the gaps between its ticks.
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include "BenchApplication.h"

#include "church/views/VersesTab.h"
#include "controller/AppController.h"
#include "controller/ChurchController.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

using namespace tvx;

namespace {

// The largest gap between the ticks of a 1 ms timer on the main thread.
class StallMeter {
public:
    StallMeter()
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        longest_ = 0;
        clock_.start();
        last_ = 0;
        timer_.start();
    }
    void tick()
    {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    double longestMs()
    {
        tick();
        timer_.stop();
        return double(longest_) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

QByteArray nestedUSFX(int elements)
{
    QByteArray xml = "<usfx><book id=\"GEN\"><c id=\"1\"/><v id=\"1\"/>No princípio";
    for (int i = 0; i < elements; ++i)
        xml += "<w>";
    for (int i = 0; i < elements; ++i)
        xml += "</w>";
    return xml + "<ve/></book></usfx>";
}

void spinUntil(const std::function<bool()> &done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
}

void MainThreadStall(benchmark::State &state)
{
    benchApplication();
    QSettings().setValue("control.enabled", false);
    QTemporaryDir folder;
    const QString file = folder.path() + "/aninhada.xml";
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(nestedUSFX(100'000));
    }
    AppController::Services services;
    services.stateFile = folder.path() + "/estado.json";
    services.confirm = [](const QString &, const QString &) { return true; };
    AppController c(services);
    VersesTab tab(c.churchController());
    tab.resize(420, 900);
    tab.show();
    QString reference = QStringLiteral("Gn 1:");
    while (reference.size() < 100'000)
        reference += QStringLiteral("1-1,");

    StallMeter meter;
    double importMs = 0;
    double lookupMs = 0;
    for (auto _ : state) {
        meter.start();
        c.churchController().importBible(file);
        spinUntil([&] {
            return !c.churchController().importingBible() &&
                   c.church().bibleStatus() != QStringLiteral("Carregando a Bíblia…");
        });
        importMs = std::max(importMs, meter.longestMs());
        if (!c.church().bibleStatus().startsWith(QStringLiteral("aninhada")))
            state.SkipWithError("the nested Bible did not load");

        meter.start();
        QCoreApplication::processEvents();
        tab.referenceField()->clear();
        tab.referenceField()->insert(reference);
        QCoreApplication::processEvents();
        lookupMs = std::max(lookupMs, meter.longestMs());
        // The next import replaces the file in use: choose the built-in one first.
        ChurchSettings s = c.church().settings();
        s.bibleFile.clear();
        c.church().setSettings(s);
    }
    state.counters["import_stall_ms"] = importMs;
    state.counters["lookup_stall_ms"] = lookupMs;
}

} // namespace

BENCHMARK(MainThreadStall)->Iterations(3)->Unit(benchmark::kMillisecond);

TVX_BENCHMARK_MAIN();
