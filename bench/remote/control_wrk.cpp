// The control server under load: `wrk -c16 -d20s` on /api/state of the whole
// application while the programme engine runs, against nginx serving the
// same bytes from a file with keep-alive off. Targets: at least 0.3x nginx's
// requests per second, p99 of at most 25 ms. Skipped without wrk or nginx.
#include "controller/AppController.h"
#include "controller/ControlController.h"
#include "controller/StreamController.h"
#include "core/Scheduler.h"

#include "BenchApplication.h"
#include "BenchMain.h"
#include "WrkPeer.h"

#include <QDir>
#include <QSettings>

namespace {

void StateUnderWrk(benchmark::State &state)
{
    if (!wrkpeer::available()) {
        state.SkipWithError("wrk or nginx is not installed");
        return;
    }
    benchApplication();
    tvx::ManualScheduler scheduler;
    tvx::AppController::Services services;
    services.scheduler = &scheduler;
    services.stateFile = QDir::tempPath() + "/tavrixel-bench-control.json";
    services.confirm = [](const QString &, const QString &) { return true; };
    const quint16 port = wrkpeer::freePort();
    QSettings().setValue("control.port", port);
    QSettings().remove("control.pin");
    auto c = std::make_unique<tvx::AppController>(services);
    c->streamController().startStreamPipeline();
    c->controlController().restartControl();
    scheduler.advance(0.3);

    QByteArray document;
    c->controlController().handleControl({"GET", "/api/state", {}, "127.0.0.1", {}, {}},
                     [&](int, const QByteArray &, const QByteArray &body) { document = body; });
    wrkpeer::NginxFile nginx(document);
    wrkpeer::Run ours, theirs;
    for (auto _ : state) {
        ours = wrkpeer::wrk(QStringLiteral("http://127.0.0.1:%1/api/state").arg(port), wrkpeer::seconds());
        theirs = wrkpeer::wrk(nginx.url(), wrkpeer::seconds());
    }
    wrkpeer::report(state, ours, theirs, document.size());
    c->shutdown();
}
BENCHMARK(StateUnderWrk)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

TVX_BENCHMARK_MAIN();
