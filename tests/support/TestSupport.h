#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace tvx::test {

// The private home of this test program: XDG data, config, state and cache
// folders all live below it, so no test touches the real home folder.
QString scratchHome();

// A fresh, empty folder under the scratch home.
QString freshFolder(const QString &name);

// The project's source folder (for committed fixtures).
QString sourceDir();

// Full path of a program on PATH, or empty when it is not installed.
QString findProgram(const QString &name);

// A TCP port on 127.0.0.1 that was free a moment ago.
quint16 freeLoopbackPort();

// Processes events until `done` holds; false when `ms` pass without it.
// The bound only ends a wait that failed: two minutes, which a start-up on a
// machine busy on every core keeps to.
bool processEventsUntil(const std::function<bool()> &done, int ms = 120'000);

// A named pipe posing as a file: whoever reads it waits until release(),
// then finds it empty. Probes that a thread never reads a file.
class BlockingFile {
public:
    explicit BlockingFile(const QString &path);
    ~BlockingFile();
    BlockingFile(const BlockingFile &) = delete;
    BlockingFile &operator=(const BlockingFile &) = delete;
    const QString &path() const { return path_; }
    // True once a reader is waiting (within `ms`); it then waits for release.
    bool waitForReader(int ms = 10000);
    // Lets every reader waiting, or about to wait within `ms`, go on.
    void release(int ms = 2000);

private:
    QString path_;
    int writer_ = -1;
};

// The names of this process's threads now (the kernel keeps 15 characters).
QStringList threadNames();

// Removes the window's own keys ("tvx.", "inspetor.") an earlier test left in
// the user settings file; true, to run as a member's initialiser before the
// window's settings read the file.
bool forgetWindowSettings();

} // namespace tvx::test
