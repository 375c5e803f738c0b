/*
 * Sends one JSON request at a time to Holyrics and reports the outcome through a callback. post()
 * drops any exchange still running, the reply is gathered under a size limit and two time limits,
 * and finish() sorts it into unanswered, cut or complete. Complete bodies are parsed on a pool
 * thread and reported from the application's thread. The Exchange is shared by all these steps,
 * and its dropped flag keeps a cancelled request from ever calling back.
 */
#include "church/HolyricsClient.h"

#include "church/HolyricsFeed.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace tvx {

// Shared ownership keeps this alive for the pool thread even after cancel(). The reply is only
// watched, since Qt may delete it first.
struct HolyricsClient::Exchange {
    QPointer<QNetworkReply> reply;
    std::function<void(HolyricsExchange)> done;
    QByteArray body;
    bool cut = false;
    bool dropped = false;
};

HolyricsClient::HolyricsClient(Limits limits)
    : limits_(limits), context_(std::make_unique<QObject>()),
      manager_(std::make_unique<QNetworkAccessManager>())
{
    manager_->setCookieJar(nullptr);
    manager_->setCache(nullptr);
    // A redirect would carry the token elsewhere.
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HolyricsClient::~HolyricsClient() { cancel(); }

void HolyricsClient::post(const QUrl &url, const QByteArray &body, std::function<void(HolyricsExchange)> done)
{
    cancel();
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // This limit concerns silence: it runs out when no data moves. A reply that trickles in would
    // never trip it, hence the separate limit on the whole exchange below.
    request.setTransferTimeout(limits_.idleMs);

    auto exchange = std::make_shared<Exchange>();
    exchange->done = std::move(done);
    current_ = exchange;
    QNetworkReply *reply = manager_->post(request, body);
    exchange->reply = reply;
    const qint64 limit = limits_.bytes;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [exchange, reply, limit] {
        if (exchange->cut)
            return;
        // Reads at most one byte past the limit, enough to tell a full body from an oversized one:
        // with a limit of 1000 and 900 held, up to 101 more are read.
        exchange->body += reply->read(limit + 1 - exchange->body.size());
        if (exchange->body.size() > limit) {
            // Set before abort(), which can emit finished() at once; finish() must already see the
            // cut.
            exchange->cut = true;
            reply->abort();
        }
    });
    QTimer::singleShot(limits_.wholeMs, reply, [reply] { reply->abort(); });
    QObject::connect(reply, &QNetworkReply::finished, context_.get(), [this, exchange] { finish(exchange); });
}

void HolyricsClient::cancel()
{
    if (!current_)
        return;
    const std::shared_ptr<Exchange> exchange = std::exchange(current_, nullptr);
    exchange->dropped = true;
    if (exchange->reply) {
        // Disconnected first, because abort() would otherwise emit finished() into finish().
        exchange->reply->disconnect();
        exchange->reply->abort();
        exchange->reply->deleteLater();
    }
}

void HolyricsClient::finish(const std::shared_ptr<Exchange> &exchange)
{
    QNetworkReply *reply = exchange->reply;
    if (exchange->dropped || !reply)
        return;
    reply->deleteLater();
    HolyricsExchange out;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Errors below 200 are the network's (refused, time-out, cut off), not
    // Holyrics' answer.
    const QNetworkReply::NetworkError error = reply->error();
    out.cut = exchange->cut;
    // An HTTP 404 arrives as error 203 and counts as an answer; a time-out does not, even if a
    // status came first.
    out.answered = out.cut || (status.isValid() && (error == QNetworkReply::NoError || error >= 200));
    out.code = status.toInt();
    if (!out.answered) {
        // Cleared before the callback, which may call post() itself; clearing afterwards would
        // lose the new exchange.
        current_.reset();
        exchange->done(out);
        return;
    }
    if (!out.cut)
        exchange->body += reply->read(limits_.bytes + 1 - exchange->body.size());
    out.cut = out.cut || exchange->body.size() > limits_.bytes;
    out.head = exchange->body.left(holyrics::rawLimit);
    if (out.cut) {
        current_.reset();
        exchange->done(out);
        return;
    }
    // A reply can be megabytes of JSON: it is parsed off the main thread, and
    // answered there unless dropped meanwhile.
    QThreadPool::globalInstance()->start([this, exchange, out]() mutable {
        const QJsonDocument document = QJsonDocument::fromJson(exchange->body);
        if (document.isObject())
            out.reply = document.object();
        exchange->body.clear();
        QMetaObject::invokeMethod(QCoreApplication::instance(), [this, exchange, out] {
            // Checked before `this` is touched: the destructor cancels, so after it the flag is
            // set and the client is left alone.
            if (exchange->dropped)
                return;
            current_.reset();
            exchange->done(out);
        }, Qt::QueuedConnection);
    });
}

} // namespace tvx
