#pragma once

// A loopback proxy between a publisher and a server whose upload rate can be
// cut, for tests of slow links.

#include "streaming/RTMPChunkStream.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/socket.h>

namespace tvx::test {

// Also reads the RTMP messages going through it.
class ThrottleProxy {
public:
    struct Seen {
        quint8 type;
        quint32 timestamp;
        QByteArray head;
    };

    // `bufferBytes` bounds what the proxy holds (and the socket's receive
    // window), so a backlog stays with the sender.
    explicit ThrottleProxy(quint16 upstreamPort, int bufferBytes = 16 * 1024) : bufferBytes_(bufferBytes)
    {
        thread_.setObjectName("test.proxy");
        context_ = new QObject;
        context_->moveToThread(&thread_);
        thread_.start();
        QMetaObject::invokeMethod(context_, [this, upstreamPort] { listen(upstreamPort); }, Qt::BlockingQueuedConnection);
    }
    ~ThrottleProxy()
    {
        QMetaObject::invokeMethod(context_, [this] { delete server_; server_ = nullptr; context_->deleteLater(); },
                                  Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    quint16 port() const { return port_; }
    // Bytes per second from the publisher to the server; negative: no limit.
    void setRate(qint64 bytesPerSecond) { rate_ = bytesPerSecond; }
    // When the publisher's side closes, keep the server's side open, as a
    // stalled network path does: the server still sees the old publisher.
    void setHoldServerSide(bool hold) { hold_ = hold; }
    // Publisher connections that have closed, all they sent read and passed on.
    int closedClients() const { return closed_; }
    std::vector<Seen> seen()
    {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    void listen(quint16 upstreamPort)
    {
        server_ = new QTcpServer;
        server_->listen(QHostAddress::LocalHost, 0);
        // Accepted sockets inherit this: the proxy does not hide a backlog either.
        const int small = bufferBytes_;
        ::setsockopt(int(server_->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        port_ = server_->serverPort();
        QObject::connect(server_, &QTcpServer::newConnection, server_, [this, upstreamPort] {
            QTcpSocket *client = server_->nextPendingConnection();
            client->setReadBufferSize(bufferBytes_);
            auto *upstream = new QTcpSocket(client);
            upstream->connectToHost(QHostAddress::LocalHost, upstreamPort);
            QObject::connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
            QObject::connect(client, &QTcpSocket::disconnected, client, [this, client, upstream] {
                ++closed_;
                if (hold_) {
                    upstream->disconnect(client);
                    upstream->setParent(server_);
                }
                client->deleteLater();
            });
            auto forward = [this, client, upstream](qint64 budget) {
                const QByteArray data = client->read(budget);
                if (data.isEmpty())
                    return;
                upstream->write(data);
                observe(data);
            };
            QObject::connect(client, &QTcpSocket::readyRead, client, [this, forward] {
                if (rate_ < 0)
                    forward(1 << 20);
            });
            auto *tick = new QTimer(client);
            tick->setTimerType(Qt::PreciseTimer);
            auto since = std::make_shared<QElapsedTimer>();
            since->start();
            QObject::connect(tick, &QTimer::timeout, client, [this, forward, since] {
                const qint64 rate = rate_;
                // By the time gone, not the ticks run: a busy machine runs fewer.
                const double seconds = double(since->nsecsElapsed()) / 1e9;
                since->start();
                if (rate < 0) {
                    forward(1 << 20);
                    return;
                }
                credit_ += double(rate) * seconds;
                const qint64 budget = qint64(credit_);
                if (budget > 0) {
                    credit_ -= budget;
                    forward(budget);
                }
            });
            tick->start(10);
        });
    }

    void observe(const QByteArray &data)
    {
        QByteArrayView rest(data);
        const qint64 skip = std::min<qint64>(handshakeLeft_, rest.size());
        handshakeLeft_ -= skip;
        reader_.feed(rest.sliced(skip));
    }

    const int bufferBytes_;
    QThread thread_;
    QObject *context_ = nullptr;
    QTcpServer *server_ = nullptr;
    quint16 port_ = 0;
    std::atomic<qint64> rate_{-1};
    std::atomic<bool> hold_{false};
    std::atomic<int> closed_{0};
    double credit_ = 0;
    qint64 handshakeLeft_ = 1537 + 1536;
    std::mutex mutex_;
    std::vector<Seen> seen_;
    rtmp::ChunkReader reader_{[this](quint8 type, quint32 ts, const QByteArray &payload) {
        if (type != rtmp::Audio && type != rtmp::Video)
            return;
        std::lock_guard lock(mutex_);
        seen_.push_back({type, ts, payload.left(2)});
    }};
};


} // namespace tvx::test
