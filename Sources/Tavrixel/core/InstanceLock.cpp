#include "core/InstanceLock.h"

#include "core/ExitWork.h"
#include "core/FileError.h"

#include <QDir>
#include <QLockFile>

#include <cerrno>

namespace tvx {

namespace {

qint64 holderOf(const QLockFile &file)
{
    qint64 pid = 0;
    QString host, app;
    return file.getLockInfo(&pid, &host, &app) && pid > 0 ? pid : -1;
}

QString refusal(qint64 holder, const QString &dataFolder)
{
    const QString owner = holder > 0 ? QStringLiteral(" (processo %1)").arg(holder) : QString();
    return QStringLiteral("O Tavrixel já está aberto com esta pasta de dados%1. Use a janela que já está "
                          "aberta, ou feche-a antes de abrir o programa de novo.\n\nPasta: %2")
        .arg(owner, QDir::toNativeSeparators(dataFolder));
}

} // namespace

std::unique_ptr<InstanceLock> InstanceLock::acquire(const QString &dataFolder, QString *why, qint64 *holder)
{
    if (holder)
        *holder = 0;
    const QString path = dataFolder + "/" + fileName;
    if (!QDir().mkpath(dataFolder)) {
        const int err = errno;
        if (why)
            *why = QStringLiteral("Não foi possível abrir a pasta de dados %1: %2")
                       .arg(dataFolder, fileerror::reason(path, fileerror::Access::write, err));
        return nullptr;
    }
    auto file = std::make_unique<QLockFile>(path);
    // Only a lock whose process is gone is stale, however old: the program
    // holds it for as long as it runs.
    file->setStaleLockTime(0);
    if (file->tryLock(0))
        return std::unique_ptr<InstanceLock>(new InstanceLock(std::move(file)));
    const int err = errno;
    const bool held = file->error() == QLockFile::LockFailedError;
    const qint64 pid = held ? holderOf(*file) : 0;
    if (holder)
        *holder = pid;
    if (why)
        *why = held ? refusal(pid, dataFolder)
                   : QStringLiteral("Não foi possível criar a trava %1: %2")
                         .arg(path, fileerror::reason(path, fileerror::Access::write, err));
    return nullptr;
}

// A program ended by exit() (its X server gone) never returns from main,
// where the lock is held: it lets go of the folder on its way out too.
InstanceLock::InstanceLock(std::unique_ptr<QLockFile> file)
    : file_(std::move(file)), atExit_(exitwork::add([lock = file_.get()] { lock->unlock(); }))
{
}

InstanceLock::~InstanceLock() { exitwork::remove(atExit_); }

} // namespace tvx
