#include "core/InstanceLock.h"
#include "core/SafeFile.h"
#include "window/TavrixelApp.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tavrixel"));
    QApplication::setApplicationName(QStringLiteral("Tavrixel"));

    // Before anything reads or writes the data folder.
    QString why;
    const std::unique_ptr<tvx::InstanceLock> lock = tvx::InstanceLock::acquire(tvx::safefile::appDataFolder(), &why);
    if (!lock) {
        QMessageBox::warning(nullptr, QStringLiteral("Tavrixel"), why);
        return 1;
    }

    tvx::TavrixelApp::quitOnTerminationSignals();
    tvx::TavrixelApp tavrixel;
    tavrixel.launch();
    const int code = app.exec();
    tavrixel.terminate();
    return code;
}
