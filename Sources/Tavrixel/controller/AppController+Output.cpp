// The controller's SDI output and screen outputs: device and display lists,
// start and stop, the Esc way out and the SDI counters.
#include "controller/AppController.h"
#include "devices/ScreenJob.h"
#include "streaming/StreamEngine.h"

#include "graphics/GraphicsState.h"
#include "graphics/Renderer.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>

namespace tvx {

// ---- SDI output ---------------------------------------------------------------

void AppController::refreshDevices()
{
    // While the output runs, the list and the chosen device stay as they are, so what the operator
    // sees keeps matching the device on air.
    if (sdi_.running())
        return;
    // Without the driver the list is emptied, so selectedDevice() finds nothing and startOutput()
    // ends at its error message.
    if (!DeckLinkOutput::driverAvailable()) {
        sdi_.setDevices({});
        sdi_.setStatus(QStringLiteral("Driver Desktop Video não encontrado (só necessário para Blackmagic)."));
        return;
    }
    const std::vector<VideoDevice> list = DeckLinkOutput::devices();
    sdi_.setDevices(list);
    if (list.empty()) {
        sdi_.setStatus(QStringLiteral("Nenhum dispositivo Blackmagic com saída encontrado."));
        sdi_.setDeviceIndex(std::nullopt);
        return;
    }
    // The choice goes through three steps: the name last started with success, then a name
    // containing "UltraStudio 4K Mini" in either case, then the head of the list. The test on
    // chosen keeps the first match and stops a later step from replacing an earlier one. The
    // pointer looks into the local list, so it must not be kept after this function.
    const VideoDevice *chosen = nullptr;
    for (const VideoDevice &d : list)
        if (!chosen && lastDeviceName_ && d.name == *lastDeviceName_)
            chosen = &d;
    for (const VideoDevice &d : list)
        if (!chosen && d.name.contains(QStringLiteral("UltraStudio 4K Mini"), Qt::CaseInsensitive))
            chosen = &d;
    if (!chosen)
        chosen = &list.front();
    // What is stored is the device's own index field, not its position in the list;
    // selectedDevice() searches by that field.
    sdi_.setDeviceIndex(chosen->index);
    const VideoDevice *device = selectedDevice();
    // A remembered mode returns only if this device offers it. Otherwise the current mode stays
    // untouched, and pickDefaultMode() is the method that replaces a mode the device lacks.
    if (lastModeID_ && device && device->mode(*lastModeID_))
        sdi_.setModeID(lastModeID_);
    sdi_.setStatus(QStringLiteral("Pronto."));
}

// Makes the mode agree with the selected device: a mode the device offers is kept, another one
// gives way to the device's default, and with no device the mode is cleared.
void AppController::pickDefaultMode()
{
    const VideoDevice *device = selectedDevice();
    if (!device) {
        sdi_.setModeID(std::nullopt);
        return;
    }
    if (sdi_.modeID() && device->mode(*sdi_.modeID()))
        return;
    sdi_.setModeID(device->defaultMode());
}

// The result points into the list held by the SDI state, so it is good only until that list is
// replaced. Null means that no index is chosen or that the index is not in the list.
const VideoDevice *AppController::selectedDevice() const
{
    if (!sdi_.deviceIndex())
        return nullptr;
    for (const VideoDevice &d : sdi_.devices())
        if (d.index == *sdi_.deviceIndex())
            return &d;
    return nullptr;
}

// Null covers three cases: no device, no mode chosen, or a mode that this device does not have.
// Callers need a single test for all of them.
const VideoMode *AppController::selectedMode() const
{
    const VideoDevice *device = selectedDevice();
    return device && sdi_.modeID() ? device->mode(*sdi_.modeID()) : nullptr;
}

// The running flag decides the direction. A start that fails leaves it false, so the next toggle
// tries to start again.
void AppController::toggleOutput()
{
    if (!sdi_.running()) {
        startOutput();
        return;
    }
    DeckLinkOutput::stop();
    sdi_.setRunning(false);
    sdi_.setStatus(QStringLiteral("Saída parada."));
}

// Checks come first, then the graphics state, then the device; the running flag, the remembered
// name and the state file follow only after a successful start. A refusal in the checks therefore
// changes nothing on air.
void AppController::startOutput()
{
    const VideoDevice *device = selectedDevice();
    const VideoMode *mode = selectedMode();
    if (!device || !mode) {
        setErrorMessage(QStringLiteral("Escolha o dispositivo e o formato de vídeo."));
        return;
    }
    // External and internal key each need their own capability from the device. Fill only passes
    // both tests, since it needs neither.
    if (sdi_.keyMode() == KeyMode::external && !device->externalKey) {
        setErrorMessage(device->name + QStringLiteral(" não informa suporte a key externo. Verifique o Desktop Video."));
        return;
    }
    if (sdi_.keyMode() == KeyMode::internalKey && !device->internalKey) {
        setErrorMessage(device->name + QStringLiteral(" não informa suporte a key interno."));
        return;
    }
    // The fill format reaches the graphics state before the device starts, so the output does not
    // begin with the previous setting.
    const bool premultipliedFill = sdi_.premultiplied();
    writeOnAir([premultipliedFill](GraphicsState &s) { s.premultipliedOutput = premultipliedFill; });
    // Copied: the device list may be replaced while the bridge starts.
    const QString deviceName = device->name;
    const QString modeName = mode->name;
    // An empty optional means success here; a value is the text shown to the operator.
    const std::optional<QString> error
        = DeckLinkOutput::start(device->index, mode->id, int(sdi_.keyMode()), *renderer());
    if (error) {
        setErrorMessage(*error);
        sdi_.setStatus(QStringLiteral("Erro ao iniciar a saída."));
        return;
    }
    sdi_.setRunning(true);
    // This is the name refreshDevices() looks for first, so it is recorded only once the device
    // has really started.
    lastDeviceName_ = deviceName;
    save();
    QString how;
    switch (sdi_.keyMode()) {
    case KeyMode::external: how = QStringLiteral(" — Fill na SDI A, Key na SDI B."); break;
    case KeyMode::internalKey: how = QStringLiteral(" — key interno sobre a entrada SDI."); break;
    case KeyMode::fillOnly: how = QStringLiteral(" — só Fill."); break;
    }
    sdi_.setStatus(QStringLiteral("No ar: ") + modeName + how);
}

// Copies the bridge's counters to the SDI state, writing just those that differ, so a quiet period
// causes no needless updates.
void AppController::updateStats()
{
    if (!sdi_.running())
        return;
    const DeckLinkOutput::Stats stats = DeckLinkOutput::readStats();
    if (stats.late != sdi_.lateFrames())
        sdi_.setLateFrames(stats.late);
    if (stats.dropped != sdi_.droppedFrames())
        sdi_.setDroppedFrames(stats.dropped);
    if (stats.buffered != sdi_.bufferedFrames())
        sdi_.setBufferedFrames(stats.buffered);
}

// ---- screen outputs -------------------------------------------------------------

void AppController::refreshDisplays()
{
    // Publishes the current displays, then repairs the stored screen choice against them. All
    // edits are made on a copy and stored together at the end.
    const std::vector<DisplayInfo> list = ScreenOutput::displays();
    screen_.setDisplays(list);
    ScreenSettings settings = screen_.settings();
    bool repaired = false;
    // Names stored by older versions become the stable ids.
    for (std::optional<QString> *stored : {&settings.fillScreenName, &settings.keyScreenName}) {
        // For example, a stored "A" that equals a display's legacyName while its id is "B" becomes
        // "B". A name that is already the id is left alone, so running this again changes nothing.
        if (!*stored)
            continue;
        for (const DisplayInfo &d : list)
            if (d.legacyName == **stored && d.id != **stored) {
                *stored = d.id;
                repaired = true;
                break;
            }
    }
    // The fill screen must be a display that is present now. If not, the first one that is not the
    // main display is taken, and with just the main display the choice stays empty. The key screen
    // is not checked here.
    const bool listed = settings.fillScreenName
        && std::any_of(list.begin(), list.end(), [&](const DisplayInfo &d) { return d.id == *settings.fillScreenName; });
    if (!listed) {
        settings.fillScreenName.reset();
        for (const DisplayInfo &d : list)
            if (!d.isMain) {
                settings.fillScreenName = d.id;
                break;
            }
        repaired = true;
    }
    // The flag alone is not enough: with no fill screen stored and no second display, the repair
    // ends where it began, and comparing avoids storing equal settings.
    if (repaired && settings != screen_.settings())
        screen_.setSettings(settings);
}

void AppController::toggleScreenOutput()
{
    if (screen_.running())
        stopScreenOutput();
    else
        startScreenOutput();
}

namespace {

// Esc leaves an output that covers the application's own window.
class EscapeMonitor final : public QObject {
public:
    explicit EscapeMonitor(std::function<bool()> onEscape) : onEscape_(std::move(onEscape)) {}

protected:
    // Returning true swallows the key press; false lets the event go on to its receiver.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The event type is tested before the cast because only key events may be read as a
        // QKeyEvent.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            return onEscape_();
        return false;
    }

private:
    std::function<bool()> onEscape_;
};

// Used for status texts, so an absent id or a display no longer listed gives "?" instead of an
// error.
QString displayName(const std::vector<DisplayInfo> &list, const std::optional<QString> &id)
{
    for (const DisplayInfo &d : list)
        if (id && d.id == *id)
            return d.name;
    return QStringLiteral("?");
}

} // namespace

// The settings are copied once and used to the end, so the question, the start and the status text
// all speak of the same choice.
void AppController::startScreenOutput()
{
    const ScreenSettings settings = screen_.settings();
    const bool covers = ScreenOutput::coversApp(settings);
    if (covers
        && !confirm(QStringLiteral("Ligar a saída nesta tela?"),
                    QStringLiteral("A tela escolhida é a mesma do Tavrixel: a saída vai cobrir tudo. Para sair, "
                                   "pressione Esc (ou Ctrl+Shift+T).")))
        return;
    // The engine composes the programme and describes the multiview only
    // while the sources are on.
    if (settings.content != ScreenContent::graphics && !stream_.pipelineOn())
        startStreamPipeline();
    // Set before the start, so that a screen lost soon afterwards already finds its handler. The
    // handler removes the Esc filter and corrects the state and status.
    screenOutput_.onScreenLost = [this](const QString &name) {
        escapeMonitor_.reset();
        screen_.setRunning(false);
        screen_.setStatus(QStringLiteral("A tela %1 foi desconectada: saída em tela parada.").arg(name));
    };
    if (const std::optional<QString> error = screenOutput_.start(settings, renderer()->bus(), programFeed())) {
        setErrorMessage(*error);
        return;
    }
    screen_.setRunning(true);
    escapeMonitor_.reset();
    // The filter is needed only when the output hides the application's window. Otherwise Esc
    // keeps its usual meaning and the buttons remain within reach.
    if (covers) {
        escapeMonitor_ = std::make_unique<EscapeMonitor>([this] {
            // With no output running, Esc passes on to whoever would normally receive it.
            if (!screen_.running())
                return false;
            stopScreenOutput();
            return true;
        });
        // Installed on the application object, the filter sees keys whichever window has the
        // focus. Destroying the monitor also removes it from the application.
        QCoreApplication::instance()->installEventFilter(escapeMonitor_.get());
    }
    const QString fill = displayName(screen_.displays(), settings.fillScreenName);
    switch (settings.content) {
    case ScreenContent::program:
        screen_.setStatus(QStringLiteral("No ar em ") + fill + QStringLiteral(": programa completo."));
        break;
    case ScreenContent::multiview:
        screen_.setStatus(QStringLiteral("No ar em ") + fill + QStringLiteral(": Multiview."));
        break;
    case ScreenContent::graphics:
        // Solid mode uses one display and reports its size; the other case names the fill and the
        // key display.
        if (settings.mode == ScreenMode::solid)
            screen_.setStatus(QStringLiteral("No ar em %1 (%2×%3).").arg(fill).arg(settings.width).arg(settings.height));
        else
            screen_.setStatus(QStringLiteral("No ar: Fill em %1, Key em %2.")
                                .arg(fill, displayName(screen_.displays(), settings.keyScreenName)));
        break;
    }
}

// The Esc filter goes first, so no key press can ask for a second stop while the output is
// closing.
void AppController::stopScreenOutput()
{
    escapeMonitor_.reset();
    screenOutput_.stop();
    screen_.setRunning(false);
    screen_.setStatus(QStringLiteral("Saída em tela parada."));
}

ProgramFeed AppController::programFeed()
{
    // Graphics outputs read no programme: the engine is made only when needed.
    if (screen_.settings().content == ScreenContent::graphics)
        return {};
    // The controller stops the output before the engine goes away.
    const StreamEngine *engine = &streamEngine();
    // Both callables ask the engine again at each call, so the output gets the latest picture and
    // not the one from the start. They hold a plain pointer, which is why the output must stop
    // before the engine is destroyed.
    return ProgramFeed{[engine] { return pictureOf(engine->lastH()); },
                       [engine] { return engine->multiviewInfo(); }};
}

} // namespace tvx
