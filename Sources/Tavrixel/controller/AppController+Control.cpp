// The remote-control front: the server's lifecycle, the PIN, the routes, the
// meters and the custom panels file. Everything here runs on the main thread.
#include "controller/AppController.h"

#include "audio/AudioMixer.h"
#include "core/SafeFile.h"
#include "live/StreamMonitor.h"
#include "remote/ControlCatalog.h"
#include "remote/WebPanelPage.h"
#include "streaming/StreamEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <algorithm>

namespace tvx {

namespace {

const QByteArray jsonType = "application/json; charset=utf-8";
// Despite the name, this is also the body of the 400, 403 and 500 answers. Only the status code
// tells them apart.
const QByteArray notFound = R"({"ok":false})";

} // namespace

bool AppController::controlEnabled() const
{
    // A missing key reads as true, so the control is on until it is switched off.
    const QVariant value = QSettings().value(QStringLiteral("control.enabled"), true);
    return value.canConvert<bool>() ? value.toBool() : true;
}

int AppController::controlPort() const
{
    bool ok = false;
    // Read as 64 bits and then clamped, so that a huge number does not wrap when cast to int:
    // 99999999999 becomes the largest int, which restartControl lowers to 65535. Text that is not
    // a number gives 8765.
    const qlonglong port = QSettings().value(QStringLiteral("control.port"), 8765).toLongLong(&ok);
    return ok ? int(std::clamp<qlonglong>(port, INT_MIN, INT_MAX)) : 8765;
}

QString AppController::controlPIN() const
{
    const QString pin = QSettings().value(QStringLiteral("control.pin")).toString();
    // Spaces and tabs are cut from both ends only, so " 12 34 " becomes "12 34". A PIN made only
    // of blanks ends up empty, which handleControl takes as no PIN set.
    qsizetype begin = 0, end = pin.size();
    while (begin < end && (pin[begin] == u' ' || pin[begin] == u'\t'))
        ++begin;
    while (end > begin && (pin[end - 1] == u' ' || pin[end - 1] == u'\t'))
        --end;
    return pin.mid(begin, end - begin);
}

QString AppController::panelsPath()
{
    const QString folder = safefile::appDataFolder();
    // The folder is made on each call, so a first write finds it there. An existing folder is no
    // error.
    QDir().mkpath(folder);
    return folder + QStringLiteral("/paineis-web.json");
}

void AppController::restartControl()
{
    // The server object is made on the first call and kept. Later calls only cancel it and start
    // it again.
    if (!controlServer_) {
        // The server calls this on its own thread; the answer is made here on
        // the main thread, one request after another.
        controlServer_ = std::make_unique<ControlServer>(
            [guard = QPointer<AppController>(this)](const ControlRequest &request, ControlReply reply) {
                // With no application object there is no main-thread queue to post to, so the
                // request is answered right here instead of being left open.
                QCoreApplication *app = QCoreApplication::instance();
                if (!app)
                    return reply(503, "text/plain", {});
                // The call is queued on the application and not on the controller: Qt drops calls
                // queued for an object that is destroyed, and the request would then get no
                // answer. This way the function still runs, finds the guard empty and replies 503.
                QMetaObject::invokeMethod(
                    app,
                    [guard, request, reply] {
                        if (!guard)
                            return reply(503, "text/plain", {});
                        guard->handleControl(request, reply);
                    },
                    Qt::QueuedConnection);
            });
        controlServer_->onStatus = [guard = QPointer<AppController>(this)](bool ok, const QString &text) {
            if (!guard)
                return;
            guard->control().setStatus(text);
            guard->control().setOk(ok);
        };
    }
    // Cancelled before the setting is read, so that switching off and changing the port both begin
    // from a stopped server.
    controlServer_->cancel();
    control_.setOk(false);
    if (!controlEnabled()) {
        control_.setStatus(QStringLiteral("Desligado"));
        return;
    }
    control_.setStatus(QStringLiteral("Abrindo…"));
    // Keeps the cast to quint16 below exact: 80 becomes 1024 and 70000 becomes 65535.
    const int port = std::clamp(controlPort(), 1024, 65535);
    scheduler().after(0.3, this, [this, port] {
        // Asked again because the control may have been switched off during the 0.3 seconds of
        // waiting.
        if (controlEnabled())
            controlServer_->start(quint16(port));
    });
}

void AppController::stopControl()
{
    // There is no server until restartControl has run once.
    if (controlServer_)
        controlServer_->cancel();
}

QByteArray AppController::controlMetersJSON()
{
    const AudioMixer::Meters meters = streamEngine().mixer().meters();
    const StreamSettings &settings = stream().settings();
    QJsonArray channels;
    int index = 0;
    for (const AudioChannel &channel : settings.channels) {
        // A channel with no measured level is sent with a default one and not left out. The index,
        // counted from 1, therefore always matches the channel's place in the settings.
        const MeterLevel level = meters.channels.value(channel.id);
        channels.append(QJsonObject{{QStringLiteral("index"), ++index},
                                    {QStringLiteral("lv"), QJsonArray{double(level.l), double(level.r)}},
                                    {QStringLiteral("db"), channel.gainDB},
                                    {QStringLiteral("muted"), channel.muted},
                                    {QStringLiteral("pfl"), channel.pfl}});
    }
    const QJsonObject document{
        {QStringLiteral("ch"), channels},
        {QStringLiteral("master"), QJsonArray{double(meters.master.l), double(meters.master.r)}},
        {QStringLiteral("master_db"), settings.masterDB},
        {QStringLiteral("master_muted"), settings.masterMuted},
        {QStringLiteral("gr"), streamMonitor().limiterGR()},
        {QStringLiteral("pipeline"), stream().pipelineOn()}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

namespace {

// The panels the web page stores: a JSON array kept byte for byte. A write
// that fails is told to the page, which would otherwise think it safe.
void storePanels(const ControlRequest &request, const ControlReply &reply)
{
    const auto data = request.params.constFind(QStringLiteral("data"));
    if (data == request.params.constEnd())
        return reply(400, jsonType, notFound);
    const QByteArray bytes = data->toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Parsing serves only as a check: [] is stored, while {"a":1} is valid JSON but no array and
    // gets 400. What is written are the received bytes, not the parsed document.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return reply(400, jsonType, notFound);
    QString why;
    if (!safefile::write(AppController::panelsPath(), bytes, safefile::Privacy::Normal, &why))
        return reply(500, jsonType, notFound);
    reply(200, jsonType, R"({"ok":true})");
}

QByteArray storedPanels()
{
    QFile file(AppController::panelsPath());
    // Before the first save there is no file. The page then gets an empty array, which it can read
    // like any stored list.
    if (!file.open(QIODevice::ReadOnly))
        return "[]";
    return file.readAll();
}

QByteArray actionsJSON()
{
    QJsonArray rows;
    for (const ControlAction &action : ControlCatalog::actions())
        rows.append(QJsonObject{{QStringLiteral("id"), action.id},
                                {QStringLiteral("label"), action.label},
                                {QStringLiteral("group"), action.group},
                                {QStringLiteral("feedback"), action.feedback},
                                {QStringLiteral("param"), action.param}});
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

} // namespace

// Each path replies once, and the order of the checks matters. The origin check covers everything;
// the page itself is served before the PIN check, so it can load without one; whatever lies under
// api passes the PIN check before its route is looked at.
void AppController::handleControl(const ControlRequest &request, const ControlReply &reply)
{
    // A page elsewhere in the operator's browser must not drive the show.
    if (ControlAccess::foreignOrigin(request.origin, request.host))
        return reply(403, jsonType, notFound);
    // Empty parts are dropped, so /api//state/ is the same route as /api/state.
    QStringList segments = request.path.split(u'/', Qt::SkipEmptyParts);
    if (segments.isEmpty() || segments == QStringList{QStringLiteral("index.html")})
        return reply(200, "text/html; charset=utf-8", webPanelPage());
    if (segments.first() != QStringLiteral("api"))
        return reply(404, jsonType, notFound);
    segments.removeFirst();
    const QString pin = controlPIN();
    // An empty PIN turns the check off. The "pin" mark in the 401 body tells the page why it was
    // refused.
    if (!pin.isEmpty() && !controlAccess_.pinAccepted(pin, request.params, request.peer))
        return reply(401, jsonType, R"({"ok":false,"pin":true})");
    // A bare /api leaves the list empty. value(0) then gives an empty string, which matches no
    // route and ends in the 404 below.
    const QString route = segments.value(0);
    if (route == QStringLiteral("meters"))
        return reply(200, jsonType, controlMetersJSON());
    // Only a POST stores; another method reads the panels back.
    if (route == QStringLiteral("panels"))
        return request.method == QStringLiteral("POST") ? storePanels(request, reply)
                                                         : reply(200, jsonType, storedPanels());
    if (route == QStringLiteral("state"))
        return reply(200, jsonType, controlStateJSON());
    if (route == QStringLiteral("actions"))
        return reply(200, jsonType, actionsJSON());
    if (route == QStringLiteral("action")) {
        // The id may stand in the path, as in /api/action/ID, or come as the "id" parameter. The
        // path wins when both are given.
        const QString id = segments.size() > 1 ? segments[1] : request.params.value(QStringLiteral("id"));
        const bool ran = runControl(id, request.params);
        // The state is built after the action has run, so the caller sees its effect without a
        // second request. It is sent with the 404 too, with "ok" false.
        return reply(ran ? 200 : 404, jsonType,
                     controlStateJSON(QJsonObject{{QStringLiteral("ok"), ran}, {QStringLiteral("action"), id}}));
    }
    reply(404, jsonType, notFound);
}

} // namespace tvx
