// The remote-control front: the server's lifecycle, the PIN, the routes and
// the custom panels file.
#include "controller/ControlController.h"

#include "core/SafeFile.h"
#include "core/Scheduler.h"
#include "remote/StrictJson.h"
#include "remote/WebPanelPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSettings>

#include <algorithm>
#include <climits>

namespace tvx {

namespace {

constexpr char jsonType[] = "application/json; charset=utf-8";
constexpr char textType[] = "text/plain; charset=utf-8";

// A refusal with its reason, in the operator's words.
QByteArray refusal(const QString &reason, const QJsonObject &more = {})
{
    // `more` goes in first, so an "ok" or "reason" inside it is overwritten by the refusal's own.
    QJsonObject answer = more;
    answer.insert(QStringLiteral("ok"), false);
    answer.insert(QStringLiteral("reason"), reason);
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

QByteArray notFound(const QString &path)
{
    return refusal(QStringLiteral("Endereço desconhecido: %1. O painel fica em / e os comandos em /api/action/<ação> "
                                  "(a lista em /api/actions).")
                       .arg(path));
}
// Built once and never destroyed, so a request answered late in the program's life can't meet a
// dead object.
const QByteArray &browserRefused = *new QByteArray(
    QJsonDocument(QJsonObject{{QStringLiteral("ok"), false},
                              {QStringLiteral("reason"),
                               QStringLiteral("Pedido de navegador recusado: use o painel do Tavrixel (o endereço "
                                              "sem /api) ou defina um PIN e envie-o.")}})
        .toJson(QJsonDocument::Compact));

} // namespace

// The rows' lambdas capture `this` and read the members only when they run, so they can be made
// while later members don't exist yet. Making them doesn't register them: findAction knows a row
// only after registerActions has been given its table.
ControlController::ControlController(const DomainServices &services, Switches switches)
    : services_(services), switches_(std::move(switches)), own_(makeOwnActions()), general_(makeGeneralActions()),
      access_(std::make_shared<ControlAccess>(std::function<double()>{}, tokenKeyPath()))
{
    registerLiveState([this](JsonEntries &document, const QDateTime &now) { writeOwnState(document, now); });
    guessWatch_.setInterval(1000);
    connect(&guessWatch_, &QTimer::timeout, this, &ControlController::tellGuessing);
}

ControlController::~ControlController() = default;

// A missing setting, or a stored value that can't be turned into a bool, counts as on.
bool ControlController::controlEnabled() const
{
    const QVariant value = QSettings().value(QStringLiteral("control.enabled"), true);
    return value.canConvert<bool>() ? value.toBool() : true;
}

int ControlController::controlPort() const
{
    bool ok = false;
    const qlonglong port = QSettings().value(QStringLiteral("control.port"), 8765).toLongLong(&ok);
    // A text that is no number falls back to 8765. The clamp comes before the narrowing so that a
    // huge number can't wrap into a plausible port: 4294968000 gives INT_MAX, where a plain cast
    // would usually give 704.
    return ok ? int(std::clamp<qlonglong>(port, INT_MIN, INT_MAX)) : 8765;
}

// Removes spaces and tabs at both ends only, so " 4321 " gives "4321". A PIN made of nothing but
// blanks comes out empty, which the callers take as no PIN at all.
QString ControlController::storedPIN()
{
    const QString pin = QSettings().value(QStringLiteral("control.pin")).toString();
    qsizetype begin = 0, end = pin.size();
    while (begin < end && (pin[begin] == u' ' || pin[begin] == u'\t'))
        ++begin;
    while (end > begin && (pin[end - 1] == u' ' || pin[end - 1] == u'\t'))
        --end;
    return pin.mid(begin, end - begin);
}

QString ControlController::panelsPath()
{
    const QString folder = safefile::appDataFolder();
    // Makes the folder first, since a write into a missing one would fail.
    QDir().mkpath(folder);
    return folder + QStringLiteral("/paineis-web.json");
}

QString ControlController::tokenKeyPath() { return safefile::appDataFolder() + QStringLiteral("/controle-chave"); }

namespace {

// A poll of the whole state, "/api/state" with or without "since".
bool isStatePoll(const ControlRequest &request)
{
    // Empty parts are dropped, so "/api/state/" matches too. "/api/state/time" has three parts and
    // goes to the main thread like any other request.
    return request.path.split(u'/', Qt::SkipEmptyParts) == QStringList{QStringLiteral("api"), QStringLiteral("state")};
}

} // namespace

ControlHandler ControlController::serverHandler()
{
    // What the server's thread reads is captured as shared pointers, which keep it alive without
    // the controller. The QPointer is looked at only inside the queued calls, on the main thread,
    // where it can't turn null between the test and the use.
    return [guard = QPointer<ControlController>(this), access = access_, revisions = revisions_,
            asked = republishAsked_](const ControlRequest &request, ControlReply reply) {
        QCoreApplication *app = QCoreApplication::instance();
        // Without an application object there is no event loop to hand the request to.
        if (!app)
            return reply(503, "text/plain", {});
        if (isStatePoll(request)) {
            // A crowd of pollers must not queue up behind the main thread,
            // holding their connections all the while: one that finds the
            // document old waits, holding no thread, for the next.
            const QString pin = storedPIN();
            // Polls answered here never reach handleControl, so its PIN check has to be repeated;
            // a change to one belongs in the other.
            if (!pin.isEmpty() && !access->pinAccepted(pin, request.params, request.peer))
                return reply(401, jsonType, access->pinRefusal(request.peer));
            const std::optional<QByteArray> answer =
                revisions->answerPublished(request.params.value(QStringLiteral("since")).toLatin1(), freshFor,
                                           [reply](const QByteArray &later) { reply(200, jsonType, later); });
            if (answer)
                reply(200, jsonType, *answer);
            // A document 50 ms old is sent and nothing more happens; one 300 ms old is sent and a
            // new one asked for; one over 1,000 ms old leaves the poll waiting for the new one.
            // The exchange lets only the first of a burst queue the call.
            if ((!answer || revisions->publishedAge() > republishAfter) && !asked->exchange(true))
                QMetaObject::invokeMethod(
                    app,
                    [guard, asked] {
                        *asked = false;
                        // The flag is lowered before publishing, so a poll that arrives while the
                        // document is being built can still ask for another.
                        if (guard)
                            guard->publishState();
                    },
                    Qt::QueuedConnection);
            return;
        }
        // The request and the reply are captured by value because the queued call runs after this
        // handler has returned.
        QMetaObject::invokeMethod(
            app,
            [guard, request, reply] {
                // The controller can be gone by the time the call runs; the client still gets its
                // answer.
                if (!guard)
                    return reply(503, "text/plain", {});
                guard->handleControl(request, reply);
            },
            Qt::QueuedConnection);
    };
}

// Tells the window, while PIN guesses arrive, how many and what to do.
void ControlController::tellGuessing()
{
    // Run by guessWatch_ every second. Below freeGuesses the text stays empty, so the notice
    // disappears by itself once the count has dropped.
    const ControlAccess::Guessing g = access_->guessing();
    QString text;
    if (g.guesses >= ControlAccess::freeGuesses)
        text = QStringLiteral("Alguém está tentando adivinhar o PIN do controle pelo celular: %1 nos últimos %2 minutos, "
                              "de %3. Se não é você, desligue o controle pelo celular ou defina um PIN mais longo "
                              "(Saídas e ajustes › Controle pelo celular).")
                   .arg(g.guesses == 1 ? QStringLiteral("1 tentativa") : QStringLiteral("%1 tentativas").arg(g.guesses))
                   .arg(int(ControlAccess::guessSpan / 60))
                   .arg(g.addresses == 1 ? QStringLiteral("1 endereço")
                                         : QStringLiteral("%1 endereços").arg(g.addresses));
    // Without this test the same text would be set again at every tick.
    if (text != state_.guessNotice())
        state_.setGuessNotice(text);
}

void ControlController::restartControl()
{
    // The server is made once and reused by later restarts. Its callbacks hold the access object
    // by shared pointer and the controller by QPointer, so a call that comes late finds a live
    // object or null.
    if (!server_) {
        server_ = std::make_unique<ControlServer>(serverHandler());
        server_->known = [access = access_](const QString &peer) { return access->known(peer); };
        server_->onStatus = [guard = QPointer<ControlController>(this)](bool ok, const QString &text) {
            if (!guard)
                return;
            guard->state_.setStatus(text);
            guard->state_.setOk(ok);
        };
    }
    // Comes before the look at the setting, so switching the control off and restarting also
    // closes a running server.
    server_->cancel();
    state_.setOk(false);
    // Started even when the control is off, so that a notice still on show can be taken down.
    guessWatch_.start();
    if (!controlEnabled()) {
        state_.setStatus(QStringLiteral("Desligado"));
        return;
    }
    state_.setStatus(QStringLiteral("Abrindo…"));
    // A stored 80 listens on 1024 and 70000 on 65535. The port is fixed here; a change stored
    // during the wait needs another restart.
    const int port = std::clamp(controlPort(), 1024, 65535);
    services_.scheduler->after(0.3, this, [this, port] {
        // Asked again because the control may have been switched off during the 0.3 s.
        if (controlEnabled())
            server_->start(quint16(port));
    });
}

void ControlController::stopControl()
{
    // There is no server until the first restartControl.
    if (server_)
        server_->cancel();
}

namespace {

// Where a character a browser's JSON reader refuses (a control character,
// which must travel escaped) stands inside a string; -1 where none does.
qsizetype rawControlCharacter(const QByteArray &json)
{
    // Walks the bytes, noting whether it is inside a string. For an opening bracket, a quote, the
    // letter a and a raw tab it returns 3, the tab's zero-based place. Control characters between
    // strings, such as line breaks, are passed over.
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (!inString) {
            inString = c == '"';
        } else if (c == '\\') {
            // Skips the escaped character, so an escaped quote doesn't end the string and an
            // escaped backslash doesn't hide the quote that does.
            ++i;
        } else if (c == '"') {
            inString = false;
        } else if (uchar(c) < 0x20) {
            // The cast matters where char is signed: the bytes of accented letters would be
            // negative and pass for control characters.
            return i;
        }
    }
    return -1;
}

// The panels the web page stores: a JSON array kept byte for byte, which
// every phone's browser must be able to read back; Qt's reader takes JSON a
// browser refuses. A write that fails is told to the page, which would
// otherwise think it safe.
void storePanels(const ControlRequest &request, const ControlReply &reply)
{
    const auto data = request.params.constFind(QStringLiteral("data"));
    if (data == request.params.constEnd())
        return reply(400, jsonType, refusal(QStringLiteral("Faltam os painéis: envie-os no parâmetro \"data\".")));
    const QByteArray bytes = data->toUtf8();
    if (const std::optional<qsizetype> at = StrictJson::error(bytes)) {
        const qsizetype raw = rawControlCharacter(bytes);
        if (raw >= 0)
            return reply(400, jsonType,
                         refusal(QStringLiteral("Os painéis têm um caractere de controle dentro de um texto (byte %1): "
                                                "escreva-o como \\u%2.")
                                     .arg(raw + 1)
                                     .arg(uint(uchar(bytes[raw])), 4, 16, QChar(u'0'))));
        return reply(400, jsonType,
                     refusal(QStringLiteral("Painéis ilegíveis: o JSON tem um erro no byte %1.").arg(*at)));
    }
    // Valid JSON may also be an object or a single value, which is not a list of panels. Blanks
    // before the bracket are legal, hence the trim for the test; the bytes themselves are stored
    // untrimmed.
    if (!bytes.trimmed().startsWith('['))
        return reply(400, jsonType, refusal(QStringLiteral("Os painéis devem ser uma lista JSON, como [ ].")));
    QString why;
    if (!safefile::write(ControlController::panelsPath(), bytes, safefile::Privacy::Normal, &why)) {
        // "why" carries the bare cause, "reason" the whole sentence for the operator.
        const QJsonObject answer{{QStringLiteral("ok"), false},
                                 {QStringLiteral("why"), why},
                                 {QStringLiteral("reason"), QStringLiteral("Não foi possível salvar os painéis: %1.").arg(why)}};
        return reply(500, jsonType, QJsonDocument(answer).toJson(QJsonDocument::Compact));
    }
    reply(200, jsonType, R"({"ok":true})");
}

QByteArray storedPanels()
{
    QFile file(ControlController::panelsPath());
    // No file yet, or one that can't be opened, reads as an empty list, so the page still receives
    // valid JSON.
    if (!file.open(QIODevice::ReadOnly))
        return "[]";
    return file.readAll();
}

QByteArray actionsJSON(const std::vector<ControlAction> &catalog)
{
    QJsonArray rows;
    for (const ControlAction &action : catalog)
        rows.append(QJsonObject{{QStringLiteral("id"), action.id},
                                {QStringLiteral("label"), action.label},
                                {QStringLiteral("group"), action.group},
                                {QStringLiteral("feedback"), action.feedback},
                                {QStringLiteral("param"), action.param}});
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

} // namespace

// The order of the checks is part of the protocol: origin, then the page itself, then the PIN,
// then the limits on changes, and only then the routes. A new route belongs below them, and one
// that changes something must also be added to `writes`.
void ControlController::handleControl(const ControlRequest &request, const ControlReply &reply)
{
    // A page elsewhere in the operator's browser must not drive the show.
    if (ControlAccess::foreignOrigin(request.origin, request.host))
        return reply(403, jsonType, refusal(QStringLiteral("Pedido de outro site recusado: abra o painel do Tavrixel "
                                                           "pelo endereço dele.")));
    QStringList segments = request.path.split(u'/', Qt::SkipEmptyParts);
    // Served before the PIN is asked for, so a phone that has none yet can still load the panel.
    if (segments.isEmpty() || segments == QStringList{QStringLiteral("index.html")})
        return reply(200, "text/html; charset=utf-8", webPanelPage());
    if (segments.first() != QStringLiteral("api"))
        return reply(404, jsonType, notFound(request.path));
    // With "api" gone, "/api/action/page" leaves the route "action" and "page" as segments[1]. A
    // bare "/api" leaves an empty route, which no branch takes, and ends in the 404.
    segments.removeFirst();
    const QString pin = controlPIN();
    if (!pin.isEmpty() && !access_->pinAccepted(pin, request.params, request.peer))
        return reply(401, jsonType, access_->pinRefusal(request.peer));
    const QString route = segments.value(0);
    // Without a PIN, only the phone page drives the show from a browser.
    const bool writes = route == QStringLiteral("action")
                        || (route == QStringLiteral("panels") && request.method == QStringLiteral("POST"));
    // Applies only where no PIN is set; reads such as the state and the list of actions are not
    // held back by it.
    if (pin.isEmpty() && writes && ControlAccess::unmarkedBrowser(request))
        return reply(403, jsonType, browserRefused);
    // Only running actions and storing panels are refused while closing; the other routes go on
    // answering.
    if (writes && refusingChanges_)
        return reply(503, jsonType, refusal(QStringLiteral("O Tavrixel está fechando.")));
    // A phone trades the PIN once for a token, which it sends from then on.
    if (route == QStringLiteral("token") && segments.size() == 1)
        return reply(200, jsonType,
                     pin.isEmpty() ? QByteArray(R"({"ok":true})")
                                   : R"({"ok":true,"token":")" + access_->tokenFor(pin) + R"("})");
    // Until setMeters has been called, the route falls through to the 404 at the end.
    if (route == QStringLiteral("meters") && meters_)
        return reply(200, jsonType, meters_());
    // Any method other than POST reads the panels.
    if (route == QStringLiteral("panels"))
        return request.method == QStringLiteral("POST") ? storePanels(request, reply)
                                                         : reply(200, jsonType, storedPanels());
    // serverHandler answers this route itself, so this branch serves callers that come straight to
    // handleControl.
    if (route == QStringLiteral("state") && segments.size() == 1)
        return reply(200, jsonType, controlStateAnswer(request.params.value(QStringLiteral("since"))));
    // A control surface reads one value, with no JSON to take apart.
    if (route == QStringLiteral("state") && segments.size() == 2) {
        // "/api/state/page" answers with the bare text gc, without quotes, and
        // "/api/state/live_arm" with true or false.
        const std::optional<QByteArray> value = controlStateValue(segments[1]);
        return value ? reply(200, textType, *value)
                     : reply(404, jsonType,
                             refusal(QStringLiteral("O estado não tem o item \"%1\" (veja /api/state).").arg(segments[1])));
    }
    if (route == QStringLiteral("actions"))
        return reply(200, jsonType, actionsJSON(catalog()));
    // An id in the path wins over the "id" parameter. With neither, the id is empty and is
    // answered as an unknown action.
    if (route == QStringLiteral("action"))
        return answerAction(segments.size() > 1 ? segments[1] : request.params.value(QStringLiteral("id")),
                            request, reply);
    reply(404, jsonType, notFound(request.path));
}

void ControlController::answerAction(const QString &id, const ControlRequest &request, const ControlReply &reply)
{
    // An unknown id ran nothing; the state would only hide why.
    if (!findAction(id))
        return reply(404, jsonType,
                     refusal(QStringLiteral("Ação \"%1\" desconhecida: os nomes estão em /api/actions, em "
                                            "minúsculas.")
                                 .arg(id),
                             QJsonObject{{QStringLiteral("action"), id}}));
    const Outcome outcome = dispatch(id, request.params);
    // Without a PIN, whoever drives the show is the operator.
    if (outcome.ran())
        access_->welcome(request.peer);
    QJsonObject extra{{QStringLiteral("ok"), outcome.ran()}, {QStringLiteral("action"), id}};
    if (!outcome.reason.isEmpty())
        extra.insert(QStringLiteral("reason"), outcome.reason);
    // No revision is named, so the client gets the state as it stands after the action, with "ok",
    // "action" and any reason laid over it. A refused action is answered the same way, under its
    // own status.
    reply(outcome.status, jsonType, controlStateAnswer(QString(), extra));
}

} // namespace tvx
