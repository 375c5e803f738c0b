#pragma once

#include <QByteArray>
#include <QString>

// Writing and keeping the application's files safe: every write is atomic,
// secret files are private from their first byte, and a file that cannot be
// read is set aside instead of being overwritten.
namespace tvx::safefile {

enum class Privacy { Normal, Secret };

// Writes `data` to `path` atomically (temporary file + rename). With Secret,
// the file is created 0600 and its folder 0700. On failure returns false and
// sets `error` to the Portuguese reason ("disco cheio"...); the old file is
// left as it was.
bool write(const QString &path, const QByteArray &data, Privacy privacy, QString *error);

// Reads a whole file; returns false (and the Portuguese reason) when it exists but
// cannot be read. A missing file reads as empty with `exists` false.
bool read(const QString &path, QByteArray *data, bool *exists, QString *error);

// Renames an unreadable file to "<path>.ilegivel-yyyyMMdd-HHmmss" and returns
// the new path (empty when the rename failed).
QString keepAside(const QString &path);

// The application data folder ($XDG_DATA_HOME/Tavrixel, created on demand).
QString appDataFolder();
// The folder of the stream log ($XDG_STATE_HOME/Tavrixel).
QString appStateFolder();

} // namespace tvx::safefile
