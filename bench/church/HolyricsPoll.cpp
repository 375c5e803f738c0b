// The Holyrics poll through the controller against a stand-in on loopback:
// how long one cycle takes from the request reaching the stand-in to the
// new lyrics on the layer, and how far the pause between cycles strays from
// the configured interval.
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include "BenchApplication.h"
#include "../../tests/church/HolyricsStandIn.h"

#include "controller/AppController.h"
#include "controller/ChurchController.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"

#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <numeric>
#include <cmath>

using namespace tvx;

static void HolyricsCycle(benchmark::State &state)
{
    benchApplication();
    QSettings().setValue("control.enabled", false);
    QTemporaryDir folder;
    test::HolyricsStandIn server;
    for (int i = 0; i < 10000; ++i) {
        server.script.push_back({200, R"({"status":"ok","data":{"type":"song","name":"Hino","slide_number":1,)"
                                      R"("slides":[{"number":1,"text":"Estrofe )" +
                                          QByteArray::number(i) + R"("}]}})"});
    }
    AppController::Services services;
    services.stateFile = folder.path() + "/estado.json";
    services.confirm = [](const QString &, const QString &) { return true; };
    AppController c(services);
    const double interval = 0.4;
    ChurchSettings s = c.church().settings();
    s.holyrics.port = server.port();
    s.holyrics.token = "bench";
    s.holyrics.interval = interval;
    c.church().setSettings(s);
    c.church().setLyricsOn(true);

    std::vector<qint64> taken;
    // The text is published just before it goes on the layer, in the same call.
    QObject::connect(&c.church(), &ChurchState::changed, [&] {
        if (c.church().holyricsText() == QStringLiteral("Estrofe %1").arg(taken.size()))
            taken.push_back(server.clock.nsecsElapsed());
    });
    c.churchController().startHolyrics();
    for (auto _ : state) {
        const size_t want = taken.size() + 1;
        while (taken.size() < want)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    c.churchController().stopHolyrics();

    std::vector<double> cycles;
    std::vector<double> strays;
    for (size_t i = 0; i < taken.size(); ++i) {
        cycles.push_back((taken[i] - server.arrivals[qsizetype(i)]) / 1e6);
        if (i + 1 < taken.size())
            strays.push_back(std::abs((server.arrivals[qsizetype(i + 1)] - taken[i]) / 1e6 - interval * 1000));
    }
    state.counters["cycle_ms_mean"] = std::accumulate(cycles.begin(), cycles.end(), 0.0) / cycles.size();
    state.counters["cycle_ms_max"] = *std::max_element(cycles.begin(), cycles.end());
    state.counters["interval_stray_ms_max"] = strays.empty() ? 0 : *std::max_element(strays.begin(), strays.end());
}
BENCHMARK(HolyricsCycle)->Iterations(30)->Unit(benchmark::kMillisecond);

TVX_BENCHMARK_MAIN();
