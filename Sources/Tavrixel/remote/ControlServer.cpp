#include "remote/ControlServer.h"

#include "core/CallTrace.h"

#include <QHostAddress>
#include <QUrl>
#include <QUrlQuery>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace tvx {

namespace {

using Clock = std::chrono::steady_clock;

// Any fixed, valid host: targets and bodies are parsed as parts of a URL.
const QString urlPrefix = QStringLiteral("http://tavrixel.invalid");

// One accepted connection: when it must end, and our own handle on its socket
// so it can be cut from outside without racing the library's close.
struct Connection {
    Clock::time_point deadline;
    int socket = -1;
};

// The answer of one request, handed over from whichever thread makes it.
struct Answer {
    std::mutex lock;
    std::condition_variable ready;
    bool done = false;  // guarded by lock
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// One request while the library reads it.
struct Exchange {
    QByteArray target;  // as sent, "+" intact
    QByteArray body;
    bool headSeen = false;
};

QString trimmed(const char *value)
{
    QString text = value ? QString::fromUtf8(value) : QString();
    qsizetype begin = 0, end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(begin, end - begin);
}

// Each item of a form or query text; a later name wins. Nothing when the text
// is not a valid URL part.
void addItems(const QString &url, QHash<QString, QString> &params, QString *path = nullptr)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) {
        if (path)
            *path = QStringLiteral("/");
        return;
    }
    if (path)
        *path = parsed.path(QUrl::FullyDecoded);
    // QUrlQuery keeps "+" as "+"; only percent escapes are decoded.
    const QUrlQuery query(parsed.query(QUrl::FullyEncoded));
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
        params.insert(name, value);
}

QString peerOf(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr)
        return {};
    QHostAddress address(info->client_addr);
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
    return address.toString();
}

// The operator reads why the port did not open, in Portuguese.
QString describe(int error)
{
    switch (error) {
    case EADDRINUSE:
        return QStringLiteral("a porta já está em uso por outro programa");
    case EACCES:
    case EPERM:
        return QStringLiteral("sem permissão para usar esta porta");
    case EADDRNOTAVAIL:
        return QStringLiteral("endereço indisponível");
    default:
        return QStringLiteral("erro do sistema %1").arg(error);
    }
}

} // namespace

// Everything the library's callbacks see of one listener.
struct ServerDaemon {
    ControlHandler handler;
    ControlServer::Limits limits;
    MHD_Daemon *mhd = nullptr;
    std::mutex lock;
    std::set<Connection *> connections;  // guarded by lock
    bool retired = false;                // guarded by lock: no longer listening
    std::atomic<bool> stopping = false;  // waiting connections give up at once

    ~ServerDaemon()
    {
        if (mhd)
            MHD_stop_daemon(mhd);
    }
};

struct ControlServer::Core {
    ControlHandler handler;
    Limits limits;
    std::shared_ptr<ServerDaemon> current;        // main thread only
    quint16 port = 0;                              // main thread only
    std::mutex lock;
    std::condition_variable wake;
    std::vector<std::shared_ptr<ServerDaemon>> all;  // guarded by lock: current and retired
    bool ending = false;                             // guarded by lock
    std::thread reaper;

    void reap();
};

namespace {

void *onTarget(void *, const char *uri, MHD_Connection *)
{
    auto *exchange = new Exchange;
    exchange->target = QByteArray(uri ? uri : "");
    return exchange;
}

void onCompleted(void *, MHD_Connection *, void **context, MHD_RequestTerminationCode)
{
    delete static_cast<Exchange *>(*context);
    *context = nullptr;
}

void onConnection(void *cls, MHD_Connection *connection, void **context, MHD_ConnectionNotificationCode code)
{
    auto *daemon = static_cast<ServerDaemon *>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        auto *entry = new Connection{Clock::now() + daemon->limits.lifetime, -1};
        if (const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD))
            entry->socket = fcntl(info->connect_fd, F_DUPFD_CLOEXEC, 0);
        std::lock_guard guard(daemon->lock);
        daemon->connections.insert(entry);
        *context = entry;
        return;
    }
    auto *entry = static_cast<Connection *>(*context);
    if (!entry)
        return;
    {
        std::lock_guard guard(daemon->lock);
        daemon->connections.erase(entry);
    }
    if (entry->socket >= 0)
        ::close(entry->socket);
    delete entry;
    *context = nullptr;
}

MHD_Result queue(MHD_Connection *connection, int status, const QByteArray &contentType, const QByteArray &body)
{
    MHD_Response *response =
        MHD_create_response_from_buffer(size_t(body.size()), const_cast<char *>(body.constData()), MHD_RESPMEM_MUST_COPY);
    if (!response)
        return MHD_NO;
    MHD_add_response_header(response, "Content-Type", contentType.constData());
    MHD_add_response_header(response, "Cache-Control", "no-store");
    MHD_add_response_header(response, "Connection", "close");
    const MHD_Result result = MHD_queue_response(connection, unsigned(status), response);
    MHD_destroy_response(response);
    return result;
}

ControlRequest requestOf(MHD_Connection *connection, const char *method, const Exchange &exchange)
{
    ControlRequest request;
    request.method = QString::fromUtf8(method).toUpper();
    addItems(urlPrefix + QString::fromUtf8(exchange.target), request.params, &request.path);
    if (!exchange.body.isEmpty())
        addItems(urlPrefix + QStringLiteral("/?") + QString::fromUtf8(exchange.body), request.params);
    if (const char *pin = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-TVX-PIN"))
        request.params.insert(QStringLiteral("_pin"), trimmed(pin));
    request.origin = trimmed(MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Origin"));
    request.host = trimmed(MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Host"));
    request.peer = peerOf(connection);
    return request;
}

// Runs on the connection's own thread, so waiting for the answer holds up
// no other client.
MHD_Result onRequest(void *cls, MHD_Connection *connection, const char *, const char *method, const char *,
                     const char *upload, size_t *uploadSize, void **context)
{
    auto *daemon = static_cast<ServerDaemon *>(cls);
    auto *exchange = static_cast<Exchange *>(*context);
    if (!exchange)
        return MHD_NO;
    if (!exchange->headSeen && QByteArray(method).toUpper() == "OPTIONS")
        return queue(connection, 204, "text/plain", {});
    if (*uploadSize > 0) {
        const qsizetype room = ControlServer::bodyLimit - exchange->body.size();
        exchange->body.append(upload, std::min<qsizetype>(room, qsizetype(*uploadSize)));
        *uploadSize = 0;
        return MHD_YES;
    }
    if (!exchange->headSeen) {
        // The first call only announces the head; the body, if any, follows.
        exchange->headSeen = true;
        return MHD_YES;
    }
    Clock::time_point deadline = Clock::now() + daemon->limits.lifetime;
    if (const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT))
        if (auto *entry = static_cast<Connection *>(info->socket_context))
            deadline = entry->deadline;
    auto answer = std::make_shared<Answer>();
    daemon->handler(requestOf(connection, method, *exchange),
                    [answer](int status, const QByteArray &contentType, const QByteArray &body) {
                        std::lock_guard guard(answer->lock);
                        if (answer->done)
                            return;
                        answer->status = status;
                        answer->contentType = contentType;
                        answer->body = body;
                        answer->done = true;
                        answer->ready.notify_all();
                    });
    std::unique_lock guard(answer->lock);
    while (!answer->done && !daemon->stopping && Clock::now() < deadline)
        answer->ready.wait_until(guard, std::min(deadline, Clock::now() + std::chrono::milliseconds(100)));
    if (!answer->done)
        return MHD_NO;
    return queue(connection, answer->status, answer->contentType, answer->body);
}

} // namespace

// Cuts connections past their lifetime, however far they got, and ends
// listeners that were replaced once their last connection is gone.
void ControlServer::Core::reap()
{
    std::unique_lock guard(lock);
    while (!ending) {
        std::vector<std::shared_ptr<ServerDaemon>> finished;
        const auto now = Clock::now();
        for (auto it = all.begin(); it != all.end();) {
            std::lock_guard daemonGuard((*it)->lock);
            for (Connection *entry : (*it)->connections)
                if (entry->deadline <= now && entry->socket >= 0)
                    ::shutdown(entry->socket, SHUT_RDWR);
            if ((*it)->retired && (*it)->connections.empty()) {
                finished.push_back(*it);
                it = all.erase(it);
            } else {
                ++it;
            }
        }
        guard.unlock();
        finished.clear();  // stops those listeners, outside the lock
        guard.lock();
        wake.wait_for(guard, std::chrono::milliseconds(200));
    }
}

ControlServer::ControlServer(ControlHandler handler, Limits limits) : core_(std::make_unique<Core>())
{
    core_->handler = std::move(handler);
    core_->limits = limits;
    core_->reaper = std::thread([core = core_.get()] {
        pthread_setname_np(pthread_self(), "tavrixel.contro");
        core->reap();
    });
}

ControlServer::~ControlServer()
{
    std::vector<std::shared_ptr<ServerDaemon>> all;
    {
        std::lock_guard guard(core_->lock);
        core_->ending = true;
        all.swap(core_->all);
        core_->wake.notify_all();
    }
    core_->reaper.join();
    for (auto &daemon : all)
        daemon->stopping = true;
    core_->current.reset();
    all.clear();  // each stop joins its connections, which give up waiting at once
}

void ControlServer::start(quint16 port)
{
    calltrace::note(QStringLiteral("controlServer.start %1").arg(port));
    cancel();
    auto daemon = std::make_shared<ServerDaemon>();
    daemon->handler = core_->handler;
    daemon->limits = core_->limits;
    const auto lifetime = std::chrono::ceil<std::chrono::seconds>(core_->limits.lifetime).count();
    unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL | MHD_USE_ITC
                     | MHD_USE_SUPPRESS_DATE_NO_CLOCK;
    sockaddr_in loopback{};
    loopback.sin_family = AF_INET;
    loopback.sin_port = htons(port);
    loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool dual = !core_->limits.loopbackOnly;
    errno = 0;
    // The head and the library's bookkeeping fit; a longer head closes the connection.
    const size_t memory = size_t(headLimit) + 16 * 1024;
    const auto open = [&](unsigned extra) {
        return MHD_start_daemon(
            flags | extra, port, nullptr, nullptr, &onRequest, daemon.get(), MHD_OPTION_URI_LOG_CALLBACK, &onTarget,
            nullptr, MHD_OPTION_NOTIFY_COMPLETED, &onCompleted, nullptr, MHD_OPTION_NOTIFY_CONNECTION, &onConnection,
            daemon.get(), MHD_OPTION_CONNECTION_TIMEOUT, unsigned(std::max<long long>(1, lifetime)),
            MHD_OPTION_CONNECTION_MEMORY_LIMIT, memory, MHD_OPTION_CONNECTION_LIMIT, 1000u,
            MHD_OPTION_THREAD_STACK_SIZE, size_t(512 * 1024), MHD_OPTION_SOCK_ADDR,
            dual ? nullptr : reinterpret_cast<sockaddr *>(&loopback), MHD_OPTION_END);
    };
    daemon->mhd = open(dual ? MHD_USE_DUAL_STACK : 0);
    int error = errno;
    if (!daemon->mhd && dual && error != EADDRINUSE && error != EACCES) {
        errno = 0;
        daemon->mhd = open(0);  // a machine without IPv6
        error = errno;
    }
    if (!daemon->mhd) {
        if (onStatus)
            onStatus(false, QStringLiteral("Não abriu a porta %1: %2").arg(port).arg(describe(error)));
        return;
    }
    if (const MHD_DaemonInfo *info = MHD_get_daemon_info(daemon->mhd, MHD_DAEMON_INFO_BIND_PORT))
        core_->port = info->port;
    core_->current = daemon;
    {
        std::lock_guard guard(core_->lock);
        core_->all.push_back(daemon);
    }
    if (onStatus)
        onStatus(true, QStringLiteral("Ouvindo na porta %1").arg(core_->port));
}

void ControlServer::cancel()
{
    calltrace::note(QStringLiteral("controlServer.cancel"));
    if (!core_->current)
        return;
    const MHD_socket listener = MHD_quiesce_daemon(core_->current->mhd);
    if (listener != MHD_INVALID_SOCKET) {
        // The listener thread may still be polling it, which keeps the socket
        // open past close(): shutting it down refuses new clients at once.
        ::shutdown(listener, SHUT_RDWR);
        ::close(listener);
    }
    {
        std::lock_guard guard(core_->current->lock);
        core_->current->retired = true;
    }
    core_->current.reset();
    core_->port = 0;
}

bool ControlServer::listening() const { return core_->current != nullptr; }

quint16 ControlServer::port() const { return core_->port; }

} // namespace tvx
