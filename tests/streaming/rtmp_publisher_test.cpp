// The publisher over real loopback sockets against a hostile server.

#include "streaming/RTMPPublisher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <chrono>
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
        publisher.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(threadNames().contains("tavrixel.rtmp.l")); // the kernel keeps 15 characters
        publisher.sendVideo({QByteArray(1000, 'x'), QByteArray("c"), true, 0});
        EXPECT_FALSE(publisher.sendLoad().has_value()); // never got to publish
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        publisher.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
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
    publisher.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    publisher.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::lock_guard lock(mutex);
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states[1], State::retrying("Falha de conexão: conexão recusada — tentando de novo em 1 s"));
    EXPECT_EQ(states.back(), State::stopped());
}
