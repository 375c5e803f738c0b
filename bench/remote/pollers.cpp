// The whole application's control server under a crowd of 200 clients
// polling the state as fast as they are answered, from 200 loopback
// addresses or from one, with the soft limit of open files at a desktop's
// usual 1,024. The operator, let in by an action it ran, polls every 100 ms
// for 15 s. Reported: the operator's answers (median, p95, refusals: closed
// without an answer), the crowd's answers and refusals, and the longest the
// main thread went without running its events. Target: no refusal of the
// operator's, from either crowd.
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
#include <QRandomGenerator>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

// One request on its own connection from 127.0.0.1: its status (0: closed
// without an answer) and the milliseconds to the server's close.
std::pair<int, double> ask(quint16 port, const QByteArray &request)
{
    QElapsedTimer timer;
    timer.start();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answer;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0
        && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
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
    return {answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0, timer.nsecsElapsed() / 1e6};
}

// Runs `work` on its own thread while the main thread runs its events
// (where the controller answers) and times their gaps.
template <typename Work>
void whileRunningEvents(Work work, double &longestGapMs)
{
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        done = true;
    });
    QElapsedTimer sinceLast;
    sinceLast.start();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longestGapMs = std::max(longestGapMs, sinceLast.nsecsElapsed() / 1e6);
        sinceLast.restart();
    }
    worker.join();
}

double quantile(std::vector<double> ms, double q)
{
    if (ms.empty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, size_t(double(ms.size()) * q))];
}

void CrowdOfPollers(benchmark::State &state)
{
    const bool oneAddress = state.range(0) == 1;
    const tvx::test::DescriptorLimit limit(1024);
    benchApplication();
    tvx::ManualScheduler scheduler;
    tvx::AppController::Services services;
    services.scheduler = &scheduler;
    services.stateFile = QDir::tempPath() + "/tavrixel-bench-pollers.json";
    services.confirm = [](const QString &, const QString &) { return true; };
    QSettings().remove("control.pin");
    auto c = std::make_unique<tvx::AppController>(services);
    c->streamController().startStreamPipeline();
    const QByteArray action = "POST /api/action/page?name=media HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const QByteArray poll = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    double longestGapMs = 0;
    quint16 port = 0;
    for (int attempt = 0; attempt < 10 && port == 0; ++attempt) {
        const auto tried = quint16(20000 + QRandomGenerator::global()->bounded(12000));
        QSettings().setValue("control.port", tried);
        c->controlController().restartControl();
        scheduler.advance(0.3);
        int status = 0;
        whileRunningEvents([&] { status = ask(tried, action).first; }, longestGapMs);
        if (status == 200)
            port = tried;
    }
    if (port == 0) {
        state.SkipWithError(qPrintable(QStringLiteral("the server does not answer: ") + c->controlController().state().status()));
        return;
    }
    std::vector<double> ms;
    int refused = 0;
    std::pair<long, long> crowd;
    longestGapMs = 0;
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
    c->shutdown();
}
// 0: 200 addresses; 1: one address.
BENCHMARK(CrowdOfPollers)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

TVX_BENCHMARK_MAIN();
