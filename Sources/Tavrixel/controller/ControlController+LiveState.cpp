// The live-state document that every remote request answers with: the whole
// application at one instant, built afresh each time from every domain's
// entries (a long one may be a domain's kept text), every entry present; to a
// client that names the revision it holds, only the entries changed since.
#include "controller/ControlController.h"

#include "core/HandOff.h"
#include "remote/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QThreadPool>

namespace tvx {

void ControlController::registerLiveState(LiveStateWriter writer) { writers_.push_back(std::move(writer)); }

void ControlController::writeState(JsonEntries &document) const
{
    const QDateTime now = services_.wallDate();
    for (const LiveStateWriter &write : writers_)
        write(document, now);
}

QByteArray ControlController::controlStateJSON(const QJsonObject &extra)
{
    JsonEntries d;
    writeState(d);
    for (auto it = extra.begin(); it != extra.end(); ++it)
        d.insert(it.key().toUtf8(), it.value());
    return d.text();
}

QByteArray ControlController::controlStateAnswer(const QString &since, const QJsonObject &extra)
{
    JsonEntries d;
    writeState(d);
    JsonEntries::Texts extras;
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        JsonText value;
        value.value(it.value());
        extras.emplace_back(it.key().toUtf8(), value.take());
    }
    return revisions_->answer(d.sorted(), since.toLatin1(), extras);
}

void ControlController::publishState()
{
    JsonEntries d;
    writeState(d);
    LiveStateRevisions::Awaited awaited = revisions_->publish(d.sorted());
    if (awaited.empty())
        return;
    // Each waiting poll's answer is composed off the main thread.
    const void *place = revisions_.get();
    handoff::give(place);
    QThreadPool::globalInstance()->start([awaited = std::move(awaited), place] {
        handoff::take(place);
        awaited.answer();
    });
}

QJsonObject ControlController::controlState() const
{
    JsonEntries d;
    writeState(d);
    return QJsonDocument::fromJson(d.text()).object();
}

std::optional<QByteArray> ControlController::controlStateValue(const QString &key) const
{
    const QJsonObject document = controlState();
    const auto it = document.constFind(key);
    if (it == document.constEnd())
        return std::nullopt;
    if (it->isString())
        return it->toString().toUtf8();
    const QByteArray wrapped = QJsonDocument(QJsonArray{*it}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

void ControlController::writeOwnState(JsonEntries &d, const QDateTime &now) const
{
    d.insert("app", QStringLiteral("Tavrixel"));
    d.insert("pin_set", !controlPIN().isEmpty());
    d.insert("time", now.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
    d.insert("page", shownPage_);
    d.insert("live_arm", state_.liveArmedUntil() && *state_.liveArmedUntil() > now);
    d.insert("rec_arm", state_.recArmedUntil() && *state_.recArmedUntil() > now);
}

} // namespace tvx
