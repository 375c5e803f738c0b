#include "core/SafeFile.h"

#include "core/FileError.h"
#include "core/Prefault.h"
#include "core/SideBySide.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tvx::safefile {

namespace {

bool makeFolder(const QString &folder, Privacy privacy)
{
    if (!QDir().mkpath(folder))
        return false;
    // A secret's folder is closed to others; what its owner may do there
    // stays as the owner set it (a folder made read-only stays so).
    struct stat st {};
    const QByteArray name = QFile::encodeName(folder);
    if (privacy == Privacy::Secret && ::stat(name.constData(), &st) == 0)
        ::chmod(name.constData(), st.st_mode & 0700);
    return true;
}

// A symbolic link keeps pointing where it did: its target is replaced.
QString finalPath(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath();
}

// A new temporary file beside `target`, created with its final mode so a
// secret is never readable by others; the process umask is left alone,
// since other threads create files at the same time.
int createTemporary(const QString &target, Privacy privacy, QByteArray *name)
{
    const mode_t mode = privacy == Privacy::Secret ? 0600 : 0666;
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = QFile::encodeName(target) + ".salvando-"
              + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// An ordinary file keeps the mode it had.
void keepMode(int fd, const QString &target, Privacy privacy)
{
    struct stat st {};
    if (privacy == Privacy::Normal && ::stat(QFile::encodeName(target).constData(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777);
}

// Every byte reaches the disk, or the errno of the first failure: a short
// write (a full disk) is a failure, never a shorter file.
int writeAll(int fd, const QByteArray &data)
{
    const char *at = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        at += n;
        left -= n;
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

// The rename itself survives a power cut once the folder is on disk.
void syncFolder(const QString &target)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

int replaceWith(const QString &target, const QByteArray &data, Privacy privacy)
{
    QByteArray temporary;
    const int fd = createTemporary(target, privacy, &temporary);
    if (fd < 0)
        return errno;
    keepMode(fd, target, privacy);
    int err = writeAll(fd, data);
    if (::close(fd) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(temporary.constData());
        return err;
    }
    syncFolder(target);
    return 0;
}

// A large file's parts, read side by side into their places in `into`
// (each part's pages mapped by its own thread): a show of megabyte texts
// keeps the start waiting for a share of the copy only. False when a part
// could not be read whole.
bool readInParts(int fd, char *into, qint64 size)
{
    constexpr qint64 partSize = qint64(8) << 20;
    const qint64 parts = (size + partSize - 1) / partSize;
    std::atomic<bool> whole{true};
    sideBySide(size_t(parts), [&](size_t i) {
        const qint64 from = size * qint64(i) / parts, to = size * qint64(i + 1) / parts;
        prefault(into + from, size_t(to - from));
        for (qint64 at = from; at < to && whole;) {
            const ssize_t n = ::pread(fd, into + at, size_t(to - at), off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                whole = false;
            else
                at += n;
        }
    });
    return whole;
}

// To its end, as readAll; a file of known size goes straight into a buffer
// of its size whose pages are mapped at once, a show of megabyte texts being
// tens of megabytes. What a read in parts could not take is read again in
// one go, which tells why it failed.
QByteArray readWhole(QFile &file)
{
    const qint64 size = file.size();
    if (size <= 0 || size > (qint64(1) << 30))
        return file.readAll();
    QByteArray bytes(size, Qt::Uninitialized);
    if (readInParts(file.handle(), bytes.data(), size) && file.seek(size)) {
        bytes += file.readAll();  // it grew meanwhile
        return bytes;
    }
    file.seek(0);
    prefault(bytes.data(), size_t(size));
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(bytes.data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    if (got == size)
        bytes += file.readAll();  // it grew meanwhile
    return bytes;
}

} // namespace

bool write(const QString &path, const QByteArray &data, Privacy privacy, QString *error)
{
    const QString target = finalPath(path);
    int err = makeFolder(QFileInfo(target).absolutePath(), privacy) ? 0 : errno;
    if (err == 0)
        err = replaceWith(target, data, privacy);
    if (err != 0 && error)
        *error = fileerror::reason(target, fileerror::Access::write, err);
    return err == 0;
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
    *data = readWhole(file);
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
