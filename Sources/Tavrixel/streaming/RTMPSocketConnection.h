#pragma once

#include "streaming/RTMPSession.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace tvx {

// One TCP or TLS connection of a publisher, over Qt Network. Lives on the
// publisher's thread; reports to the session by connection id.
class RTMPSocketConnection final : public RTMPConnection {
public:
    // The kernel would otherwise hold megabytes of writes out of sight of the
    // send accounting; with a small buffer, pending bytes are really pending.
    static constexpr int kSendBufferBytes = 64 * 1024;
    static constexpr int kConnectTimeoutMs = 10000;

    // The socket is a child of `owner`, so one still closing when the
    // publisher ends goes with it.
    RTMPSocketConnection(RTMPSession &session, quint64 id, const RTMPEndpoint &endpoint, QObject *owner);
    ~RTMPSocketConnection() override;

    void send(const QByteArray &bytes) override;
    void finish() override;

private:
    void ready();
    void reportWritten();
    void failed(QAbstractSocket::SocketError error);
    QString describe(QAbstractSocket::SocketError error) const;

    RTMPSession &session_;
    const quint64 id_;
    const bool tls_;
    QPointer<QTcpSocket> socket_;
    QTimer *connectTimer_ = nullptr;
    bool isReady_ = false;
    bool finishing_ = false;
    qint64 handedOff_ = 0;
    qint64 completed_ = 0;
    QString certificateProblem_;
};

// Connections and timers for a session on the publisher's thread.
class RTMPSocketHost final : public RTMPSessionHost {
public:
    explicit RTMPSocketHost(QObject *context);
    ~RTMPSocketHost() override;
    void setSession(RTMPSession *session) { session_ = session; }

    std::unique_ptr<RTMPConnection> open(const RTMPEndpoint &endpoint, quint64 id) override;
    void setWatchdog(bool running) override;
    // A precise single-shot timer: retry waits are kept to the millisecond,
    // not rounded the way long coarse timers are.
    void after(double seconds, std::function<void()> work) override;

private:
    QObject *context_;
    RTMPSession *session_ = nullptr;
    QTimer *watchdog_ = nullptr;
    QObject *waits_ = nullptr; // parent of the pending retry timers: they end with the host
    QMetaObject::Connection reachability_;
    quint64 currentId_ = 0;
    bool currentLocal_ = false;  // the current server is on the local network
};

// Loads the system's network reachability monitor once, on the calling
// thread (the application's main thread); without one, the network path is
// taken as always usable.
void loadNetworkMonitor();

} // namespace tvx
