/*
 * Sends an Inhibit request over the session bus and keeps the cookie from the answer, which
 * UnInhibit needs to end the hold. The answer comes through the event loop, possibly after the
 * object is gone, so the cookie lives in a shared Hold.
 */
#include "devices/ScreenSaverInhibit.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <optional>

namespace tvx {

namespace {

constexpr QLatin1StringView kService("org.freedesktop.ScreenSaver");
constexpr QLatin1StringView kPath("/org/freedesktop/ScreenSaver");

QDBusMessage call(const QString &method, const QVariantList &arguments)
{
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kService, method);
    message.setArguments(arguments);
    return message;
}

} // namespace

struct ScreenSaverInhibit::Hold {
    std::optional<uint> cookie;
    bool released = false;

    static void letGo(uint cookie)
    {
        QDBusConnection::sessionBus().send(call(QStringLiteral("UnInhibit"), {cookie}));
    }
};

ScreenSaverInhibit::ScreenSaverInhibit(const QString &reason) : hold_(std::make_shared<Hold>())
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Asked without waiting: a slow or missing service must not hold up the output.
    auto *watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(call(QStringLiteral("Inhibit"), {QStringLiteral("Tavrixel"), reason})));
    // The lambda owns a share of the Hold and does not capture this, so a late answer still finds
    // valid state.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [hold = hold_](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError())
            return;
        if (hold->released)
            Hold::letGo(reply.value()); // stopped before the answer came
        else
            hold->cookie = reply.value();
    });
}

ScreenSaverInhibit::~ScreenSaverInhibit()
{
    // With a cookie at hand it is given back here; without one, the flag tells the answer's
    // handler to do it.
    hold_->released = true;
    if (hold_->cookie)
        Hold::letGo(*hold_->cookie);
}

} // namespace tvx
