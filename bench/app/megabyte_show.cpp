// A show whose texts are a megabyte each, as a file edited elsewhere brings
// them, beside the same show with its plain texts: the Release application,
// offscreen, in a private home, with one 16:9 destination on a local
// nginx-rtmp. Each round starts each show once, in turn:
// - start: from the process's start until /api/state answers and the window
//   answers an action (the page "gc" shown);
// - football page: the action that first shows the page, to its answer;
// - going live: from the "live_start" request until nginx has the first
//   bytes of the destination's stream.
// Targets: the start within 1.2 times the plain show's; going live within 1 s.
//   TVX_BENCH_ROUNDS  rounds (5 by default)
//   TVX_APP           another build of the application (an earlier one)

#include "AppUnderTest.h"

#include "MegabyteShow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

using namespace tvx;

namespace {

struct Show {
    QByteArray state;
    QByteArray keys;
    QString streamKey;
};

Show makeShow(quint16 rtmpPort, bool megabytes)
{
    SavedState s;
    if (megabytes)
        test::fillWithMegabytes(s);
    StreamDestination d;
    d.name = QStringLiteral("Servidor local");
    d.url = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(rtmpPort);
    s.stream.destinations = {d};
    Show show;
    show.streamKey = megabytes ? QStringLiteral("megabyte") : QStringLiteral("simples");
    show.state = s.encodeCompact();
    show.keys = QJsonDocument(QJsonObject{{d.id.toString(QUuid::WithoutBraces).toUpper(), show.streamKey}}).toJson();
    return show;
}

struct Round {
    double startMs = -1, footballMs = -1, liveMs = -1;
};

double since(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

std::optional<Round> runOnce(const Show &show, const test::NginxPeer &nginx)
{
    const QString folder = test::freshFolder("show-megabyte");
    bench::AppHome home(folder);
    home.putData("estado.json", show.state);
    home.putData("chaves-transmissao.json", show.keys);
    const QString recording = nginx.recording(show.streamKey);
    QFile::remove(recording);
    Round round;
    bench::AppUnderTest app(home);
    QElapsedTimer t;
    t.start();
    // An answer a frozen window sends too late (past the client's 15 s) is
    // timed all the same: the action still runs.
    if (!app.start())
        return std::nullopt;
    app.action("page?name=gc");
    round.startMs = since(t);
    t.restart();
    app.action("page?name=football");
    round.footballMs = since(t);
    app.action("page?name=gc");
    t.restart();
    app.action("live_start");
    while (QFileInfo(recording).size() <= 0) {
        if (t.elapsed() > 60000 || !app.running())
            return std::nullopt;
        QThread::msleep(2);
    }
    round.liveMs = since(t);
    app.action("live_stop");
    app.stop();
    QDir(folder).removeRecursively();
    return round;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = std::max(qEnvironmentVariableIntValue("TVX_BENCH_ROUNDS"), 1);
    test::NginxPeer nginx;
    if (!bench::startNginx(nginx))
        return 0;
    const Show plain = makeShow(nginx.rtmpPort, false);
    const Show big = makeShow(nginx.rtmpPort, true);
    std::printf("estado: simples %.1f KiB, megabyte %.1f MiB\n", plain.state.size() / 1024.0,
                big.state.size() / 1048576.0);
    // One unmeasured start of each warms the file cache.
    runOnce(plain, nginx);
    runOnce(big, nginx);
    std::vector<Round> plains, bigs;
    for (int i = 0; i < rounds; ++i) {
        for (auto [show, into] : {std::pair{&plain, &plains}, std::pair{&big, &bigs}}) {
            const std::optional<Round> r = runOnce(*show, nginx);
            if (!r) {
                std::fputs("the application did not start, answer or go live\n", stderr);
                return 1;
            }
            into->push_back(*r);
        }
    }
    const auto column = [](const std::vector<Round> &rs, double Round::*m) {
        std::vector<double> v;
        for (const Round &r : rs)
            v.push_back(r.*m);
        return median(v);
    };
    std::printf("%-22s %10s %10s %7s\n", "mediana (ms)", "simples", "megabyte", "razão");
    for (auto [name, m] : {std::pair{"início", &Round::startMs}, std::pair{"página Futebol", &Round::footballMs},
                           std::pair{"no ar (1º destino)", &Round::liveMs}}) {
        const double a = column(plains, m), b = column(bigs, m);
        std::printf("%-22s %10.0f %10.0f %7.2f\n", name, a, b, a > 0 ? b / a : 0.0);
    }
    const bool startOk = column(bigs, &Round::startMs) <= 1.2 * column(plains, &Round::startMs);
    const bool liveOk = column(bigs, &Round::liveMs) <= 1000;
    std::printf("início ≤ 1,2× o simples: %s; no ar ≤ 1 s: %s\n", startOk ? "sim" : "não", liveOk ? "sim" : "não");
    QDir(nginx.folder + "/rec").removeRecursively();
    return 0;
}
