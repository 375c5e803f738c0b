// The live control's steady costs while the sources are on: one monitor pass
// (16 mixer channels, 6 destinations publishing) and a settings push whose
// source and channel lists did not change. Targets: a pass p99 < 2 ms (the
// once-a-second statistics passes included); a push < 2 ms.
#include "controller/AppController.h"
#include "controller/StreamController.h"
#include "core/Scheduler.h"
#include "streaming/StreamEngine.h"
#include "streaming/StreamKeys.h"

#include "BenchApplication.h"

#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

namespace {

// A show with 16 channels and 6 enabled destinations, live, sources on. The
// destinations point at a closed local port: their publishers exist and retry.
std::unique_ptr<tvx::AppController> liveShow(tvx::ManualScheduler &scheduler)
{
    benchApplication();
    tvx::AppController::Services services;
    services.scheduler = &scheduler;
    services.stateFile = QDir::tempPath() + "/tavrixel-bench-estado.json";
    services.confirm = [](const QString &, const QString &) { return true; };
    auto c = std::make_unique<tvx::AppController>(services);
    tvx::StreamSettings s = c->stream().settings();
    s.channels.clear();
    for (int i = 0; i < 16; ++i) {
        tvx::AudioChannel ch;
        ch.name = QStringLiteral("Canal %1").arg(i + 1);
        ch.deviceID = i % 2 ? QStringLiteral("media:player") : QStringLiteral("media:vinhetas");
        s.channels.push_back(ch);
    }
    s.destinations.clear();
    for (int i = 0; i < 6; ++i) {
        auto d = tvx::StreamDestination::make(tvx::StreamPlatform::custom);
        d.name = QStringLiteral("Destino %1").arg(i + 1);
        d.url = QStringLiteral("rtmp://127.0.0.1:9/live");
        d.format = i % 2 ? tvx::StreamFormat::vertical : tvx::StreamFormat::horizontal;
        s.destinations.push_back(d);
    }
    c->stream().setSettings(s);
    for (const auto &d : s.destinations)
        c->streamController().setStreamKey(d.id, QStringLiteral("bench"));
    c->streamController().startStreamPipeline();
    c->streamController().goLive();
    return c;
}

void MonitorPass(benchmark::State &state)
{
    tvx::ManualScheduler scheduler;
    auto c = liveShow(scheduler);
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        c->streamController().monitorPass();
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(ms.size() * 0.99))];
    state.counters["publishers"] = double(c->streamController().engine().publisherIDs().size());
    c->streamController().stopLive(false);
    c->shutdown();
}
BENCHMARK(MonitorPass)->Iterations(900)->Unit(benchmark::kMicrosecond);

void PushStreamUnchanged(benchmark::State &state)
{
    tvx::ManualScheduler scheduler;
    auto c = liveShow(scheduler);
    for (auto _ : state)
        c->streamController().pushStream();
    c->streamController().stopLive(false);
    c->shutdown();
}
BENCHMARK(PushStreamUnchanged)->Iterations(200)->Unit(benchmark::kMicrosecond);

} // namespace

TVX_BENCHMARK_MAIN();
