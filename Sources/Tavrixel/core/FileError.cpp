/*
 * Explains a failed file access in Portuguese for the user. The reason is found by probing the
 * path again after the failure, from the most specific cause to the least: a folder in the way,
 * something missing, then permission. The error number of the failed call decides only when the
 * probes find nothing. It is passed in as a value, so the system calls made here can overwrite
 * errno without losing it.
 */
#include "core/FileError.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace tvx::fileerror {

Kind kindOf(int err)
{
    switch (err) {
    case ENOENT: return Kind::missing;
    case ENOTDIR: return Kind::missingFolder;
    case EACCES:
    case EPERM: return Kind::noPermission;
    case ENOSPC:
    case EDQUOT: return Kind::diskFull;
    case EISDIR: return Kind::isFolder;
    // Codes such as EROFS and EIO land here too; text tells them apart by number.
    default: return Kind::other;
    }
}

// The error number matters only for Kind::other; 0 there means no code is known, so none is
// printed.
QString text(Kind kind, int err)
{
    switch (kind) {
    case Kind::missing: return QStringLiteral("arquivo não encontrado");
    case Kind::missingFolder: return QStringLiteral("pasta não encontrada");
    case Kind::noPermission: return QStringLiteral("sem permissão");
    case Kind::diskFull: return QStringLiteral("disco cheio");
    case Kind::isFolder: return QStringLiteral("é uma pasta");
    case Kind::other: break;
    }
    switch (err) {
    case EROFS: return QStringLiteral("erro: o disco é somente leitura");
    case EIO: return QStringLiteral("erro de entrada e saída no disco");
    case EFBIG: return QStringLiteral("erro: arquivo grande demais para este disco");
    case ENAMETOOLONG: return QStringLiteral("erro: nome de arquivo longo demais");
    case 0: return QStringLiteral("erro ao acessar o arquivo");
    default: return QStringLiteral("erro ao acessar o arquivo (código %1)").arg(err);
    }
}

namespace {

bool isFolder(const QByteArray &path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// stat follows symbolic links, so a link whose target is gone counts as absent.
bool exists(const QByteArray &path)
{
    struct stat st {};
    return ::stat(path.constData(), &st) == 0;
}

// Checked with the effective ids, as the failed call was.
bool allowed(const QByteArray &path, int mode) { return ::euidaccess(path.constData(), mode) == 0; }

} // namespace

QString reason(const QString &path, Access access, int err)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray native = QFile::encodeName(absolute);
    if (isFolder(native))
        return text(Kind::isFolder);
    if (access == Access::read) {
        if (!exists(native))
            return text(Kind::missing);
        if (!allowed(native, R_OK))
            return text(Kind::noPermission);
        return fromErrno(err);
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(absolute).absolutePath());
    if (!isFolder(folder))
        return text(Kind::missingFolder);
    // Overwriting needs write permission on the file itself; creating one needs write and search
    // permission on its folder.
    if (exists(native) ? !allowed(native, W_OK) : !allowed(folder, W_OK | X_OK))
        return text(Kind::noPermission);
    return fromErrno(err);
}

QString writeReason(const QString &path, int err)
{
    struct statvfs disk {};
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // f_bavail leaves out blocks reserved for privileged users. A full disk is reported ahead of
    // any path problem; if statvfs fails, the path checks decide.
    if (::statvfs(folder.constData(), &disk) == 0 && disk.f_bavail == 0)
        return text(Kind::diskFull);
    return reason(path, Access::write, err);
}

} // namespace tvx::fileerror
