// The one road from the stream settings into the engine, the mixer and the
// capture side (the headphones follow it), and the sources on and off.
#include "controller/StreamController.h"

#include "NDIBridge/NDIBridge.h"
#include "audio/MonitorOutput.h"
#include "core/Scheduler.h"
#include "devices/CaptureHub.h"
#include "devices/DeviceCatalog.h"
#include "graphics/renderer/Renderer.h"
#include "streaming/monitor/SendStatistics.h"
#include "streaming/monitor/StreamHealthEvaluation.h"
#include "streaming/StreamEngine.h"
#include "streaming/StreamKeys.h"
#include "streaming/StreamLog.h"

#include <QFileInfo>
#include <QMediaDevices>
#include <QNetworkInformation>
#include <QRegularExpression>

#include <cmath>

namespace tvx {

StreamController::StreamController(const DomainServices &services, MonitorOutput &headphones, StreamMonitor &monitor)
    : services_(services), headphones_(headphones), monitor_(monitor)
{
    connect(&state_, &StreamState::settingsWritten, this, [this] {
        pushStream();
        services_.save();
    });
    connect(&state_, &StreamState::multiviewWritten, this, &StreamController::pushMultiview);
    connect(&state_, &StreamState::verticalPreviewWritten, this, &StreamController::pushStream);
    readStreamKeys();
    remoteActions_ = makeRemoteActions();
}

StreamController::~StreamController() = default;

StreamEngine &StreamController::engine()
{
    if (!engine_)
        engine_ = std::make_unique<StreamEngine>(*services_.renderer);
    return *engine_;
}

void StreamController::readStreamKeys()
{
    QString problem;
    streamKeys_ = StreamKeys::load(&problem);
    if (!problem.isEmpty())
        services_.tellOperator(problem);
}

// Commas, blanks and semicolons all separate; the bridge takes commas only.
QString StreamController::joinedNdiExtraIPs(const QString &raw)
{
    static const QRegularExpression &separators = *new QRegularExpression(QStringLiteral("[,; \\t]+"));
    return raw.split(separators, Qt::SkipEmptyParts).join(QLatin1Char(','));
}

bool StreamController::needsVertical() const
{
    const StreamSettings &s = state_.settings();
    if (s.recordVertical)
        return true;
    for (const StreamDestination &d : s.destinations)
        if (d.enabled && d.format == StreamFormat::vertical)
            return true;
    return state_.showVerticalPreview();
}

void StreamController::setupStream()
{
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation *info = QNetworkInformation::instance();
        const auto follow = [this](QNetworkInformation::Reachability r) {
            // Unknown is what a backend without a verdict says: not a lost network.
            state_.setNetworkUp(r != QNetworkInformation::Reachability::Disconnected);
        };
        follow(info->reachability());
        connect(info, &QNetworkInformation::reachabilityChanged, this, follow);
    }
    // A device unplugged while its feed runs is told at once, from its thread,
    // and its channel reads "Desconectado" from then on.
    engine().hub().setProblemHandler([this](const QString &text) {
        QMetaObject::invokeMethod(this, [this, text] {
            refreshCaptureDevices();
            state_.setMessage(text);
            if (state_.pipelineOn() && !state_.sourceErrors().contains(text))
                state_.setSourceErrors(QStringList(state_.sourceErrors()) << text);
        });
    });
    engine().setOnRecordingFailed([this](const QString &path, const QString &reason) {
        QMetaObject::invokeMethod(this, [this, path, reason] { recordingFailed(path, reason); });
    });
    pushStream();
}

// Audio devices are watched by the audio set-up; cameras here.
void StreamController::watchCameras()
{
    auto *devices = new QMediaDevices(this);
    connect(devices, &QMediaDevices::videoInputsChanged, this, &StreamController::refreshCaptureDevices);
}

void StreamController::refreshCaptureDevices()
{
    state_.setVideoDevices(DeviceCatalog::videoDevices());
    state_.setAudioDevices(DeviceCatalog::audioDevices());
    state_.setDeckLinkInputs(DeviceCatalog::deckLinkInputs());
    refreshNDISources();
    emit devicesRefreshed();
    // Inputs lost while in use stay silent until their own device is listed again.
    reconcileCapture();
}

void StreamController::refreshNDISources()
{
    state_.setNdiAvailable(DeviceCatalog::ndiAvailable());
    state_.setNdiSources(DeviceCatalog::ndiSources());
    // A new finder needs a few seconds to hear the sources.
    for (double later : {1.5, 4.0})
        services_.scheduler->after(later, this, [this] { state_.setNdiSources(DeviceCatalog::ndiSources()); });
}

void StreamController::pushStream()
{
    const StreamSettings s = state_.settings();
    StreamEngine &engine = this->engine();
    ndib_set_extra_ips(joinedNdiExtraIPs(s.ndiExtraIPs).toUtf8().constData());
    engine.configure(StreamEngine::VideoConfig::from(s, state_.showVerticalPreview()));
    engine.mixer().configure(s.channels, s.masterDB, s.masterMuted, s.limiterOn, s.limiterCeilingDB);
    emit settingsPushed();
    engine.hub().setPreferUHD(s.height > 2159);
    reconcileCapture();
    pushMultiview();
}

void StreamController::reconcileCapture()
{
    if (!state_.pipelineOn())
        return;
    const StreamSettings &s = state_.settings();
    StreamEngine &engine = this->engine();
    engine.hub().reconcile(s.sources, s.channels);
    std::shared_ptr<FrameSlot> slot = engine.hub().slot(s.program());
    if (slot != currentProgramSlot_) {
        currentProgramSlot_ = slot;
        engine.setProgram(slot, 0);
    }
    const QStringList before = state_.sourceErrors();
    const QStringList errors = engine.hub().errors();
    state_.setSourceErrors(errors);
    const QString &news = state_.message();
    if (!errors.isEmpty())
        state_.setMessage(errors.join(QStringLiteral(" · ")));
    else if (!news.isEmpty() && (before.contains(news) || news == before.join(QStringLiteral(" · "))))
        state_.setMessage(QString()); // the source that failed is back
}

void StreamController::pushMultiview()
{
    const StreamSettings s = state_.settings();
    const std::optional<VideoSource> program = s.program();
    const std::optional<QUuid> preview = previewSourceID();
    StreamEngine &engine = this->engine();
    const auto slotOf = [&](const VideoSource &v) {
        return state_.pipelineOn() ? engine.hub().slot(v) : std::shared_ptr<FrameSlot>();
    };
    StreamEngine::MultiviewInfo info;
    for (const VideoSource &v : s.sources) {
        const bool isProgram = program && v.id == program->id;
        const bool isPreview = preview && v.id == *preview;
        info.tiles.push_back({v.name, slotOf(v), isProgram, isPreview});
        if (isPreview && info.previewName.isEmpty()) {
            info.previewName = v.name;
            info.previewSlot = slotOf(v);
        }
    }
    info.programName = program ? program->name : QString();
    info.live = state_.live();
    info.liveSince = state_.startedAt();
    info.recording = state_.recording();
    engine.setMultiviewInfo(std::move(info));
}

void StreamController::startStreamPipeline()
{
    if (state_.pipelineOn())
        return;
    // Linux asks no permission for cameras and microphones: the pipeline
    // comes on at once, and a refused device reports through the hub.
    state_.setMessage(QString());
    state_.setPipelineOn(true);
    currentProgramSlot_.reset();
    engine().start();
    pushStream();
    startMonitor();
}

void StreamController::stopStreamPipeline()
{
    if (state_.live() || state_.recording()) {
        if (!services_.confirm(QStringLiteral("Desligar as fontes?"),
                     QStringLiteral("A transmissão e a gravação em andamento serão encerradas.")))
            return;
        stopLive(false);
        stopRecording();
    }
    engine().stop();
    engine().hub().stopAll();
    state_.setPipelineOn(false);
    state_.setSourceErrors({});
    currentProgramSlot_.reset();
    stopMonitor();
}

void StreamController::applySaved(const StreamSettings &settings)
{
    if (state_.live() || state_.recording())
        return;
    state_.setSettings(settings);
    pushStream();
}

void StreamController::shutdownStream(std::function<void(int msLeft)> whileRecordingsFinish)
{
    ending_ = true;
    // The watch of the destinations would start again the publishers
    // stopped below while the recordings finish.
    stopMonitor();
    headphones_.stop();
    if (state_.live())
        engine().stopOutputs();
    // Also when no recording runs now: one stopped just before quitting may
    // still be closing its file. A slow disk gets the engine's limit, then
    // the file is closed as it stands.
    engine().finishRecordings(std::move(whileRecordingsFinish));
    engine().stopTimers();
    engine().closeAllFeeds();
}

} // namespace tvx
