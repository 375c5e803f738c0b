// The web layer's capture of a 1920 x 1080 page asked for at 30 captures a
// second: the rate reached, and how late the main thread's event loop runs
// meanwhile (a 5 ms timer's lateness, 99th percentile).
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include "BenchApplication.h"

#include "church/web/WebSource.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

using namespace tvx;

namespace {

// A page that keeps changing: moving boxes over a transparent background.
const QByteArray page =
    "<html><head><style>div{position:absolute;width:300px;height:200px;border-radius:20px;"
    "background:rgba(200,40,40,.8);animation:m 3s linear infinite alternate}"
    "@keyframes m{from{transform:translateX(0)}to{transform:translateX(1500px)}}</style></head><body>"
    "<div style='top:100px'></div><div style='top:400px;animation-duration:2s'></div>"
    "<div style='top:700px;animation-duration:5s'>Texto de exemplo</div></body></html>";

void serve(QTcpServer &server)
{
    QObject::connect(&server, &QTcpServer::newConnection, [&server] {
        // One signal can stand for several waiting connections, so they are taken until none is
        // left.
        while (QTcpSocket *s = server.nextPendingConnection()) {
            QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                // The request is read and dropped: whatever path is asked for, the answer is the
                // same page.
                s->readAll();
                s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                         QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
                s->disconnectFromHost();
            });
        }
    });
}

// The server, the page and the probe timer all work through this thread's event loop, so waiting
// has to process events rather than sleep.
void spin(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

} // namespace

static void WebCapture1080p30(benchmark::State &state)
{
    benchApplication();
    QTcpServer server;
    // Port 0 lets the system pick a free port, which is read back for the URL below.
    server.listen(QHostAddress::LocalHost, 0);
    serve(server);
    WebSource web;
    WebSourceSettings s;
    s.url = "http://127.0.0.1:" + QString::number(server.serverPort()) + "/";
    s.fps = 30;
    web.apply(s);
    web.load(true);
    web.startCapture();
    // The wait ends on the wording of the status text, so a change to that wording in WebSource
    // would leave this loop running forever. The extra second after it keeps the start-up out of
    // the measurement.
    while (!web.status().startsWith(QStringLiteral("Página carregada")))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    spin(1000);

    qint64 captures = 0;
    qint64 lastKey = 0;
    std::vector<double> lag;
    QElapsedTimer clock;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    qint64 expected = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        lag.push_back(std::max<qint64>(0, now - expected) / 1e6);
        // The next tick is expected 5 ms after this one really came, so a delay is counted once. A
        // first tick at 12 ms is 7 ms late, and the next is then due at 17 ms, not at 10.
        expected = now + 5'000'000;
        const qint64 key = web.frames()->current().cacheKey();
        // A changed cache key marks a new image. Ticks come far more often than the 33 ms between
        // requested captures, so polling here is enough to count them.
        if (key != lastKey) {
            lastKey = key;
            ++captures;
        }
    });
    double seconds = 0;
    for (auto _ : state) {
        captures = 0;
        lag.clear();
        clock.start();
        expected = 5'000'000;
        probe.start(5);
        spin(5000);
        probe.stop();
        // The time is measured because spin can overrun its 5 seconds; 150 captures in exactly 5 s
        // would give 30 a second, or 100 % of the request.
        seconds = clock.nsecsElapsed() / 1e9;
    }
    std::sort(lag.begin(), lag.end());
    state.counters["captures_per_s"] = captures / seconds;
    state.counters["of_requested_pct"] = 100.0 * captures / seconds / 30;
    // With 1000 ticks this reads index 990 of the sorted delays; the index stays below the size
    // for any list that is not empty.
    state.counters["loop_lag_p99_ms"] = lag.empty() ? 0 : lag[size_t(lag.size() * 0.99)];
    state.counters["frame_w"] = web.frames()->current().width();
    web.stopCapture();
}
BENCHMARK(WebCapture1080p30)->Iterations(1)->Unit(benchmark::kMillisecond);

TVX_BENCHMARK_MAIN();
