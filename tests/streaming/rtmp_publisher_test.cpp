// The publisher over real loopback sockets against a hostile server.

#include "streaming/RTMPPublisher.h"
#include "streaming/RTMPSocketConnection.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>

using namespace tvx;
using State = RTMPPublisherState;

namespace {

// Accepts connections and answers the handshake with `reply` bytes after S0-S2.
class HostileServer {
public:
    explicit HostileServer(std::function<QByteArray()> reply) : reply_(std::move(reply))
    {
        context_ = new QObject;
        context_->moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(context_, [this] {
            server_ = new QTcpServer;
            server_->listen(QHostAddress::LocalHost, 0);
            port_ = server_->serverPort();
            QObject::connect(server_, &QTcpServer::newConnection, server_, [this] {
                QTcpSocket *s = server_->nextPendingConnection();
                ++connections;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    if (s->property("answered").toBool())
                        return;
                    s->setProperty("answered", true);
                    QByteArray hello(1 + 1536 * 2, 'S');
                    hello[0] = 3;
                    s->write(hello + reply_());
                });
            });
        }, Qt::BlockingQueuedConnection);
    }
    ~HostileServer()
    {
        QMetaObject::invokeMethod(context_, [this] { delete server_; context_->deleteLater(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    quint16 port() const { return port_; }
    std::atomic<int> connections{0};

private:
    std::function<QByteArray()> reply_;
    QThread thread_;
    QObject *context_ = nullptr;
    QTcpServer *server_ = nullptr;
    quint16 port_ = 0;
};

QStringList threadNames()
{
    QStringList names;
    for (const QString &tid : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + tid + "/comm");
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll().trimmed());
    }
    return names;
}

// Waits, up to a generous bound for a loaded machine, until `done` holds.
template <typename Done>
bool waitFor(Done done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

TEST(RTMPPublisherTest, SurvivesGarbageFromTheServer)
{
    QRandomGenerator random(9);
    std::mutex m;
    HostileServer server([&] {
        std::lock_guard lock(m);
        QByteArray junk(int(random.bounded(200000, 400000)), Qt::Uninitialized);
        for (char &c : junk)
            c = char(random.bounded(256));
        // A Set Chunk Size to the maximum and a message announcing 16 MB.
        return QByteArray::fromHex("0200000000000401000000007fffffff" "03000000ffffff1400000000") + junk;
    });
    std::vector<State> states;
    std::mutex statesMutex;
    auto endpoint = RTMPEndpoint::parse(QString("rtmp://127.0.0.1:%1/live").arg(server.port()), "k");
    {
        RTMPPublisher publisher("lixo", *endpoint, StreamMetadata(), true);
        publisher.onState = [&](const State &s) {
            std::lock_guard lock(statesMutex);
            states.push_back(s);
        };
        const auto seen = [&] {
            std::lock_guard lock(statesMutex);
            return states.size();
        };
        const auto last = [&] {
            std::lock_guard lock(statesMutex);
            return states.empty() ? State() : states.back();
        };
        publisher.start();
        ASSERT_TRUE(waitFor([&] { return server.connections >= 1; }));
        EXPECT_TRUE(threadNames().contains("tavrixel.rtmp.l")); // the kernel keeps 15 characters
        publisher.sendVideo({QByteArray(1000, 'x'), QByteArray("c"), true, 0});
        EXPECT_FALSE(publisher.sendLoad().has_value()); // never got to publish
        // The garbage ends the first attempt: a state after "connecting".
        ASSERT_TRUE(waitFor([&] { return seen() >= 2; }));
        publisher.stop();
        ASSERT_TRUE(waitFor([&] { return last() == State::stopped(); }));
    }
    EXPECT_GE(server.connections, 1);
    std::lock_guard lock(statesMutex);
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.front(), State::connecting("Conectando a 127.0.0.1…"));
    EXPECT_EQ(states.back(), State::stopped());
}

TEST(RTMPPublisherTest, RefusedConnectionRetriesWithTheFirstDelay)
{
    const quint16 port = [] {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }();
    auto endpoint = RTMPEndpoint::parse(QString("rtmp://127.0.0.1:%1/live").arg(port), "k");
    std::vector<State> states;
    std::mutex mutex;
    RTMPPublisher publisher("recusa", *endpoint, StreamMetadata(), true);
    publisher.onState = [&](const State &s) {
        std::lock_guard lock(mutex);
        states.push_back(s);
    };
    const auto seen = [&] {
        std::lock_guard lock(mutex);
        return states;
    };
    publisher.start();
    ASSERT_TRUE(waitFor([&] { return seen().size() >= 2; })) << "the refusal is told";
    publisher.stop();
    ASSERT_TRUE(waitFor([&] { return seen().back() == State::stopped(); }));
    std::lock_guard lock(mutex);
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states[1], State::retrying("Falha de conexão: conexão recusada — tentando de novo em 1 s"));
    EXPECT_EQ(states.back(), State::stopped());
}

// The engine's threads keep sending, and reading figures, while the
// publisher is detached: sends after detach are ignored, no callback runs
// afterwards, and the object can go right after.
TEST(RTMPPublisherTest, DetachWhileThreadsSend)
{
    HostileServer server([] { return QByteArray(); });
    auto endpoint = RTMPEndpoint::parse(QString("rtmp://127.0.0.1:%1/live").arg(server.port()), "k");
    for (int round = 0; round < 3; ++round) {
        auto publisher = std::make_unique<RTMPPublisher>("detach", *endpoint, StreamMetadata(), true);
        std::atomic<int> callbacks{0};
        publisher->onState = [&](const State &) { ++callbacks; };
        publisher->onNeedKeyframe = [&] { ++callbacks; };
        publisher->start();
        std::atomic<bool> stop{false};
        std::vector<std::thread> threads;
        threads.emplace_back([&] {
            for (qint64 t = 0; !stop; t += 33)
                publisher->sendVideo({QByteArray(2000, 'v'), QByteArray("c"), t % 990 == 0, t});
        });
        threads.emplace_back([&] {
            for (qint64 t = 0; !stop; t += 21)
                publisher->sendAudio(QByteArray(300, 'a'), t);
        });
        threads.emplace_back([&] {
            while (!stop) {
                publisher->stats();
                publisher->sendLoad();
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(150)); // sends while it connects
        EXPECT_TRUE(waitFor([&] { return callbacks >= 1; })) << "the publisher told its first state";
        publisher->detach();
        const int afterDetach = callbacks;
        std::this_thread::sleep_for(std::chrono::milliseconds(50)); // sends after detach
        stop = true;
        for (std::thread &t : threads)
            t.join();
        const auto stats = publisher->stats();
        publisher.reset();
        EXPECT_EQ(callbacks, afterDetach);
        EXPECT_GE(callbacks, 1);
        EXPECT_EQ(stats.dropped, 0u) << "never published, so nothing was dropped on the wire";
    }
}

// stats and sendLoad never wait for the publisher's thread: a state callback
// that waits for the caller cannot deadlock them.
TEST(RTMPPublisherTest, FiguresDoNotWaitForTheThread)
{
    const quint16 port = [] {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }();
    auto endpoint = RTMPEndpoint::parse(QString("rtmp://127.0.0.1:%1/live").arg(port), "k");
    std::mutex engineLock;
    std::atomic<bool> entered{false};
    RTMPPublisher publisher("figuras", *endpoint, StreamMetadata(), true);
    publisher.onState = [&](const State &) {
        entered = true;
        std::lock_guard wait(engineLock); // as an engine taking its own lock
    };
    std::unique_lock held(engineLock);
    publisher.start();
    // Bounds for a hang only: the thread, once started, comes to the callback.
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
         !entered && std::chrono::steady_clock::now() < until;)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(entered);
    auto read = std::async(std::launch::async, [&] {
        publisher.stats();
        return publisher.sendLoad().has_value();
    });
    const bool answered = read.wait_for(std::chrono::minutes(2)) == std::future_status::ready;
    // The thread is still held: sends beyond the queue's bound are dropped and counted.
    for (int i = 0; i < 1000; ++i)
        publisher.sendVideo({QByteArray(100, 'v'), QByteArray("c"), i == 0, i * 33});
    const quint64 dropped = publisher.stats().droppedSends;
    held.unlock(); // let the thread go either way, so a failure does not hang
    EXPECT_TRUE(answered) << "stats waited for a thread that waited for us";
    EXPECT_FALSE(read.get());
    EXPECT_EQ(dropped, quint64(1000 - RTMPPublisher::kMaxQueuedSends));
}

// Retry waits use precise timers of the wait's length: coarse ones may be
// off by 5 % (a 5 s wait measured 5.25 s). Judged on the timers and on
// firing never early; how late a busy machine runs them is not theirs.
TEST(RTMPPublisherTest, RetryWaitsArePrecise)
{
    QObject context;
    RTMPSocketHost host(&context);
    struct Wait {
        double seconds;
        QElapsedTimer started;
        qint64 firedAfter = -1;
    };
    std::vector<Wait> waits{{1.0, {}}, {2.0, {}}, {5.0, {}}};
    for (Wait &w : waits) {
        w.started.start();
        host.after(w.seconds, [&w] { w.firedAfter = w.started.elapsed(); });
    }
    const auto timers = context.findChildren<QTimer *>();
    ASSERT_EQ(timers.size(), waits.size());
    std::vector<int> intervals;
    for (const QTimer *t : timers) {
        EXPECT_EQ(t->timerType(), Qt::PreciseTimer);
        EXPECT_TRUE(t->isSingleShot());
        EXPECT_TRUE(t->isActive());
        intervals.push_back(t->interval());
    }
    std::sort(intervals.begin(), intervals.end());
    EXPECT_EQ(intervals, (std::vector<int>{1000, 2000, 5000}));
    QElapsedTimer total; // a bound for a hang only
    total.start();
    while (waits.back().firedAfter < 0 && total.elapsed() < 120'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QStringList errors;
    for (const Wait &w : waits)
        errors << QString("%1 s: %2 ms").arg(w.seconds).arg(w.firedAfter - qint64(w.seconds * 1000));
    std::cout << "retry wait errors: " << errors.join(", ").toStdString() << "\n";
    for (const Wait &w : waits) {
        ASSERT_GE(w.firedAfter, 0);
        EXPECT_GE(w.firedAfter, qint64(w.seconds * 1000)) << "fired early";
    }
}
