#include "window/TavrixelApp.h"

#include <QApplication>

#include <sys/resource.h>

namespace {

// A desktop session's soft limit of open files (often 1024) is easily reached
// by a show's files, devices and network clients together; the hard limit is
// ours to take.
void raiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace

int main(int argc, char **argv)
{
    raiseOpenFileLimit();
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
