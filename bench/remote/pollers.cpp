// The whole application's control server under a crowd of 200 clients
// polling the state as fast as they are answered, from 200 loopback
// addresses or from one, with the soft limit of open files at a desktop's
// usual 1,024. The operator, let in by an action it ran, polls every 100 ms
// for 15 s. Reported: the operator's answers (median, p95, refusals: closed
// without an answer), the crowd's answers and refusals, and the longest the
// main thread went without running its events. Target: no refusal of the
// operator's, from either crowd.
#include "support/SocketFlood.h"

#include "../graphics/BenchSupport.h"
#include "BenchMain.h"
#include "ServedControl.h"

#include <vector>

namespace {

using servedcontrol::ask;
using servedcontrol::whileRunningEvents;

void CrowdOfPollers(benchmark::State &state)
{
    const bool oneAddress = state.range(0) == 1;
    const tvx::test::DescriptorLimit limit(1024);
    const QByteArray action = "POST /api/action/page?name=media HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const QByteArray poll = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    servedcontrol::ServedApp served(QStringLiteral("pollers"), action);
    const quint16 port = served.port;
    if (port == 0) {
        state.SkipWithError(qPrintable(QStringLiteral("the server does not answer: ") + served.status()));
        return;
    }
    std::vector<double> ms;
    int refused = 0;
    std::pair<long, long> crowd;
    double longestGapMs = 0;
    for (auto _ : state) {
        tvx::test::Pollers pollers(port, 200, oneAddress);
        if (!pollers.started()) {
            state.SkipWithError("the crowd did not start");
            break;
        }
        whileRunningEvents(
            [&] {
                for (int i = 0; i < 150; ++i) {
                    const auto [status, took] = ask(port, poll);
                    if (status == 200)
                        ms.push_back(took);
                    else
                        ++refused;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            },
            longestGapMs);
        crowd = pollers.stop();
    }
    state.counters["operator_median_ms"] = quantile(ms, 0.5);
    state.counters["operator_p95_ms"] = quantile(ms, 0.95);
    state.counters["operator_refused"] = refused;
    state.counters["crowd_answered"] = double(crowd.first);
    state.counters["crowd_refused"] = double(crowd.second);
    state.counters["main_longest_gap_ms"] = longestGapMs;
}
// 0: 200 addresses; 1: one address.
BENCHMARK(CrowdOfPollers)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

TVX_BENCHMARK_MAIN();
