#pragma once

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>

namespace tvx::test {

// The environment for a program a test starts (the application itself):
// this one's, with XDG folders of its own (data, config, state, cache and a
// private runtime folder) below `home`, a fresh folder under the scratch home.
inline QProcessEnvironment programHome(QString *home = nullptr)
{
    const QString root = freshFolder(QStringLiteral("aplicativo"));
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

} // namespace tvx::test
