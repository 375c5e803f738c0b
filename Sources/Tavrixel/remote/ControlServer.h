#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace tvx {

// One parsed request: the method in upper case, the decoded path, and one
// table of text parameters merging the query, the body (a form or a JSON
// object, which wins), the PIN header under "_pin" and the token header
// under "_token".
struct ControlRequest {
    QString method;
    QString path;
    QHash<QString, QString> params;
    QString peer;       // the client's address, without its port
    QString origin;     // the Origin header, empty when absent
    QString host;       // the Host header, empty when absent
    QString referer;    // the Referer header, empty when absent
    QString fetchSite;  // Sec-Fetch-Site, lower case, empty when absent
    QString fetchMode;  // Sec-Fetch-Mode, lower case, empty when absent
    QString userAgent;  // the User-Agent header, empty when absent
    bool panelMark = false;  // sent with the X-TVX-Painel header of the phone page
};

// Writes the one answer of a request; callable from any thread, once.
using ControlReply = std::function<void(int status, const QByteArray &contentType, const QByteArray &body)>;
using ControlHandler = std::function<void(const ControlRequest &request, ControlReply reply)>;

// The HTTP control server: one request per connection, answered with a fixed
// set of headers. The handler runs on one of the server's threads, shared by
// every connection, and must not block it: it hands the request on and calls
// the reply when the answer is ready; the connection waits for it, holding no
// thread, until its lifetime ends, then closes without an answer. Knows
// nothing of routes, PINs or documents; requests ControlAccess refuses (a
// page of another site, from the head alone, before the body is read; a
// name that is not this machine's, once it is looked up), heads and bodies
// that cannot be read, bodies sent otherwise than with a Content-Length
// within the limit (refused from the head), and targets under /api that
// cannot be read, are answered without the handler, with the reason. Every
// answer forbids framing.
class ControlServer final {
public:
    struct Limits {
        std::chrono::milliseconds lifetime{10'000};  // of every connection, from its acceptance
        bool loopbackOnly = false;                   // tests listen on 127.0.0.1 only
        int connections = 0;                         // open at once; 0: from the descriptor limit
        int perAddress = 0;                          // of those, from one address (IPv6: one /64); 0: a quarter
    };
    // The share of the connections kept for clients let in lately, which
    // strangers cannot take, of a total cap.
    static int keptFor(int total) { return std::max(1, total / 4); }
    static constexpr int headLimit = 65'536;
    static constexpr int bodyLimit = 65'536;

    // The connection caps a server started now would use: (total, per address).
    static std::pair<int, int> caps(const Limits &limits);

    explicit ControlServer(ControlHandler handler) : ControlServer(std::move(handler), Limits{}) {}
    ControlServer(ControlHandler handler, Limits limits);
    ~ControlServer();
    ControlServer(const ControlServer &) = delete;
    ControlServer &operator=(const ControlServer &) = delete;

    // (listening, status text); set once, before the first start. Called on
    // the caller's thread from start().
    std::function<void(bool, const QString &)> onStatus;
    // Whether the client at `peer` was let in lately: its connections may
    // take the share strangers cannot, so a crowd of strangers never shuts
    // the operator out. Set once, before the first start; called on the
    // server's gate thread, with no lock of the server's held.
    // None: no client is a stranger.
    std::function<bool(const QString &peer)> known;

    // Stops listening and listens again on `port`; reports through onStatus.
    void start(quint16 port);
    // Stops listening; connections already accepted still get their answers.
    void cancel();
    bool listening() const;
    // The port listened on; 0 while not listening.
    quint16 port() const;

    struct Core;

private:
    std::unique_ptr<Core> core_;
};

} // namespace tvx
