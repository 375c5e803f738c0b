#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QObject;

namespace tvx {

// One exchange with Holyrics' API server, as the poll sees it.
struct HolyricsExchange {
    bool answered = false;  // false: refused, unreachable, or no reply within the time-outs
    bool cut = false;       // the reply passed the size limit and was dropped
    int code = 0;           // the HTTP status
    QByteArray head;        // the first bytes of the body, for the diagnostic box
    std::optional<QJsonObject> reply;  // the body, when it is a JSON object
};

// The HTTP client of the lyrics feed: one POST at a time to Holyrics, bounded
// in time and in size, its reply parsed off the main thread. Used and
// answered on the main thread. The request's address carries the API token,
// so it is never logged nor put in a message.
class HolyricsClient final {
public:
    static constexpr qint64 replyLimit = 4 * 1024 * 1024;
    struct Limits {
        int idleMs;    // no byte for this long ends the exchange
        int wholeMs;   // the whole exchange
        qint64 bytes;
    };

    HolyricsClient() : HolyricsClient(Limits{2000, 3000, replyLimit}) {}
    explicit HolyricsClient(Limits limits);
    ~HolyricsClient();
    HolyricsClient(const HolyricsClient &) = delete;
    HolyricsClient &operator=(const HolyricsClient &) = delete;

    // Sends `body` as JSON; `done` runs once on the main thread, unless
    // `cancel` or the client's end comes first.
    void post(const QUrl &url, const QByteArray &body, std::function<void(HolyricsExchange)> done);
    // Drops the exchange in flight; its answer never arrives.
    void cancel();

private:
    struct Exchange;
    void finish(const std::shared_ptr<Exchange> &exchange);

    Limits limits_;
    std::unique_ptr<QObject> context_;  // answers are delivered through it
    std::unique_ptr<QNetworkAccessManager> manager_;
    std::shared_ptr<Exchange> current_;
};

} // namespace tvx
