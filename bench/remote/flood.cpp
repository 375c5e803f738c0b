// The whole application's control server under a flood of idle connections
// (1,500 and 5,000, from 127.0.0.1 and 200 other loopback addresses, each
// replaced as soon as it is open) with the soft limit of open files at a
// desktop's usual 1,024, as when the start cannot raise it. A normal client
// asks for the state every 100 ms for 15 s of flood, then ten times after.
// Reported: the descriptors the process held at most, the client's answers
// (median, p95, failures), resident memory before, at the flood's start,
// 5 s in, at its end and after, and the longest the main thread went
// without running its events. Target: every answer served, and memory flat
// once the connections' buffers are first filled.
#include "controller/AppController.h"
#include "controller/ControlController.h"
#include "controller/StreamController.h"
#include "core/Scheduler.h"
#include "remote/ControlServer.h"
#include "support/SocketFlood.h"

#include "BenchApplication.h"
#include "BenchMain.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSettings>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> pages = status.readAll().split(' ');
    return pages.size() > 1 ? pages[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024 * 1024) : 0;
}

// One request on its own connection, as a control surface sends it; the
// milliseconds to the server's close, or -1 when the answer is not a 200.
double askState(quint16 port)
{
    QElapsedTimer timer;
    timer.start();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answer;
    const QByteArray request = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0
        && ::write(fd, request.constData(), size_t(request.size())) == request.size()) {
        char buffer[16384];
        for (pollfd in{fd, POLLIN, 0}; poll(&in, 1, 12000) > 0;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
    }
    if (fd >= 0)
        ::close(fd);
    return answer.startsWith("HTTP/1.1 200 ") ? timer.nsecsElapsed() / 1e6 : -1;
}

struct Client {
    std::vector<double> ms;
    int failures = 0;
    int mostDescriptors = 0;
    double residentAtAThird = 0;  // MiB, once a third of the requests are done
};

// Asks `times` times, `gapMs` apart, on its own thread, while the main
// thread runs its events (where the answers are made) and times its gaps.
Client askWhileRunningEvents(quint16 port, int times, int gapMs, double &longestGapMs)
{
    Client client;
    std::atomic<bool> done = false;
    std::thread asker([&] {
        for (int i = 0; i < times; ++i) {
            const double ms = askState(port);
            if (ms < 0)
                ++client.failures;
            else
                client.ms.push_back(ms);
            client.mostDescriptors = std::max(client.mostDescriptors, openDescriptors());
            if (i == times / 3)
                client.residentAtAThird = residentMiB();
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        }
        done = true;
    });
    QElapsedTimer sinceLast;
    sinceLast.start();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longestGapMs = std::max(longestGapMs, sinceLast.nsecsElapsed() / 1e6);
        sinceLast.restart();
    }
    asker.join();
    return client;
}

double quantile(std::vector<double> ms, double q)
{
    if (ms.empty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, size_t(double(ms.size()) * q))];
}

void FloodOfIdleConnections(benchmark::State &state)
{
    const int count = int(state.range(0));
    const tvx::test::DescriptorLimit limit(1024);
    if (limit.hard() < rlim_t(count) + 64) {
        state.SkipWithError("the hard limit of open files is too low for the flood");
        return;
    }
    benchApplication();
    tvx::ManualScheduler scheduler;
    tvx::AppController::Services services;
    services.scheduler = &scheduler;
    services.stateFile = QDir::tempPath() + "/tavrixel-bench-flood.json";
    services.confirm = [](const QString &, const QString &) { return true; };
    QSettings().remove("control.pin");
    auto c = std::make_unique<tvx::AppController>(services);
    c->streamController().startStreamPipeline();
    // A port below the kernel's range for outgoing ones: floods leave that
    // range full of closed connections waiting out their time, whose ports
    // no listener can take.
    quint16 port = 0;
    for (int attempt = 0; attempt < 10 && port == 0; ++attempt) {
        const auto tried = quint16(20000 + QRandomGenerator::global()->bounded(12000));
        QSettings().setValue("control.port", tried);
        c->controlController().restartControl();
        scheduler.advance(0.3);
        double unused = 0;
        if (askWhileRunningEvents(tried, 1, 0, unused).failures == 0)
            port = tried;
    }
    if (port == 0) {
        state.SkipWithError(qPrintable(QStringLiteral("the server does not answer: ") + c->controlController().state().status()));
        return;
    }

    const int base = openDescriptors();
    const double residentBefore = residentMiB();
    double residentStart = 0, residentEnd = 0, longestGapMs = 0;
    Client during, after;
    for (auto _ : state) {
        tvx::test::Flood flood(port, count);
        if (!flood.started()) {
            state.SkipWithError("the flood did not start");
            break;
        }
        residentStart = residentMiB();
        during = askWhileRunningEvents(port, 150, 100, longestGapMs);
        residentEnd = residentMiB();
    }
    after = askWhileRunningEvents(port, 10, 100, longestGapMs);
    const auto [total, perAddress] = tvx::ControlServer::caps({});
    state.counters["cap_total"] = total;
    state.counters["cap_per_address"] = perAddress;
    state.counters["fds_before"] = base;
    state.counters["fds_most"] = std::max(during.mostDescriptors, after.mostDescriptors);
    state.counters["client_median_ms"] = quantile(during.ms, 0.5);
    state.counters["client_p95_ms"] = quantile(during.ms, 0.95);
    state.counters["client_failed"] = during.failures;
    state.counters["after_p95_ms"] = quantile(after.ms, 0.95);
    state.counters["after_failed"] = after.failures;
    state.counters["rss_MiB_before"] = residentBefore;
    state.counters["rss_MiB_flood_start"] = residentStart;
    state.counters["rss_MiB_flood_5s"] = during.residentAtAThird;
    state.counters["rss_MiB_flood_end"] = residentEnd;
    state.counters["rss_MiB_after"] = residentMiB();
    state.counters["main_longest_gap_ms"] = longestGapMs;
    c->shutdown();
}
BENCHMARK(FloodOfIdleConnections)->Arg(1500)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

TVX_BENCHMARK_MAIN();
