// The running program's door: each later start's project reaches it once and
// whole, nothing but an absolute path or nothing is taken, and a stranger's
// endless line neither stops it nor comes through. A program that is ending
// says so to the later start.

#include "window/RunningInstance.h"
#include "support/ProgramHome.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLocalSocket>

#include <future>

#include <QScopeGuard>

using namespace tvx;
using namespace tvx::test;

namespace {

// A later start, as another process would be: the door answers on this
// thread's event loop meanwhile.
RunningInstance::Answer startAgain(const QString &data, const QString &project, int timeoutMs = 5000)
{
    std::future<RunningInstance::Answer> answer =
        std::async(std::launch::async, [&] { return RunningInstance::handOver(data, project, timeoutMs); });
    processEventsUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return answer.get();
}

constexpr auto taken = RunningInstance::Answer::taken;

} // namespace

// The homes the tests make keep a program's door in their runtime folder:
// one too deep for a socket's address would send it to the shared
// temporary folder, where a program killed on purpose leaves it.
TEST(RunningInstance, TheTestsHomesKeepTheDoorInTheirRuntimeFolder)
{
    const QByteArray ownRuntime = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", ownRuntime); });
    const QString program = programHome().value(QStringLiteral("XDG_RUNTIME_DIR"));
    for (const QString &runtime : {QString::fromUtf8(ownRuntime), program}) {
        SCOPED_TRACE(runtime.toStdString());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        EXPECT_TRUE(RunningInstance::socketPath(freshFolder(QStringLiteral("dados"))).startsWith(runtime + "/"));
    }
}

TEST(RunningInstance, TakesEachStartsProjectAndNothingElse)
{
    const QString data = freshFolder(QStringLiteral("dados"));
    RunningInstance door(data);
    ASSERT_TRUE(door.listening());
    QStringList projects;
    QObject::connect(&door, &RunningInstance::handedOver, [&projects](const QString &p) { projects << p; });

    EXPECT_EQ(startAgain(data, QStringLiteral("/eventos/culto de domingo – manhã.tavrixel")), taken);
    EXPECT_EQ(startAgain(data, QString()), taken);
    for (const QByteArray &bytes : {QByteArray("culto.tavrixel\n"), QByteArray(70 * 1024, 'x')}) {
        QLocalSocket stranger;
        stranger.connectToServer(RunningInstance::socketPath(data));
        ASSERT_TRUE(stranger.waitForConnected(60'000));
        stranger.write(bytes);
        while (stranger.bytesToWrite() > 0 && stranger.waitForBytesWritten(5000)) {
        }
    }
    EXPECT_EQ(startAgain(data, QStringLiteral("/fim.tavrixel")), taken);
    EXPECT_TRUE(processEventsUntil([&projects] { return projects.contains(QStringLiteral("/fim.tavrixel")); }));
    EXPECT_EQ(projects, QStringList({QStringLiteral("/eventos/culto de domingo – manhã.tavrixel"), QString(),
                                     QStringLiteral("/fim.tavrixel")}));

    EXPECT_EQ(startAgain(freshFolder(QStringLiteral("outros-dados")), QStringLiteral("/x.tavrixel"), 300),
              RunningInstance::Answer::none)
        << "no program runs with another data folder";

    // Ending, the program says so: the later start waits for it.
    door.setEnding();
    EXPECT_EQ(startAgain(data, QStringLiteral("/depois.tavrixel")), RunningInstance::Answer::ending);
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
