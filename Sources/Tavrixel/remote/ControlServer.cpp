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
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

namespace tvx {

namespace {

using Clock = std::chrono::steady_clock;

// The quick daemon: a small memory per connection, which the library takes
// from the heap (above 32 KiB it maps fresh memory, costly under load), and the
// heads it takes: whole in the first bytes, short and with few items.
constexpr size_t quickMemory = 16 * 1024;
constexpr int quickHead = 4 * 1024;
constexpr qsizetype quickItems = 100;

// Any fixed, valid host: targets and bodies are parsed as parts of a URL.
const QString urlPrefix = QStringLiteral("http://tavrixel.invalid");

// The answer of one request, handed over from whichever thread makes it.
// While the answer is awaited its connection is suspended, so no thread
// waits for it; whoever sets `done` first resumes the connection.
struct Answer {
    std::mutex lock;
    MHD_Connection *connection = nullptr;
    bool suspended = false;  // guarded by lock: set under it, before the suspension
    bool done = false;       // guarded by lock
    bool expired = false;    // guarded by lock: the connection's time ran out first
    int status = 0;
    QByteArray contentType;
    QByteArray body;

    // Ends the wait, once.
    void finish(const std::function<void()> &fill)
    {
        std::lock_guard guard(lock);
        if (done)
            return;
        fill();
        done = true;
        if (suspended)
            MHD_resume_connection(connection);
    }
};

// One accepted connection: when it must end, our own handle on its socket so
// it can be cut from outside without racing the library's close, and the
// answer it waits for, if any.
struct Connection {
    Clock::time_point deadline;
    int socket = -1;
    std::shared_ptr<Answer> waiting;
};

// One request while the library reads it.
struct Exchange {
    QByteArray target;  // as sent, "+" intact
    QByteArray body;
    bool headSeen = false;
    std::shared_ptr<Answer> answer;  // once handed to the handler
};

void expire(Answer &answer)
{
    answer.finish([&answer] { answer.expired = true; });
}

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

// A socket accepted by the gate whose first bytes have not come yet.
struct Unread {
    Clock::time_point deadline;
    sockaddr_storage address{};
    socklen_t length = 0;
};

// Everything the library's callbacks see of one listener. Our own gate
// accepts, and hands each socket to one of two libmicrohttpd daemons: a head
// that came whole and short in its first bytes goes to `quick`; every other
// one (split, slow, long) goes to `full`, which has room for the longest head
// but maps fresh memory for each connection, a cost kept off the common path.
struct ServerDaemon {
    ControlHandler handler;
    ControlServer::Limits limits;
    int listener = -1;  // the gate's; closed by it once retired
    int poll = -1;      // the gate's epoll: the listener, unread sockets, `wake`
    int wake = -1;      // eventfd: retired or stopping
    MHD_Daemon *quick = nullptr;
    MHD_Daemon *full = nullptr;
    std::thread gate;
    std::mutex lock;
    std::set<Connection *> connections;                  // guarded by lock
    std::map<int, Clock::time_point> handed;             // guarded by lock: deadlines of sockets on their way in
    bool retired = false;                                // guarded by lock: no longer listening
    bool gateDone = false;                               // guarded by lock: no socket left in the gate
    bool stopping = false;                               // guarded by lock

    void runGate();
    bool route(int socket, const Unread &unread, bool waited);
    void handTo(MHD_Daemon *mhd, int socket, const Unread &unread);
    void acceptAll(std::map<int, Unread> &unread);

    void signal()
    {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake, &one, sizeof one);
    }

    // The answers awaited by connections whose deadline has passed (or all).
    std::vector<std::shared_ptr<Answer>> overdue(Clock::time_point now)
    {
        std::vector<std::shared_ptr<Answer>> found;
        std::lock_guard guard(lock);
        for (Connection *entry : connections) {
            if (entry->deadline > now)
                continue;
            if (entry->socket >= 0)
                ::shutdown(entry->socket, SHUT_RDWR);
            if (entry->waiting)
                found.push_back(entry->waiting);
        }
        return found;
    }

    bool finished()
    {
        std::lock_guard guard(lock);
        return retired && gateDone && connections.empty() && handed.empty();
    }

    ~ServerDaemon()
    {
        if (gate.joinable()) {
            {
                std::lock_guard guard(lock);
                stopping = true;
            }
            signal();
            gate.join();
        }
        // The library may not stop with a connection still suspended.
        for (const auto &answer : overdue(Clock::time_point::max()))
            expire(*answer);
        for (MHD_Daemon *mhd : {quick, full})
            if (mhd)
                MHD_stop_daemon(mhd);
        for (int fd : {listener, poll, wake})
            if (fd >= 0)
                ::close(fd);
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
        auto *entry = new Connection{Clock::now() + daemon->limits.lifetime, -1, {}};
        const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (info)
            entry->socket = fcntl(info->connect_fd, F_DUPFD_CLOEXEC, 0);
        std::lock_guard guard(daemon->lock);
        // The lifetime counts from the gate's accept.
        if (const auto handed = info ? daemon->handed.find(info->connect_fd) : daemon->handed.end();
            handed != daemon->handed.end()) {
            entry->deadline = handed->second;
            daemon->handed.erase(handed);
        }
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

// `body` must outlive the request: the answer's is held by its exchange until
// the library reports the request completed, so it is sent without a copy.
MHD_Result queue(MHD_Connection *connection, int status, const QByteArray &contentType, const QByteArray &body)
{
    MHD_Response *response =
        MHD_create_response_from_buffer(size_t(body.size()), const_cast<char *>(body.constData()), MHD_RESPMEM_PERSISTENT);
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
        return queue(connection, 204, "text/plain", QByteArray());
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
    if (exchange->answer) {
        // Resumed: the answer came, or the connection's time ran out.
        const Answer &answer = *exchange->answer;
        return answer.expired ? MHD_NO : queue(connection, answer.status, answer.contentType, answer.body);
    }
    auto answer = std::make_shared<Answer>();
    answer->connection = connection;
    exchange->answer = answer;
    // From here the reaper may expire the wait.
    if (const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT))
        if (auto *entry = static_cast<Connection *>(info->socket_context)) {
            std::lock_guard daemonGuard(daemon->lock);
            entry->waiting = answer;
        }
    daemon->handler(requestOf(connection, method, *exchange),
                    [answer](int status, const QByteArray &contentType, const QByteArray &body) {
                        answer->finish([&] {
                            answer->status = status;
                            answer->contentType = contentType;
                            answer->body = body;
                        });
                    });
    std::unique_lock guard(answer->lock);
    if (answer->done)
        return answer->expired ? MHD_NO : queue(connection, answer->status, answer->contentType, answer->body);
    // Wait holding no thread: the answer or the reaper resumes the connection.
    answer->suspended = true;
    MHD_suspend_connection(connection);
    return MHD_YES;
}

} // namespace

// The gate's own loop: accepts, waits for the first bytes of a socket when
// none came with it, and ends sockets that stay silent past their lifetime.
void ServerDaemon::runGate()
{
    std::map<int, Unread> unread;
    bool open = true;
    while (open || !unread.empty()) {
        int timeout = -1;
        if (!unread.empty()) {
            Clock::time_point first = Clock::time_point::max();
            for (const auto &[socket, entry] : unread)
                first = std::min(first, entry.deadline);
            timeout = int(std::clamp<long long>(
                std::chrono::ceil<std::chrono::milliseconds>(first - Clock::now()).count(), 0, 1000));
        }
        epoll_event events[64];
        const int count = epoll_wait(poll, events, 64, timeout);
        for (int i = 0; i < count; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wake) {
                uint64_t value = 0;
                [[maybe_unused]] const ssize_t got = ::read(wake, &value, sizeof value);
                std::lock_guard guard(lock);
                if (stopping) {
                    for (const auto &[socket, entry] : unread)
                        ::close(socket);
                    return;
                }
                if (retired && open) {
                    epoll_ctl(poll, EPOLL_CTL_DEL, listener, nullptr);
                    ::close(listener);
                    listener = -1;
                    open = false;
                }
            } else if (fd == listener) {
                acceptAll(unread);
            } else if (const auto it = unread.find(fd); it != unread.end()) {
                epoll_ctl(poll, EPOLL_CTL_DEL, fd, nullptr);
                const Unread entry = it->second;
                unread.erase(it);
                route(fd, entry, true);
            }
        }
        const auto now = Clock::now();
        for (auto it = unread.begin(); it != unread.end();) {
            if (it->second.deadline > now) {
                ++it;
                continue;
            }
            epoll_ctl(poll, EPOLL_CTL_DEL, it->first, nullptr);
            ::close(it->first);
            it = unread.erase(it);
        }
    }
    std::lock_guard guard(lock);
    gateDone = true;
}

void ServerDaemon::acceptAll(std::map<int, Unread> &unread)
{
    for (;;) {
        Unread entry;
        entry.length = sizeof entry.address;
        const int socket = accept4(listener, reinterpret_cast<sockaddr *>(&entry.address), &entry.length,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        entry.deadline = Clock::now() + limits.lifetime;
        if (route(socket, entry, false))
            continue;
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP;
        event.data.fd = socket;
        if (epoll_ctl(poll, EPOLL_CTL_ADD, socket, &event) == 0)
            unread.emplace(socket, entry);
        else
            ::close(socket);
    }
}

// True when the bytes hold a whole head that fits the quick daemon's memory:
// the head itself, one entry of the library's for each line and each query
// item, and the answer's head.
bool fitsQuick(std::string_view bytes)
{
    const size_t end = bytes.find("\r\n\r\n");
    if (end == std::string_view::npos)
        return false;
    const std::string_view head = bytes.substr(0, end);
    return std::count(head.begin(), head.end(), '\n') + std::count(head.begin(), head.end(), '&') <= quickItems;
}

// Hands the socket on, or leaves it to wait for its first bytes (false).
bool ServerDaemon::route(int socket, const Unread &unread, bool waited)
{
    char bytes[quickHead + 4];
    const ssize_t seen = ::recv(socket, bytes, sizeof bytes, MSG_PEEK | MSG_DONTWAIT);
    if (seen < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !waited)
        return false;
    const bool quickly = seen > 0 && fitsQuick(std::string_view(bytes, size_t(seen)));
    handTo(quickly ? quick : full, socket, unread);
    return true;
}

void ServerDaemon::handTo(MHD_Daemon *mhd, int socket, const Unread &unread)
{
    {
        std::lock_guard guard(lock);
        handed[socket] = unread.deadline;
    }
    // The library owns the socket from here, and closes it when it fails.
    if (MHD_add_connection(mhd, socket, reinterpret_cast<const sockaddr *>(&unread.address), unread.length) != MHD_YES) {
        std::lock_guard guard(lock);
        handed.erase(socket);
    }
}

// Cuts connections past their lifetime, however far they got, and ends
// listeners that were replaced once their last connection is gone.
void ControlServer::Core::reap()
{
    std::unique_lock guard(lock);
    while (!ending) {
        std::vector<std::shared_ptr<ServerDaemon>> finished;
        std::vector<std::shared_ptr<Answer>> overdue;
        const auto now = Clock::now();
        for (auto it = all.begin(); it != all.end();) {
            for (auto &answer : (*it)->overdue(now))
                overdue.push_back(std::move(answer));
            if ((*it)->finished()) {
                finished.push_back(*it);
                it = all.erase(it);
            } else {
                ++it;
            }
        }
        guard.unlock();
        for (const auto &answer : overdue)
            expire(*answer);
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
    core_->current.reset();
    all.clear();  // each stop joins its connections, which give up waiting at once
}

namespace {

// Our listening socket on every interface (IPv6 and IPv4 when the machine has
// both), or on loopback only; -1 with errno set when it cannot be had.
int listenOn(quint16 port, bool loopbackOnly)
{
    const auto bound = [](int fd, const sockaddr *address, socklen_t length) {
        const int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, address, length) == 0 && ::listen(fd, SOMAXCONN) == 0)
            return fd;
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    };
    if (!loopbackOnly) {
        const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            const int no = 0;
            setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
            sockaddr_in6 any{};
            any.sin6_family = AF_INET6;
            any.sin6_port = htons(port);
            any.sin6_addr = in6addr_any;
            const int listener = bound(fd, reinterpret_cast<sockaddr *>(&any), sizeof any);
            if (listener >= 0 || errno == EADDRINUSE || errno == EACCES)
                return listener;
        }
        // A machine without IPv6.
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
    return bound(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
}

MHD_Daemon *startDaemon(ServerDaemon *daemon, size_t memory)
{
    const auto lifetime = std::chrono::ceil<std::chrono::seconds>(daemon->limits.lifetime).count();
    const unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME
                           | MHD_USE_NO_LISTEN_SOCKET | MHD_USE_SUPPRESS_DATE_NO_CLOCK;
    return MHD_start_daemon(flags, 0, nullptr, nullptr, &onRequest, daemon, MHD_OPTION_URI_LOG_CALLBACK, &onTarget,
                            nullptr, MHD_OPTION_NOTIFY_COMPLETED, &onCompleted, nullptr, MHD_OPTION_NOTIFY_CONNECTION,
                            &onConnection, daemon, MHD_OPTION_CONNECTION_TIMEOUT,
                            unsigned(std::max<long long>(1, lifetime)), MHD_OPTION_CONNECTION_MEMORY_LIMIT, memory,
                            MHD_OPTION_CONNECTION_LIMIT, 1000u, MHD_OPTION_END);
}

} // namespace

void ControlServer::start(quint16 port)
{
    calltrace::note(QStringLiteral("controlServer.start %1").arg(port));
    cancel();
    auto daemon = std::make_shared<ServerDaemon>();
    daemon->handler = core_->handler;
    daemon->limits = core_->limits;
    daemon->listener = listenOn(port, core_->limits.loopbackOnly);
    if (daemon->listener < 0) {
        const int error = errno;
        if (onStatus)
            onStatus(false, QStringLiteral("Não abriu a porta %1: %2").arg(port).arg(describe(error)));
        return;
    }
    daemon->quick = startDaemon(daemon.get(), quickMemory);
    // The longest head and the library's bookkeeping; a longer head closes the connection.
    daemon->full = startDaemon(daemon.get(), size_t(headLimit) + 16 * 1024);
    daemon->poll = epoll_create1(EPOLL_CLOEXEC);
    daemon->wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    bool ready = daemon->quick && daemon->full && daemon->poll >= 0 && daemon->wake >= 0;
    for (const int fd : {daemon->listener, daemon->wake}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ready = ready && epoll_ctl(daemon->poll, EPOLL_CTL_ADD, fd, &event) == 0;
    }
    if (!ready) {
        const int error = errno;
        if (onStatus)
            onStatus(false, QStringLiteral("Não abriu a porta %1: %2").arg(port).arg(describe(error)));
        return;
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(daemon->listener, reinterpret_cast<sockaddr *>(&bound), &length);
    core_->port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port)
                                              : ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    daemon->gate = std::thread([raw = daemon.get()] {
        pthread_setname_np(pthread_self(), "tavrixel.portao");
        raw->runGate();
    });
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
    ServerDaemon &daemon = *core_->current;
    {
        std::lock_guard guard(daemon.lock);
        daemon.retired = true;
        // Refuses new clients at once; the gate closes the socket.
        ::shutdown(daemon.listener, SHUT_RDWR);
    }
    daemon.signal();
    core_->current.reset();
    core_->port = 0;
}

bool ControlServer::listening() const { return core_->current != nullptr; }

quint16 ControlServer::port() const { return core_->port; }

} // namespace tvx
