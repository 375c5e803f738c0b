/*
 * Carries a publisher's bytes over a Qt TCP or TLS socket and gives its session timers and news of
 * the network path. The host's open() starts a connection under an id, and the socket's signals
 * come back as the session's connection* calls with that id. ready() announces a usable link once,
 * send() queues bytes, and reportWritten() tells the session how many have left Qt's buffers.
 * finish() only sets a flag that the destructor reads to choose between a graceful close and an
 * abort. The host needs setSession() before open(), which dereferences the session.
 */
#include "streaming/RTMPSocketConnection.h"

#include <QCoreApplication>
#include <QNetworkInformation>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>

#include <cmath>

#include <sys/socket.h>

namespace tvx {

namespace {

// The first error with a text of its own wins, in list order, and others are passed over. An empty
// list gives an empty string, which describe() takes as no certificate problem.
QString certificateText(const QList<QSslError> &errors)
{
    for (const QSslError &e : errors) {
        switch (e.error()) {
        case QSslError::HostNameMismatch:
            return QStringLiteral("o certificado do servidor não corresponde ao endereço");
        case QSslError::CertificateExpired:
            return QStringLiteral("o certificado do servidor expirou");
        case QSslError::CertificateNotYetValid:
            return QStringLiteral("o certificado do servidor ainda não é válido");
        case QSslError::CertificateRevoked:
            return QStringLiteral("o certificado do servidor foi revogado");
        default:
            break;
        }
    }
    return errors.isEmpty() ? QString() : QStringLiteral("o certificado do servidor não é confiável");
}

} // namespace

RTMPSocketConnection::RTMPSocketConnection(RTMPSession &session, quint64 id, const RTMPEndpoint &endpoint,
                                           QObject *owner)
    : session_(session), id_(id), tls_(endpoint.tls)
{
    QTcpSocket *socket = tls_ ? new QSslSocket(owner) : new QTcpSocket(owner);
    socket_ = socket;
    // With 64 KiB unread Qt stops taking data from the kernel, so a fast server is slowed by TCP
    // instead of filling memory.
    socket->setReadBufferSize(65536);
    // The read loop holds copies of the session pointer and the id, not this, because
    // connectionReceived may drop the connection halfway through the loop.
    RTMPSession *s = &session_;
    const quint64 cid = id_;

    QObject::connect(socket, &QTcpSocket::readyRead, socket, [s, cid, socket] {
        while (socket->bytesAvailable() > 0) {
            const QByteArray data = socket->read(65536);
            if (data.isEmpty())
                break;
            s->connectionReceived(cid, data);
            // The destructor's abort() closes the socket, and the loop must then stop. The socket
            // object itself still exists, as it is deleted later from the event loop.
            if (!socket->isOpen())
                break;
        }
    });
    QObject::connect(socket, &QAbstractSocket::errorOccurred, socket,
                     [this](QAbstractSocket::SocketError error) { failed(error); });
    QObject::connect(socket, &QIODevice::bytesWritten, socket, [this] { reportWritten(); });

    connectTimer_ = new QTimer(socket);
    connectTimer_->setSingleShot(true);
    QObject::connect(connectTimer_, &QTimer::timeout, socket, [this] {
        if (!isReady_)
            session_.connectionFailed(id_, RTMPSession::ConnectionFailure::Failed, QStringLiteral("tempo esgotado"));
    });
    // The 10 s cover the name lookup, the TCP connection and, for TLS, the handshake too, since
    // only ready() stops the timer.
    connectTimer_->start(kConnectTimeoutMs);

    if (tls_) {
        auto *ssl = static_cast<QSslSocket *>(socket);
        // The default configuration verifies the server against the system's
        // trust store; nothing here relaxes that.
        QObject::connect(ssl, &QSslSocket::encrypted, ssl, [this] { ready(); });
        // This arrives before the handshake error, so the text is kept here for describe() to use
        // when that error follows.
        QObject::connect(ssl, &QSslSocket::sslErrors, ssl,
                         [this](const QList<QSslError> &errors) { certificateProblem_ = certificateText(errors); });
        // bytesWritten alone is not enough for TLS: encrypted bytes still buffered count as
        // outstanding, so progress is checked again as they drain.
        QObject::connect(ssl, &QSslSocket::encryptedBytesWritten, ssl, [this] { reportWritten(); });
        // For TLS, ready() comes only after the handshake, so the buffer is set here, as soon as
        // TCP is up and has a descriptor.
        QObject::connect(ssl, &QAbstractSocket::connected, ssl, [ssl] {
            ::setsockopt(int(ssl->socketDescriptor()), SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
        });
        ssl->connectToHostEncrypted(endpoint.host, endpoint.port);
    } else {
        QObject::connect(socket, &QAbstractSocket::connected, socket, [this] { ready(); });
        socket->connectToHost(endpoint.host, endpoint.port);
    }
}

RTMPSocketConnection::~RTMPSocketConnection()
{
    // If the owner deleted the socket first, the timer, its child, went with it and must not be
    // touched.
    if (!socket_)
        return;
    QTcpSocket *socket = socket_;
    // Closing emits signals whose handlers use this object, so they are cut before anything else.
    socket->disconnect();
    // The timer may be the one calling us: stop it, the socket deletes it.
    connectTimer_->disconnect();
    connectTimer_->stop();
    if (finishing_ && socket->state() == QAbstractSocket::ConnectedState) {
        // Let the goodbye go out, then close; never wait long for it.
        QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(3000, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        // Unlike abort(), this lets queued bytes go out before it closes.
        socket->disconnectFromHost();
    } else {
        socket->abort();
        // Deleted later because this destructor may be running inside one of the socket's own
        // signals.
        socket->deleteLater();
    }
}

void RTMPSocketConnection::ready()
{
    if (isReady_)
        return;
    // From here on failed() reports a lost connection rather than a failed attempt.
    isReady_ = true;
    connectTimer_->stop();
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (!tls_)
        ::setsockopt(int(socket_->socketDescriptor()), SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
    // Last, so the socket options are already set for whatever the session sends in answer.
    session_.connectionReady(id_);
}

void RTMPSocketConnection::send(const QByteArray &bytes)
{
    if (!socket_ || bytes.isEmpty())
        return;
    if (socket_->write(bytes) != bytes.size()) {
        session_.connectionFailed(id_, RTMPSession::ConnectionFailure::SendError, socket_->errorString());
        return;
    }
    // Counted before the report, which never goes beyond handedOff_.
    handedOff_ += bytes.size();
    reportWritten();
}

void RTMPSocketConnection::reportWritten()
{
    if (!socket_)
        return;
    // Bytes still in Qt's buffers (for TLS, the encrypted ones count too)
    // have not been sent; everything else has reached the kernel.
    qint64 outstanding = socket_->bytesToWrite();
    if (tls_)
        outstanding += static_cast<QSslSocket *>(socket_.data())->encryptedBytesToWrite();
    // With 10000 bytes handed off, 4000 reported and 2500 outstanding, done is 7500 and the
    // session hears of 3500. Encryption adds bytes: 1000 waiting as 1030 would give -30, so the
    // lower bound keeps the count from going back.
    const qint64 done = std::clamp<qint64>(handedOff_ - outstanding, completed_, handedOff_);
    if (done > completed_) {
        const qint64 delta = done - completed_;
        // Updated before the call, so a send() made from within it does not report the same bytes
        // twice.
        completed_ = done;
        session_.connectionSent(id_, delta);
    }
}

void RTMPSocketConnection::finish()
{
    // Nothing closes yet: the owner must drop the object for the destructor to do it.
    finishing_ = true;
}

QString RTMPSocketConnection::describe(QAbstractSocket::SocketError error) const
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("conexão recusada");
    case QAbstractSocket::RemoteHostClosedError:
        return QStringLiteral("o servidor fechou a conexão");
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("servidor não encontrado");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("tempo esgotado");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("erro de rede");
    case QAbstractSocket::SslHandshakeFailedError:
        return certificateProblem_.isEmpty() ? QStringLiteral("falha na negociação TLS") : certificateProblem_;
    default:
        return socket_ ? socket_->errorString() : QString();
    }
}

void RTMPSocketConnection::failed(QAbstractSocket::SocketError error)
{
    using F = RTMPSession::ConnectionFailure;
    // Built first, since the session may drop this connection during the calls below.
    const QString text = describe(error);
    if (!isReady_) {
        // Before ready() only an unknown host counts as waiting; a server that closes during the
        // TLS handshake is a failed attempt.
        session_.connectionFailed(id_, error == QAbstractSocket::HostNotFoundError ? F::Waiting : F::Failed, text);
    } else if (error == QAbstractSocket::RemoteHostClosedError) {
        session_.connectionFailed(id_, F::ClosedByServer, text);
    } else {
        session_.connectionFailed(id_, F::Lost, text);
    }
}

void loadNetworkMonitor()
{
    static bool tried = false;
    // A call made too early or on another thread leaves tried unset, so a later one can still load
    // the monitor.
    if (tried || !QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        return;
    tried = true;
    QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
}

RTMPSocketHost::RTMPSocketHost(QObject *context) : context_(context), waits_(new QObject(context))
{
    // The path monitor is the whole machine's: every change reaches the
    // current connection of each publisher. It speaks of the internet: a
    // server on the local network stays within reach without it.
    if (QNetworkInformation *monitor = QNetworkInformation::instance()) {
        // The context may outlive the host, so the connection is kept for the destructor to cut.
        // Only Disconnected makes the path unusable; an unknown state does not.
        reachability_ = QObject::connect(monitor, &QNetworkInformation::reachabilityChanged, context_,
                         [this](QNetworkInformation::Reachability reachability) {
                             if (session_ && currentId_)
                                 session_->connectionViability(
                                     currentId_, currentLocal_
                                                     || reachability != QNetworkInformation::Reachability::Disconnected);
                         });
    }
}

RTMPSocketHost::~RTMPSocketHost()
{
    // Nothing of ours may fire once the host is gone.
    QObject::disconnect(reachability_);
    delete watchdog_;
    delete waits_;
}

std::unique_ptr<RTMPConnection> RTMPSocketHost::open(const RTMPEndpoint &endpoint, quint64 id)
{
    // Set before the socket exists, so reachability changes are reported under the new id from the
    // start.
    currentId_ = id;
    currentLocal_ = endpoint.onLocalNetwork();
    return std::make_unique<RTMPSocketConnection>(*session_, id, endpoint, context_);
}

void RTMPSocketHost::setWatchdog(bool running)
{
    if (!running) {
        if (watchdog_)
            watchdog_->stop();
        return;
    }
    if (!watchdog_) {
        watchdog_ = new QTimer(context_);
        watchdog_->setTimerType(Qt::PreciseTimer);
        watchdog_->setInterval(1000);
        QObject::connect(watchdog_, &QTimer::timeout, context_, [this] {
            if (session_)
                session_->checkHealth();
        });
    }
    // On a timer already running this starts a full second anew.
    watchdog_->start();
}

void RTMPSocketHost::after(double seconds, std::function<void()> work)
{
    auto *timer = new QTimer(waits_);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // Rounded, not truncated: 1.005 s times 1000 can come out just under 1005 and would lose a
    // millisecond.
    timer->setInterval(int(std::lround(seconds * 1000)));
    QObject::connect(timer, &QTimer::timeout, waits_, [timer, work = std::move(work)] {
        // Asked for before the work, which may end the host and its timers.
        timer->deleteLater();
        work();
    });
    timer->start();
}

} // namespace tvx
