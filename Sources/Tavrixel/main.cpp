#include "window/TavrixelApp.h"

#include <QApplication>

namespace {
// Qt's file dialogs write dates in the desktop's language; the operator's are
// Portuguese. Only the time category changes: numbers keep their C form, so
// no library's printf starts writing decimal commas.
void portugueseDates()
{
    const QByteArray all = qgetenv("LC_ALL");
    if (!all.isEmpty()) {
        qputenv("LANG", all);
        qunsetenv("LC_ALL");
    }
    qputenv("LC_TIME", "pt_BR.UTF-8");
}
} // namespace

int main(int argc, char **argv)
{
    portugueseDates();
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
