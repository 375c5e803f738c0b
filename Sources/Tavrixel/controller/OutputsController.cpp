// The SDI output and screen outputs: device and display lists, start and
// stop, the Esc way out and the SDI counters.
#include "controller/OutputsController.h"

#include "controller/StreamController.h"
#include "core/show/SavedState.h"
#include "devices/ScreenJob.h"
#include "streaming/StreamEngine.h"

#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>

namespace tvx {

OutputsController::OutputsController(const DomainServices &services, StreamController &stream)
    : services_(services), stream_(stream), remoteActions_(makeRemoteActions())
{
    // Any write of the device index therefore also settles the video mode, which refreshDevices()
    // has to allow for.
    connect(&sdi_, &SdiState::deviceIndexWritten, this, &OutputsController::pickDefaultMode);
    connect(&sdi_, &SdiState::premultipliedWritten, this, [this] {
        const bool value = sdi_.premultiplied();
        services_.renderer->write([value](GraphicsState &s) { s.premultipliedOutput = value; });
    });
    connect(&sdi_, &SdiState::savedFieldWritten, this, [this] { services_.save(); });
    connect(&screen_, &ScreenState::savedFieldWritten, this, [this] { services_.save(); });
}

// Asks the screen output itself whether it runs, and writes no state, so no observer is called
// during destruction.
OutputsController::~OutputsController()
{
    if (screenOutput_.running())
        screenOutput_.stop();
    if (sdi_.running())
        DeckLinkOutput::stop();
}

// Stops the outputs only; the running flags and status texts are not written here.
void OutputsController::stopAll()
{
    if (sdi_.running())
        DeckLinkOutput::stop();
    if (screen_.running())
        screenOutput_.stop();
}

void OutputsController::writeSaved(SavedState &state) const
{
    state.premultiplied = sdi_.premultiplied();
    state.keyMode = sdi_.keyMode();
    // The device last started, not merely selected; with no SDI device
    // selected the stored mode stays, so a start without the device plugged
    // in does not forget it.
    state.lastDeviceName = lastDeviceName_;
    state.lastModeID = selectedDevice() ? sdi_.modeID() : lastModeID_;
    state.screen = screen_.settings();
}

void OutputsController::applySaved(const SavedState &state)
{
    sdi_.setPremultiplied(state.premultiplied);
    sdi_.setKeyMode(state.keyMode);
    // Kept even while an output runs: refreshDevices() looks for both in the next device list it
    // reads.
    lastDeviceName_ = state.lastDeviceName;
    lastModeID_ = state.lastModeID;
    // What runs keeps its settings.
    if (!sdi_.running())
        sdi_.setModeID(state.lastModeID);
    if (!screen_.running())
        screen_.setSettings(state.screen);
}

// ---- SDI output ---------------------------------------------------------------

void OutputsController::refreshDevices()
{
    // A running output keeps its list and selection; a new index would also run pickDefaultMode()
    // and could change the mode shown for what is on air.
    if (sdi_.running())
        return;
    if (!DeckLinkOutput::driverAvailable()) {
        // The device index stays set here, but selectedDevice() finds nothing in an empty list, so
        // startOutput() refuses.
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
    // Three passes of falling priority: the device last started, then the model named below, then
    // the first listed. Within a pass the first match wins, so of two devices with the same name
    // the earlier is taken. The pointer refers to the local `list` and serves only for its index.
    const VideoDevice *chosen = nullptr;
    for (const VideoDevice &d : list)
        if (!chosen && lastDeviceName_ && d.name == *lastDeviceName_)
            chosen = &d;
    for (const VideoDevice &d : list)
        if (!chosen && d.name.contains(QStringLiteral("UltraStudio 4K Mini"), Qt::CaseInsensitive))
            chosen = &d;
    if (!chosen)
        chosen = &list.front();
    // Must come before the stored mode is restored: this write runs pickDefaultMode(), which may
    // put the device's default in place. The stored mode then replaces it if the device offers it;
    // otherwise what was picked stays.
    sdi_.setDeviceIndex(chosen->index);
    const VideoDevice *device = selectedDevice();
    if (lastModeID_ && device && device->mode(*lastModeID_))
        sdi_.setModeID(lastModeID_);
    sdi_.setStatus(QStringLiteral("Pronto."));
}

// Keeps the current mode whenever the device offers it, so moving between two devices that share a
// format does not lose the choice. Only a mode the device lacks, or none, gives way to its
// default.
void OutputsController::pickDefaultMode()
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

// Matches the device's own index, not its place in the list. The pointer refers into the state's
// list and must not be used after setDevices().
const VideoDevice *OutputsController::selectedDevice() const
{
    if (!sdi_.deviceIndex())
        return nullptr;
    for (const VideoDevice &d : sdi_.devices())
        if (d.index == *sdi_.deviceIndex())
            return &d;
    return nullptr;
}

// Null when no device is selected, no mode is chosen, or the device lacks the chosen mode;
// startOutput() treats all three alike. The pointer lives no longer than the device list.
const VideoMode *OutputsController::selectedMode() const
{
    const VideoDevice *device = selectedDevice();
    return device && sdi_.modeID() ? device->mode(*sdi_.modeID()) : nullptr;
}

void OutputsController::toggleOutput()
{
    if (!sdi_.running()) {
        startOutput();
        return;
    }
    DeckLinkOutput::stop();
    sdi_.setRunning(false);
    sdi_.setStatus(QStringLiteral("Saída parada."));
}

// Checks everything that can be refused before touching the device, so a refusal leaves the state
// as it was apart from the message.
void OutputsController::startOutput()
{
    const VideoDevice *device = selectedDevice();
    const VideoMode *mode = selectedMode();
    if (!device || !mode) {
        services_.setErrorMessage(QStringLiteral("Escolha o dispositivo e o formato de vídeo."));
        return;
    }
    // Only the two keying modes need support from the device; fill alone passes both tests.
    if (sdi_.keyMode() == KeyMode::external && !device->externalKey) {
        services_.setErrorMessage(device->name + QStringLiteral(" não informa suporte a key externo. Verifique o Desktop Video."));
        return;
    }
    if (sdi_.keyMode() == KeyMode::internalKey && !device->internalKey) {
        services_.setErrorMessage(device->name + QStringLiteral(" não informa suporte a key interno."));
        return;
    }
    const bool premultipliedFill = sdi_.premultiplied();
    // Written before the start, so the renderer already has the right kind of fill when the output
    // begins to take its frames.
    services_.renderer->write([premultipliedFill](GraphicsState &s) { s.premultipliedOutput = premultipliedFill; });
    // Copied: the device list may be replaced while the bridge starts.
    const QString deviceName = device->name;
    const QString modeName = mode->name;
    // The key mode crosses as a plain number, so the values of KeyMode are part of what start()
    // expects and cannot be reordered freely.
    const std::optional<QString> error
        = DeckLinkOutput::start(device->index, mode->id, int(sdi_.keyMode()), *services_.renderer);
    if (error) {
        services_.setErrorMessage(*error);
        sdi_.setStatus(QStringLiteral("Erro ao iniciar a saída."));
        return;
    }
    // From here on only the copied names are used. The device is remembered after a successful
    // start and before the save, since writeSaved() stores that name; a failed start leaves the
    // earlier device remembered.
    sdi_.setRunning(true);
    lastDeviceName_ = deviceName;
    services_.save();
    QString how;
    switch (sdi_.keyMode()) {
    case KeyMode::external: how = QStringLiteral(" — Fill na SDI A, Key na SDI B."); break;
    case KeyMode::internalKey: how = QStringLiteral(" — key interno sobre a entrada SDI."); break;
    case KeyMode::fillOnly: how = QStringLiteral(" — só Fill."); break;
    }
    sdi_.setStatus(QStringLiteral("No ar: ") + modeName + how);
}

// Writes a counter only when it differs from the one shown, so polling an output whose counters
// stand still changes nothing in the state.
void OutputsController::updateStats()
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

void OutputsController::refreshDisplays()
{
    const std::vector<DisplayInfo> list = ScreenOutput::displays();
    screen_.setDisplays(list);
    // All repairs are made on this copy and written once at the end, rather than one write for
    // each field.
    ScreenSettings settings = screen_.settings();
    bool repaired = false;
    // Names stored by older versions become the stable ids.
    for (std::optional<QString> *stored : {&settings.fillScreenName, &settings.keyScreenName}) {
        if (!*stored)
            continue;
        // A stored value equal to a display's old name is replaced by that display's id. Where
        // name and id are the same text there is nothing to convert, so the inequality leaves it
        // alone.
        for (const DisplayInfo &d : list)
            if (d.legacyName == **stored && d.id != **stored) {
                *stored = d.id;
                repaired = true;
                break;
            }
    }
    // Looks at the fill screen only. A stored key screen that is unplugged keeps its id.
    const bool listed = settings.fillScreenName
        && std::any_of(list.begin(), list.end(), [&](const DisplayInfo &d) { return d.id == *settings.fillScreenName; });
    if (!listed) {
        settings.fillScreenName.reset();
        // Takes the first display that is not the main one. With only the main display connected
        // the fill screen stays unset rather than covering it by default.
        for (const DisplayInfo &d : list)
            if (!d.isMain) {
                settings.fillScreenName = d.id;
                break;
            }
        repaired = true;
    }
    // The flag alone is not enough: with no fill screen stored and only the main display present
    // it is set although nothing changed. The comparison then prevents a needless write.
    if (repaired && settings != screen_.settings())
        screen_.setSettings(settings);
}

void OutputsController::toggleScreenOutput()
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
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The type is tested first because the cast holds only for key events. Returning true ends
        // the event's delivery, so the key press does not also reach the window.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
            return onEscape_();
        return false;
    }

private:
    std::function<bool()> onEscape_;
};

// The question mark stands for no id as well as for an id whose display is not in the list.
QString displayName(const std::vector<DisplayInfo> &list, const std::optional<QString> &id)
{
    for (const DisplayInfo &d : list)
        if (id && d.id == *id)
            return d.name;
    return QStringLiteral("?");
}

} // namespace

void OutputsController::startScreenOutput()
{
    // A copy, so the question, the start and the status text all go by the same settings even if
    // the state is written meanwhile.
    const ScreenSettings settings = screen_.settings();
    const bool covers = ScreenOutput::coversApp(settings);
    if (covers
        && !services_.confirm(QStringLiteral("Ligar a saída nesta tela?"),
                    QStringLiteral("A tela escolhida é a mesma do Tavrixel: a saída vai cobrir tudo. Para sair, "
                                   "pressione Esc (ou Ctrl+Shift+T).")))
        return;
    // The engine composes the programme and describes the multiview only
    // while the sources are on.
    if (settings.content != ScreenContent::graphics && !stream_.state().pipelineOn())
        stream_.startStreamPipeline();
    // Set before start(), so a screen lost right at the beginning is already handled. It clears
    // the same monitor and flag as stopScreenOutput(), but gives its own status and does not call
    // stop().
    screenOutput_.onScreenLost = [this](const QString &name) {
        escapeMonitor_.reset();
        screen_.setRunning(false);
        screen_.setStatus(QStringLiteral("A tela %1 foi desconectada: saída em tela parada.").arg(name));
    };
    if (const std::optional<QString> error = screenOutput_.start(settings, services_.renderer->bus(), programFeed())) {
        services_.setErrorMessage(*error);
        return;
    }
    screen_.setRunning(true);
    // Removes the monitor of an earlier run; Qt takes a destroyed object off the filter list by
    // itself.
    escapeMonitor_.reset();
    if (covers) {
        escapeMonitor_ = std::make_unique<EscapeMonitor>([this] {
            if (!screen_.running())
                return false;
            stopScreenOutput();
            return true;
        });
        // Installed on the application object, so it sees key presses for any of its windows,
        // whichever has the focus. It exists only when the output covers the application;
        // otherwise Esc keeps its usual meaning.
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
        // Only the solid mode names a size. Any other mode is reported as a pair of screens, fill
        // and key.
        if (settings.mode == ScreenMode::solid)
            screen_.setStatus(QStringLiteral("No ar em %1 (%2×%3).").arg(fill).arg(settings.width).arg(settings.height));
        else
            screen_.setStatus(QStringLiteral("No ar: Fill em %1, Key em %2.")
                                .arg(fill, displayName(screen_.displays(), settings.keyScreenName)));
        break;
    }
}

void OutputsController::stopScreenOutput()
{
    escapeMonitor_.reset();
    screenOutput_.stop();
    screen_.setRunning(false);
    screen_.setStatus(QStringLiteral("Saída em tela parada."));
}

ProgramFeed OutputsController::programFeed()
{
    // Graphics outputs read no programme: the engine is made only when needed.
    if (screen_.settings().content == ScreenContent::graphics)
        return {};
    // The controller stops the output before the engine goes away.
    const StreamEngine *engine = &stream_.engine();
    // Both functions ask the engine at each call, so the output gets the picture and layout of
    // that moment, not those from when it started.
    return ProgramFeed{[engine] { return pictureOf(engine->lastH()); },
                       [engine] { return engine->multiviewInfo(); }};
}

} // namespace tvx
