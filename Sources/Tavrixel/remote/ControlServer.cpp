#include "remote/ControlServer.h"

#include "core/CallTrace.h"
#include "remote/ConnectionGate.h"
#include "remote/ControlAccess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>
#include <QUrl>
#include <QUrlQuery>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tvx {

namespace {

using Clock = ConnectionGate::Clock;

static_assert(ControlServer::headLimit == ConnectionGate::headLimit && ControlServer::bodyLimit == ConnectionGate::bodyLimit);

constexpr char jsonType[] = "application/json; charset=utf-8";

// A refusal with its reason for the operator.
QByteArray refusedFor(const QString &reason) { return ConnectionGate::refusal(reason); }

// No page elsewhere may show ours in a frame, where a decoy over it would
// take the operator's taps.
constexpr const char *frameRule = "frame-ancestors 'none'";

// Any fixed, valid host: targets and bodies are parsed as parts of a URL.
constexpr QLatin1StringView urlPrefix("http://tavrixel.invalid");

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

    bool hasExpired()
    {
        std::lock_guard guard(lock);
        return expired;
    }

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

// One request while the library reads it.
struct Exchange {
    QByteArray target;  // as sent, "+" intact
    QByteArray body;
    bool bodyCut = false;  // more came than the limit keeps
    bool headSeen = false;
    ControlRequest request;  // from the head; the body's items join it at the end
    int refused = 0;         // the status of a request refused, with its answer:
    QByteArray refusalType;
    QByteArray refusal;
    std::shared_ptr<Answer> lookup;  // while the name it was sent to is looked up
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

// Each item of a form or query text; a later name wins. Nothing, and false,
// when the text is not a valid URL part.
bool addItems(const QString &url, QHash<QString, QString> &params, QString *path = nullptr)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid()) {
        if (path)
            *path = QStringLiteral("/");
        return false;
    }
    if (path)
        *path = parsed.path(QUrl::FullyDecoded);
    // QUrlQuery keeps "+" as "+"; only percent escapes are decoded.
    const QUrlQuery query(parsed.query(QUrl::FullyEncoded));
    for (const auto &[name, value] : query.queryItems(QUrl::FullyDecoded))
        params.insert(name, value);
    return true;
}

QString peerOf(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return info && info->client_addr ? ConnectionGate::peerOf(info->client_addr) : QString();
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

QString bodyTooLarge()
{
    return QStringLiteral("Corpo do pedido grande demais (máximo de %1 KiB).").arg(ControlServer::bodyLimit / 1024);
}

} // namespace

// Everything the library's callbacks see of one listener: its gate, which
// accepts and hands each connection whose head it has read to one of two
// libmicrohttpd daemons: a head that is short, with few items, goes to
// `quick`; every other one to `full`, which has room for the longest head
// but maps fresh memory for each connection, a cost kept off the common path.
struct ServerDaemon {
    ControlHandler handler;
    ControlServer::Limits limits;
    MHD_Daemon *quick = nullptr;
    MHD_Daemon *full = nullptr;
    std::unique_ptr<ConnectionGate> gate;

    ~ServerDaemon()
    {
        if (!gate)
            return;
        gate->stop();
        // The library may not stop with a connection still suspended: with
        // the gate stopped none suspends any more, and those that wait are
        // resumed here, which its stop completes.
        for (const auto &end : gate->overdue(Clock::time_point::max()))
            end();
        for (MHD_Daemon *mhd : {quick, full})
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
    ConnectionGate &gate = *static_cast<ServerDaemon *>(cls)->gate;
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        *context = gate.adopt(info ? info->connect_fd : -1);
        return;
    }
    if (auto *held = static_cast<ConnectionGate::Held *>(*context))
        gate.closed(held);
    *context = nullptr;
}

ConnectionGate::Held *heldOf(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<ConnectionGate::Held *>(info->socket_context) : nullptr;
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
    MHD_add_response_header(response, "Content-Security-Policy", frameRule);
    MHD_add_response_header(response, "X-Frame-Options", "DENY");
    const MHD_Result result = MHD_queue_response(connection, unsigned(status), response);
    MHD_destroy_response(response);
    return result;
}

QString header(MHD_Connection *connection, const char *name)
{
    return trimmed(MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name));
}

// A JSON value as the text a form would carry for it: numbers as written,
// true and false as 1 and 0, arrays and objects as compact JSON; nothing for null.
std::optional<QString> formText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double: {
        const QVariant number = value.toVariant();
        if (number.typeId() == QMetaType::LongLong)
            return QString::number(number.toLongLong());
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    default:
        return std::nullopt;
    }
}

// Adds the body's items to `params`: a JSON object when the Content-Type says
// JSON or the body begins with "{" (Companion sends JSON by default), else a
// form. Why not, when a body was sent and nothing could be read from it, or
// when it names a parameter without a value (null), so a request is never run
// without the parameters it was sent with. An empty body, or an empty JSON
// object, says there is none.
std::optional<QString> addBody(const QByteArray &body, const QString &contentType, QHash<QString, QString> &params)
{
    const QByteArray text = body.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    const QString type = contentType.section(u';', 0, 0).trimmed().toLower();
    if (type == QStringLiteral("application/json") || type.endsWith(QStringLiteral("+json")) || text.startsWith('{')) {
        const QString notObject = QStringLiteral("O corpo JSON deve ser um objeto com os parâmetros, como {\"index\": 3}.");
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError) {
            // Qt reads only an object or an array as a document: a value
            // alone (null, a text, a number) is JSON all the same.
            const QJsonDocument alone = QJsonDocument::fromJson('[' + text + ']');
            if (alone.isArray() && alone.array().size() == 1)
                return notObject;
            return QStringLiteral("Corpo JSON ilegível (erro no caractere %1).").arg(error.offset + 1);
        }
        if (!document.isObject())
            return notObject;
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::optional<QString> value = formText(it.value());
            if (!value)
                return QStringLiteral("Parâmetro \"%1\" sem valor (null): envie um valor ou deixe-o de fora.")
                    .arg(it.key());
            params.insert(it.key(), *value);
        }
        return std::nullopt;
    }
    QHash<QString, QString> items;
    addItems(urlPrefix + QStringLiteral("/?") + QString::fromUtf8(body), items);
    bool named = false;
    for (auto it = items.begin(); it != items.end(); ++it) {
        params.insert(it.key(), it.value());
        named = named || !it.key().isEmpty();
    }
    if (named)
        return std::nullopt;
    return QStringLiteral("Corpo do pedido ilegível: use JSON ou nome=valor.");
}

// Every "%" followed by two hexadecimal digits, which the URL parser does
// not check everywhere.
bool wellEscaped(const QByteArray &text)
{
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    for (qsizetype i = text.indexOf('%'); i >= 0; i = text.indexOf('%', i + 1))
        if (i + 2 >= text.size() || !hex(text[i + 1]) || !hex(text[i + 2]))
            return false;
    return true;
}

// Whether a target that cannot be read is one under /api, which must be told
// why rather than shown the page.
bool underApi(const QByteArray &target)
{
    qsizetype end = target.size();
    for (const char stop : {'?', '#'})
        if (const qsizetype at = target.indexOf(stop); at >= 0)
            end = std::min(end, at);
    for (const QByteArray &segment : target.left(end).split('/'))
        if (!segment.isEmpty())
            return QByteArray::fromPercentEncoding(segment) == "api";
    return false;
}

void refuse(Exchange &exchange, int status, const QByteArray &body, const QByteArray &type = jsonType)
{
    exchange.refused = status;
    exchange.refusal = body;
    exchange.refusalType = type;
}

// The request as its head tells it: the target's path and items, and the
// headers read here. A target under /api that cannot be read is refused.
void readHead(MHD_Connection *connection, const char *method, Exchange &exchange)
{
    ControlRequest &request = exchange.request;
    request.method = QString::fromUtf8(method).toUpper();
    const bool readable = addItems(urlPrefix + QString::fromUtf8(exchange.target), request.params, &request.path)
                          && wellEscaped(exchange.target);
    if (!readable && underApi(exchange.target)) {
        request.path = QStringLiteral("/api");
        refuse(exchange, 400,
               refusedFor(QStringLiteral("Endereço do pedido ilegível: confira os escapes com %, como %20 para "
                                         "um espaço.")));
    }
    request.origin = header(connection, "Origin");
    request.host = header(connection, "Host");
    request.referer = header(connection, "Referer");
    request.fetchSite = header(connection, "Sec-Fetch-Site").toLower();
    request.fetchMode = header(connection, "Sec-Fetch-Mode").toLower();
    request.userAgent = header(connection, "User-Agent");
    request.panelMark = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-TVX-Painel") != nullptr;
    request.peer = peerOf(connection);
}

// Adds the body's items and the headers that win over them; false, with
// the answer kept in `exchange`, when the body could not be read.
bool readBody(MHD_Connection *connection, Exchange &exchange)
{
    ControlRequest &request = exchange.request;
    if (exchange.bodyCut) {
        refuse(exchange, 413, refusedFor(bodyTooLarge()));
        return false;
    }
    if (const std::optional<QString> why = addBody(exchange.body, header(connection, "Content-Type"), request.params)) {
        refuse(exchange, 400, refusedFor(*why));
        return false;
    }
    if (const char *pin = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-TVX-PIN"))
        request.params.insert(QStringLiteral("_pin"), trimmed(pin));
    if (const char *token = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "X-TVX-TOKEN"))
        request.params.insert(QStringLiteral("_token"), trimmed(token));
    return true;
}

// Has the gate end the wait for `answer` with `end`, at the connection's
// lifetime or at `until`, or when it cuts the connection to make room;
// false, with the wait ended, once the listener is stopping: the library
// may not stop with a connection suspended, so nothing new waits then.
bool watch(ServerDaemon *daemon, MHD_Connection *connection, const std::shared_ptr<Answer> &answer,
           std::function<void()> end, Clock::time_point until = Clock::time_point::max())
{
    answer->connection = connection;
    ConnectionGate::Held *held = heldOf(connection);
    if (held && daemon->gate->await(held, std::move(end), until))
        return true;
    expire(*answer);
    return false;
}

// Suspends the connection until `answer` is done, unless it is already;
// false when it is.
bool suspendFor(MHD_Connection *connection, Answer &answer)
{
    std::unique_lock guard(answer.lock);
    if (answer.done)
        return false;
    // Wait holding no thread: the answer or the reaper resumes the connection.
    answer.suspended = true;
    MHD_suspend_connection(connection);
    return true;
}

// Whether the request's name is this machine's; none while it is looked up,
// the connection then suspended until the answer (or its lifetime) comes.
std::optional<bool> ownName(ServerDaemon *daemon, MHD_Connection *connection, Exchange &exchange)
{
    const QString &host = exchange.request.host;
    if (exchange.lookup) {
        exchange.lookup.reset();
        return ControlAccess::hostName(host) == ControlAccess::Name::own;
    }
    ControlAccess::Name name = ControlAccess::hostName(host);
    if (name == ControlAccess::Name::asking) {
        auto lookup = std::make_shared<Answer>();
        name = ControlAccess::hostName(host, [lookup] { lookup->finish([] {}); });
        if (name == ControlAccess::Name::asking) {
            exchange.lookup = lookup;
            // Ended, the wait leaves the name as another's: the client is
            // told which addresses to use.
            if (!watch(daemon, connection, lookup, [lookup] { lookup->finish([] {}); },
                       Clock::now() + ControlAccess::lookupWait)
                || suspendFor(connection, *lookup))
                return std::nullopt;
            exchange.lookup.reset();
            name = ControlAccess::hostName(host);
        }
    }
    return name == ControlAccess::Name::own;
}

// Runs on the daemon's polling thread, shared by its connections: nothing
// here waits, for an answer or a lookup, but with the connection suspended.
MHD_Result onRequest(void *cls, MHD_Connection *connection, const char *, const char *method, const char *,
                     const char *upload, size_t *uploadSize, void **context)
{
    auto *daemon = static_cast<ServerDaemon *>(cls);
    auto *exchange = static_cast<Exchange *>(*context);
    if (!exchange)
        return MHD_NO;
    if (!exchange->headSeen && QByteArray(method).toUpper() == "OPTIONS")
        return queue(connection, 204, "text/plain", QByteArray());
    if (!exchange->headSeen) {
        // The first call only announces the head; the body, if any, follows.
        // A page of another site is refused before its body is read.
        exchange->headSeen = true;
        readHead(connection, method, *exchange);
        if (!exchange->refused)
            if (const ControlAccess::Refusal refusal = ControlAccess::crossSite(exchange->request); refusal.status)
                refuse(*exchange, refusal.status, refusedFor(refusal.reason));
        return MHD_YES;
    }
    if (*uploadSize > 0) {
        if (!exchange->refused) {
            const qsizetype room = ControlServer::bodyLimit - exchange->body.size();
            exchange->body.append(upload, std::min<qsizetype>(room, qsizetype(*uploadSize)));
            exchange->bodyCut = exchange->bodyCut || qsizetype(*uploadSize) > room;
        }
        *uploadSize = 0;
        return MHD_YES;
    }
    if (exchange->answer) {
        // Resumed: the answer came, or the connection's time ran out.
        const Answer &answer = *exchange->answer;
        return answer.expired ? MHD_NO : queue(connection, answer.status, answer.contentType, answer.body);
    }
    if (exchange->lookup && exchange->lookup->expired)
        return MHD_NO;
    if (!exchange->refused) {
        const std::optional<bool> own = ownName(daemon, connection, *exchange);
        if (!own)
            return exchange->lookup->hasExpired() ? MHD_NO : MHD_YES;
        if (!*own) {
            QByteArray type;
            const QByteArray body =
                ControlAccess::foreignNameAnswer(exchange->request.host, exchange->request.path, &type);
            refuse(*exchange, 403, body, type);
        }
    }
    if (exchange->refused || !readBody(connection, *exchange))
        return queue(connection, exchange->refused, exchange->refusalType, exchange->refusal);
    // Past its name's lookup, which a newcomer may cut as it cuts a slow body.
    if (ConnectionGate::Held *held = heldOf(connection))
        daemon->gate->markWhole(held);
    auto answer = std::make_shared<Answer>();
    exchange->answer = answer;
    // From here the reaper may expire the wait.
    if (!watch(daemon, connection, answer, [answer] { expire(*answer); }))
        return MHD_NO;
    daemon->handler(exchange->request,
                    [answer](int status, const QByteArray &contentType, const QByteArray &body) {
                        answer->finish([&] {
                            answer->status = status;
                            answer->contentType = contentType;
                            answer->body = body;
                        });
                    });
    if (suspendFor(connection, *answer))
        return MHD_YES;
    return answer->expired ? MHD_NO : queue(connection, answer->status, answer->contentType, answer->body);
}

} // namespace

// Cuts connections past their lifetime, however far they got, and ends
// listeners that were replaced once their last connection is gone.
void ControlServer::Core::reap()
{
    std::unique_lock guard(lock);
    while (!ending) {
        std::vector<std::shared_ptr<ServerDaemon>> finished;
        std::vector<std::function<void()>> overdue;
        const auto now = Clock::now();
        for (auto it = all.begin(); it != all.end();) {
            for (auto &end : (*it)->gate->overdue(now))
                overdue.push_back(std::move(end));
            if ((*it)->gate->finished()) {
                finished.push_back(*it);
                it = all.erase(it);
            } else {
                ++it;
            }
        }
        guard.unlock();
        for (const auto &end : overdue)
            end();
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

std::pair<int, int> ControlServer::caps(const Limits &limits)
{
    // Each connection takes up to two descriptors (its socket and our handle
    // on it): a quarter of the process's at most, so that a flood leaves the
    // rest of the application its files, devices and sockets.
    rlimit descriptors{};
    const rlim_t soft = getrlimit(RLIMIT_NOFILE, &descriptors) == 0 ? descriptors.rlim_cur : 1024;
    const int total = limits.connections > 0
                          ? limits.connections
                          : int(std::clamp<rlim_t>(soft / 8, 16, 1000));
    const int perAddress = limits.perAddress > 0 ? limits.perAddress : std::clamp(total / 4, 8, 64);
    return {total, perAddress};
}

void ControlServer::start(quint16 port)
{
    calltrace::note(QStringLiteral("controlServer.start %1").arg(port));
    cancel();
    const auto failed = [this, port](int error) {
        if (onStatus)
            onStatus(false, QStringLiteral("Não abriu a porta %1: %2").arg(port).arg(describe(error)));
    };
    const int listener = listenOn(port, core_->limits.loopbackOnly);
    if (listener < 0)
        return failed(errno);
    auto daemon = std::make_shared<ServerDaemon>();
    daemon->handler = core_->handler;
    daemon->limits = core_->limits;
    const auto [total, perAddress] = caps(core_->limits);
    ServerDaemon *raw = daemon.get();
    daemon->gate = std::make_unique<ConnectionGate>(
        listener, ConnectionGate::Caps{total, perAddress, keptFor(total), core_->limits.lifetime}, known,
        [raw](int socket, const sockaddr *address, socklen_t length, bool longHead) {
            return MHD_add_connection(longHead ? raw->full : raw->quick, socket, address, length) == MHD_YES;
        });
    daemon->quick = startDaemon(raw, ConnectionGate::quickMemory);
    daemon->full = startDaemon(raw, ConnectionGate::fullMemory);
    if (!daemon->quick || !daemon->full || !daemon->gate->start())
        return failed(errno);
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(listener, reinterpret_cast<sockaddr *>(&bound), &length);
    core_->port = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port)
                                              : ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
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
    core_->current->gate->retire();
    core_->current.reset();
    core_->port = 0;
}

bool ControlServer::listening() const { return core_->current != nullptr; }

quint16 ControlServer::port() const { return core_->port; }

} // namespace tvx
