#include "core/SafeFile.h"

#include "core/FileError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>

namespace tvx::safefile {

namespace {
constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool makeFolder(const QString &folder, Privacy privacy)
{
    if (!QDir().mkpath(folder))
        return false;
    if (privacy == Privacy::Secret)
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    return true;
}
} // namespace

bool write(const QString &path, const QByteArray &data, Privacy privacy, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!makeFolder(folder, privacy)) {
        const int err = errno;
        if (error)
            *error = fileerror::reason(path, fileerror::Access::write, err);
        return false;
    }
    // The temporary file is created with the final mode, so a secret is
    // never readable by others, not even for a moment.
    const mode_t previous = ::umask(privacy == Privacy::Secret ? 0077 : 0022);
    QSaveFile file(path);
    const bool opened = file.open(QIODevice::WriteOnly);
    ::umask(previous);
    if (opened && privacy == Privacy::Secret)
        file.setPermissions(kOwnerOnly);
    const bool ok = opened && file.write(data) == data.size() && file.commit();
    if (!ok) {
        const int err = errno;
        if (error)
            *error = fileerror::reason(path, fileerror::Access::write, err);
        file.cancelWriting();
        return false;
    }
    if (privacy == Privacy::Secret)
        QFile::setPermissions(path, kOwnerOnly);
    return true;
}

bool read(const QString &path, QByteArray *data, bool *exists, QString *error)
{
    QFile file(path);
    if (exists)
        *exists = file.exists();
    if (!file.exists()) {
        data->clear();
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        const int err = errno;
        if (error)
            *error = fileerror::reason(path, fileerror::Access::read, err);
        return false;
    }
    *data = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        const int err = errno;
        if (error)
            *error = fileerror::reason(path, fileerror::Access::read, err);
        return false;
    }
    return true;
}

QString keepAside(const QString &path)
{
    const QString aside = path + ".ilegivel-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
    QString target = aside;
    for (int n = 2; QFile::exists(target); ++n)
        target = aside + "-" + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

QString appDataFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath();
    return base + "/Tavrixel";
}

QString appStateFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty())
        base = QDir::homePath() + "/.local/state";
    return base + "/Tavrixel";
}

} // namespace tvx::safefile
