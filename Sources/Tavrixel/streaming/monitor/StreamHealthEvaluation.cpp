/*
 * Turns one pass's send figures and destination lights into a single health state and a sentence
 * for the operator. evaluate() sorts the enabled destinations into down, reconnecting, full and
 * silent lists, picks one verdict from an if chain, and hands it to withRecordingLosses(), which
 * may replace it, extend its text or raise its state. Start times of troubles stay in the members
 * between calls, measured against the caller's `now`, so one object has to see the passes in time
 * order until reset().
 */
#include "streaming/monitor/StreamHealthEvaluation.h"

#include <QStringList>

#include <vector>

namespace tvx {
namespace {

bool shaky(DestLight light) { return light == DestLight::connecting || light == DestLight::warning; }

// Strictly more than `seconds` before `now`.
bool olderThan(const QDateTime &since, const QDateTime &now, double seconds)
{
    // Whole milliseconds are compared: with 12 seconds, a gap of 12000 ms is not yet older and
    // 12001 ms is.
    return since.msecsTo(now) > qint64(seconds * 1000);
}

QString names(const std::vector<const StreamDestination *> &list)
{
    QStringList out;
    for (const StreamDestination *d : list)
        out << d->name;
    return out.join(QStringLiteral(", "));
}

struct Reduced {
    int current = 0;
    int target = 0;
};

// The format whose quality was lowered the most, horizontal first on a tie.
std::optional<Reduced> reducedFormat(const BitrateFigures &h, const BitrateFigures &v)
{
    std::optional<Reduced> best;
    double bestRatio = 0;
    for (const BitrateFigures &f : {h, v}) {
        // Skips a format without figures, one at or above its target, and a target of zero or
        // less, which could not be divided by.
        if (!f || f->first >= f->second || f->second <= 0)
            continue;
        const double ratio = double(f->first) / double(f->second);
        // The strict comparison keeps the earlier format on a tie. Horizontal at 3000 of 6000
        // gives 0.5 and vertical at 2000 of 2500 gives 0.8, so horizontal is returned.
        if (!best || ratio < bestRatio) {
            best = Reduced{f->first, f->second};
            bestRatio = ratio;
        }
    }
    return best;
}

// A still picture encodes far below its target while every frame leaves,
// so a low rate alone is no sign of trouble: the destination is silent when
// nothing left at all, or when a low rate comes with sends piling up behind
// it (a link that cannot carry the rate).
bool silentSend(double kbps, double bufferFill, double expectedKbps)
{
    constexpr double kBacklog = 0.1;
    if (!(kbps > 0))
        return true;
    // With 6160 kbps expected the limit is 924: 500 kbps with the buffer at 0.3 is silent, the
    // same rate at 0.05 passes as a still picture.
    return kbps < 0.15 * expectedKbps && bufferFill > kBacklog;
}

} // namespace

void StreamHealthEvaluation::reset()
{
    shakySince_.clear();
    slowSince_.reset();
    recordLostSeen_ = 0;
    recordLostAt_.reset();
}

// The window counts a recording's lost pictures beside its time; the phone
// reads them here.
HealthVerdict StreamHealthEvaluation::withRecordingLosses(HealthVerdict v, bool normal, const HealthInputs &in,
                                                          const QDateTime &now)
{
    // Without a recording the count is zero, so the next recording's first loss shows as growth. A
    // fall from 7 to 2 also stamps the time, as the new recording has lost those 2.
    const quint64 lost = in.recording ? in.recordLost : 0;
    // A smaller count belongs to a recording started since.
    if (lost > recordLostSeen_ || (lost < recordLostSeen_ && lost > 0))
        recordLostAt_ = now;
    recordLostSeen_ = lost;
    const bool losing = lost > 0 && recordLostAt_ && !olderThan(*recordLostAt_, now, 10);
    if (!in.live) {
        if (lost == 0)
            return {StreamHealth::ready, QString()};
        if (losing)
            return {StreamHealth::warning,
                    QStringLiteral("Gravando, mas a gravação está perdendo imagens: %1 perdidas").arg(lost)};
        return {StreamHealth::ready, QStringLiteral("Gravação: %1 imagens perdidas").arg(lost)};
    }
    if (lost == 0)
        return v;
    if (losing && normal)
        return {StreamHealth::warning,
                QStringLiteral("Transmitindo, mas a gravação está perdendo imagens: %1 perdidas").arg(lost)};
    // A verdict still live here is one of reduced quality, since the normal one returned above;
    // warnings and failures keep their state and just gain the text.
    if (losing && v.health == StreamHealth::live)
        v.health = StreamHealth::warning;
    v.text += QStringLiteral(" · gravação: %1 imagens perdidas").arg(lost);
    return v;
}

HealthVerdict StreamHealthEvaluation::evaluate(const HealthInputs &in, const StreamSettings &settings,
                                               const QDateTime &now)
{
    std::vector<const StreamDestination *> down, reconnecting, full, silent;
    const bool settled = in.streamStartedAt && olderThan(*in.streamStartedAt, now, 8);
    bool needsInternet = false;

    for (const StreamDestination &d : settings.destinations) {
        if (!d.enabled)
            continue;
        // One enabled destination outside the local network is enough to make a lost connection a
        // failure.
        needsInternet = needsInternet || !in.local.contains(d.id);
        const DestLight light = in.destState.value(d.id, DestLight::idle);
        if (shaky(light)) {
            if (!shakySince_.contains(d.id))
                shakySince_.insert(d.id, now);
        } else {
            shakySince_.remove(d.id);
        }
        const auto since = shakySince_.find(d.id);
        // A destination shaky for more than 12 seconds also lands in the reconnecting list; the
        // down branch is tested first, so it is told as off air.
        if (light == DestLight::error || (since != shakySince_.end() && olderThan(*since, now, 12)))
            down.push_back(&d);
        if (shaky(light))
            reconnecting.push_back(&d);
        if (in.buffer.value(d.id, 0.0) > 0.5)
            full.push_back(&d);
        if (settled && light == DestLight::live) {
            const bool vertical = d.format == StreamFormat::vertical;
            const BitrateFigures &control = vertical ? in.vertical : in.horizontal;
            // The controlled rate goes before the configured one, so a lowered bitrate is not
            // measured against the full setting.
            const double formatKbps = control ? control->first
                                      : vertical ? double(settings.vertical.videoKbps)
                                                 : double(settings.videoKbps);
            if (silentSend(in.kbps.value(d.id, 0.0), in.buffer.value(d.id, 0.0),
                           formatKbps + double(settings.audioKbps)))
                silent.push_back(&d);
        }
    }

    const std::optional<Reduced> reduced = reducedFormat(in.horizontal, in.vertical);
    HealthVerdict v;
    bool normal = false;
    if (!in.networkUp && needsInternet) {
        v = {StreamHealth::failure, QStringLiteral("Sem internet: cabo ou Wi-Fi desconectado")};
    } else if (!down.empty()) {
        v = {StreamHealth::failure, QStringLiteral("Fora do ar: ") + names(down)};
    } else if (!reconnecting.empty()) {
        v = {StreamHealth::warning, QStringLiteral("Reconectando: ") + names(reconnecting)};
    } else if (!silent.empty()) {
        v = {StreamHealth::warning, QStringLiteral("Sem envio de dados: ") + names(silent)};
    } else if (!full.empty()) {
        v = {StreamHealth::warning, QStringLiteral("Buffer cheio (internet lenta): ") + names(full)};
    } else if (in.dropping) {
        v = {StreamHealth::warning, QStringLiteral("Descartando quadros: internet não dá conta")};
    } else if (!reduced && slowSince_ && olderThan(*slowSince_, now, 5)) {
        v = {StreamHealth::warning,
             QStringLiteral("Transmitindo, mas o computador está lento: %1 de %2 quadros/s")
                 .arg(QString::number(in.monitorFps, 'f', 0))
                 .arg(settings.fps)};
    } else if (!reduced) {
        v = {StreamHealth::live, QStringLiteral("Transmitindo normalmente")};
        // Lets withRecordingLosses() replace this sentence instead of adding to it.
        normal = true;
    } else if (settings.bitrateMode != BitrateMode::stable) {
        // Below 70 % of the target is a warning: 4000 of 6000 compares 40000 with 42000 and warns,
        // 4200 stays live. The 64-bit products cannot overflow.
        const bool deep = qint64(reduced->current) * 10 < qint64(reduced->target) * 7;
        v = {deep ? StreamHealth::warning : StreamHealth::live,
             QStringLiteral("Internet lenta: qualidade reduzida para %1 de %2 kbps")
                 .arg(reduced->current)
                 .arg(reduced->target)};
    } else {
        v = {StreamHealth::live, QStringLiteral("Qualidade travada em %1 de %2 kbps (a internet apertou)")
                                     .arg(reduced->current)
                                     .arg(reduced->target)};
    }

    // Runs after the verdict, which used the start time left by earlier calls. At 30 frames/s the
    // limit is 24; a reading of 0 clears the time as well.
    if (in.monitorFps > 0 && in.monitorFps < 0.8 * double(settings.fps)) {
        if (!slowSince_)
            slowSince_ = now;
    } else {
        slowSince_.reset();
    }
    return withRecordingLosses(v, normal, in, now);
}

} // namespace tvx
