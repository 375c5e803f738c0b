// The one road from the stream settings into the engine, the mixer, the
// headphones and the capture side, and the sources on and off.
#include "controller/AppController.h"

#include "NDIBridge/NDIBridge.h"
#include "audio/MonitorOutput.h"
#include "devices/CaptureHub.h"
#include "devices/DeviceCatalog.h"
#include "streaming/StreamEngine.h"
#include "streaming/StreamLog.h"

#include <QFileInfo>
#include <QMediaDevices>
#include <QNetworkInformation>
#include <QRegularExpression>

#include <cmath>

namespace tvx {

// Commas, blanks and semicolons all separate; the bridge takes commas only.
QString AppController::joinedNdiExtraIPs(const QString &raw)
{
    static const QRegularExpression separators(QStringLiteral("[,; \\t]+"));
    return raw.split(separators, Qt::SkipEmptyParts).join(QLatin1Char(','));
}

bool AppController::needsVertical() const
{
    const StreamSettings &s = stream_.settings();
    if (s.recordVertical)
        return true;
    for (const StreamDestination &d : s.destinations)
        if (d.enabled && d.format == StreamFormat::vertical)
            return true;
    return stream_.showVerticalPreview();
}

void AppController::setupStream()
{
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation *info = QNetworkInformation::instance();
        const auto follow = [this](QNetworkInformation::Reachability r) {
            // Unknown is what a backend without a verdict says: not a lost network.
            stream_.setNetworkUp(r != QNetworkInformation::Reachability::Disconnected);
        };
        follow(info->reachability());
        connect(info, &QNetworkInformation::reachabilityChanged, this, follow);
    }
    // A device unplugged while its feed runs is told at once, from its thread,
    // and its channel reads "Desconectado" from then on.
    streamEngine().hub().setProblemHandler([this](const QString &text) {
        QMetaObject::invokeMethod(this, [this, text] {
            refreshCaptureDevices();
            stream_.setMessage(text);
            if (stream_.pipelineOn() && !stream_.sourceErrors().contains(text))
                stream_.setSourceErrors(QStringList(stream_.sourceErrors()) << text);
        });
    });
    streamEngine().setOnRecordingFailed([this](const QString &path, const QString &reason) {
        QMetaObject::invokeMethod(this, [this, path, reason] { recordingFailed(path, reason); });
    });
    setupAudio();
    pushStream();
    // Audio devices are watched by the audio set-up; cameras here.
    auto *devices = new QMediaDevices(this);
    connect(devices, &QMediaDevices::videoInputsChanged, this, &AppController::refreshCaptureDevices);
}

void AppController::pushStream()
{
    const StreamSettings s = stream_.settings();
    StreamEngine &engine = streamEngine();
    ndib_set_extra_ips(joinedNdiExtraIPs(s.ndiExtraIPs).toUtf8().constData());
    engine.configure(StreamEngine::VideoConfig::from(s, stream_.showVerticalPreview()));
    engine.mixer().configure(s.channels, s.masterDB, s.masterMuted, s.limiterOn, s.limiterCeilingDB);
    pushAudio();
    engine.hub().setPreferUHD(s.height > 2159);
    reconcileCapture();
    pushMultiview();
}

void AppController::reconcileCapture()
{
    if (!stream_.pipelineOn())
        return;
    const StreamSettings &s = stream_.settings();
    StreamEngine &engine = streamEngine();
    engine.hub().reconcile(s.sources, s.channels);
    std::shared_ptr<FrameSlot> slot = engine.hub().slot(s.program());
    if (slot != currentProgramSlot_) {
        currentProgramSlot_ = slot;
        engine.setProgram(slot, 0);
    }
    const QStringList before = stream_.sourceErrors();
    const QStringList errors = engine.hub().errors();
    stream_.setSourceErrors(errors);
    const QString &news = stream_.message();
    if (!errors.isEmpty())
        stream_.setMessage(errors.join(QStringLiteral(" · ")));
    else if (!news.isEmpty() && (before.contains(news) || news == before.join(QStringLiteral(" · "))))
        stream_.setMessage(QString()); // the source that failed is back

}

void AppController::pushMultiview()
{
    const StreamSettings s = stream_.settings();
    const std::optional<VideoSource> program = s.program();
    const std::optional<QUuid> preview = previewSourceID();
    StreamEngine &engine = streamEngine();
    const auto slotOf = [&](const VideoSource &v) {
        return stream_.pipelineOn() ? engine.hub().slot(v) : std::shared_ptr<FrameSlot>();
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
    info.live = stream_.live();
    info.liveSince = stream_.startedAt();
    info.recording = stream_.recording();
    engine.setMultiviewInfo(std::move(info));
}

void AppController::startStreamPipeline()
{
    if (stream_.pipelineOn())
        return;
    // Linux asks no permission for cameras and microphones: the pipeline
    // comes on at once, and a refused device reports through the hub.
    stream_.setMessage(QString());
    stream_.setPipelineOn(true);
    currentProgramSlot_.reset();
    streamEngine().start();
    pushStream();
    startMonitor();
}

void AppController::stopStreamPipeline()
{
    if (stream_.live() || stream_.recording()) {
        if (!confirm(QStringLiteral("Desligar as fontes?"),
                     QStringLiteral("A transmissão e a gravação em andamento serão encerradas.")))
            return;
        stopLive(false);
        stopRecording();
    }
    streamEngine().stop();
    streamEngine().hub().stopAll();
    stream_.setPipelineOn(false);
    stream_.setSourceErrors({});
    currentProgramSlot_.reset();
    stopMonitor();
}

void AppController::shutdownStream()
{
    monitorOutput().stop();
    if (stream_.live())
        streamEngine().stopOutputs();
    // Also when no recording runs now: one stopped just before quitting may
    // still be closing its file, and quitting must not cut it.
    streamEngine().finishRecordings({});
    streamEngine().stopTimers();
    streamEngine().closeAllFeeds();
    stopMonitor();
}

} // namespace tvx
