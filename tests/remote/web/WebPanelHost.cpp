// The application side of the browser tests and of the poll benchmark: the
// real controller with a full show, answering through the real control
// server on loopback, in a private home. It records every action and panels
// save the controller answered, and obeys one command per line on stdin:
//   take          prints {"calls":[{"id","params","status"}…]} and forgets them
//   stop / start  closes / reopens the server on the same port
//   save-fail on|off  the panels file cannot / can be written again
//   churn on|off  the home score changes every 100 ms
//   skips on|off  the player tells of two items it skipped / forgets them
//   quit
// Its first line on stdout is {"port":N}.
// Usage: WebPanelHost [--pin PIN] [--large] [--items N] [--network]
// (--items sets the rundown's length, for the poll benchmark at scale;
// --network listens on every address, only inside a test's own network
// namespace)
#include "controller/AppController.h"
#include "controller/ControlController.h"
#include "remote/ControlServer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace tvx;

namespace {

void say(const QJsonObject &line)
{
    const QByteArray text = QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

void editStream(AppController &c, const std::function<void(StreamSettings &)> &change)
{
    StreamSettings s = c.stream().settings();
    change(s);
    c.stream().setSettings(s);
}

// A show with sources, channels, verses and a playlist, a lower third on air
// and a match under way; large, it is the live-state benchmark's: 300
// rundown items, 60 players, 100 match events. The away team's name is
// markup, as a spreadsheet could bring it.
void loadShow(AppController &c, bool large, int rundownItems)
{
    const int items = rundownItems > 0 ? rundownItems : large ? 300 : 6, players = large ? 30 : 14, events = large ? 100 : 8;
    std::vector<LowerThird> rundown;
    for (int i = 1; i <= items; ++i) {
        LowerThird item;
        item.title = QStringLiteral("Pessoa %1").arg(i);
        item.subtitle = QStringLiteral("Cargo \"%1\" / função").arg(i);
        rundown.push_back(item);
    }
    c.lowerThirds().setRundown(rundown);
    c.lowerThirds().setSelection(rundown[1].id);
    c.lowerThirds().setOnAirID(rundown[0].id);

    editStream(c, [](StreamSettings &s) {
        s.sources.clear();
        for (int i = 1; i <= 5; ++i) {
            VideoSource v;
            v.name = QStringLiteral("Câmera %1").arg(i);
            s.sources.push_back(v);
        }
        s.programID = s.sources[2].id;
        s.previewID = s.sources[0].id;
        s.channels.resize(3);
        for (int i = 0; i < 3; ++i)
            s.channels[size_t(i)].name = QStringLiteral("Canal %1").arg(i + 1);
    });

    Match m = c.football().match();
    m.home.short_ = QStringLiteral("TAV");
    m.away.name = m.away.short_ = QStringLiteral("<img src=x onerror=alert(1)>");
    for (Side side : {Side::home, Side::away}) {
        m.team(side).players.clear();
        for (int i = 1; i <= players; ++i) {
            Player p;
            p.number = i;
            p.name = i == 5 ? QStringLiteral("D'Ávila \"Dedé\"") : QStringLiteral("Jogador %1").arg(i);
            p.starter = i <= 11;
            m.team(side).players.push_back(p);
        }
    }
    for (int i = 1; i <= events; ++i) {
        MatchEvent e;
        e.kind = allCases<EventKind>()[size_t(i % 7)];
        e.side = i % 2 ? Side::home : Side::away;
        e.minute = QStringLiteral("%1'").arg(i % 90);
        e.playerName = QStringLiteral("Jogador %1").arg(i % players + 1);
        e.playerNumber = i % players + 1;
        e.outName = QStringLiteral("Jogador %1").arg(i % 11 + 1);
        e.outNumber = i % 11 + 1;
        if (e.kind == EventKind::red)
            e.playerID = m.team(e.side).players[size_t(i % 11)].id;
        m.events.push_back(e);
    }
    m.homeScore = 2;
    m.awayScore = 1;
    m.period = MatchPeriod::second;
    m.clockElapsed = 754;
    c.football().setMatch(m);

    ChurchSettings church = c.church().settings();
    church.verses.clear();
    for (int i = 1; i <= 4; ++i) {
        Verse v;
        v.reference = QStringLiteral("Salmos 23:%1").arg(i);
        church.verses.push_back(v);
    }
    c.church().setSettings(church);

    MediaSettings media = c.media().settings();
    for (int i = 1; i <= 3; ++i) {
        MediaItem item;
        item.name = QStringLiteral("Vídeo %1").arg(i);
        item.kind = i == 2 ? MediaKind::image : MediaKind::video;
        media.playlist.push_back(item);
    }
    c.media().setSettings(media);
}

class Host {
public:
    Host(AppController &c, bool network) : c_(c)
    {
        ControlServer::Limits limits;
        limits.loopbackOnly = !network;
        // The controller's own handler, but for the calls the host records.
        server_ = std::make_unique<ControlServer>(
            [this, guard = QPointer<AppController>(&c), handler = c.controlController().serverHandler()](
                const ControlRequest &request, ControlReply reply) {
                if (!recorded(request))
                    return handler(request, reply);
                QMetaObject::invokeMethod(
                    qApp, [this, guard, request, reply] { guard ? answer(request, reply) : reply(503, "text/plain", {}); },
                    Qt::QueuedConnection);
            },
            limits);
        server_->known = [&access = c.controlController().access()](const QString &peer) { return access.known(peer); };
        churn_.setInterval(100);
        QObject::connect(&churn_, &QTimer::timeout, [this] {
            Match m = c_.football().match();
            m.homeScore = (m.homeScore + 1) % 100;
            c_.football().setMatch(m);
        });
    }
    ~Host() { server_->cancel(); }

    bool start()
    {
        server_->start(port_);
        port_ = server_->port();
        return server_->listening();
    }

    void command(const QByteArray &line)
    {
        const QList<QByteArray> words = line.trimmed().split(' ');
        const QByteArray &verb = words.value(0);
        const bool on = words.value(1) == "on";
        if (verb == "take") {
            say({{"calls", calls_}});
            calls_ = {};
            return;
        }
        if (verb == "stop")
            server_->cancel();
        else if (verb == "start" && !start())
            return say({{"error", "não abriu a porta de novo"}});
        else if (verb == "save-fail")
            saveFails(on);
        else if (verb == "churn")
            on ? churn_.start() : churn_.stop();
        else if (verb == "skips")
            c_.media().setStatus(on ? QStringLiteral("Item pulado. Não consegui reproduzir cortado: arquivo incompleto.\n"
                                                     "Item pulado. Não consegui reproduzir vazio: arquivo vazio.")
                                    : QString());
        else if (verb == "quit")
            return QCoreApplication::quit();
        say({{"ok", true}});
    }

    quint16 port() const { return port_; }

private:
    static bool recorded(const ControlRequest &request)
    {
        return request.path == QStringLiteral("/api/action") || request.path.startsWith(QStringLiteral("/api/action/"))
               || (request.path == QStringLiteral("/api/panels") && request.method == "POST");
    }

    void answer(const ControlRequest &request, const ControlReply &reply)
    {
        int status = 0;
        c_.controlController().handleControl(request, [&](int code, const QByteArray &type, const QByteArray &body) {
            status = code;
            reply(code, type, body);
        });
        QJsonObject params;
        for (auto it = request.params.cbegin(); it != request.params.cend(); ++it)
            if (!it.key().startsWith(u'_'))
                params.insert(it.key(), it.value());
        calls_.append(QJsonObject{{"id", request.path.section(u'/', 3, 3)},
                                  {"path", request.path},
                                  {"params", params},
                                  {"status", status}});
    }

    // A folder where the file should be: the write fails as a full disk would.
    static void saveFails(bool on)
    {
        const QString path = ControlController::panelsPath();
        QFile::remove(path);
        QDir(path).removeRecursively();
        if (on)
            QDir().mkpath(path);
    }

    AppController &c_;
    std::unique_ptr<ControlServer> server_;
    quint16 port_ = 0;
    QJsonArray calls_;
    QTimer churn_;
};

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/tavrixel-web-XXXXXX"));
    for (const char *sub : {"data", "config", "state", "cache"}) {
        QDir().mkpath(home.path() + "/" + sub);
        qputenv((QByteArray("XDG_") + QByteArray(sub).toUpper() + "_HOME").constData(),
                (home.path() + "/" + sub).toUtf8());
    }
    QDir().mkpath(home.path() + "/runtime");
    QFile::setPermissions(home.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", (home.path() + "/runtime").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tavrixel"));
    QApplication::setApplicationName(QStringLiteral("Tavrixel"));

    const QStringList args = app.arguments();
    const qsizetype pinAt = args.indexOf(QStringLiteral("--pin"));
    QSettings().setValue(QStringLiteral("control.enabled"), false);  // the host runs its own server
    if (pinAt > 0)
        QSettings().setValue(QStringLiteral("control.pin"), args.value(pinAt + 1));

    AppController::Services services;
    services.stateFile = home.path() + QStringLiteral("/estado.json");
    services.confirm = [](const QString &, const QString &) { return true; };
    AppController controller(services);
    const qsizetype itemsAt = args.indexOf(QStringLiteral("--items"));
    loadShow(controller, args.contains(QStringLiteral("--large")), itemsAt > 0 ? args.value(itemsAt + 1).toInt() : 0);

    Host host(controller, args.contains(QStringLiteral("--network")));
    if (!host.start()) {
        say({{"error", "o servidor não abriu"}});
        return 1;
    }
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            return QCoreApplication::quit();  // the driver went away
        pending.append(buffer, n);
        for (qsizetype end; (end = pending.indexOf('\n')) >= 0;) {
            host.command(pending.left(end));
            pending.remove(0, end + 1);
        }
    });
    say({{"port", host.port()}});
    const int code = app.exec();
    input.setEnabled(false);
    controller.shutdown();
    return code;
}
