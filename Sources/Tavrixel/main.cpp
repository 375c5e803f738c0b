#include "controller/StartupShow.h"
#include "core/InstanceLock.h"
#include "core/SafeFile.h"
#include "core/StateStore.h"
#include "window/FinishingWindow.h"
#include "window/RunningInstance.h"
#include "window/TavrixelApp.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <malloc.h>
#include <sys/resource.h>

namespace {

// A desktop session's soft limit of open files (often 1024) is easily reached
// by a show's files, devices and network clients together; the hard limit is
// ours to take.
void raiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Qt reads and writes UTF-8 under any locale, but Xlib encodes the window's
// title for the window lists that read WM_NAME by the locale's character
// set: under the POSIX locale, or a LANG naming a locale this system lacks,
// it labels the UTF-8 bytes as Latin-1 and they show "Tavrixel — …" garbled.
// Only the character set changes, after the application took the user's
// locale; every other category stays as it was.
void useUtf8Characters()
{
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

// glibc raises its mapping threshold to the size of each large block freed,
// so after the first picture went back every picture, encoder frame and
// converted picture came from the threads' arenas, where freed space stays
// resident and scattered: on air the process grew for minutes. A fixed
// threshold keeps each block over 1 MiB a mapping of its own, handed back
// to the system whole when freed.
void keepLargeBlocksMapped()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
}

// The program before this one (`*holder`) is ending, a recording still
// reaching its file: this one says so, and takes the data folder once it is
// let go. None when another program took it first (another later start),
// then `*holder`: that one is asked instead.
std::unique_ptr<tvx::InstanceLock> waitForPrevious(const QString &dataFolder, qint64 *holder)
{
    tvx::FinishingWindow window;
    window.showWaitingForPrevious();
    const qint64 ending = *holder;
    std::unique_ptr<tvx::InstanceLock> lock;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        lock = tvx::InstanceLock::acquire(dataFolder, nullptr, holder);
        if (lock || (*holder > 0 && *holder != ending))
            loop.quit();
    });
    poll.start(250);
    loop.exec();
    return lock;
}

// Nobody at the door of the program holding the data folder is no proof
// that it runs: it may have ended since this start tried the folder (a start
// slower than its end), or be between its lock and its door, starting or
// ending. The folder is tried again until it is free; only a holder that
// stays without a door longer than any start or end is named in the box.
constexpr int knockMs = 1000;
constexpr qint64 longestDoorlessHoldMs = 15000;

// The data folder was held by `holder` when this start tried it: the program
// holding it takes the project, or is waited for while it ends. None when
// this start ends, with `exitCode`.
std::unique_ptr<tvx::InstanceLock> takeFromRunning(const QString &dataFolder, const QString &project, QString why,
                                                   qint64 holder, int *exitCode)
{
    QElapsedTimer doorless;
    doorless.start();
    for (;;) {
        switch (tvx::RunningInstance::handOver(dataFolder, project, knockMs)) {
        case tvx::RunningInstance::Answer::taken:
            *exitCode = 0;
            return nullptr;
        case tvx::RunningInstance::Answer::ending:
            if (std::unique_ptr<tvx::InstanceLock> lock = waitForPrevious(dataFolder, &holder))
                return lock;
            doorless.restart();
            continue;
        case tvx::RunningInstance::Answer::none:
            break;
        }
        if (std::unique_ptr<tvx::InstanceLock> lock = tvx::InstanceLock::acquire(dataFolder, &why, &holder))
            return lock;
        if (holder == 0 || doorless.elapsed() >= longestDoorlessHoldMs) {
            QMessageBox::warning(nullptr, QStringLiteral("Tavrixel"), why);
            *exitCode = 1;
            return nullptr;
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    keepLargeBlocksMapped();
    raiseOpenFileLimit();
    QApplication::setOrganizationName(QStringLiteral("Tavrixel"));
    QApplication::setApplicationName(QStringLiteral("Tavrixel"));

    // Before anything reads or writes the data folder. Once it is ours, the
    // show is read while the toolkit starts; a later lock reads it later.
    const QString dataFolder = tvx::safefile::appDataFolder();
    QString why;
    qint64 holder = 0;
    std::unique_ptr<tvx::InstanceLock> lock = tvx::InstanceLock::acquire(dataFolder, &why, &holder);
    if (lock)
        tvx::StartupShow::begin(tvx::StateStore::defaultPath());

    QApplication app(argc, argv);
    useUtf8Characters();
    const QString project = tvx::RunningInstance::projectArgument(QCoreApplication::arguments().mid(1));
    if (!lock) {
        // The program already running takes the project and comes forward.
        int exitCode = 0;
        lock = takeFromRunning(dataFolder, project, why, holder, &exitCode);
        if (!lock)
            return exitCode;
    }
    tvx::RunningInstance door(dataFolder);

    tvx::TavrixelApp::quitOnTerminationSignals();
    tvx::TavrixelApp tavrixel;
    QObject::connect(&door, &tvx::RunningInstance::handedOver, &tavrixel, &tvx::TavrixelApp::openFromOutside);
    tavrixel.launch();
    if (!project.isEmpty())
        QTimer::singleShot(0, &tavrixel, [&tavrixel, project] { tavrixel.openFromOutside(project); });
    const int code = app.exec();
    door.setEnding();
    tavrixel.terminate();
    return code;
}
