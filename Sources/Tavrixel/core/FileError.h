#pragma once

#include <QString>

// Why a file could not be read or written, in the operator's words. Qt's and
// the C library's own texts are English; none of them reaches the operator.
namespace tvx::fileerror {

enum class Kind { missing, missingFolder, noPermission, diskFull, isFolder, other };
enum class Access { read, write };

// The kind of a C library error number (errno, or -AVERROR).
Kind kindOf(int err);
// "arquivo não encontrado", "sem permissão", "disco cheio", "é uma pasta"...;
// `err` names the few other errors worth a word of their own.
QString text(Kind kind, int err = 0);
inline QString fromErrno(int err) { return text(kindOf(err), err); }

// Why reading or writing `path` failed. The path itself is looked at first
// (a folder, missing, not accessible to this process), since Qt reports some
// failures without setting errno; then `err`, the errno taken right after
// the failing call.
QString reason(const QString &path, Access access, int err);
// Why a write failed where the writer (Qt's) keeps its error number to
// itself: a disk with no block left is full, whatever `err` says.
QString writeReason(const QString &path, int err);

} // namespace tvx::fileerror
