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

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <sys/inotify.h>
#include <unistd.h>

using namespace tvx;
using namespace tvx::test;

namespace {

const char *const kChildFolder = "TVX_SHUTDOWN_CHILD_FOLDER";
const char *const kChildRuntime = "TVX_SHUTDOWN_CHILD_RUNTIME";

void useBuiltProgram()
{
    if (qEnvironmentVariableIsEmpty("TVX_APP"))
        qputenv("TVX_APP", TVX_APP_PATH);
}

// The program before a later start is this test: it holds the data folder
// of `home`, with its door open (ending) when asked.
struct ProgramBefore {
    explicit ProgramBefore(const bench::AppHome &home, bool withDoor)
        : ownRuntime(qgetenv("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.root + "/runtime"));
        lock = InstanceLock::acquire(home.dataFolder(), &why);
        if (lock && withDoor) {
            door = std::make_unique<RunningInstance>(home.dataFolder());
            door->setEnding();
        }
    }
    ~ProgramBefore() { qputenv("XDG_RUNTIME_DIR", ownRuntime); }
    // It ends: the door goes, then the lock.
    void end()
    {
        door.reset();
        lock.reset();
    }

    QByteArray ownRuntime;
    QString why;
    std::unique_ptr<InstanceLock> lock;
    std::unique_ptr<RunningInstance> door;
};

// Sees a file opened by anyone: a start that finds the data folder held
// reads the lock file for who holds it.
class FileOpens {
public:
    explicit FileOpens(const QString &path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        watching_ = fd_ >= 0 && inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN) >= 0;
    }
    ~FileOpens()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileOpens(const FileOpens &) = delete;
    FileOpens &operator=(const FileOpens &) = delete;
    bool watching() const { return watching_; }
    bool opened()
    {
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(fd_, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                opened_ = opened_ || (event->mask & IN_OPEN);
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        return opened_;
    }

private:
    int fd_;
    bool watching_ = false;
    bool opened_ = false;
};

// A later start of `home`'s program.
void startLater(QProcess &later, const bench::AppHome &home)
{
    later.setProcessEnvironment(home.environment());
    later.setProcessChannelMode(QProcess::ForwardedChannels);
    later.start(bench::AppUnderTest::program(), {});
}

// Starts `later` while `before` ends: true once it has knocked at its door,
// once.
bool startedAndAsked(QProcess &later, const bench::AppHome &home, ProgramBefore &before)
{
    int asked = 0;
    QObject knocks;
    QObject::connect(before.door.get(), &RunningInstance::handedOver, &knocks, [&] { ++asked; });
    startLater(later, home);
    processEventsUntil([&] { return asked > 0 || later.state() == QProcess::NotRunning; }, 240000);
    return asked == 1;
}

// The later start opens (its control server answers) rather than ending or
// waiting on a box, and ends well on a signal.
void expectOpensThenEnds(QProcess &later, const bench::AppHome &home)
{
    bench::AppUnderTest client(home); // only its requests
    int status = 0;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            if (later.state() == QProcess::NotRunning)
                return true;
            client.get(QStringLiteral("/api/state"), &status);
            return status == 200;
        },
        240000))
        << "it neither opened nor ended: a box waits for a click";
    ASSERT_EQ(status, 200) << "it ended instead of opening (exit code " << later.exitCode() << ")";
    ::kill(pid_t(later.processId()), SIGTERM);
    EXPECT_TRUE(later.waitForFinished(240000));
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0);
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
    ProgramBefore before(home, true);
    ASSERT_TRUE(before.lock) << before.why.toStdString();
    ASSERT_TRUE(before.door->listening());

    QProcess later;
    const auto cleanup = killedAtExit(later);
    ASSERT_TRUE(startedAndAsked(later, home, before));

    // The program before ends: the later one takes the folder and opens.
    before.end();
    expectOpensThenEnds(later, home);
}

// A signal, and the operator starts the program again at once: the later
// start found the folder held, and the program before had ended (its door
// gone) by the time it knocked. Nobody answering, it once named the ended
// program in a box and ended with 1.
TEST(ShutDown, ALaterStartThatFindsTheProgramBeforeGoneOpens)
{
    useBuiltProgram();
    const bench::AppHome home(freshFolder(QStringLiteral("app")));
    ProgramBefore before(home, false);
    ASSERT_TRUE(before.lock) << before.why.toStdString();
    FileOpens lockRead(home.dataFolder() + "/" + InstanceLock::fileName);
    ASSERT_TRUE(lockRead.watching());

    QProcess later;
    startLater(later, home);
    const auto cleanup = killedAtExit(later);
    ASSERT_TRUE(processEventsUntil([&] { return lockRead.opened() || later.state() == QProcess::NotRunning; }, 240000));
    ASSERT_TRUE(lockRead.opened()) << "the later start ended before it tried the folder";

    before.end();
    expectOpensThenEnds(later, home);
}

// Run only as the child of AStartWaitingForAnEndingProgramAsksTheOneThatTookOver:
// a program running with the folder it is given, its door open; it says when
// it is ready and each start handed over to it, until killed.
TEST(ShutDownChild, HoldsTheFolderWithItsDoorOpen)
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "only run by AStartWaitingForAnEndingProgramAsksTheOneThatTookOver";
    qputenv("XDG_RUNTIME_DIR", qgetenv(kChildRuntime));
    QString why;
    const auto lock = InstanceLock::acquire(folder, &why);
    ASSERT_TRUE(lock) << why.toStdString();
    RunningInstance door(folder);
    ASSERT_TRUE(door.listening());
    QObject::connect(&door, &RunningInstance::handedOver, [] {
        fputs("entregue\n", stdout);
        fflush(stdout);
    });
    fputs("pronto\n", stdout);
    fflush(stdout);
    QEventLoop().exec();
}

// The operator clicked twice while the program before still ended: both
// later starts wait for it, and the first to take the folder opens. The
// other once waited on behind it for ever, its small window up, instead of
// handing it its project.
TEST(ShutDown, AStartWaitingForAnEndingProgramAsksTheOneThatTookOver)
{
    useBuiltProgram();
    const bench::AppHome home(freshFolder(QStringLiteral("app")));
    ProgramBefore before(home, true);
    ASSERT_TRUE(before.lock) << before.why.toStdString();

    QProcess later;
    const auto cleanupLater = killedAtExit(later);
    ASSERT_TRUE(startedAndAsked(later, home, before));

    // Held still, so that the other start takes the folder first.
    ::kill(pid_t(later.processId()), SIGSTOP);
    before.end();
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildFolder, home.dataFolder());
    env.insert(kChildRuntime, home.root + "/runtime");
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ShutDownChild.HoldsTheFolderWithItsDoorOpen"});
    const auto cleanupOther = killedAtExit(other);
    QByteArray said;
    const auto hears = [&](const QByteArray &word) {
        return processEventsUntil(
            [&] {
                said += other.readAllStandardOutput();
                return said.contains(word) || other.state() == QProcess::NotRunning;
            },
            240000) &&
               said.contains(word);
    };
    ASSERT_TRUE(hears("pronto")) << said.toStdString();
    ::kill(pid_t(later.processId()), SIGCONT);

    ASSERT_TRUE(hears("entregue")) << "the later start never asked the program that took over";
    ASSERT_TRUE(later.waitForFinished(240000));
    EXPECT_EQ(later.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(later.exitCode(), 0);
}
