// The connection gate under a stream of newcomers: 3,000 new connections a
// second from 1,200 loopback addresses (127.3.0.1, 127.3.0.2, …), each
// sending nothing, so that the strangers' share stays full and every
// newcomer makes the gate choose whom it replaces. Meanwhile the operator
// (a known client) polls every 100 ms, and a new phone (a new address each
// time) asks once every 250 ms, for 15 s. Reported: the operator's and the
// phones' answers (median, p95, the longest, refusals), the newcomers
// opened, and the gate thread's processor time. Targets: the operator's
// p95 ≤ 100 ms and every phone served within 1 s.
#include "remote/ControlServer.h"
#include "support/SocketFlood.h"

#include "../../graphics/BenchSupport.h"
#include "BenchMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <sys/epoll.h>

#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A child process opening `perSecond` connections a second from
// `addresses` loopback addresses, keeping at most `held` of them open (the
// oldest closed first) and closing those the server closes, until told to
// stop. Says how many it opened once stopped.
class Newcomers final {
public:
    Newcomers(quint16 port, int perSecond, int addresses, int held)
        : child_([=](int ready, int stop) { run(port, perSecond, addresses, held, ready, stop); })
    {
    }
    bool started() { return child_.started(); }
    long stop()
    {
        child_.tellStop();
        long opened = 0;
        child_.readRest(&opened, sizeof opened);
        return opened;
    }

private:
    // After a fork from a process with threads: system calls only.
    [[noreturn]] static void run(quint16 port, int perSecond, int addresses, int held, int ready, int stop)
    {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
        static int open[16384];
        held = std::min(held, 16384);
        const int events = epoll_create1(EPOLL_CLOEXEC);
        const auto now = [] {
            timespec t{};
            clock_gettime(CLOCK_MONOTONIC, &t);
            return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
        };
        const double start = now();
        long opened = 0;
        bool told = false;
        for (;;) {
            pollfd done{stop, POLLIN, 0};
            if (poll(&done, 1, 0) > 0) {
                [[maybe_unused]] const ssize_t n = ::write(ready, &opened, sizeof opened);
                _exit(0);
            }
            // Those the server closed.
            epoll_event ended[256];
            const int count = epoll_wait(events, ended, 256, 1);
            for (int i = 0; i < count; ++i) {
                const int slot = ended[i].data.u32;
                if (open[slot] >= 0) {
                    ::close(open[slot]);
                    open[slot] = -1;
                }
            }
            const long due = long((now() - start) * perSecond);
            for (; opened < due; ++opened) {
                const int slot = int(opened % held);
                if (opened >= held && open[slot] >= 0)
                    ::close(open[slot]);
                const int a = int(opened % addresses);
                open[slot] = tvx::test::connectFrom(port, 0x7f030001u + uint32_t((a / 250) << 8) + uint32_t(a % 250));
                epoll_event event{};
                event.events = EPOLLRDHUP | EPOLLIN;
                event.data.u32 = uint32_t(slot);
                epoll_ctl(events, EPOLL_CTL_ADD, open[slot], &event);
            }
            if (!told && opened >= perSecond) {
                told = ::write(ready, "r", 1) == 1;
            }
        }
    }

    tvx::test::ChildClients child_;
};

// One request from `from` on a new connection: its status (0: closed
// unanswered) and the milliseconds to the server's close.
std::pair<int, double> ask(quint16 port, uint32_t from)
{
    static const QByteArray request = "GET /api/state HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    QElapsedTimer timer;
    timer.start();
    const int fd = tvx::test::connectFrom(port, from);
    QByteArray answer;
    pollfd out{fd, POLLOUT, 0};
    if (poll(&out, 1, 12000) > 0 && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buffer[4096];
        for (pollfd in{fd, POLLIN, 0}; poll(&in, 1, 12000) > 0;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
    }
    ::close(fd);
    return {answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0, timer.nsecsElapsed() / 1e6};
}

// Processor seconds of the thread named `name` in this process.
double threadSeconds(const QString &name)
{
    double seconds = 0;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!comm.open(QIODevice::ReadOnly) || comm.readAll().trimmed() != name.toUtf8() || !stat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
        seconds += (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
    }
    return seconds;
}

void NewcomersFromManyAddresses(benchmark::State &state)
{
    const tvx::test::DescriptorLimit limit(8192);
    constexpr uint32_t operatorAddress = 0x7f000001u;
    tvx::ControlServer server(
        [](const tvx::ControlRequest &, tvx::ControlReply reply) {
            reply(200, "application/json; charset=utf-8", "{\"ok\":true}");
        },
        tvx::ControlServer::Limits{10s, true});
    server.known = [](const QString &peer) { return peer == QStringLiteral("127.0.0.1"); };
    server.start(0);
    const quint16 port = server.port();
    const auto [total, perAddress] = tvx::ControlServer::caps({});
    std::vector<double> operatorMs, phoneMs;
    int operatorRefused = 0, phoneRefused = 0;
    long opened = 0;
    double gateSeconds = 0, elapsed = 1;
    for (auto _ : state) {
        Newcomers crowd(port, int(state.range(0)), int(state.range(1)), 4 * total);
        if (!crowd.started()) {
            state.SkipWithError("the newcomers did not start");
            break;
        }
        const double gateBefore = threadSeconds(QStringLiteral("tavrixel.portao"));
        QElapsedTimer timer;
        timer.start();
        std::thread phones([&] {
            for (uint32_t i = 0; i < 60; ++i) {
                const auto [status, ms] = ask(port, 0x7f090001u + i);
                (status == 200 ? phoneMs.push_back(ms) : void(++phoneRefused));
                std::this_thread::sleep_for(250ms);
            }
        });
        for (int i = 0; i < 150; ++i) {
            const auto [status, ms] = ask(port, operatorAddress);
            (status == 200 ? operatorMs.push_back(ms) : void(++operatorRefused));
            std::this_thread::sleep_for(100ms);
        }
        phones.join();
        gateSeconds = threadSeconds(QStringLiteral("tavrixel.portao")) - gateBefore;
        elapsed = double(timer.elapsed()) / 1000;
        opened = crowd.stop();
    }
    state.counters["caps_total"] = total;
    state.counters["newcomers_opened"] = double(opened);
    state.counters["gate_cpu_percent"] = 100 * gateSeconds / elapsed;
    state.counters["operator_median_ms"] = quantile(operatorMs, 0.5);
    state.counters["operator_p95_ms"] = quantile(operatorMs, 0.95);
    state.counters["operator_refused"] = operatorRefused;
    state.counters["phone_median_ms"] = quantile(phoneMs, 0.5);
    state.counters["phone_p95_ms"] = quantile(phoneMs, 0.95);
    state.counters["phone_longest_ms"] = quantile(phoneMs, 1);
    state.counters["phone_refused"] = phoneRefused;
}
// (new connections a second, addresses): 1,200 addresses, and 4 for comparison.
BENCHMARK(NewcomersFromManyAddresses)->Args({3000, 1200})->Args({3000, 4})->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

TVX_BENCHMARK_MAIN();
