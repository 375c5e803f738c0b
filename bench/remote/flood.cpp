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
#include "remote/ControlServer.h"
#include "support/SocketFlood.h"

#include "../graphics/BenchSupport.h"
#include "BenchMain.h"
#include "ServedControl.h"

#include <QFile>

#include <vector>

namespace {

const QByteArray stateRequest = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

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
    servedcontrol::whileRunningEvents([&] {
        for (int i = 0; i < times; ++i) {
            const auto [status, ms] = servedcontrol::ask(port, stateRequest);
            if (status != 200)
                ++client.failures;
            else
                client.ms.push_back(ms);
            client.mostDescriptors = std::max(client.mostDescriptors, openDescriptors());
            if (i == times / 3)
                client.residentAtAThird = residentMiB();
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        }
    }, longestGapMs);
    return client;
}

void FloodOfIdleConnections(benchmark::State &state)
{
    const int count = int(state.range(0));
    const tvx::test::DescriptorLimit limit(1024);
    if (limit.hard() < rlim_t(count) + 64) {
        state.SkipWithError("the hard limit of open files is too low for the flood");
        return;
    }
    servedcontrol::ServedApp served(QStringLiteral("flood"), stateRequest);
    const quint16 port = served.port;
    if (port == 0) {
        state.SkipWithError(qPrintable(QStringLiteral("the server does not answer: ") + served.status()));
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
}
BENCHMARK(FloodOfIdleConnections)->Arg(1500)->Arg(5000)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

TVX_BENCHMARK_MAIN();
