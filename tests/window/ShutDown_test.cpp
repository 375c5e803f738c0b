// Every way out of the real application ends, asks nothing, and lets go of
// the data folder; and a later start while it ends waits for it, saying so.
// The application runs offscreen in a home of its own, watched through its
// control server.

#include "app/AppUnderTest.h"
#include "core/InstanceLock.h"
#include "support/ProgramHome.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"
#include "window/RunningInstance.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <csignal>

using namespace tvx;
using namespace tvx::test;

namespace {

void useBuiltProgram()
{
    if (qEnvironmentVariableIsEmpty("TVX_APP"))
        qputenv("TVX_APP", TVX_APP_PATH);
}

} // namespace

// A logout or a service stop with the data disk full: the state cannot be
// written, and once a box said so that nobody could answer, holding the
// process and its lock for ever.
TEST(ShutDown, ASignalWithTheDataDiskFullEndsAndLetsGoOfTheFolder)
{
    useBuiltProgram();
    const SmallDisk disk("256m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const bench::AppHome home(disk.path(QStringLiteral("aplicativo")));
    bench::AppUnderTest app(home);
    ASSERT_TRUE(app.start());
    ASSERT_TRUE(QFile::exists(home.dataFolder() + "/" + InstanceLock::fileName));
    const QByteArray before = [&] {
        QFile state(home.statePath());
        return state.open(QIODevice::ReadOnly) ? state.readAll() : QByteArray();
    }();

    ASSERT_TRUE(disk.fill());
    EXPECT_TRUE(app.stop(240000)) << "it waited for an answer nobody can give";
    EXPECT_FALSE(QFile::exists(home.dataFolder() + "/" + InstanceLock::fileName)) << "the lock stays behind";
    QFile state(home.statePath());
    if (!before.isEmpty() && state.open(QIODevice::ReadOnly))
        EXPECT_EQ(state.readAll(), before) << "the state file is kept whole";
}

// The operator reopens the program while the one before still finishes its
// recording: the later start once handed over to it and ended with 0, and
// nothing opened.
TEST(ShutDown, ALaterStartWaitsForTheProgramEndingBeforeItThenOpens)
{
    useBuiltProgram();
    const bench::AppHome home(freshFolder(QStringLiteral("app")));
    // The program before is this test: it holds the folder and its door,
    // ending.
    const QByteArray ownRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.root + "/runtime"));
    const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", ownRuntime); });
    QString why;
    std::unique_ptr<InstanceLock> lock = InstanceLock::acquire(home.dataFolder(), &why);
    ASSERT_TRUE(lock) << why.toStdString();
    auto door = std::make_unique<RunningInstance>(home.dataFolder());
    ASSERT_TRUE(door->listening());
    door->setEnding();
    int asked = 0;
    QObject::connect(door.get(), &RunningInstance::handedOver, [&] { ++asked; });

    QProcess later;
    later.setProcessEnvironment(home.environment());
    later.setProcessChannelMode(QProcess::ForwardedChannels);
    later.start(bench::AppUnderTest::program(), {});
    const auto cleanup = killedAtExit(later);
    ASSERT_TRUE(processEventsUntil([&] { return asked > 0 || later.state() == QProcess::NotRunning; }, 240000));
    ASSERT_EQ(asked, 1);

    // The program before ends: the later one takes the folder and opens.
    door.reset();
    lock.reset();
    bench::AppUnderTest client(home); // only its requests
    int status = 0;
    EXPECT_TRUE(processEventsUntil(
        [&] {
            if (later.state() == QProcess::NotRunning)
                return true;
            client.get(QStringLiteral("/api/state"), &status);
            return status == 200;
        },
        240000));
    EXPECT_EQ(status, 200) << "it ended instead of opening (exit code " << later.exitCode() << ")";
    ASSERT_EQ(later.state(), QProcess::Running);
    ::kill(pid_t(later.processId()), SIGTERM);
    EXPECT_TRUE(later.waitForFinished(240000));
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0);
}
