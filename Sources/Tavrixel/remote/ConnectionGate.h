#pragma once

#include <QByteArray>
#include <QString>

#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tvx {

// The control server's door: accepts each connection, counts it against
// the caps, makes room for a newcomer when one is full, holds the socket
// until its head has come whole, and hands it to the library only when the
// library will read the head as the gate does; anything else it answers
// itself, in JSON with the reason, or closes. It then keeps the table of
// the connections the library holds, whose lifetime it cuts.
//
// One thread of its own, `tavrixel.portao`, accepts and reads heads; the
// library's threads tell it of their connections through the methods below.
// One lock guards the counts and the table; what ends a wait is called with
// it let go.
class ConnectionGate final {
public:
    using Clock = std::chrono::steady_clock;

    struct Caps {
        int total = 0;       // connections open at once
        int perAddress = 0;  // of those, from one address (IPv6: one /64)
        int kept = 0;        // of `total`, what strangers cannot take
        std::chrono::milliseconds lifetime{10'000};  // of every connection, from its acceptance
    };
    // Hands a socket whose head has come whole to the library: to the daemon
    // with room for long heads when `longHead`. The library owns the socket
    // from then on; false when it did not take it (it closed it).
    using HandOff = std::function<bool(int socket, const sockaddr *address, socklen_t length, bool longHead)>;
    // Whether the client at `peer` was let in lately (see ControlServer::known).
    using Known = std::function<bool(const QString &peer)>;

    static constexpr int headLimit = 65'536;
    static constexpr int bodyLimit = 65'536;
    // The most lines and items (query items, cookies) a head may hold; each
    // takes an entry of the library's, which the long-head daemon's memory
    // must have room for.
    static constexpr int mostItems = 1000;
    // The heads the small daemon takes: whole in the first bytes, with few items.
    static constexpr int quickHead = 4 * 1024;
    static constexpr int quickItems = 100;
    // The memory of a connection of each: the small one's the library takes
    // from the heap (above 32 KiB it maps fresh memory, costly under load);
    // the other has room for the longest head and an entry for each item.
    static constexpr size_t quickMemory = 16 * 1024;
    static constexpr size_t fullMemory = size_t(headLimit) + 16 * 1024 + size_t(mostItems) * 64;

    // What the gate makes of the bytes come so far on a socket.
    struct Reading {
        enum Kind { waiting, quick, full, refused, dropped };
        Kind kind = waiting;
        QByteArray answer;  // of a refusal: a whole answer
        // Of a head handed on: what the library reads of it.
        std::string_view method, target;
        long long length = -1;  // the Content-Length; -1 without one
        long long items = 0;    // lines, query items and cookies, each an entry of the library's
        size_t headSize = 0;    // up to and with its empty line
    };
    // `ended`: the client sends nothing more.
    static Reading judge(std::string_view bytes, bool ended);
    // A whole answer the gate writes itself, with the headers of every other.
    static QByteArray answer(int status, const char *phrase, const QString &reason);
    // The JSON body of a refusal with its reason for the operator.
    static QByteArray refusal(const QString &reason);
    // A client's address as the operator reads it: IPv4 mapped into IPv6
    // shown as IPv4.
    static QString peerOf(const sockaddr *client);

    ConnectionGate(int listener, Caps caps, Known known, HandOff handOff);
    ~ConnectionGate();
    ConnectionGate(const ConnectionGate &) = delete;
    ConnectionGate &operator=(const ConnectionGate &) = delete;

    // Starts the gate's thread; false, with errno set, when it cannot.
    bool start();
    // Stops listening: the listener is closed, sockets already in go on.
    void retire();
    // Ends the gate's thread, closing the sockets it holds; from then on no
    // connection waits (see await).
    void stop();
    // Retired, with no socket left in the gate or the library.
    bool finished();

    // One connection the library took from the gate.
    struct Held;
    // The library starts a connection on `socket`; called on its thread.
    Held *adopt(int socket);
    // The library closed it.
    void closed(Held *held);
    // Its request has come whole: it no longer holds a place the way a
    // slow client does, so no newcomer takes it.
    void markWhole(Held *held);
    // It waits for `end`, which the gate calls once its lifetime is over,
    // or `until` has come, or, before its request is whole, when it cuts
    // it to make room; false, and nothing kept, once the gate is stopping.
    bool await(Held *held, std::function<void()> end, Clock::time_point until = Clock::time_point::max());
    // Shuts the sockets of connections past their lifetime (or all), and
    // gives what ends each one's wait (theirs, and those past their
    // `until`), to be called with no lock held.
    std::vector<std::function<void()>> overdue(Clock::time_point now);

private:
    // A socket accepted whose head has not come whole yet.
    struct Unread {
        Clock::time_point deadline;
        Clock::time_point repeek = Clock::time_point::max();  // a look put off while the head grows
        sockaddr_storage address{};
        socklen_t length = 0;
        std::string group;      // whose share of the connections it takes
        bool stranger = true;   // not let in lately: kept out of the known clients' share
        size_t seen = 0;        // bytes looked at, without a head end
        bool answered = false;  // refused; what it still sends is read and dropped
    };
    struct Handed {
        Clock::time_point deadline;
        std::string group;
        bool stranger = true;
    };
    enum class Look { waiting, handed, dropped };

    void run();
    void onReady(int fd, uint32_t events);
    Look examine(int socket, Unread &entry, bool ended);
    Look refuse(int socket, Unread &entry, const QByteArray &answer);
    Look discard(int socket, Unread &entry);
    void handTo(bool longHead, int socket, const Unread &unread);
    bool acceptAll();
    bool admit(const Unread &newcomer);
    bool evictOldest(const std::string *group, bool strangersOnly = false);
    bool cutSlowBody(const std::string *group, bool strangersOnly);
    bool cutSlowBodyLocked(const std::string *group, bool strangersOnly, std::function<void()> &end);
    std::optional<std::string> displaced(const Unread &newcomer, bool strangersOnly);
    void drop(int socket, const Unread &entry);
    void release(const std::string &group, bool stranger);
    void releaseLocked(const std::string &group, bool stranger);
    void signal();
    template <typename Change>
    void regroup(const std::string &group, Change change);
    int openOf(const std::string &group) const;
    void keep(int socket, const Unread &entry);
    std::map<int, Unread>::iterator forget(std::map<int, Unread>::iterator it);
    void unlistBody(Held *held);

    const Caps caps_;
    const Known known_;
    const HandOff handOff_;
    int listener_ = -1;  // closed by the gate's thread once retired
    int poll_ = -1;      // the gate's epoll: the listener, unread sockets, `wake_`
    int wake_ = -1;      // eventfd: retired or stopping
    std::thread thread_;
    std::map<int, Unread> unread_;  // the gate's thread's: sockets whose head has not come whole
    std::vector<char> longHead_;    // the gate's thread's: room to look at a longer head

    std::mutex lock_;
    std::set<Held *> held_;              // guarded by lock_
    std::map<int, Handed> handed_;       // guarded by lock_: sockets on their way in
    int open_ = 0;                       // guarded by lock_: counted sockets, in the gate or the library
    // What each address (IPv6: /64) holds: its counted sockets, and those of
    // them a newcomer may take the place of, oldest first, a stranger's
    // apart ([1]): sockets whose head has not come, connections whose
    // request has not come whole. Each newcomer's choice is then a look-up,
    // whatever the crowd.
    struct Group {
        int open = 0;
        std::set<std::pair<Clock::time_point, int>> heads[2];
        std::set<std::pair<Clock::time_point, Held *>> bodies[2];
        // When the oldest place that may go (a stranger's, when asked) ends;
        // none when it holds none.
        std::optional<Clock::time_point> oldest(bool strangersOnly) const;
    };
    // An address's rank among those holding a place that may go: by what
    // it holds, then the oldest first, as the last.
    struct Rank {
        int open = 0;
        Clock::time_point oldest;
        std::string group;
        bool operator<(const Rank &other) const
        {
            if (open != other.open)
                return open < other.open;
            if (oldest != other.oldest)
                return oldest > other.oldest;
            return group < other.group;
        }
    };
    std::map<std::string, Group> groups_;  // guarded by lock_
    // The addresses holding a place that may go, by what they hold: [0] of
    // anyone, [1] of a stranger.
    std::set<Rank> holding_[2];  // guarded by lock_
    int strangers_ = 0;                  // guarded by lock_: the same, of strangers
    bool retired_ = false;               // guarded by lock_
    bool gateDone_ = false;              // guarded by lock_: no socket left in the gate
    bool stopping_ = false;              // guarded by lock_
};

} // namespace tvx
