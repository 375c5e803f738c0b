#include "remote/ConnectionGate.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <limits>

namespace tvx {

// One connection the library holds: when it must end, our own handle on
// its socket so it can be cut from outside without racing the library's
// close, and what ends its wait, if it waits.
struct ConnectionGate::Held {
    Clock::time_point deadline;
    int socket = -1;
    std::function<void()> end;
    Clock::time_point until = Clock::time_point::max();  // when `end` is called at the latest
    std::string group;      // whose share of the connections it takes
    bool stranger = true;   // counted in the strangers' share
    bool whole = false;     // its request has come, body and all
    bool cut = false;       // cut to make room for a newcomer: no longer counted
};

namespace {

constexpr int acceptBatch = 64;  // sockets the gate accepts before it looks at the others again
// The library copies the cookies into the connection's memory.
constexpr size_t cookieLimit = 8 * 1024;

constexpr char jsonType[] = "application/json; charset=utf-8";

// No page elsewhere may show ours in a frame, where a decoy over it would
// take the operator's taps.
constexpr const char *frameRule = "frame-ancestors 'none'";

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

const QByteArray &tooLong()
{
    static const QByteArray &answer = *new QByteArray(ConnectionGate::answer(414, "URI Too Long",
                               QStringLiteral("Endereço do pedido longo demais (máximo de %1 KiB ou %2 parâmetros).")
                                   .arg(ConnectionGate::headLimit / 1024)
                                   .arg(ConnectionGate::mostItems)));
    return answer;
}

// A head the library would refuse with an English page of its own, or
// that the gate would have to close unread.
const QByteArray &tooBig()
{
    static const QByteArray &answer = *new QByteArray(ConnectionGate::answer(
        431, "Request Header Fields Too Large",
        QStringLiteral("Cabeçalho do pedido grande demais (máximo de %1 KiB, com até %2 linhas, parâmetros ou cookies).")
            .arg(ConnectionGate::headLimit / 1024)
            .arg(ConnectionGate::mostItems)));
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
    return QStringLiteral("Corpo do pedido grande demais (máximo de %1 KiB).").arg(ConnectionGate::bodyLimit / 1024);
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
        return ConnectionGate::answer(
            400, "Bad Request",
            QStringLiteral("O pedido traz Transfer-Encoding e Content-Length: envie só Content-Length."));
    if (codings.empty() || !chunked(codings.back()))
        return ConnectionGate::answer(400, "Bad Request",
                                      QStringLiteral("Transfer-Encoding sem chunked ao final: o tamanho do corpo não "
                                                     "se sabe. Envie o corpo com Content-Length."));
    for (const std::string_view coding : codings)
        if (!chunked(coding)) {
            // Short enough that the answer goes in one send.
            QString name = QString::fromUtf8(coding.data(), qsizetype(std::min<size_t>(coding.size(), 40)));
            if (coding.size() > 40)
                name += u'…';
            return ConnectionGate::answer(501, "Not Implemented",
                                          QStringLiteral("Codificação de transferência não suportada (%1): envie o "
                                                         "corpo com Content-Length.")
                                              .arg(name));
        }
    return ConnectionGate::answer(
        411, "Length Required",
        QStringLiteral("Corpo em partes (chunked) não aceito: envie o corpo com Content-Length."));
}

// A character of a token (RFC 9110): of a method or a field's name.
bool tokenChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c))
           || std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// A control character other than a tab, which no field value holds.
bool controlChar(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7f;
}

QByteArray unreadable(const QString &why)
{
    return ConnectionGate::answer(400, "Bad Request", QStringLiteral("Cabeçalho ilegível: %1").arg(why));
}

QByteArray badRequestLine()
{
    return ConnectionGate::answer(400, "Bad Request",
                                  QStringLiteral("Linha do pedido ilegível: use MÉTODO /endereço HTTP/1.1."));
}

// The request line, as RFC 9112 has it: a method, one space, a target of
// visible characters, one space, HTTP/<digit>.<digit>. The library is
// laxer (tabs, several spaces, a missing version), and what it would
// take then is not what the gate read.
std::optional<QByteArray> refusedRequestLine(std::string_view line, ConnectionGate::Reading &reading)
{
    const size_t first = line.find(' ');
    const size_t last = line.rfind(' ');
    if (first == std::string_view::npos || first == last || first == 0)
        return badRequestLine();
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, last - first - 1);
    const std::string_view version = line.substr(last + 1);
    const auto visible = [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7f; };
    if (!std::all_of(method.begin(), method.end(), tokenChar) || target.empty()
        || !std::all_of(target.begin(), target.end(), visible))
        return badRequestLine();
    const auto digit = [&version](size_t at) { return std::isdigit(static_cast<unsigned char>(version[at])) != 0; };
    if (version.size() != 8 || !version.starts_with("HTTP/") || !digit(5) || version[6] != '.' || !digit(7))
        return badRequestLine();
    if (version[5] != '1')
        return ConnectionGate::answer(505, "HTTP Version Not Supported",
                                      QStringLiteral("Versão do HTTP não suportada: use HTTP/1.1."));
    reading.method = method;
    reading.target = target;
    return std::nullopt;
}

// A field line, as RFC 9112 has it: a name of token characters, right
// before its colon, and a value of no control character but tabs. A line
// folded onto the one before, a blank before the colon or a lone CR the
// library reads otherwise (another name, another value, another line).
std::optional<QByteArray> refusedFieldLine(std::string_view line, std::string_view &name, std::string_view &value)
{
    if (line.front() == ' ' || line.front() == '\t')
        return unreadable(QStringLiteral("uma linha continua a anterior (linha dobrada); envie cada campo numa só linha."));
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return unreadable(QStringLiteral("uma linha sem dois-pontos."));
    name = line.substr(0, colon);
    if (name.empty())
        return unreadable(QStringLiteral("um campo sem nome."));
    if (name.back() == ' ' || name.back() == '\t')
        return unreadable(QStringLiteral("espaço antes dos dois-pontos."));
    if (!std::all_of(name.begin(), name.end(), tokenChar))
        return unreadable(QStringLiteral("um nome de campo com caracteres inválidos."));
    value = trimmedView(line.substr(colon + 1));
    if (std::any_of(value.begin(), value.end(), controlChar))
        return unreadable(QStringLiteral("um caractere de controle no valor de um campo."));
    return std::nullopt;
}

// The answer to a whole head, up to its empty line, that the library would
// refuse with an English page of its own, sometimes malformed, or read
// otherwise than the gate does, or take with a body it would refuse so, or
// wait for past any limit; none when it may go on, with what the library
// reads of it in `reading`.
std::optional<QByteArray> refusedHead(std::string_view head, ConnectionGate::Reading &reading)
{
    for (size_t at = head.find('\n'); at != std::string_view::npos; at = head.find('\n', at + 1))
        if (at == 0 || head[at - 1] != '\r')
            return unreadable(QStringLiteral("cada linha deve terminar em CR LF."));
    if (head.find('\0') != std::string_view::npos)
        return unreadable(QStringLiteral("traz um caractere nulo."));
    for (size_t at = head.find('\r'); at != std::string_view::npos; at = head.find('\r', at + 1))
        if (at + 1 == head.size() || head[at + 1] != '\n')
            return unreadable(QStringLiteral("um CR sem LF no meio de uma linha."));
    // Without its last CR LF and the empty line.
    const std::string_view lines = head.substr(0, head.size() >= 4 ? head.size() - 4 : 0);
    if (std::optional<QByteArray> refused = refusedRequestLine(lines.substr(0, lines.find("\r\n")), reading))
        return refused;
    std::optional<quint64> length;
    std::vector<std::string_view> codings;
    bool coded = false;
    size_t cookies = 0;
    for (size_t at = lines.find("\r\n"); at != std::string_view::npos;) {
        const size_t next = lines.find("\r\n", at + 2);
        const std::string_view line = lines.substr(at + 2, next == std::string_view::npos ? lines.npos : next - at - 2);
        at = next;
        std::string_view field, value;
        if (std::optional<QByteArray> refused = refusedFieldLine(line, field, value))
            return refused;
        const QByteArray name = QByteArray(field.data(), qsizetype(field.size())).toLower();
        if (name == "cookie") {
            cookies += value.size();
            // The library keeps an entry for each.
            reading.items += 1 + std::count(value.begin(), value.end(), ';') + std::count(value.begin(), value.end(), ',');
        }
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
        // The library reads no length followed by blanks.
        const bool digits = !value.empty() && value.data() + value.size() == line.data() + line.size()
                            && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits)
            return ConnectionGate::answer(
                400, "Bad Request", QStringLiteral("Content-Length inválido: deve ser o tamanho do corpo em bytes."));
        // Past 64 bits, a length as far over the limit as any.
        if (std::from_chars(value.data(), value.data() + value.size(), number).ec != std::errc())
            number = std::numeric_limits<quint64>::max();
        if (length && *length != number)
            return ConnectionGate::answer(400, "Bad Request",
                                          QStringLiteral("O pedido traz dois Content-Length diferentes."));
        length = number;
    }
    if (cookies > cookieLimit)
        return ConnectionGate::answer(
            431, "Request Header Fields Too Large",
            QStringLiteral("Cookies grandes demais (máximo de %1 KiB): o Tavrixel não usa cookies.")
                .arg(cookieLimit / 1024));
    if (coded)
        return refusedCoding(codings, length.has_value());
    if (length && *length > quint64(ConnectionGate::bodyLimit))
        return ConnectionGate::answer(413, "Content Too Large", bodyTooLarge());
    reading.length = length ? static_cast<long long>(*length) : -1;
    return std::nullopt;
}

} // namespace

QByteArray ConnectionGate::refusal(const QString &reason)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("reason"), reason}})
        .toJson(QJsonDocument::Compact);
}

QByteArray ConnectionGate::answer(int status, const char *phrase, const QString &reason)
{
    const QByteArray body = refusal(reason);
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + phrase + "\r\nContent-Type: " + jsonType
           + "\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nCache-Control: no-store\r\nConnection: close\r\nContent-Security-Policy: " + frameRule
           + "\r\nX-Frame-Options: DENY\r\n\r\n" + body;
}

// A target too long to take is told so (414); any other head too long,
// or with too many lines or cookies, too (431). Of a head with too many
// items, the target is to blame when it holds more of them than the header
// lines.
ConnectionGate::Reading ConnectionGate::judge(std::string_view bytes, bool ended)
{
    Reading reading;
    const auto refused = [&reading](const QByteArray &answer) {
        reading.kind = Reading::refused;
        reading.answer = answer;
        return reading;
    };
    const size_t end = bodyStart(bytes);
    const std::string_view line = bytes.substr(0, bytes.find('\n'));
    const auto targetItems = std::count(line.begin(), line.end(), '&');
    const bool longTarget = line.size() == bytes.size() || targetItems > mostItems;
    if (end == std::string_view::npos) {
        if (bytes.size() > size_t(headLimit))
            return refused(longTarget ? tooLong() : tooBig());
        if (ended)
            reading.kind = Reading::dropped;
        return reading;
    }
    // Its lines, without the empty one that ends it.
    const std::string_view whole = bytes.substr(0, end);
    std::string_view head = whole.substr(0, whole.rfind('\n', whole.size() - 2));
    if (head.ends_with('\r'))
        head.remove_suffix(1);
    const auto lines = std::count(head.begin(), head.end(), '\n');
    const auto items = lines + std::count(head.begin(), head.end(), '&');
    if (head.size() > size_t(headLimit) || items > mostItems)
        return refused(longTarget || targetItems > lines ? tooLong() : tooBig());
    if (std::optional<QByteArray> answer = refusedHead(whole, reading))
        return refused(*answer);
    reading.items += items;
    if (reading.items > mostItems)
        return refused(tooBig());
    reading.headSize = end;
    reading.kind = head.size() <= size_t(quickHead) && reading.items <= quickItems ? Reading::quick : Reading::full;
    return reading;
}

QString ConnectionGate::peerOf(const sockaddr *client)
{
    QHostAddress address(client);
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    if (mapped)
        address = QHostAddress(v4);
    return address.toString();
}

ConnectionGate::ConnectionGate(int listener, Caps caps, Known known, HandOff handOff)
    : caps_(caps), known_(std::move(known)), handOff_(std::move(handOff)), listener_(listener)
{
}

ConnectionGate::~ConnectionGate()
{
    stop();
    for (int fd : {listener_, poll_, wake_})
        if (fd >= 0)
            ::close(fd);
}

bool ConnectionGate::start()
{
    poll_ = epoll_create1(EPOLL_CLOEXEC);
    wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    bool ready = poll_ >= 0 && wake_ >= 0;
    for (const int fd : {listener_, wake_}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        ready = ready && epoll_ctl(poll_, EPOLL_CTL_ADD, fd, &event) == 0;
    }
    if (!ready)
        return false;
    thread_ = std::thread([this] {
        pthread_setname_np(pthread_self(), "tavrixel.portao");
        run();
    });
    return true;
}

void ConnectionGate::retire()
{
    {
        std::lock_guard guard(lock_);
        retired_ = true;
        // Refuses new clients at once; the gate's thread closes the socket.
        if (listener_ >= 0)
            ::shutdown(listener_, SHUT_RDWR);
    }
    signal();
}

void ConnectionGate::stop()
{
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    if (thread_.joinable()) {
        signal();
        thread_.join();
    }
}

bool ConnectionGate::finished()
{
    std::lock_guard guard(lock_);
    return retired_ && gateDone_ && held_.empty() && handed_.empty();
}

ConnectionGate::Held *ConnectionGate::adopt(int socket)
{
    auto *held = new Held;
    held->deadline = Clock::now() + caps_.lifetime;
    held->socket = fcntl(socket, F_DUPFD_CLOEXEC, 0);
    std::lock_guard guard(lock_);
    // The lifetime counts from the gate's accept.
    if (const auto handed = handed_.find(socket); handed != handed_.end()) {
        held->deadline = handed->second.deadline;
        held->group = handed->second.group;
        held->stranger = handed->second.stranger;
        handed_.erase(handed);
    }
    held_.insert(held);
    if (held->socket >= 0)
        regroup(held->group, [held](Group &g) { g.bodies[held->stranger].insert({held->deadline, held}); });
    return held;
}

void ConnectionGate::closed(Held *held)
{
    {
        std::lock_guard guard(lock_);
        held_.erase(held);
        unlistBody(held);
        if (!held->cut)
            releaseLocked(held->group, held->stranger);
    }
    if (held->socket >= 0)
        ::close(held->socket);
    delete held;
}

void ConnectionGate::markWhole(Held *held)
{
    std::lock_guard guard(lock_);
    unlistBody(held);
    held->whole = true;
}

bool ConnectionGate::await(Held *held, std::function<void()> end, Clock::time_point until)
{
    std::lock_guard guard(lock_);
    if (stopping_)
        return false;
    held->end = std::move(end);
    held->until = until;
    return true;
}

std::vector<std::function<void()>> ConnectionGate::overdue(Clock::time_point now)
{
    std::vector<std::function<void()>> found;
    std::lock_guard guard(lock_);
    for (Held *held : held_) {
        if (held->end && held->until <= now)
            found.push_back(held->end);
        if (held->deadline > now)
            continue;
        if (held->socket >= 0)
            ::shutdown(held->socket, SHUT_RDWR);
        if (held->end && held->until > now)
            found.push_back(held->end);
    }
    return found;
}

void ConnectionGate::release(const std::string &group, bool stranger)
{
    std::lock_guard guard(lock_);
    releaseLocked(group, stranger);
}

void ConnectionGate::releaseLocked(const std::string &group, bool stranger)
{
    --open_;
    strangers_ -= stranger ? 1 : 0;
    regroup(group, [](Group &g) { --g.open; });
}

// Applies `change` to what `group` holds, keeping its rank among those
// holding a place that may go.
std::optional<ConnectionGate::Clock::time_point> ConnectionGate::Group::oldest(bool strangersOnly) const
{
    std::optional<Clock::time_point> first;
    const auto consider = [&first](Clock::time_point when) { first = std::min(first.value_or(when), when); };
    for (const bool stranger : {true, false})
        if (stranger || !strangersOnly) {
            if (!heads[stranger].empty())
                consider(heads[stranger].begin()->first);
            if (!bodies[stranger].empty())
                consider(bodies[stranger].begin()->first);
        }
    return first;
}

// Applies `change` to what `group` holds, keeping its rank among those
// holding a place that may go.
template <typename Change>
void ConnectionGate::regroup(const std::string &group, Change change)
{
    Group &g = groups_[group];
    for (const bool strangersOnly : {false, true})
        if (const auto oldest = g.oldest(strangersOnly))
            holding_[strangersOnly].erase(Rank{g.open, *oldest, group});
    change(g);
    bool kept = g.open > 0;
    for (const bool strangersOnly : {false, true})
        if (const auto oldest = g.oldest(strangersOnly)) {
            holding_[strangersOnly].insert(Rank{g.open, *oldest, group});
            kept = true;
        }
    if (!kept)
        groups_.erase(group);
}

int ConnectionGate::openOf(const std::string &group) const
{
    const auto it = groups_.find(group);
    return it == groups_.end() ? 0 : it->second.open;
}

void ConnectionGate::unlistBody(Held *held)
{
    if (!held->whole && !held->cut && held->socket >= 0)
        regroup(held->group, [held](Group &g) { g.bodies[held->stranger].erase({held->deadline, held}); });
}

void ConnectionGate::keep(int socket, const Unread &entry)
{
    unread_.emplace(socket, entry);
    std::lock_guard guard(lock_);
    regroup(entry.group, [&](Group &g) { g.heads[entry.stranger].insert({entry.deadline, socket}); });
}

std::map<int, ConnectionGate::Unread>::iterator ConnectionGate::forget(std::map<int, Unread>::iterator it)
{
    {
        std::lock_guard guard(lock_);
        regroup(it->second.group, [it](Group &g) { g.heads[it->second.stranger].erase({it->second.deadline, it->first}); });
    }
    return unread_.erase(it);
}

void ConnectionGate::signal()
{
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
}

// The gate's own loop: accepts, waits for the head of each socket to come
// whole, and ends sockets that stay silent or slow past their lifetime.
void ConnectionGate::run()
{
    bool open = true;
    Clock::time_point paused = Clock::time_point::min();  // accepting stopped until then: no descriptor left
    while (open || !unread_.empty()) {
        Clock::time_point next = paused > Clock::now() ? paused : Clock::time_point::max();
        for (const auto &[socket, entry] : unread_)
            next = std::min({next, entry.deadline, entry.repeek});
        const int timeout = next == Clock::time_point::max()
                                ? -1
                                : int(std::clamp<long long>(
                                      std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count(), 0,
                                      1000));
        epoll_event events[64];
        const int count = epoll_wait(poll_, events, 64, timeout);
        for (int i = 0; i < count; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wake_) {
                uint64_t value = 0;
                [[maybe_unused]] const ssize_t got = ::read(wake_, &value, sizeof value);
                std::lock_guard guard(lock_);
                if (stopping_) {
                    for (const auto &[socket, entry] : unread_)
                        ::close(socket);
                    unread_.clear();
                    return;
                }
                if (retired_ && open) {
                    epoll_ctl(poll_, EPOLL_CTL_DEL, listener_, nullptr);
                    ::close(listener_);
                    listener_ = -1;
                    open = false;
                }
            } else if (fd == listener_) {
                if (!acceptAll()) {
                    // Out of descriptors with nothing of ours to give back:
                    // the listener would wake the loop at once, again and again.
                    epoll_ctl(poll_, EPOLL_CTL_DEL, listener_, nullptr);
                    paused = Clock::now() + std::chrono::milliseconds(100);
                }
            } else {
                onReady(fd, events[i].events);
            }
        }
        const auto now = Clock::now();
        if (open && paused != Clock::time_point::min() && paused <= now) {
            paused = Clock::time_point::min();
            epoll_event event{};
            event.events = EPOLLIN;
            event.data.fd = listener_;
            epoll_ctl(poll_, EPOLL_CTL_ADD, listener_, &event);
        }
        for (auto it = unread_.begin(); it != unread_.end();) {
            const int socket = it->first;
            Unread &entry = it->second;
            Look look = Look::waiting;
            if (entry.deadline <= now) {
                drop(socket, entry);
                look = Look::dropped;
            } else if (entry.repeek <= now) {
                look = examine(socket, entry, false);
            }
            it = look == Look::waiting ? std::next(it) : forget(it);
        }
    }
    std::lock_guard guard(lock_);
    gateDone_ = true;
}

// New bytes, or the end, on a socket still in the gate. A longer head is
// looked at again when it has doubled or after a pause, so a head that
// trickles in is not copied once for every piece.
void ConnectionGate::onReady(int fd, uint32_t events)
{
    const auto it = unread_.find(fd);
    if (it == unread_.end())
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
        forget(it);
}

// False when out of descriptors with no socket of the gate's to close.
// Takes at most a batch: a crowd that reconnects as fast as the gate
// accepts would otherwise keep it here, and the heads of sockets already
// in, a known client's among them, would wait past their lifetime. The
// listener, level-triggered, wakes the next turn for the rest.
bool ConnectionGate::acceptAll()
{
    for (int taken = 0; taken < acceptBatch; ++taken) {
        Unread entry;
        entry.length = sizeof entry.address;
        const int socket = accept4(listener_, reinterpret_cast<sockaddr *>(&entry.address), &entry.length,
                                   SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                return evictOldest(nullptr);
            return true;
        }
        entry.deadline = Clock::now() + caps_.lifetime;
        entry.group = groupOf(entry.address);
        entry.stranger = known_ && !known_(peerOf(reinterpret_cast<const sockaddr *>(&entry.address)));
        if (!admit(entry)) {
            ::close(socket);
            continue;
        }
        if (examine(socket, entry, false) != Look::waiting)
            continue;
        epoll_event event{};
        event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
        event.data.fd = socket;
        if (epoll_ctl(poll_, EPOLL_CTL_ADD, socket, &event) == 0)
            keep(socket, entry);
        else
            drop(socket, entry);
    }
    return true;
}

// Counts a newcomer in, making room when a cap is reached; false when there
// is none to make.
bool ConnectionGate::admit(const Unread &newcomer)
{
    for (;;) {
        bool ownFull = false, strangersFull = false;
        {
            std::lock_guard guard(lock_);
            ownFull = openOf(newcomer.group) >= caps_.perAddress;
            strangersFull = newcomer.stranger && strangers_ >= caps_.total - caps_.kept;
            if (!ownFull && !strangersFull && open_ < caps_.total) {
                ++open_;
                regroup(newcomer.group, [](Group &g) { ++g.open; });
                strangers_ += newcomer.stranger ? 1 : 0;
                return true;
            }
        }
        const bool strangersOnly = !ownFull && strangersFull;
        const std::optional<std::string> other = ownFull ? std::nullopt : displaced(newcomer, strangersOnly);
        const std::string &group = other ? *other : newcomer.group;
        // Its own address's bodies a newcomer cuts only past that address's
        // cap: a crowd that cut its own would go round as fast as it connects.
        if (!((ownFull || other) && cutSlowBody(&group, strangersOnly)) && !evictOldest(&group, strangersOnly))
            return false;
    }
}

// Closes the socket that has waited longest in the gate (of `group` only,
// or of a stranger only, when asked), after one more look: one whose head
// came meanwhile is handed on instead, and the next is tried. False when
// none was closed.
bool ConnectionGate::evictOldest(const std::string *group, bool strangersOnly)
{
    for (;;) {
        auto oldest = unread_.end();
        if (group) {
            std::lock_guard guard(lock_);
            if (const auto g = groups_.find(*group); g != groups_.end()) {
                std::optional<std::pair<Clock::time_point, int>> first;
                for (const bool stranger : {true, false})
                    if ((stranger || !strangersOnly) && !g->second.heads[stranger].empty())
                        first = std::min(first.value_or(*g->second.heads[stranger].begin()),
                                         *g->second.heads[stranger].begin());
                if (first)
                    oldest = unread_.find(first->second);
            }
        } else {
            // Out of descriptors: rare enough for a look at every socket.
            for (auto it = unread_.begin(); it != unread_.end(); ++it)
                if ((!strangersOnly || it->second.stranger)
                    && (oldest == unread_.end() || it->second.deadline < oldest->second.deadline))
                    oldest = it;
        }
        if (oldest == unread_.end())
            return false;
        const int socket = oldest->first;
        Unread entry = oldest->second;
        forget(oldest);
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
std::optional<std::string> ConnectionGate::displaced(const Unread &newcomer, bool strangersOnly)
{
    std::lock_guard guard(lock_);
    const auto &ranked = holding_[strangersOnly];
    if (ranked.empty() || ranked.rbegin()->open <= openOf(newcomer.group))
        return std::nullopt;
    return ranked.rbegin()->group;
}

// Cuts the connection whose body has trickled in longest (of `group` only,
// or of a stranger only, when asked): it holds its place as a slow head
// would, and goes before any head, which may be a newcomer's still on its
// way. False when there is none.
bool ConnectionGate::cutSlowBody(const std::string *group, bool strangersOnly)
{
    std::function<void()> end;
    bool cut = false;
    {
        std::lock_guard guard(lock_);
        cut = cutSlowBodyLocked(group, strangersOnly, end);
    }
    // One waiting for its name's lookup is suspended: the library sees
    // the cut only once it is resumed.
    if (end)
        end();
    return cut;
}

bool ConnectionGate::cutSlowBodyLocked(const std::string *group, bool strangersOnly, std::function<void()> &end)
{
    Held *oldest = nullptr;
    if (group) {
        const auto g = groups_.find(*group);
        if (g == groups_.end())
            return false;
        std::optional<std::pair<Clock::time_point, Held *>> first;
        for (const bool stranger : {true, false})
            if ((stranger || !strangersOnly) && !g->second.bodies[stranger].empty())
                first = std::min(first.value_or(*g->second.bodies[stranger].begin()), *g->second.bodies[stranger].begin());
        oldest = first ? first->second : nullptr;
    } else {
        for (Held *held : held_)
            if (!held->whole && !held->cut && held->socket >= 0 && (!strangersOnly || held->stranger)
                && (!oldest || held->deadline < oldest->deadline))
                oldest = held;
    }
    if (!oldest)
        return false;
    // The library sees the end and closes it; its place is free at once.
    ::shutdown(oldest->socket, SHUT_RDWR);
    unlistBody(oldest);
    oldest->cut = true;
    end = oldest->end;
    releaseLocked(oldest->group, oldest->stranger);
    return true;
}

void ConnectionGate::drop(int socket, const Unread &entry)
{
    epoll_ctl(poll_, EPOLL_CTL_DEL, socket, nullptr);
    ::close(socket);
    release(entry.group, entry.stranger);
}

// Looks at the bytes come so far, without taking them: a whole head is
// handed to a daemon; one over the limit, or a stream ended before its head
// did, is closed with no answer; anything else waits for more.
ConnectionGate::Look ConnectionGate::examine(int socket, Unread &entry, bool ended)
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
    if (bodyStart(view) == std::string_view::npos && seen == ssize_t(sizeof first)) {
        longHead_.resize(size_t(headLimit) + 4);
        seen = ::recv(socket, longHead_.data(), longHead_.size(), MSG_PEEK | MSG_DONTWAIT);
        view = std::string_view(longHead_.data(), size_t(std::max<ssize_t>(seen, 0)));
    }
    const Reading reading = judge(view, ended);
    switch (reading.kind) {
    case Reading::waiting:
        entry.seen = view.size();
        return Look::waiting;
    case Reading::refused:
        return refuse(socket, entry, reading.answer);
    case Reading::dropped:
        drop(socket, entry);
        return Look::dropped;
    case Reading::quick:
    case Reading::full:
        break;
    }
    epoll_ctl(poll_, EPOLL_CTL_DEL, socket, nullptr);
    handTo(reading.kind == Reading::full, socket, entry);
    return Look::handed;
}

// Sends `answer` and keeps the socket, counted, reading and dropping the
// rest of the request until the client closes or its time ends: closed with
// bytes unread, the socket would reset and the client lose the answer.
ConnectionGate::Look ConnectionGate::refuse(int socket, Unread &entry, const QByteArray &answer)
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
ConnectionGate::Look ConnectionGate::discard(int socket, Unread &entry)
{
    longHead_.resize(size_t(headLimit) + 4);
    for (int reads = 0; reads < 64; ++reads) {
        const ssize_t got = ::recv(socket, longHead_.data(), longHead_.size(), MSG_DONTWAIT);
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

void ConnectionGate::handTo(bool longHead, int socket, const Unread &unread)
{
    {
        std::lock_guard guard(lock_);
        handed_[socket] = Handed{unread.deadline, unread.group, unread.stranger};
    }
    // The library owns the socket from here, and closes it when it fails.
    if (!handOff_(socket, reinterpret_cast<const sockaddr *>(&unread.address), unread.length, longHead)) {
        bool uncounted = false;
        {
            std::lock_guard guard(lock_);
            uncounted = handed_.erase(socket) > 0;
        }
        if (uncounted)
            release(unread.group, unread.stranger);
    }
}

} // namespace tvx
