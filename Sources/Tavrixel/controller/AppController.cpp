#include "controller/AppController.h"

#include "controller/AudioController.h"
#include "controller/ChurchController.h"
#include "controller/ControlController.h"
#include "controller/MediaController.h"
#include "controller/OutputsController.h"
#include "controller/PageServices.h"
#include "controller/StartupShow.h"
#include "controller/StreamController.h"

#include "audio/MonitorOutput.h"
#include "audio/SoundBoard.h"
#include "church/OfflineWebPage.h"
#include "core/StateStore.h"
#include "core/show/ProjectSave.h"
#include "graphics/renderer/EditTarget.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "streaming/monitor/StreamMonitor.h"
#include "media/engine/MediaEngine.h"
#include "remote/ControlServer.h"
#include "remote/JsonText.h"
#include "streaming/StreamLog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <QPointer>
#include <QScreen>
#include <QTimeZone>

#include <cmath>

namespace tvx {

AppController::AppController() : AppController(Services{}) {}

AppController::AppController(Services services, QObject *parent)
    : QObject(parent),
      scheduler_(services.scheduler ? services.scheduler : &Scheduler::main()),
      confirmHandler_(std::move(services.confirm)),
      stateStore_(std::make_unique<StateStore>(services.stateFile.isEmpty() ? StateStore::defaultPath()
                                                                             : services.stateFile)),
      saver_(*scheduler_, this, [this] { writeStateNow(true); })
{
    connect(stateStore_.get(), &StateStore::writeFinished, this, &AppController::onStateWritten);

    // Engines first, in the order the rest relies on; the stored fields have
    // their initial values already and no observer has run.
    renderer_ = std::make_unique<Renderer>(services.clock ? *services.clock : MediaClock::system(), showLayers());
    // The renderer draws a missing picture as absent and names each path
    // once, from whichever thread drew it; the operator hears of it here,
    // by the file's name as the lists show it.
    QPointer<AppController> self(this);
    renderer_->setImageProblemHandler([self](const QString &path, const QString &reason) {
        QMetaObject::invokeMethod(qApp, [self, path, reason] {
            if (self)
                self->tellOperator(
                    QStringLiteral("Não foi possível ler a imagem %1: %2").arg(QFileInfo(path).fileName(), reason));
        }, Qt::QueuedConnection);
    });
    StreamLog::reportFailuresTo(this, [self](const QString &reason) {
        QMetaObject::invokeMethod(qApp, [self, reason] {
            if (self)
                self->tellOperator(QStringLiteral("Não foi possível salvar o registro da transmissão: %1.").arg(reason));
        }, Qt::QueuedConnection);
    });
    lowerThirdsController_ = std::make_unique<LowerThirdsController>(
        domainServices(), LowerThirdsController::ShowAccess{
                              [this] { return currentState(); },
                              [this](EditTarget target, const SavedState &backup) { restoreLook(target, backup); }});
    projectController_ = std::make_unique<ProjectController>(domainServices(), ProjectController::ShowAccess{
        [this] { return currentState(); },
        [this](const SavedState &state) { apply(state); },
        [this] { return emptyShow(); },
        [this] { clearAll(); },
        [this](const QString &status) { sdi().setStatus(status); },
        [this] { return saveGeneration(); }});
    connect(&lowerThirds(), &LowerThirdsState::changed, this, &AppController::changed);
    connect(&layers(), &LayersState::changed, this, &AppController::changed);
    connect(&liveEdit(), &LiveEditState::changed, this, &AppController::changed);
    connect(&project(), &ProjectState::changed, this, &AppController::changed);
    connect(projectController_.get(), &ProjectController::opened, this,
            [this] { lowerThirds().setSheetStatus(QString()); });
    mediaEngine_ = std::make_unique<MediaEngine>();
    monitorOutput_ = std::make_unique<MonitorOutput>();
    streamMonitor_ = std::make_unique<StreamMonitor>();
    buildStream();
    webSource_ = services.webPage ? services.webPage() : std::make_unique<OfflineWebPage>();
    wallClock_ = std::move(services.wallClock);
    if (!services.soundBoard)
        ownSoundBoard_ = std::make_unique<SoundBoard>();
    SoundBoard *board = services.soundBoard ? services.soundBoard : ownSoundBoard_.get();
    soundBoard_ = board;
    buildFootball();
    media_ = std::make_unique<MediaController>(domainServices(), *mediaEngine_,
                                               [this] { return football().match().theme.animSeconds; });
    connect(&media_->state(), &MediaState::changed, this, &AppController::changed);
    buildChurch();
    buildControl();

    const std::optional<SavedState> asRead = loadStartupState();
    loading_ = false;

    media_->setupMedia();
    churchController_->setup();
    audioController_->setupAudio();
    if (!services.devicesLater)
        finishStartup();
    streamController_->setupStream();
    control_->restartControl();
    projectController_->loadProjectPrefs();
    outputsController_->refreshDevices();
    outputsController_->refreshDisplays();

    startPeriodic(1.0, [this] { outputsController_->updateStats(); });
    lowerThirdsController_->startSheetWatch();
    watchScreens();

    // The listings above ask for saves (a device chosen again): a show they
    // left as it was read is not written back, which would encode every text
    // of it again. What they changed, a file corrected on reading or a first
    // start still writes.
    if (asRead && currentState() == *asRead)
        saver_.cancelPending();
    // A fresh start never shows unsaved project changes.
    project().setDirty(false);
}

void AppController::finishStartup()
{
    if (devicesWatched_)
        return;
    devicesWatched_ = true;
    audioController_->watchDevices();
}

AppController::~AppController()
{
    StreamLog::stopReporting(this);
    // The output threads read the renderer and the engine, which go first.
    outputsController_.reset();
    if (ownSoundBoard_)
        ownSoundBoard_->stop();
}

// The stream and the domains that follow it: the audio (its mixer and
// headphones) and the outputs (the programme they show).
void AppController::buildStream()
{
    const DomainServices services = domainServices();
    streamController_ = std::make_unique<StreamController>(services, *monitorOutput_, *streamMonitor_);
    audioController_ = std::make_unique<AudioController>(services, *streamController_, *monitorOutput_, *streamMonitor_);
    outputsController_ = std::make_unique<OutputsController>(services, *streamController_);
    connect(&stream(), &StreamState::changed, this, &AppController::changed);
    connect(&audio(), &AudioState::changed, this, &AppController::changed);
    connect(&sdi(), &SdiState::changed, this, &AppController::changed);
    connect(&screen(), &ScreenState::changed, this, &AppController::changed);
}

SdiState &AppController::sdi() { return outputsController_->sdi(); }
const SdiState &AppController::sdi() const { return outputsController_->sdi(); }
ScreenState &AppController::screen() { return outputsController_->screen(); }
const ScreenState &AppController::screen() const { return outputsController_->screen(); }
ScreenOutput &AppController::screenOutput() { return outputsController_->screenOutput(); }
StreamState &AppController::stream() { return streamController_->state(); }
const StreamState &AppController::stream() const { return streamController_->state(); }
StreamEngine &AppController::streamEngine() { return streamController_->engine(); }
bool AppController::streamEngineBuilt() const { return streamController_->engineBuilt(); }
AudioState &AppController::audio() { return audioController_->state(); }
const AudioState &AppController::audio() const { return audioController_->state(); }

void AppController::buildChurch()
{
    churchController_ = std::make_unique<ChurchController>(domainServices(), *webSource_, *streamController_);
    ChurchController &church = *churchController_;
    connect(&church.state(), &ChurchState::changed, this, &AppController::changed);
    church.rewriteState = [this] { writeStateNow(true); };
}

ChurchState &AppController::church() { return churchController_->state(); }
const ChurchState &AppController::church() const { return churchController_->state(); }

// One wall clock read two ways: a clock set through either seam serves both,
// so a countdown's end and the time it is measured against never disagree.
double AppController::wallNow() const
{
    return wallClock_ ? wallClock_() : double(wallDate().toMSecsSinceEpoch()) / 1000.0;
}

QDateTime AppController::wallDate() const
{
    if (wallClock)
        return wallClock();
    if (wallClock_)
        return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(wallClock_() * 1000)), QTimeZone::utc());
    return QDateTime::currentDateTimeUtc();
}

PageServices pageServices(AppController &app)
{
    return {[&app] { return app.wallNow(); }, [&app] { return app.wallDate(); }};
}

void AppController::tellOperator(const QString &message)
{
    const std::optional<QString> shown = errorMessage();
    setErrorMessage(shown ? *shown + QStringLiteral("\n\n") + message : message);
}

// What the tolerant reading of the state file changed (a value reset,
// dropped or brought into range), in one message; a long list is cut short.
QString AppController::startupCorrections(const QStringList &reasons)
{
    constexpr qsizetype kShown = 12;
    QStringList lines;
    for (qsizetype i = 0; i < std::min(kShown, reasons.size()); ++i)
        lines << QStringLiteral("• ") + reasons[i];
    if (reasons.size() > kShown)
        lines << QStringLiteral("• … e mais %1").arg(reasons.size() - kShown);
    return QStringLiteral("Alguns valores do arquivo de estado não puderam ser usados como estavam e foram "
                          "corrigidos:\n")
           + lines.join(u'\n');
}

// An unreadable state file is set aside, never overwritten, and the operator
// is told; the default show starts either way. The show as the file holds
// it, when it was read without corrections.
std::optional<SavedState> AppController::loadStartupState()
{
    SavedState state;
    std::optional<SavedState> asRead;
    StartupShow::Result file = StartupShow::take(stateStore_->path());
    if (file.exists) {
        if (file.decoded) {
            state = std::move(*file.decoded);
            if (!file.issues.empty())
                tellOperator(startupCorrections(file.issues.reasons));
            else
                asRead = state;
        } else {
            const QString told = stateStore_->setAside();
            qWarning().noquote() << told << file.error << file.issues.reasons.join(QStringLiteral("; "));
            tellOperator(told);
        }
    }
    apply(state);
    return asRead;
}

void AppController::startPeriodic(double period, const std::function<void()> &operation)
{
    // Holds the controller weakly through the scheduler's guard: the task ends
    // with it.
    scheduler_->after(period, this, [this, period, operation] {
        operation();
        startPeriodic(period, operation);
    });
}

// The display list follows screens coming, going and changing; a connected
// screen whose resolution changes is described again (its label shows the size).
void AppController::watchScreens()
{
    const auto refresh = [this] { outputsController_->refreshDisplays(); };
    for (auto signal : {&QGuiApplication::screenAdded, &QGuiApplication::screenRemoved,
                        &QGuiApplication::primaryScreenChanged})
        connect(qGuiApp, signal, this, refresh);
    const auto watchScreen = [this, refresh](QScreen *screen) {
        connect(screen, &QScreen::geometryChanged, this, refresh);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, watchScreen);
}

void AppController::shutdown(std::function<void(int msLeft)> whileRecordingsFinish)
{
    // The event loop may still turn while a recording finishes.
    control_->refuseChanges();
    // A project save still copying its media ends here, leaving no copies and
    // the project file as it was; the state file is written below all the same.
    if (projectController_->abandonMediaCopy())
        tellOperator(ProjectSave::cancelledMessage());
    outputsController_->stopAll();
    mediaEngine_->stop();
    churchController_->cancelHolyrics();
    soundBoard_->stop();
    streamController_->shutdownStream(std::move(whileRecordingsFinish));
    control_->stopControl();
    // The last write: there is no next change to try again, so a failure
    // says what is lost and where the file is, even when told before.
    disconnect(stateStore_.get(), &StateStore::writeFinished, this, &AppController::onStateWritten);
    saver_.cancelPending();
    QString error;
    if (!stateStore_->writeNow(stateEncoding(), &error)) {
        qWarning().noquote() << "estado.json:" << error;
        tellOperator(QStringLiteral("Não foi possível salvar as mudanças feitas nesta sessão: %1. "
                                    "O arquivo de estado fica em %2.")
                         .arg(error, stateStore_->path()));
    }
}

DomainServices AppController::domainServices()
{
    DomainServices services;
    services.renderer = renderer_.get();
    services.scheduler = scheduler_;
    services.save = [this] { save(); };
    services.loading = [this] { return loading_; };
    // What an operation started from a phone could not do is told to the phone.
    services.tellOperator = [this](const QString &message) {
        if (!control_ || !control_->holdNotice(message))
            tellOperator(message);
    };
    services.setErrorMessage = [this](const std::optional<QString> &message) {
        if (!message || !control_ || !control_->holdNotice(*message))
            setErrorMessage(message);
    };
    services.confirm = [this](const QString &title, const QString &message) { return confirm(title, message); };
    services.mediaNow = [this] { return mediaNow(); };
    services.wallNow = [this] { return wallNow(); };
    services.wallDate = [this] { return wallDate(); };
    services.applyEditIfEditing = [this](std::initializer_list<EditTarget> targets) {
        lowerThirdsController_->applyEditIfEditing(targets);
    };
    services.chooseImage = [this](const QString &message) { return chooseImage(message); };
    services.transition = [this] { return lowerThirds().transition(); };
    return services;
}

void AppController::buildFootball()
{
    footballController_ = std::make_unique<FootballController>(domainServices(), *soundBoard_);
    connect(&football(), &FootballState::changed, this, &AppController::changed);
}

// The remote control, with every domain's actions and live-state entries in
// protocol order.
void AppController::buildControl()
{
    StreamController &stream = *streamController_;
    ControlController::Switches switches;
    switches.live = [&stream] { return stream.state().live(); };
    switches.recording = [&stream] { return stream.state().recording(); };
    switches.pipelineOn = [&stream] { return stream.state().pipelineOn(); };
    switches.goLive = [&stream] { stream.goLive(); };
    switches.goLiveNeeds = [&stream] { return stream.goLiveNeeds(); };
    switches.stopLive = [&stream] { stream.stopLive(false); };
    switches.startRecording = [&stream] { stream.startRecording(); };
    switches.stopRecording = [&stream] { stream.stopRecording(); };
    switches.startPipeline = [&stream] { stream.startStreamPipeline(); };
    switches.stopPipeline = [&stream] { stream.stopStreamPipeline(); };
    control_ = std::make_unique<ControlController>(domainServices(), std::move(switches));
    connect(&control_->state(), &ControlState::changed, this, &AppController::changed);
    ControlController &c = *control_;
    c.clearAll = [this] { clearAll(); };
    c.registerActions(c.remoteActions());
    c.registerActions(stream.remoteActions());
    c.registerActions(audioController_->remoteActions());
    c.registerActions(c.generalActions());
    c.registerActions(outputsController_->remoteActions());
    c.registerActions(lowerThirdsController_->remoteActions());
    c.registerActions(footballController_->remoteActions());
    c.registerActions(media_->remoteActions());
    c.registerActions(churchController_->remoteActions());
    c.registerLiveState([this](JsonEntries &d, const QDateTime &) { d.insert("error", errorMessage_.value_or(QString())); });
    c.registerLiveState([&stream](JsonEntries &d, const QDateTime &now) { stream.addLiveState(d, now); });
    c.registerLiveState([audio = audioController_.get()](JsonEntries &d, const QDateTime &) { audio->addLiveState(d); });
    c.registerLiveState([outputs = outputsController_.get()](JsonEntries &d, const QDateTime &) {
        outputs->addLiveState(d);
    });
    c.registerLiveState([lt = lowerThirdsController_.get()](JsonEntries &d, const QDateTime &) { lt->addLiveState(d); });
    c.registerLiveState([this](JsonEntries &d, const QDateTime &) { media_->writeLiveState(d); });
    c.registerLiveState([football = footballController_.get()](JsonEntries &d, const QDateTime &now) {
        football->addLiveState(d, now);
    });
    c.registerLiveState([church = churchController_.get()](JsonEntries &d, const QDateTime &now) {
        church->addLiveState(d, now);
    });
    c.setMeters([audio = audioController_.get()] { return audio->metersJSON(); });
}

ControlState &AppController::control() { return control_->state(); }
const ControlState &AppController::control() const { return control_->state(); }
MediaState &AppController::media() { return media_->state(); }
const MediaState &AppController::media() const { return media_->state(); }

bool AppController::confirm(const QString &title, const QString &message)
{
    return confirmHandler_ && confirmHandler_(title, message);
}

// ---- the whole application's fields --------------------------------------

void AppController::setErrorMessage(const std::optional<QString> &value)
{
    errorMessage_ = value;
    publish(&AppController::errorMessageChanged);
}

void AppController::setPreviewMode(const PreviewMode &value)
{
    previewMode_ = value;
    publish(&AppController::previewChanged);
}

double AppController::mediaNow() const { return renderer_->clock().now(); }

void AppController::clearAll()
{
    lowerThirdsController_->clear();
    footballController_->clear();
    media_->clearMediaGraphics();
    churchController_->clearChurch();
}

std::optional<QString> AppController::chooseImage(const QString &message)
{
    if (imageChooser)
        return imageChooser(message);
    return std::nullopt;
}

} // namespace tvx
