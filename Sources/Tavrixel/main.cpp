#include "window/TavrixelApp.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tavrixel"));
    QApplication::setApplicationName(QStringLiteral("Tavrixel"));

    tvx::TavrixelApp::quitOnTerminationSignals();
    tvx::TavrixelApp tavrixel;
    tavrixel.launch();
    const int code = app.exec();
    tavrixel.terminate();
    return code;
}
