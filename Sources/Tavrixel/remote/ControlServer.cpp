#include "remote/ControlServer.h"

#include "core/CallTrace.h"
#include "remote/ControlAccess.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QVariant>
#include <QUrl>
#include <QUrlQuery>

#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

namespace tvx {

namespace {

using Clock = std::chrono::steady_clock;

// The quick daemon: a small memory per connection, which the library takes
// from the heap (above 32 KiB it maps fresh memory, costly under load), and the
// heads it takes: whole in the first bytes, short and with few items.
constexpr size_t quickMemory = 16 * 1024;
constexpr int quickHead = 4 * 1024;
constexpr int acceptBatch = 64;  // sockets the gate accepts before it looks at the others again
constexpr qsizetype quickItems = 100;
// The most lines and query items a head may hold; each takes an entry of the
// library's, which the full daemon's memory must have room for.
constexpr qsizetype fullItems = 1000;
constexpr size_t fullMemory = size_t(ControlServer::headLimit) + 16 * 1024 + size_t(fullItems) * 64;
// The library copies the cookies into the connection's memory.
constexpr size_t cookieLimit = 8 * 1024;

const QByteArray jsonType = "application/json; charset=utf-8";

// A refusal with its reason for the operator.
QByteArray refusedFor(const QString &reason)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("reason"), reason}})
        .toJson(QJsonDocument::Compact);
}

// No page elsewhere may show ours in a frame, where a decoy over it would
// take the operator's taps.
constexpr const char *frameRule = "frame-ancestors 'none'";

// A whole answer the gate writes itself, with the headers of every other.
QByteArray gateAnswer(int status, const char *phrase, const QString &reason)
{
    const QByteArray body = refusedFor(reason);
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + phrase + "\r\nContent-Type: " + jsonType
           + "\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nCache-Control: no-store\r\nConnection: close\r\nContent-Security-Policy: " + frameRule
           + "\r\nX-Frame-Options: DENY\r\n\r\n" + body;
}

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

// One accepted connection: when it must end, our own handle on its socket so
// it can be cut from outside without racing the library's close, and the
// answer it waits for, if any.
struct Connection {
    Clock::time_point deadline;
    int socket = -1;
    std::shared_ptr<Answer> waiting;
    std::string group;  // whose share of the connections it takes
    bool stranger = true;  // counted in the strangers' share
    bool whole = false;    // its request has come, body and all
    bool cut = false;      // cut to make room for a newcomer: no longer counted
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

// Whose share of the connections a client takes: its IPv4 address, or the
// /64 of its IPv6 address, as one host may hold a whole /64.
std::string groupOf(const sockaddr_storage &address)
{
    if (address.ss_family == AF_INET) {
        const auto &v4 = reinterpret_cast<const sockaddr_in &>(address);
        return std::string(reinterpret_cast<const char *>(&v4.sin_addr), 4);
    }
    const auto &v6 = reinterpret_cast<const sockaddr_in6 &>(address);
    if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr))
        return std::string(reinterpret_cast<const char *>(&v6.sin6_addr) + 12, 4);
    return std::string(reinterpret_cast<const char *>(&v6.sin6_addr), 8);
}

QString peerOf(const sockaddr *client)
{
    QHostAddress address(client);
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
    return address.toString();
}

QString peerOf(MHD_Connection *connection)
{
    const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    return info && info->client_addr ? peerOf(info->client_addr) : QString();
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

const QByteArray &tooLong()
{
    static const QByteArray answer =
        gateAnswer(414, "URI Too Long",
                   QStringLiteral("Endereço do pedido longo demais (máximo de %1 KiB ou %2 parâmetros).")
                       .arg(ControlServer::headLimit / 1024)
                       .arg(fullItems));
    return answer;
}

std::string_view trimmedView(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Where the body begins: past the first empty line, whether the lines end
// in CR LF or in a bare LF; npos while the head has not come whole.
size_t bodyStart(std::string_view bytes)
{
    for (size_t at = bytes.find('\n'); at != std::string_view::npos; at = bytes.find('\n', at + 1)) {
        if (at + 1 < bytes.size() && bytes[at + 1] == '\n')
            return at + 2;
        if (at + 2 < bytes.size() && bytes[at + 1] == '\r' && bytes[at + 2] == '\n')
            return at + 3;
    }
    return std::string_view::npos;
}

QString bodyTooLarge()
{
    return QStringLiteral("Corpo do pedido grande demais (máximo de %1 KiB).").arg(ControlServer::bodyLimit / 1024);
}

// The answer to a body framed with Transfer-Encoding, given its codings in
// order. The phone and Companion send a Content-Length; a chunked body the
// library would judge only while reading it, answering in English.
QByteArray refusedCoding(const std::vector<std::string_view> &codings, bool length)
{
    const auto chunked = [](std::string_view coding) {
        return QByteArray(coding.data(), qsizetype(coding.size())).toLower() == "chunked";
    };
    if (length)
        return gateAnswer(400, "Bad Request",
                          QStringLiteral("O pedido traz Transfer-Encoding e Content-Length: envie só Content-Length."));
    if (codings.empty() || !chunked(codings.back()))
        return gateAnswer(400, "Bad Request",
                          QStringLiteral("Transfer-Encoding sem chunked ao final: o tamanho do corpo não se sabe. "
                                         "Envie o corpo com Content-Length."));
    for (const std::string_view coding : codings)
        if (!chunked(coding)) {
            // Short enough that the answer goes in one send.
            QString name = QString::fromUtf8(coding.data(), qsizetype(std::min<size_t>(coding.size(), 40)));
            if (coding.size() > 40)
                name += u'…';
            return gateAnswer(501, "Not Implemented",
                              QStringLiteral("Codificação de transferência não suportada (%1): envie o corpo com "
                                             "Content-Length.")
                                  .arg(name));
        }
    return gateAnswer(411, "Length Required",
                      QStringLiteral("Corpo em partes (chunked) não aceito: envie o corpo com Content-Length."));
}

// The answer to a whole head, up to its empty line, the library would
// refuse with an English page of its own, sometimes malformed, or take with
// a body it would refuse so, or wait for past any limit; none when it may go on.
std::optional<QByteArray> refusedHead(std::string_view head)
{
    for (size_t at = head.find('\n'); at != std::string_view::npos; at = head.find('\n', at + 1))
        if (at == 0 || head[at - 1] != '\r')
            return gateAnswer(400, "Bad Request",
                              QStringLiteral("Cabeçalho ilegível: cada linha deve terminar em CR LF."));
    if (head.find('\0') != std::string_view::npos)
        return gateAnswer(400, "Bad Request", QStringLiteral("Cabeçalho ilegível: traz um caractere nulo."));
    std::string_view requestLine = head.substr(0, head.find('\n'));
    requestLine.remove_suffix(requestLine.ends_with('\r') ? 1 : 0);
    // A line of one word, or none, is closed unanswered; the library takes
    // only HTTP/<digit>.<digit>, last, after one space.
    if (const size_t space = requestLine.rfind(' '); space != std::string_view::npos) {
        const std::string_view version = requestLine.substr(space + 1);
        const auto digit = [&version](size_t at) { return std::isdigit(static_cast<unsigned char>(version[at])) != 0; };
        const bool numbered = version.size() == 8 && version.starts_with("HTTP/") && digit(5) && version[6] == '.'
                              && digit(7);
        if (!numbered || requestLine.find(' ') == space || requestLine.front() == ' ')
            return gateAnswer(400, "Bad Request",
                              QStringLiteral("Linha do pedido ilegível: use MÉTODO /endereço HTTP/1.1."));
        if (version[5] != '1')
            return gateAnswer(505, "HTTP Version Not Supported",
                              QStringLiteral("Versão do HTTP não suportada: use HTTP/1.1."));
    }
    std::optional<quint64> length;
    std::vector<std::string_view> codings;
    bool coded = false;
    size_t cookies = 0;
    for (size_t at = head.find('\n'); at != std::string_view::npos;) {
        const size_t next = head.find('\n', at + 1);
        const std::string_view line = head.substr(at + 1, next == std::string_view::npos ? head.npos : next - at - 1);
        at = next;
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            if (!trimmedView(line).empty() && line.front() != ' ' && line.front() != '\t')
                return gateAnswer(400, "Bad Request", QStringLiteral("Cabeçalho ilegível: uma linha sem dois-pontos."));
            continue;
        }
        const QByteArray name = QByteArray(line.data(), qsizetype(colon)).toLower();
        const std::string_view value = trimmedView(line.substr(colon + 1));
        if (name == "cookie")
            cookies += value.size();
        if (name == "transfer-encoding") {
            coded = true;
            for (size_t begin = 0; begin <= value.size();) {
                const size_t comma = std::min(value.find(',', begin), value.size());
                if (const std::string_view coding = trimmedView(value.substr(begin, comma - begin)); !coding.empty())
                    codings.push_back(coding);
                begin = comma + 1;
            }
        }
        if (name != "content-length")
            continue;
        quint64 number = 0;
        const bool digits = !value.empty()
                            && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits)
            return gateAnswer(400, "Bad Request",
                              QStringLiteral("Content-Length inválido: deve ser o tamanho do corpo em bytes."));
        // Past 64 bits, a length as far over the limit as any.
        if (std::from_chars(value.data(), value.data() + value.size(), number).ec != std::errc())
            number = std::numeric_limits<quint64>::max();
        if (length && *length != number)
            return gateAnswer(400, "Bad Request", QStringLiteral("O pedido traz dois Content-Length diferentes."));
        length = number;
    }
    if (cookies > cookieLimit)
        return gateAnswer(431, "Request Header Fields Too Large",
                          QStringLiteral("Cookies grandes demais (máximo de %1 KiB): o Tavrixel não usa cookies.")
                              .arg(cookieLimit / 1024));
    if (coded)
        return refusedCoding(codings, length.has_value());
    if (length && *length > quint64(ControlServer::bodyLimit))
        return gateAnswer(413, "Content Too Large", bodyTooLarge());
    return std::nullopt;
}

} // namespace

// A socket accepted by the gate whose head has not come whole yet.
struct Unread {
    Clock::time_point deadline;
    Clock::time_point repeek = Clock::time_point::max();  // a look put off while the head grows
    sockaddr_storage address{};
    socklen_t length = 0;
    std::string group;  // whose share of the connections it takes
    bool stranger = true;  // not let in lately: kept out of the known clients' share
    size_t seen = 0;    // bytes looked at, without a head end
    bool answered = false;  // told its target is too long; what it still sends is read and dropped
};

// What became of a socket the gate looked at.
enum class Look { waiting, handed, dropped };

// Everything the library's callbacks see of one listener. Our own gate
// accepts, holds each socket until its head has come whole, and hands it to
// one of two libmicrohttpd daemons: a head that is short, with few items,
// goes to `quick`; every other one to `full`, which has room for the longest
// head but maps fresh memory for each connection, a cost kept off the common
// path. A head over the limit is closed by the gate, with no answer.
//
// Every open connection counts against two caps set well below the process's
// descriptor limit, one for all and one per address, from its acceptance to
// its close, whether it has sent anything or not. Strangers (clients not let
// in lately) together may hold all but a kept share of the total. A newcomer
// over a cap takes the place of the connection whose body has trickled in
// longest, or else of the longest-waiting socket whose head has not come: of
// its own address when that is full, else of the address holding the most
// (a stranger's, when it is that share that is full; see displaced); with
// none, it is closed. A request counts as slow until its body is whole,
// within the same lifetime as its head.
struct ServerDaemon {
    ControlHandler handler;
    ControlServer::Limits limits;
    std::function<bool(const QString &)> known;
    int total = 0;       // the caps
    int perAddress = 0;
    int kept = 0;        // of `total`, what strangers cannot take
    int listener = -1;  // the gate's; closed by it once retired
    int poll = -1;      // the gate's epoll: the listener, unread sockets, `wake`
    int wake = -1;      // eventfd: retired or stopping
    MHD_Daemon *quick = nullptr;
    MHD_Daemon *full = nullptr;
    std::thread gate;
    std::vector<char> longHead;  // the gate's: room to look at a longer head
    std::mutex lock;
    std::set<Connection *> connections;  // guarded by lock
    struct Handed {
        Clock::time_point deadline;
        std::string group;
        bool stranger = true;
    };
    std::map<int, Handed> handed;             // guarded by lock: sockets on their way in
    int open = 0;                             // guarded by lock: counted sockets, in the gate or the library
    std::map<std::string, int> openBy;        // guarded by lock: the same, by address
    int strangers = 0;                        // guarded by lock: the same, of strangers
    bool retired = false;                     // guarded by lock: no longer listening
    bool gateDone = false;                    // guarded by lock: no socket left in the gate
    bool stopping = false;                    // guarded by lock

    void runGate();
    void onReady(int fd, uint32_t events, std::map<int, Unread> &unread);
    Look examine(int socket, Unread &entry, bool ended);
    Look refuse(int socket, Unread &entry, const QByteArray &answer);
    Look discard(int socket, Unread &entry);
    void handTo(MHD_Daemon *mhd, int socket, const Unread &unread);
    bool acceptAll(std::map<int, Unread> &unread);
    bool admit(const Unread &newcomer, std::map<int, Unread> &unread);
    bool evictOldest(std::map<int, Unread> &unread, const std::string *group, bool strangersOnly = false);
    bool cutSlowBody(const std::string *group, bool strangersOnly);
    std::optional<std::string> displaced(const Unread &newcomer, const std::map<int, Unread> &unread,
                                         bool strangersOnly);
    void drop(int socket, const Unread &entry);

    void release(const std::string &group, bool stranger)
    {
        std::lock_guard guard(lock);
        releaseLocked(group, stranger);
    }

    void releaseLocked(const std::string &group, bool stranger)
    {
        --open;
        strangers -= stranger ? 1 : 0;
        if (const auto it = openBy.find(group); it != openBy.end() && --it->second <= 0)
            openBy.erase(it);
    }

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
        {
            std::lock_guard guard(lock);
            stopping = true;
        }
        if (gate.joinable()) {
            signal();
            gate.join();
        }
        // The library may not stop with a connection still suspended: with
        // `stopping` set none suspends any more, and those that wait are
        // resumed here, which its stop completes.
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
        auto *entry = new Connection{Clock::now() + daemon->limits.lifetime, -1, {}, {}, true};
        const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (info)
            entry->socket = fcntl(info->connect_fd, F_DUPFD_CLOEXEC, 0);
        std::lock_guard guard(daemon->lock);
        // The lifetime counts from the gate's accept.
        if (const auto handed = info ? daemon->handed.find(info->connect_fd) : daemon->handed.end();
            handed != daemon->handed.end()) {
            entry->deadline = handed->second.deadline;
            entry->group = handed->second.group;
            entry->stranger = handed->second.stranger;
            daemon->handed.erase(handed);
        }
        daemon->connections.insert(entry);
        *context = entry;
        return;
    }
    auto *entry = static_cast<Connection *>(*context);
    if (!entry)
        return;
    bool counted = true;
    {
        std::lock_guard guard(daemon->lock);
        daemon->connections.erase(entry);
        counted = !entry->cut;
    }
    if (counted)
        daemon->release(entry->group, entry->stranger);
    if (entry->socket >= 0)
        ::close(entry->socket);
    delete entry;
    *context = nullptr;
}

// The request has come whole: its connection no longer holds a place the
// way a slow client does, so no newcomer takes it.
void markWhole(ServerDaemon *daemon, MHD_Connection *connection)
{
    if (const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT))
        if (auto *entry = static_cast<Connection *>(info->socket_context)) {
            std::lock_guard guard(daemon->lock);
            entry->whole = true;
        }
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
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError)
            return QStringLiteral("Corpo JSON ilegível (erro no caractere %1).").arg(error.offset + 1);
        if (!document.isObject())
            return QStringLiteral("O corpo JSON deve ser um objeto com os parâmetros, como {\"index\": 3}.");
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

// Makes the reaper end the wait for `answer` with the connection's lifetime;
// false, with the wait ended, once the listener is stopping: the library
// may not stop with a connection suspended, so nothing new waits then.
bool watch(ServerDaemon *daemon, MHD_Connection *connection, const std::shared_ptr<Answer> &answer)
{
    answer->connection = connection;
    if (const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT))
        if (auto *entry = static_cast<Connection *>(info->socket_context)) {
            std::lock_guard daemonGuard(daemon->lock);
            if (!daemon->stopping) {
                entry->waiting = answer;
                return true;
            }
        }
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
            if (!watch(daemon, connection, lookup) || suspendFor(connection, *lookup))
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
    markWhole(daemon, connection);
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
    auto answer = std::make_shared<Answer>();
    exchange->answer = answer;
    // From here the reaper may expire the wait.
    if (!watch(daemon, connection, answer))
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

// The gate's own loop: accepts, waits for the head of each socket to come
// whole, and ends sockets that stay silent or slow past their lifetime.
void ServerDaemon::runGate()
{
    std::map<int, Unread> unread;
    bool open = true;
    Clock::time_point paused = Clock::time_point::min();  // accepting stopped until then: no descriptor left
    while (open || !unread.empty()) {
        Clock::time_point next = paused > Clock::now() ? paused : Clock::time_point::max();
        for (const auto &[socket, entry] : unread)
            next = std::min({next, entry.deadline, entry.repeek});
        const int timeout = next == Clock::time_point::max()
                                ? -1
                                : int(std::clamp<long long>(
                                      std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count(), 0,
                                      1000));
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
                if (!acceptAll(unread)) {
                    // Out of descriptors with nothing of ours to give back:
                    // the listener would wake the loop at once, again and again.
                    epoll_ctl(poll, EPOLL_CTL_DEL, listener, nullptr);
                    paused = Clock::now() + std::chrono::milliseconds(100);
                }
            } else {
                onReady(fd, events[i].events, unread);
            }
        }
        const auto now = Clock::now();
        if (open && paused != Clock::time_point::min() && paused <= now) {
            paused = Clock::time_point::min();
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = listener;
            epoll_ctl(poll, EPOLL_CTL_ADD, listener, &event);
        }
        for (auto it = unread.begin(); it != unread.end();) {
            const int socket = it->first;
            Unread &entry = it->second;
            Look look = Look::waiting;
            if (entry.deadline <= now) {
                drop(socket, entry);
                look = Look::dropped;
            } else if (entry.repeek <= now) {
                look = examine(socket, entry, false);
            }
            it = look == Look::waiting ? std::next(it) : unread.erase(it);
        }
    }
    std::lock_guard guard(lock);
    gateDone = true;
}

// New bytes, or the end, on a socket still in the gate. A longer head is
// looked at again when it has doubled or after a pause, so a head that
// trickles in is not copied once for every piece.
void ServerDaemon::onReady(int fd, uint32_t events, std::map<int, Unread> &unread)
{
    const auto it = unread.find(fd);
    if (it == unread.end())
        return;
    Unread &entry = it->second;
    const bool ended = events & (EPOLLRDHUP | EPOLLHUP | EPOLLERR);
    int queued = 0;
    if (!ended && !entry.answered && entry.seen > size_t(quickHead) && ioctl(fd, FIONREAD, &queued) == 0
        && size_t(queued) < 2 * entry.seen) {
        entry.repeek = std::min(entry.repeek, Clock::now() + std::chrono::milliseconds(50));
        return;
    }
    if (examine(fd, entry, ended) != Look::waiting)
        unread.erase(it);
}

// False when out of descriptors with no socket of the gate's to close.
// Takes at most a batch: a crowd that reconnects as fast as the gate
// accepts would otherwise keep it here, and the heads of sockets already
// in, a known client's among them, would wait past their lifetime. The
// listener, level-triggered, wakes the next turn for the rest.
bool ServerDaemon::acceptAll(std::map<int, Unread> &unread)
{
    for (int taken = 0; taken < acceptBatch; ++taken) {
        Unread entry;
        entry.length = sizeof entry.address;
        const int socket = accept4(listener, reinterpret_cast<sockaddr *>(&entry.address), &entry.length,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                return evictOldest(unread, nullptr);
            return true;
        }
        entry.deadline = Clock::now() + limits.lifetime;
        entry.group = groupOf(entry.address);
        entry.stranger = known && !known(peerOf(reinterpret_cast<const sockaddr *>(&entry.address)));
        if (!admit(entry, unread)) {
            ::close(socket);
            continue;
        }
        if (examine(socket, entry, false) != Look::waiting)
            continue;
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        event.data.fd = socket;
        if (epoll_ctl(poll, EPOLL_CTL_ADD, socket, &event) == 0)
            unread.emplace(socket, entry);
        else
            drop(socket, entry);
    }
    return true;
}

// Counts a newcomer in, making room when a cap is reached; false when there
// is none to make.
bool ServerDaemon::admit(const Unread &newcomer, std::map<int, Unread> &unread)
{
    for (;;) {
        bool ownFull = false, strangersFull = false;
        {
            std::lock_guard guard(lock);
            const auto mine = openBy.find(newcomer.group);
            ownFull = mine != openBy.end() && mine->second >= perAddress;
            strangersFull = newcomer.stranger && strangers >= total - kept;
            if (!ownFull && !strangersFull && open < total) {
                ++open;
                ++openBy[newcomer.group];
                strangers += newcomer.stranger ? 1 : 0;
                return true;
            }
        }
        const bool strangersOnly = !ownFull && strangersFull;
        const std::optional<std::string> other = ownFull ? std::nullopt : displaced(newcomer, unread, strangersOnly);
        const std::string &group = other ? *other : newcomer.group;
        // Its own address's bodies a newcomer cuts only past that address's
        // cap: a crowd that cut its own would go round as fast as it connects.
        if (!((ownFull || other) && cutSlowBody(&group, strangersOnly)) && !evictOldest(unread, &group, strangersOnly))
            return false;
    }
}

// Closes the socket that has waited longest in the gate (of `group` only,
// or of a stranger only, when asked), after one more look: one whose head
// came meanwhile is handed on instead, and the next is tried. False when
// none was closed.
bool ServerDaemon::evictOldest(std::map<int, Unread> &unread, const std::string *group, bool strangersOnly)
{
    for (;;) {
        auto oldest = unread.end();
        for (auto it = unread.begin(); it != unread.end(); ++it)
            if ((!group || it->second.group == *group) && (!strangersOnly || it->second.stranger)
                && (oldest == unread.end() || it->second.deadline < oldest->second.deadline))
                oldest = it;
        if (oldest == unread.end())
            return false;
        const int socket = oldest->first;
        Unread entry = oldest->second;
        unread.erase(oldest);
        const Look look = examine(socket, entry, false);
        if (look == Look::handed)
            continue;
        if (look == Look::waiting)
            drop(socket, entry);
        return true;
    }
}

// Whose place a newcomer takes when a shared cap is full: of the addresses
// holding a connection that may go (a stranger's, when asked), the one
// holding the most, when that is more than the newcomer's own address
// holds; none else (its own). A crowd from a few addresses then makes room
// only within its own share, and a new client, holding nothing, is let in.
std::optional<std::string> ServerDaemon::displaced(const Unread &newcomer, const std::map<int, Unread> &unread,
                                                   bool strangersOnly)
{
    std::set<std::string> candidates;
    for (const auto &[socket, entry] : unread)
        if (!strangersOnly || entry.stranger)
            candidates.insert(entry.group);
    std::lock_guard guard(lock);
    for (const Connection *entry : connections)
        if (!entry->whole && !entry->cut && entry->socket >= 0 && (!strangersOnly || entry->stranger))
            candidates.insert(entry->group);
    const auto held = [this](const std::string &group) {
        const auto it = openBy.find(group);
        return it == openBy.end() ? 0 : it->second;
    };
    std::optional<std::string> most;
    int mostHeld = held(newcomer.group);
    for (const std::string &group : candidates)
        if (held(group) > mostHeld) {
            most = group;
            mostHeld = held(group);
        }
    return most;
}

// Cuts the connection whose body has trickled in longest (of `group` only,
// or of a stranger only, when asked): it holds its place as a slow head
// would, and goes before any head, which may be a newcomer's still on its
// way. False when there is none.
bool ServerDaemon::cutSlowBody(const std::string *group, bool strangersOnly)
{
    std::lock_guard guard(lock);
    Connection *oldest = nullptr;
    for (Connection *entry : connections)
        if (!entry->whole && !entry->cut && entry->socket >= 0 && (!group || entry->group == *group)
            && (!strangersOnly || entry->stranger) && (!oldest || entry->deadline < oldest->deadline))
            oldest = entry;
    if (!oldest)
        return false;
    // The library sees the end and closes it; its place is free at once.
    ::shutdown(oldest->socket, SHUT_RDWR);
    oldest->cut = true;
    releaseLocked(oldest->group, oldest->stranger);
    return true;
}

void ServerDaemon::drop(int socket, const Unread &entry)
{
    epoll_ctl(poll, EPOLL_CTL_DEL, socket, nullptr);
    ::close(socket);
    release(entry.group, entry.stranger);
}

// Looks at the bytes come so far, without taking them: a whole head is
// handed to a daemon; one over the limit, or a stream ended before its head
// did, is closed with no answer; anything else waits for more.
Look ServerDaemon::examine(int socket, Unread &entry, bool ended)
{
    entry.repeek = Clock::time_point::max();
    if (entry.answered)
        return discard(socket, entry);
    char first[quickHead + 4];
    ssize_t seen = ::recv(socket, first, sizeof first, MSG_PEEK | MSG_DONTWAIT);
    if (seen < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !ended)
        return Look::waiting;
    if (seen <= 0) {
        drop(socket, entry);
        return Look::dropped;
    }
    std::string_view view(first, size_t(seen));
    size_t end = bodyStart(view);
    if (end == std::string_view::npos && seen == ssize_t(sizeof first)) {
        longHead.resize(size_t(ControlServer::headLimit) + 4);
        seen = ::recv(socket, longHead.data(), longHead.size(), MSG_PEEK | MSG_DONTWAIT);
        view = std::string_view(longHead.data(), size_t(std::max<ssize_t>(seen, 0)));
        end = bodyStart(view);
    }
    // A target too long to take is told so; any other head too long is cut.
    // Of a head with too many items, the target is to blame when it holds
    // more of them than the header lines.
    const std::string_view line = view.substr(0, view.find('\n'));
    const auto targetItems = std::count(line.begin(), line.end(), '&');
    const bool longTarget = line.size() == view.size() || targetItems > fullItems;
    if (end == std::string_view::npos) {
        if (view.size() > size_t(ControlServer::headLimit) && longTarget)
            return refuse(socket, entry, tooLong());
        if (ended || view.size() > size_t(ControlServer::headLimit)) {
            drop(socket, entry);
            return Look::dropped;
        }
        entry.seen = view.size();
        return Look::waiting;
    }
    // Its lines, without the empty one that ends it.
    const std::string_view whole = view.substr(0, end);
    std::string_view head = whole.substr(0, whole.rfind('\n', whole.size() - 2));
    if (head.ends_with('\r'))
        head.remove_suffix(1);
    const auto lines = std::count(head.begin(), head.end(), '\n');
    const auto items = lines + std::count(head.begin(), head.end(), '&');
    if (head.size() > size_t(ControlServer::headLimit) || items > fullItems) {
        if (longTarget || targetItems > lines)
            return refuse(socket, entry, tooLong());
        drop(socket, entry);
        return Look::dropped;
    }
    if (const std::optional<QByteArray> answer = refusedHead(whole))
        return refuse(socket, entry, *answer);
    epoll_ctl(poll, EPOLL_CTL_DEL, socket, nullptr);
    handTo(head.size() <= size_t(quickHead) && items <= quickItems ? quick : full, socket, entry);
    return Look::handed;
}

// Sends `answer` and keeps the socket, counted, reading and dropping the
// rest of the request until the client closes or its time ends: closed with
// bytes unread, the socket would reset and the client lose the answer.
Look ServerDaemon::refuse(int socket, Unread &entry, const QByteArray &answer)
{
    // A fresh socket's send buffer takes the few hundred bytes at once.
    if (::send(socket, answer.constData(), size_t(answer.size()), MSG_DONTWAIT | MSG_NOSIGNAL) != answer.size()) {
        drop(socket, entry);
        return Look::dropped;
    }
    ::shutdown(socket, SHUT_WR);
    entry.answered = true;
    return discard(socket, entry);
}

// Reads and drops what an answered client still sends, a bounded amount per
// look so one fast sender cannot hold the gate.
Look ServerDaemon::discard(int socket, Unread &entry)
{
    longHead.resize(size_t(ControlServer::headLimit) + 4);
    for (int reads = 0; reads < 64; ++reads) {
        const ssize_t got = ::recv(socket, longHead.data(), longHead.size(), MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Look::waiting;
        if (got <= 0) {
            drop(socket, entry);
            return Look::dropped;
        }
    }
    entry.repeek = Clock::now();
    return Look::waiting;
}

void ServerDaemon::handTo(MHD_Daemon *mhd, int socket, const Unread &unread)
{
    {
        std::lock_guard guard(lock);
        handed[socket] = Handed{unread.deadline, unread.group, unread.stranger};
    }
    // The library owns the socket from here, and closes it when it fails.
    if (MHD_add_connection(mhd, socket, reinterpret_cast<const sockaddr *>(&unread.address), unread.length) != MHD_YES) {
        bool uncounted = false;
        {
            std::lock_guard guard(lock);
            uncounted = handed.erase(socket) > 0;
        }
        if (uncounted)
            release(unread.group, unread.stranger);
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
    auto daemon = std::make_shared<ServerDaemon>();
    daemon->handler = core_->handler;
    daemon->limits = core_->limits;
    daemon->known = known;
    std::tie(daemon->total, daemon->perAddress) = caps(core_->limits);
    daemon->kept = keptFor(daemon->total);
    daemon->listener = listenOn(port, core_->limits.loopbackOnly);
    if (daemon->listener < 0) {
        const int error = errno;
        if (onStatus)
            onStatus(false, QStringLiteral("Não abriu a porta %1: %2").arg(port).arg(describe(error)));
        return;
    }
    daemon->quick = startDaemon(daemon.get(), quickMemory);
    daemon->full = startDaemon(daemon.get(), fullMemory);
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
