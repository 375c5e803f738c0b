#include "window/TavrixelApp.h"

#include "Version.h"
#include "church/web/WebSource.h"
#include "core/ExitWork.h"
#include "widgets/CachedStyle.h"
#include "widgets/FontPicker.h"
#include "widgets/PasteGuard.h"
#include "widgets/WheelGuard.h"
#include "widgets/WrappedTips.h"
#include "streaming/StreamLog.h"
#include "window/AppIcon.h"
#include "window/DialogKeeper.h"
#include "window/EditingKeys.h"
#include "window/FinishingWindow.h"
#include "window/MainMenus.h"
#include "window/MainWindow.h"
#include "window/OperatorDialogs.h"
#include "window/Portuguese.h"
#include "window/SplashWindow.h"
#include "window/ViewSettings.h"

#include <QApplication>
#include <QEvent>
#include <QImageReader>
#include <QDebug>
#include <QSocketNotifier>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace tvx {

TavrixelApp::TavrixelApp(AppController::Services services) : services_(std::move(services))
{
    if (!services_.webPage)
        services_.webPage = &WebSource::make;
    if (!services_.confirm)
        services_.confirm = &askYesNo;
}

namespace {

// Runs `work` once `window` is on screen, at the turn of the event loop after
// the expose that painted it; at the latest `latestMs` after it was shown,
// so a window kept off screen (minimised, another desktop) still gets it.
class AfterFirstPicture final : public QObject {
public:
    AfterFirstPicture(QWidget *window, std::function<void()> work, int latestMs)
        : QObject(window), work_(std::move(work))
    {
        QWindow *shown = window->windowHandle();
        if (shown->isExposed())
            QTimer::singleShot(0, this, [this] { run(); });
        else
            shown->installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { run(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void run()
    {
        if (!work_)
            return;
        const std::function<void()> work = std::move(work_);
        work_ = nullptr;
        work();
    }

    std::function<void()> work_;
};

} // namespace

TavrixelApp::~TavrixelApp() { exitwork::remove(atExit_); }

void TavrixelApp::launch()
{
    // Qt's image plugins, loaded all at once at the first icon (the menu
    // bar's), are loaded beside the rest of start-up.
    QThreadPool::globalInstance()->start([] { QImageReader::supportedImageFormats(); });
    installPortuguese();
    CachedStyle::installOnApplication();
    WheelGuard::guardApplication();
    WrappedTips::guardApplication();
    EditingKeys::install();
    PasteGuard::guardApplication();
    appicon::install();
    SplashWindow::show();
    // What the first picture does not need waits until it is on screen.
    services_.devicesLater = true;
    controller_ = std::make_unique<AppController>(services_);
    controller_->imageChooser = &askImageFile;
    // Qt ends the program with exit() when the X server goes: the engines
    // stop and the state is written then too, before any static object dies.
    atExit_ = exitwork::add([this] { terminate(true); });
    viewSettings_ = std::make_unique<ViewSettings>();
    connect(viewSettings_.get(), &ViewSettings::saveFailed, controller_.get(), &AppController::tellOperator);
    window_ = std::make_unique<MainWindow>(*controller_, *viewSettings_, [this] {
        if (!shouldTerminate())
            return false;
        // Other top-level windows (the web source's off-screen view, the
        // screen outputs) would keep the event loop alive once this one has
        // gone: a quit ends the application whatever windows are left.
        QCoreApplication::quit();
        return true;
    });
    menus_ = new MainMenus(*window_, *controller_, *viewSettings_, [this] { window_->close(); });
    new DialogKeeper(window_.get(), window_.get());
    window_->show();
    new AfterFirstPicture(window_.get(), [this] {
        if (terminated_)
            return;
        // Reading the font list holds Qt's font database, which every widget
        // with text waits for: it waits itself for the first picture. Until it
        // ends, a picker names its face from the few families that can hold it.
        FontMenu::loadInBackground();
        controller_->finishStartup();
    }, 2000);

    StreamLog::log(QString::fromUtf8(version::displayName) + " " + StreamLog::appVersion() + " aberto");
    window_->raise();
    window_->activateWindow();
    QTimer::singleShot(1300, this, [] { SplashWindow::close(); });
}

bool TavrixelApp::shouldTerminate()
{
    if (!controller_)
        return true;
    if (controller_->projectController().refusedWhileCopying())
        return false;
    if (!liveQuitAgreed_ && (controller_->stream().live() || controller_->stream().recording())) {
        if (!controller_->confirm(QStringLiteral("Sair com a transmissão/gravação em andamento?"),
                                  QStringLiteral("A transmissão será encerrada e a gravação finalizada.")))
            return false;
    }
    // "Salvar" with media to copy: the quit goes on once the project is saved,
    // without asking about the transmission again.
    return controller_->projectController().confirmDiscardChanges([this] {
        liveQuitAgreed_ = true;
        window_->close();
        liveQuitAgreed_ = false;
    });
}

void TavrixelApp::terminate(bool displayGone)
{
    if (!controller_ || terminated_)
        return;
    terminated_ = true;
    exitwork::remove(atExit_);
    controller_->setErrorMessage(std::nullopt);
    // What goes wrong from here is for the log below: a lost display leaves
    // the window up, and its box would need the display that went.
    if (window_)
        disconnect(controller_.get(), &AppController::errorMessageChanged, window_.get(), nullptr);
    // The last change of page or panel reaches the file before the window goes.
    if (viewSettings_)
        viewSettings_->save();
    // A signal ends the event loop with the window still up.
    if (window_ && !displayGone)
        window_->hide();
    std::unique_ptr<FinishingWindow> finishing;
    std::function<void(int)> whileRecordingsFinish;
    if (!displayGone)
        whileRecordingsFinish = [&finishing](int msLeft) {
            if (!finishing)
                finishing = std::make_unique<FinishingWindow>();
            finishing->showTimeLeft(msLeft);
            // Paints it and answers a later start at the door; nothing the
            // operator does reaches the program any more.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        };
    controller_->shutdown(whileRecordingsFinish);
    finishing.reset();
    // Nobody may be there to answer a box (a signal, a logout, a service
    // stop, a lost display), and a box would hold the exit and the data
    // folder's lock: what could not be done is in the log.
    if (const std::optional<QString> problem = controller_->errorMessage()) {
        qWarning().noquote() << *problem;
        StreamLog::log(QStringLiteral("ao sair: ") + QString(*problem).replace('\n', ' '));
    }
    StreamLog::flush();
}

void TavrixelApp::openFromOutside(const QString &project)
{
    if (!window_ || terminated_)
        return;
    window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
    window_->raise();
    window_->activateWindow();
    if (!project.isEmpty())
        controller_->projectController().openProject(QUrl::fromLocalFile(project), true);
}

namespace {
int signalPipe[2] = {-1, -1};

void onTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}
} // namespace

void TavrixelApp::quitOnTerminationSignals()
{
    if (signalPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[0], &byte, 1);
        // Nobody is there to answer a quit question (a logout, a service
        // stop): leave every event loop, open questions' included, so the
        // shut-down runs and writes the state. A quit would close the window
        // first, and its questions would hold the process open.
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace tvx
