#pragma once

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QTemporaryDir>

// The widgets application a benchmark needs, made once per program, with a
// private XDG home so a run never reads or writes the operator's own files.
inline QApplication &benchApplication()
{
    static int argc = 1;
    static char name[] = "bench";
    static char *argv[] = {name, nullptr};
    static QTemporaryDir home;
    if (!QApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        for (const char *sub : {"data", "config", "state", "cache"}) {
            QDir().mkpath(home.path() + "/" + sub);
            qputenv((QByteArray("XDG_") + QByteArray(sub).toUpper() + "_HOME").constData(),
                    (home.path() + "/" + sub).toUtf8());
        }
    }
    // Never destroyed: at exit Qt's own globals may already be gone, and
    // taking the application down after them crashes.
    static QApplication *app = new QApplication(argc, argv);
    // As the app names itself: without these QSettings writes nothing.
    QApplication::setOrganizationName(QStringLiteral("Tavrixel"));
    QApplication::setApplicationName(QStringLiteral("Tavrixel"));
    QApplication::setQuitOnLastWindowClosed(false);
    return *app;
}
