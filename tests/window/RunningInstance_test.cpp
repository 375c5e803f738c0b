// The running program's door: each later start's project reaches it once and
// whole, nothing but an absolute path or nothing is taken, and a stranger's
// endless line neither stops it nor comes through.

#include "window/RunningInstance.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocalSocket>

using namespace tvx;
using namespace tvx::test;

TEST(RunningInstance, TakesEachStartsProjectAndNothingElse)
{
    const QString data = freshFolder(QStringLiteral("dados"));
    RunningInstance door(data);
    ASSERT_TRUE(door.listening());
    QStringList taken;
    QObject::connect(&door, &RunningInstance::handedOver, [&taken](const QString &p) { taken << p; });

    EXPECT_TRUE(RunningInstance::handOver(data, QStringLiteral("/eventos/culto de domingo – manhã.tavrixel")));
    EXPECT_TRUE(RunningInstance::handOver(data, QString()));
    for (const QByteArray &bytes : {QByteArray("culto.tavrixel\n"), QByteArray(70 * 1024, 'x')}) {
        QLocalSocket stranger;
        stranger.connectToServer(RunningInstance::socketPath(data));
        ASSERT_TRUE(stranger.waitForConnected(5000));
        stranger.write(bytes);
        while (stranger.bytesToWrite() > 0 && stranger.waitForBytesWritten(5000)) {
        }
    }
    EXPECT_TRUE(RunningInstance::handOver(data, QStringLiteral("/fim.tavrixel")));
    EXPECT_TRUE(processEventsUntil([&taken] { return taken.contains(QStringLiteral("/fim.tavrixel")); }));
    EXPECT_EQ(taken, QStringList({QStringLiteral("/eventos/culto de domingo – manhã.tavrixel"), QString(),
                                  QStringLiteral("/fim.tavrixel")}));

    EXPECT_FALSE(RunningInstance::handOver(freshFolder(QStringLiteral("outros-dados")), QStringLiteral("/x.tavrixel"), 300))
        << "no program runs with another data folder";
}

TEST(RunningInstance, ReadsTheProjectOffTheCommandLine)
{
    const struct {
        QStringList arguments;
        QString project;
    } cases[] = {
        {{}, QString()},
        {{QStringLiteral("--verbose")}, QString()},
        {{QStringLiteral("culto.tavrixel")}, QDir::currentPath() + QStringLiteral("/culto.tavrixel")},
        {{QStringLiteral("/eventos/../eventos/culto.tavrixel")}, QStringLiteral("/eventos/culto.tavrixel")},
        {{QStringLiteral("file:///eventos/culto%20de%20domingo.tavrixel")}, QStringLiteral("/eventos/culto de domingo.tavrixel")},
        {{QStringLiteral("-x"), QStringLiteral("/a.tavrixel"), QStringLiteral("/b.tavrixel")}, QStringLiteral("/a.tavrixel")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RunningInstance::projectArgument(c.arguments), c.project) << c.arguments.join(' ').toStdString();
}
