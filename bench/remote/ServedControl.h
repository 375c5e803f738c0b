#pragma once

// The whole application with its control server, and a client asking it
// from another thread while the main thread runs its events: what the
// control server's benches share.
#include "controller/AppController.h"
#include "controller/ControlController.h"
#include "controller/StreamController.h"
#include "core/Scheduler.h"

#include "BenchApplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSettings>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace servedcontrol {

// One request on its own connection from 127.0.0.1: its status (0: closed
// without an answer) and the milliseconds to the server's close.
inline std::pair<int, double> ask(quint16 port, const QByteArray &request)
{
    QElapsedTimer timer;
    timer.start();
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answer;
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0
        && ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL) == request.size()) {
        char buffer[16384];
        for (pollfd in{fd, POLLIN, 0}; poll(&in, 1, 12000) > 0;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            answer.append(buffer, n);
        }
    }
    if (fd >= 0)
        ::close(fd);
    return {answer.startsWith("HTTP/1.1 ") ? answer.mid(9, 3).toInt() : 0, timer.nsecsElapsed() / 1e6};
}

// Runs `work` on its own thread while the main thread runs its events
// (where the controller answers) and keeps the longest gap between them.
template <typename Work>
void whileRunningEvents(Work work, double &longestGapMs)
{
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        done = true;
    });
    QElapsedTimer sinceLast;
    sinceLast.start();
    while (!done) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        longestGapMs = std::max(longestGapMs, sinceLast.nsecsElapsed() / 1e6);
        sinceLast.restart();
    }
    worker.join();
}

// The application with the sources on and its control server answering
// `probe` on a port below the kernel's range for outgoing ones: floods leave
// that range full of closed connections waiting out their time, whose ports
// no listener can take. `port` stays 0 when no port answered.
struct ServedApp {
    tvx::ManualScheduler scheduler;
    std::unique_ptr<tvx::AppController> app;
    quint16 port = 0;

    ServedApp(const QString &name, const QByteArray &probe)
    {
        benchApplication();
        tvx::AppController::Services services;
        services.scheduler = &scheduler;
        services.stateFile = QDir::tempPath() + "/tavrixel-bench-" + name + ".json";
        services.confirm = [](const QString &, const QString &) { return true; };
        QSettings().remove("control.pin");
        app = std::make_unique<tvx::AppController>(services);
        app->streamController().startStreamPipeline();
        for (int attempt = 0; attempt < 10 && port == 0; ++attempt) {
            const auto tried = quint16(20000 + QRandomGenerator::global()->bounded(12000));
            QSettings().setValue("control.port", tried);
            app->controlController().restartControl();
            scheduler.advance(0.3);
            int status = 0;
            double unused = 0;
            whileRunningEvents([&] { status = ask(tried, probe).first; }, unused);
            if (status == 200)
                port = tried;
        }
    }
    ~ServedApp() { app->shutdown(); }
    QString status() { return app->controlController().state().status(); }
};

} // namespace servedcontrol
