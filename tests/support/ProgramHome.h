#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>

namespace tvx::test {

// The environment for a program a test starts (the application itself):
// this one's, with XDG folders of its own (data, config, state, cache and a
// private runtime folder) below `home`, a fresh folder under the scratch home.
inline QProcessEnvironment programHome(QString *home = nullptr)
{
    const QString root = freshFolder(QStringLiteral("app"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *sub : {"data", "config", "state", "cache"}) {
        QDir().mkpath(root + "/" + sub);
        env.insert(QStringLiteral("XDG_%1_HOME").arg(QString::fromLatin1(sub).toUpper()), root + "/" + sub);
    }
    QDir().mkpath(root + "/runtime");
    QFile::setPermissions(root + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + "/runtime");
    if (home)
        *home = root;
    return env;
}

// A file named `name` in `folder` holding `bytes`, for a program the test
// starts to read; its path.
inline QString writtenFile(const QString &folder, const QString &name, const QByteArray &bytes)
{
    QFile file(folder + "/" + name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

// Ends a program the test started when the test leaves, however it leaves.
[[nodiscard]] inline auto killedAtExit(QProcess &program)
{
    return qScopeGuard([&program] {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    });
}

} // namespace tvx::test
