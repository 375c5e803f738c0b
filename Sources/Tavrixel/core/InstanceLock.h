#pragma once

#include <QString>

#include <memory>

class QLockFile;

// One running program per data folder: two would overwrite each other's
// state file and fight over the control port. The lock is a file in the data
// folder holding the owner's process id; one left by a process that is gone
// (a crash, a kill -9, a power cut) is taken over.
namespace tvx {

class InstanceLock final {
public:
    static constexpr QLatin1StringView fileName{"tavrixel.lock"};

    // Held until destroyed. None when another running program holds the
    // folder or the lock cannot be made, with the Portuguese message for
    // the operator in `why`. `holder` is the process id of the program
    // holding it, -1 while its file names none (being written or let go),
    // 0 when nobody holds it.
    static std::unique_ptr<InstanceLock> acquire(const QString &dataFolder, QString *why, qint64 *holder = nullptr);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

private:
    explicit InstanceLock(std::unique_ptr<QLockFile> file);
    std::unique_ptr<QLockFile> file_;
    unsigned long long atExit_ = 0;
};

} // namespace tvx
