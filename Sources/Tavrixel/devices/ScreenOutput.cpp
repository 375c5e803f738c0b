/*
 * Turns screen settings into full-screen windows, one drawing job and a ticker that calls the job
 * at the chosen rate. A stored screen name is matched against a display list built afresh from the
 * system's screens. Starting picks the windows and the job by content and mode, then hands the job
 * to the ticker. Stopping, restarting, destruction and the loss of a screen in use all go through
 * close(), which ends the ticks before it lets go of the job and the windows. Windows are held by
 * weak pointers, so one deleted elsewhere is skipped.
 */
#include "devices/ScreenOutput.h"

#include "core/CallTrace.h"
#include "core/SteadyTicker.h"
#include "devices/GraphicsJob.h"
#include "devices/MultiviewJob.h"
#include "devices/OutputWindow.h"
#include "devices/ProgramJob.h"
#include "devices/ScreenSaverInhibit.h"
#include "graphics/renderer/Renderer.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QMainWindow>
#include <QScreen>

#include <cmath>
#include <set>

namespace tvx {

// Equal displays must hash equally, so each field mixed in here must also count in their equality.
size_t qHash(const DisplayInfo &d, size_t seed) noexcept
{
    return qHashMulti(seed, d.id, d.name, d.legacyName, d.width, d.height, d.isMain);
}

namespace {

// The screen's own name as the system reports it: its model, else its
// connector.
QString localName(const QScreen *screen)
{
    const QString model = (screen->manufacturer() + QLatin1Char(' ') + screen->model()).trimmed();
    return model.isEmpty() ? screen->name() : model;
}

QString stableID(const ScreenOutput::ScreenFacts &screen, const QString &fallback)
{
    // Connector "HDMI-1" with serial "A1" gives "HDMI-1:A1"; with one of the two missing the other
    // stands alone, and with neither the fallback name is used.
    if (screen.connector.isEmpty())
        return screen.serial.isEmpty() ? fallback : screen.serial;
    return screen.serial.isEmpty() ? screen.connector : screen.connector + QLatin1Char(':') + screen.serial;
}

QSize pixelSize(const QScreen *screen)
{
    // Qt gives the geometry in device-independent units: 1280×720 at a ratio of 1.5 is 1920×1080
    // pixels.
    return QSize(qRound(screen->geometry().width() * screen->devicePixelRatio()),
                 qRound(screen->geometry().height() * screen->devicePixelRatio()));
}

} // namespace

ScreenOutput::ScreenOutput()
{
    // Without an application object there is no sender to connect to, so the object can still be
    // made, but hears of no unplugged screens.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::screenRemoved, this, &ScreenOutput::screenRemoved);
}

ScreenOutput::~ScreenOutput() { close(); }

std::vector<DisplayInfo> ScreenOutput::displays()
{
    std::vector<ScreenFacts> facts;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QSize size = pixelSize(screen);
        const QString model = (screen->manufacturer() + QLatin1Char(' ') + screen->model()).trimmed();
        facts.push_back(ScreenFacts{screen->name(), screen->serialNumber(), model, size.width(), size.height()});
    }
    return describe(facts);
}

std::vector<DisplayInfo> ScreenOutput::describe(const std::vector<ScreenFacts> &screens)
{
    std::vector<DisplayInfo> list;
    QHash<QString, int> seen;
    std::set<QString> ids;
    for (size_t i = 0; i < screens.size(); ++i) {
        const ScreenFacts &screen = screens[i];
        QString name = screen.model.isEmpty() ? screen.connector : screen.model;
        // The first screen of a name keeps it plain and the second becomes "Name (2)". The number
        // goes on before the id is made, so screens with neither connector nor serial get
        // different fallback ids.
        const int count = ++seen[name];
        if (count >= 2)
            name += QStringLiteral(" (%1)").arg(count);
        QString id = stableID(screen, name);
        // Two screens of one model that share serial "S" and have no connector get the ids "S" and
        // "S#2".
        if (ids.count(id))
            id += QStringLiteral("#%1").arg(count);
        ids.insert(id);
        // The first screen in the system's order counts as the main one.
        list.push_back(DisplayInfo{id, name, name, screen.width, screen.height, i == 0});
    }
    return list;
}

QScreen *ScreenOutput::screen(const std::optional<QString> &name)
{
    if (!name)
        return nullptr;
    const std::vector<DisplayInfo> list = displays();
    // Ids are tried over the whole list before any legacy name, so an exact id wins even when an
    // earlier screen's legacy name matches too.
    int index = -1;
    for (size_t i = 0; i < list.size() && index < 0; ++i)
        if (list[i].id == *name)
            index = int(i);
    for (size_t i = 0; i < list.size() && index < 0; ++i)
        if (list[i].legacyName == *name)
            index = int(i);
    // describe() keeps the order and drops no screen, so an index into the list also fits the
    // system's screens. No match leaves -1 and gives null.
    const QList<QScreen *> screens = QGuiApplication::screens();
    return index >= 0 && index < screens.size() ? screens[index] : nullptr;
}

bool ScreenOutput::coversApp(const ScreenSettings &settings)
{
    // The key screen counts only where start() would open a window on it. A name that matches no
    // screen gives null, which the last loop skips.
    std::vector<QScreen *> named{screen(settings.fillScreenName)};
    if (settings.content == ScreenContent::graphics && settings.mode == ScreenMode::fillKey)
        named.push_back(screen(settings.keyScreenName));
    std::set<QScreen *> app;
    if (!QGuiApplication::screens().isEmpty())
        app.insert(QGuiApplication::screens().front());
    for (QWidget *top : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(top) && top->isVisible())
            app.insert(top->screen());
    // A dialog or other active window marks its screen as the application's too, but an output
    // window must not, or a running output would count as the application.
    if (QWidget *active = QApplication::activeWindow(); active && !qobject_cast<OutputWindow *>(active))
        app.insert(active->screen());
    for (QScreen *s : named)
        if (s && app.count(s))
            return true;
    return false;
}

OutputWindow *ScreenOutput::makeWindow(QScreen *screen, const QColor &background)
{
    // holdClicks_ is read here, so start() has to set it before the first window is made.
    auto *window = new OutputWindow(screen, background, holdClicks_);
    // Full screen without taking the focus from the operator's window.
    window->setWindowState(window->windowState() | Qt::WindowFullScreen);
    window->show();
    window->raise();
    windows_.emplace_back(window);
    return window;
}

std::optional<QString> ScreenOutput::start(const ScreenSettings &settings, GraphicsBus &bus, ProgramFeed feed)
{
    holdClicks_ = coversApp(settings);
    // The old output ends before the new settings are checked, so a start that returns an error
    // leaves nothing running.
    close();
    QScreen *fill = screen(settings.fillScreenName);
    if (!fill)
        return QStringLiteral("Escolha a tela de saída.");
    // The finite check comes first because clamp would let NaN through; NaN and infinity both
    // become 10 fps.
    double fps = std::isfinite(settings.fps) ? std::clamp(settings.fps, 10.0, 240.0) : 10.0;
    const int width = std::clamp(settings.width, 320, 8192);
    const int height = std::clamp(settings.height, 180, 8192);

    switch (settings.content) {
    case ScreenContent::graphics:
        if (settings.mode == ScreenMode::solid) {
            OutputWindow *window = makeWindow(fill, Renderer::color(settings.background));
            job_ = std::make_shared<GraphicsJob>(bus, window, nullptr, width, height, settings.opaqueArt);
        } else {
            // Both screens are checked before either window is made, so these errors leave no
            // stray window behind.
            QScreen *key = screen(settings.keyScreenName);
            if (!key)
                return QStringLiteral("No modo Fill + Key escolha também a tela do Key.");
            if (key == fill)
                return QStringLiteral("Fill e Key precisam estar em telas diferentes.");
            OutputWindow *fillWindow = makeWindow(fill, Qt::black);
            OutputWindow *keyWindow = makeWindow(key, Qt::black);
            job_ = std::make_shared<GraphicsJob>(bus, fillWindow, keyWindow, width, height, false);
        }
        break;
    case ScreenContent::program:
        job_ = std::make_shared<ProgramJob>(feed.programFrame, makeWindow(fill, Qt::black));
        break;
    case ScreenContent::multiview:
        job_ = std::make_shared<MultiviewJob>(feed, makeWindow(fill, Qt::black), pixelSize(fill), multiviewClock);
        // The multiview is held to 30 fps at most: a setting of 60 runs at 30, one of 25 stays.
        fps = std::min(fps, 30.0);
        break;
    }
    if (holdClicks_)
        windows_.front()->showHint(
            QStringLiteral("Saída em tela ligada nesta tela — pressione Esc (ou Ctrl+Shift+T) para sair"));
    // The ticker's callback holds its own reference to the job instead of reading job_ from the
    // ticker's thread.
    std::shared_ptr<ScreenJob> job = job_;
    timer_ = std::make_unique<SteadyTicker>(QStringLiteral("tavrixel.screen-output"), SerialWorker::Home::qtPool);
    timer_->start(std::chrono::nanoseconds(0), std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(1.0 / fps)),
                  [job](long long) { job->tick(); });
    fps_ = fps;
    awake_ = std::make_unique<ScreenSaverInhibit>(QStringLiteral("Saída de vídeo ao vivo"));
    running_ = true;
    return std::nullopt;
}

void ScreenOutput::stop()
{
    calltrace::note(QStringLiteral("screenOutput.stop"));
    close();
}

void ScreenOutput::close()
{
    timer_.reset();  // waits for a tick in progress: no job touches a window after this
    job_.reset();
    for (const QPointer<OutputWindow> &window : windows_)
        if (window) {
            // Hiding takes effect now, while deletion waits for the event loop, so a window may
            // close the output from inside its own event handler.
            window->hide();
            window->deleteLater();
        }
    windows_.clear();
    awake_.reset();
    running_ = false;
}

std::vector<OutputWindow *> ScreenOutput::windows() const
{
    std::vector<OutputWindow *> list;
    for (const QPointer<OutputWindow> &window : windows_)
        if (window)
            list.push_back(window);
    return list;
}

// fps_ keeps its last value after close(), so the timer decides whether a rate is reported.
double ScreenOutput::fps() const { return timer_ ? fps_ : 0; }

void ScreenOutput::screenRemoved(QScreen *screen)
{
    if (!running_)
        return;
    for (const QPointer<OutputWindow> &window : windows_)
        if (window && window->outputScreen() == screen) {
            // The name is read while the screen object is still at hand. The return is needed
            // because close() empties the list this loop walks, and the callback may start another
            // output.
            const QString name = localName(screen);
            close();
            if (onScreenLost)
                onScreenLost(name);
            return;
        }
}

} // namespace tvx
