#pragma once

#include <QString>
#include <QStringList>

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

// The names of this process's threads now (the kernel keeps 15 characters).
QStringList threadNames();

} // namespace tvx::test
