// Killed while it writes: the Release application, offscreen, in a private
// home, is started, made to change the show through its control server
// (goals, each one a state write, and the web panels, each one stored before
// its answer) and killed with SIGKILL at a random moment, over and over. After
// every kill each file must read whole and be no older than the last write
// known to have completed: the newest score seen on disk, the newest panels
// the server acknowledged. The settings file must still read.
//   TVX_BENCH_KILLS  how many kills (50 by default)
// Run on cores 0-4 (crashes, not speed): taskset -c 0-4 bench_app_state_kill_loop

#include "AppUnderTest.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSettings>
#include <QUrl>

#include <cstdio>

using namespace tvx;

namespace {

// What a file holds after a kill; `counter` is -1 when it does not read.
struct Found {
    bool exists = false;
    qint64 counter = -1;
};

Found readJson(const QString &path, const std::function<qint64(const QJsonDocument &)> &counter)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    return {true, error.error == QJsonParseError::NoError ? counter(document) : -1};
}

qint64 homeScore(const QJsonDocument &d)
{
    const QJsonValue score = d.object().value("match").toObject().value("homeScore");
    return score.isDouble() ? qint64(score.toDouble()) : (d.isObject() ? 0 : -1);
}

qint64 panelsNumber(const QJsonDocument &d)
{
    if (!d.isArray())
        return -1;
    return d.array().isEmpty() ? 0 : d.array().first().toObject().value("name").toString().mid(7).toLongLong();
}

QByteArray panelsForm(qint64 n)
{
    const QJsonArray panels{QJsonObject{{"name", QStringLiteral("painel %1").arg(n)}, {"buttons", QJsonArray{}}}};
    return "data=" + QUrl::toPercentEncoding(QString::fromUtf8(QJsonDocument(panels).toJson(QJsonDocument::Compact)));
}

struct Tally {
    int kills = 0;
    int failures = 0;
    int leftovers = 0;
    qint64 stateWritesSeen = 0;
    qint64 panelWrites = 0;
};

// The files after a kill, against the last completed writes.
bool check(const bench::AppHome &home, qint64 scoreOnDisk, qint64 panelsAcked, Tally &tally)
{
    bool ok = true;
    const Found state = readJson(home.statePath(), homeScore);
    if (scoreOnDisk > 0 && (!state.exists || state.counter < scoreOnDisk)) {
        std::printf("  estado.json: placar %lld, esperado ao menos %lld\n", qlonglong(state.counter), qlonglong(scoreOnDisk));
        ok = false;
    }
    const Found panels = readJson(home.dataFolder() + "/paineis-web.json", panelsNumber);
    if (panelsAcked > 0 && (!panels.exists || panels.counter < panelsAcked)) {
        std::printf("  paineis-web.json: %lld, esperado ao menos %lld\n", qlonglong(panels.counter), qlonglong(panelsAcked));
        ok = false;
    }
    QSettings settings(home.settingsPath(), QSettings::IniFormat);
    if (settings.status() != QSettings::NoError || settings.value("control.port").toInt() != home.controlPort) {
        std::puts("  Tavrixel.conf: não lê ou perdeu a porta de controle");
        ok = false;
    }
    tally.leftovers = int(QDir(home.dataFolder()).entryList({"*.salvando-*"}, QDir::Files | QDir::Hidden).size());
    return ok;
}

int kills()
{
    const int n = qEnvironmentVariableIntValue("TVX_BENCH_KILLS");
    return n > 0 ? n : 50;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    bench::AppHome home(test::freshFolder("morto-gravando"));
    QRandomGenerator random(qEnvironmentVariableIntValue("TVX_BENCH_SEED") + 1);
    Tally tally;
    qint64 scoreOnDisk = 0, panelsAcked = 0, panelsSent = 0;
    for (int round = 0; round < kills(); ++round) {
        bench::AppUnderTest tavrixel(home);
        if (!tavrixel.start()) {
            std::printf("volta %d: o aplicativo não abriu depois da morte anterior\n", round);
            return 1;
        }
        // Killed somewhere in the first 3 s of changes: inside a write, just
        // after one, or while one waits to be coalesced.
        QElapsedTimer clock;
        clock.start();
        const qint64 killAt = random.bounded(3000);
        while (clock.elapsed() < killAt) {
            if (random.bounded(2) == 0) {
                tavrixel.action("goal?side=home");
            } else {
                int status = 0;
                tavrixel.post("/api/panels", panelsForm(++panelsSent), &status);
                if (status == 200)
                    panelsAcked = panelsSent;
            }
            const Found state = readJson(home.statePath(), homeScore);
            if (state.counter > scoreOnDisk) {
                scoreOnDisk = state.counter;
                ++tally.stateWritesSeen;
            }
            QThread::msleep(random.bounded(150));
        }
        tavrixel.kill();
        ++tally.kills;
        if (!check(home, scoreOnDisk, panelsAcked, tally)) {
            ++tally.failures;
            std::printf("volta %d: arquivo danificado ou antigo (morto em %lld ms)\n", round, qlonglong(killAt));
        }
    }
    tally.panelWrites = panelsAcked;
    std::printf("%d mortes, %d com arquivo danificado ou antigo; placar salvo %lld (%lld escritas vistas), "
                "painéis %lld confirmados; temporários deixados: %d\n",
                tally.kills, tally.failures, qlonglong(scoreOnDisk), qlonglong(tally.stateWritesSeen),
                qlonglong(tally.panelWrites), tally.leftovers);
    return tally.failures == 0 ? 0 : 1;
}
