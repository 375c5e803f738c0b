// The monitor loop: while the sources are on it samples the engine about 15
// times a second for the meters, every 15th pass (about a second, longer when
// passes run slow) for the send figures and the health, and every 30 s writes a performance line to the stream log.
#include "controller/StreamController.h"

#include "core/Scheduler.h"

#include "audio/AudioMixer.h"
#include "audio/MonitorOutput.h"
#include "graphics/renderer/Renderer.h"
#include "streaming/monitor/SendStatistics.h"
#include "streaming/monitor/StreamHealthEvaluation.h"
#include "streaming/RTMPEndpoint.h"
#include "streaming/StreamEngine.h"
#include "streaming/StreamLog.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace tvx {
namespace {

constexpr double kMonitorSleep = 0.066;

BitrateFigures bitrateFigures(const StreamEngine &engine, StreamFormat format)
{
    // No value means the engine has no bitrate for this format, which differs from a bitrate of
    // zero. The pair is current, then target.
    if (const auto b = engine.videoBitrate(format))
        return std::pair{b->current, b->target};
    return std::nullopt;
}

QMap<QUuid, MeterLevel> toMap(const QHash<QUuid, MeterLevel> &hash)
{
    QMap<QUuid, MeterLevel> map;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

void StreamController::startMonitor()
{
    // Drops a loop that is already waiting, so that a second start doesn't leave two of them
    // sampling.
    stopMonitor();
    monitorGuard_ = std::make_unique<QObject>();
    // Made new for each start, so that the figures aren't worked out against counters of an
    // earlier run.
    sendStatistics_ = std::make_unique<SendStatistics>(services_.renderer->clock());
    monitorPasses_ = 0;
    // Each sleep starts after the previous pass ended, as a loop would.
    QObject *guard = monitorGuard_.get();
    // Only the waiting call holds the loop, so it goes with the guard.
    auto loop = std::make_shared<std::function<void()>>();
    // The function refers to itself weakly; a strong reference inside its own closure would keep
    // it alive for good.
    std::weak_ptr<std::function<void()>> weak = loop;
    *loop = [this, guard, weak] {
        monitorPass();
        // The pass itself may have stopped the monitor. The guard is then no longer the one this
        // loop began with, and no further call is scheduled; the pointer is only compared, not
        // followed.
        if (monitorGuard_.get() != guard)
            return;
        if (auto self = weak.lock())
            services_.scheduler->after(kMonitorSleep, guard, [self] { (*self)(); });
    };
    services_.scheduler->after(kMonitorSleep, guard, [loop] { (*loop)(); });
}

void StreamController::stopMonitor() { monitorGuard_.reset(); }

void StreamController::monitorPass()
{
    StreamEngine &engine = this->engine();
    AudioMixer &mixer = engine.mixer();
    const AudioMixer::Meters meters = mixer.meters();
    monitor_.setMeters(toMap(meters.channels), meters.master);

    const float m = mixer.takeMinLimiterGain();
    // Gain to decibels: 0.5 gives about -6 dB, and 0.9999 or more counts as no reduction. The
    // floor of 0.0001 keeps zero out of the logarithm and limits the reading to -80 dB.
    monitor_.setLimiterGR(m < 0.9999f ? 20.0f * std::log10(std::max(m, 0.0001f)) : 0.0f);

    ++monitorPasses_;
    // 450 sleeps of 0.066 s make 29.7 s, plus the time of the passes. As 450 is a multiple of 15,
    // this pass goes on to the figures below as well.
    if (monitorPasses_ % 450 == 0)
        writePerformanceLine();
    if (monitorPasses_ % 15 != 0)
        return;

    QMap<QUuid, PublisherCounters> counters;
    for (const auto &[id, stats] : engine.publisherStats())
        counters.insert(id, {stats.bytes, stats.dropped, stats.buffer});
    if (!sendStatistics_)
        sendStatistics_ = std::make_unique<SendStatistics>(services_.renderer->clock());
    // A negative frame count is raised to 0 first, since as an unsigned number it would become a
    // huge one.
    const SendStatistics::Step step = sendStatistics_->step(counters, quint64(std::max<qint64>(0, engine.renderedFrames())));
    monitor_.setFps(step.fps);
    monitor_.setSendFigures(step.kbps, step.dropped, step.buffer);

    BitrateFigures rate = bitrateFigures(engine, StreamFormat::horizontal);
    // The vertical figures stand in only when there are no horizontal ones. With neither, both
    // numbers are 0, which `bitrateUpNeeds` takes as nothing to raise.
    if (!rate)
        rate = bitrateFigures(engine, StreamFormat::vertical);
    monitor_.setVideoKbps(rate ? rate->first : 0, rate ? rate->second : 0);

    monitor_.setRecordDropped(engine.outputStats(StreamEngine::Output::recordH).dropped
                                     + engine.outputStats(StreamEngine::Output::recordV).dropped);
    // Comes after the setters above because it reads the frame rate and the lost recording frames
    // back from `monitor_`; called earlier it would judge the previous figures.
    evaluateHealth(step.buffer, step.dropping, step.kbps);
    ensureDestinationsRunning();
}

void StreamController::writePerformanceLine()
{
    const StreamEngine::VideoStats v = engine().takeVideoStats();
    const QHash<QUuid, double> queued = engine().mixer().queueMs();
    QStringList parts;
    // Walks the channels of the settings, not the hash, so the line keeps their order; a channel
    // without a queue is left out.
    for (const AudioChannel &c : state_.settings().channels)
        if (queued.contains(c.id))
            parts << c.name + QLatin1Char(' ') + QString::number(qint64(queued.value(c.id))) + QStringLiteral(" ms");
    QString headphones;
    // 48 queued units count as one millisecond: 960 show as 20 ms.
    if (headphones_.running())
        headphones = QStringLiteral(" · fones ") + QString::number(headphones_.queued() / 48.0, 'f', 0)
                     + QStringLiteral(" ms");
    // The channel names go in with the last `arg` call, so a "%1" within a name is not taken for a
    // placeholder.
    StreamLog::log(QStringLiteral("desempenho: vídeo %1 qps (quadro médio %2 ms, máx %3 ms, %4 atrasados) · fila de áudio: %5%6")
                       .arg(QString::number(v.fps, 'f', 1), QString::number(v.avgMs, 'f', 1),
                            QString::number(v.maxMs, 'f', 1))
                       .arg(v.late)
                       .arg(parts.isEmpty() ? QStringLiteral("—") : parts.join(QStringLiteral(", ")), headphones));
}

void StreamController::evaluateHealth(const QMap<QUuid, double> &buffer, bool dropping, const QMap<QUuid, double> &kbps)
{
    HealthInputs in;
    in.buffer = buffer;
    in.dropping = dropping;
    in.kbps = kbps;
    in.networkUp = state_.networkUp();
    for (const StreamDestination &d : state_.settings().destinations) {
        // Only the address matters here, not the key.
        const std::optional<RTMPEndpoint> endpoint = RTMPEndpoint::parse(d.url, QStringLiteral("-"));
        // An address that doesn't parse counts as not local.
        if (endpoint && endpoint->onLocalNetwork())
            in.local.insert(d.id);
    }
    in.destState = state_.destState();
    in.streamStartedAt = state_.startedAt();
    in.monitorFps = monitor_.fps();
    in.horizontal = bitrateFigures(engine(), StreamFormat::horizontal);
    in.vertical = bitrateFigures(engine(), StreamFormat::vertical);
    in.live = state_.live();
    in.recording = state_.recording();
    in.recordLost = monitor_.recordDropped();
    // Kept from pass to pass instead of being made for each, so whatever it remembers carries
    // over.
    if (!healthEvaluation_)
        healthEvaluation_ = std::make_unique<StreamHealthEvaluation>();
    const HealthVerdict v = healthEvaluation_->evaluate(in, state_.settings(), services_.wallDate());
    monitor_.setHealth(v.health, v.text);
}

std::optional<QString> StreamController::bitrateUpNeeds() const
{
    if (!state_.live())
        return QStringLiteral("A transmissão não está no ar: a qualidade só sobe durante a transmissão.");
    if (state_.settings().bitrateMode == BitrateMode::fixed)
        return QStringLiteral("No modo de qualidade fixo a qualidade não muda: escolha estável ou automático.");
    // A target of 0 means no figures yet and also ends here. With 4000 now and 6000 as target
    // there is something to raise, and no reason is returned.
    if (!(monitor_.videoKbpsTarget() > 0 && monitor_.videoKbpsNow() < monitor_.videoKbpsTarget()))
        return QStringLiteral("A qualidade já está no alvo.");
    return std::nullopt;
}

void StreamController::bitrateUp()
{
    // Makes no check of its own; the remote action pairs it with `bitrateUpNeeds`.
    engine().raiseQuality();
    StreamLog::log(QStringLiteral("operador: subir qualidade"));
}

} // namespace tvx
