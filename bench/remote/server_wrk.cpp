// The control server alone under `wrk -c16 -d20s`: each request handed to the
// main thread and answered there with a fixed 16 KB document, against nginx
// serving the same bytes from a file with keep-alive off. Shows what the
// server and the hop cost without the document's own making.
#include "remote/ControlServer.h"

#include "BenchMain.h"
#include "WrkPeer.h"

#include <QCoreApplication>

namespace {

void FixedDocumentUnderWrk(benchmark::State &state)
{
    if (!wrkpeer::available()) {
        state.SkipWithError("wrk or nginx is not installed");
        return;
    }
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    const QByteArray document = "{\"doc\":\"" + QByteArray(16 * 1024 - 10, 'x') + "\"}";
    tvx::ControlServer server(
        [&document](const tvx::ControlRequest &, tvx::ControlReply reply) {
            QMetaObject::invokeMethod(
                &app, [reply, &document] { reply(200, "application/json; charset=utf-8", document); },
                Qt::QueuedConnection);
        },
        tvx::ControlServer::Limits{std::chrono::seconds(10), true});
    server.start(0);
    wrkpeer::NginxFile nginx(document);
    wrkpeer::Run ours, theirs;
    for (auto _ : state) {
        ours = wrkpeer::wrk(QStringLiteral("http://127.0.0.1:%1/").arg(server.port()), wrkpeer::seconds());
        theirs = wrkpeer::wrk(nginx.url(), wrkpeer::seconds());
    }
    wrkpeer::report(state, ours, theirs, document.size());
}
BENCHMARK(FixedDocumentUnderWrk)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

TVX_BENCHMARK_MAIN();
