// Adaptive bitrate: once a second each format's encoder follows the fullest
// send buffer among that format's publishers.
#include "streaming/StreamEngine.h"

#include "streaming/H264Encoder.h"
#include "streaming/RTMPPublisher.h"
#include "streaming/StreamLog.h"

#include <set>

namespace tvx {

// Copies the mode, the publishers and the encoders under the lock and works on the copies, so
// reading send loads and setting bitrates never hold the lock. Within a format the highest load
// counts: loads of 0.2 and 0.7 give a fill of 0.7, which adaptFormat turns into a rate.
void StreamEngine::adaptTick()
{
    BitrateMode mode;
    std::vector<std::pair<std::shared_ptr<RTMPPublisher>, StreamFormat>> pubs;
    std::shared_ptr<H264Encoder> hEnc, vEnc;
    {
        std::lock_guard guard(lock_);
        mode = config_.bitrateMode;
        for (const auto &[id, p] : publishers_)
            if (p.pub)
                pubs.emplace_back(p.pub, p.format);
        hEnc = hEncoder_;
        vEnc = vEncoder_;
    }
    std::set<StreamFormat> cannotRise;
    std::optional<double> fillH, fillV;
    for (const auto &[pub, format] : pubs) {
        const std::optional<double> load = pub->sendLoad();
        // A publisher without a reading adds nothing to the fill but bars its whole format from
        // rising in this tick. If no publisher of a format has a reading, the fill stays empty and
        // the format is left alone.
        if (!load) {
            cannotRise.insert(format);
            continue;
        }
        std::optional<double> &fill = format == StreamFormat::vertical ? fillV : fillH;
        fill = std::max(fill.value_or(0.0), *load);
    }
    const double t = now();
    logDrops(t);
    if (hEnc && fillH)
        adaptFormat(StreamFormat::horizontal, hEnc, *fillH, !cannotRise.count(StreamFormat::horizontal), mode, t);
    if (vEnc && fillV)
        adaptFormat(StreamFormat::vertical, vEnc, *fillV, !cannotRise.count(StreamFormat::vertical), mode, t);
}

void StreamEngine::adaptFormat(StreamFormat format, const std::shared_ptr<H264Encoder> &encoder, double fill,
                               bool canRise, BitrateMode mode, double t)
{
    const bool vertical = format == StreamFormat::vertical;
    BitrateState copy;
    {
        std::lock_guard guard(lock_);
        copy = vertical ? adaptV_ : adaptH_;
    }
    if (copy.target < 1)
        return;
    const int old = copy.current;
    // Noted before the step, so the write-back below can tell a raise this step already had from
    // one made while the lock was free.
    const bool hadRaise = copy.manualUp;
    const int rate = BitrateState::step(copy, fill, canRise, mode, t);
    const bool changed = rate != old;
    if (changed) {
        StreamLog::log(QStringLiteral("bitrate %1 %2 → %3 kbps (buffer %4%)")
                           .arg(vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal"))
                           .arg(old)
                           .arg(rate)
                           .arg(QString::number(fill * 100, 'f', 0)));
        copy.current = rate;
    }
    {
        std::lock_guard guard(lock_);
        // Without this check the old encoder's rate would overwrite the fresh state that
        // ensureEncoders stores together with a new encoder.
        if ((vertical ? vEncoder_ : hEncoder_) != encoder)
            return; // dropped or replaced meanwhile
        BitrateState &stored = vertical ? adaptV_ : adaptH_;
        // An operator's raise that came in meanwhile survives to the next tick.
        const bool raised = stored.manualUp && !hadRaise;
        stored = copy;
        if (raised) {
            stored.manualUp = true;
            stored.ceilingUntil = 0;
        }
    }
    if (changed)
        encoder->setBitrate(rate);
}

std::optional<StreamEngine::Bitrate> StreamEngine::videoBitrate(StreamFormat format) const
{
    std::lock_guard guard(lock_);
    const bool vertical = format == StreamFormat::vertical;
    const BitrateState &s = vertical ? adaptV_ : adaptH_;
    // releaseIdleEncoders leaves the bitrate state as it was, so the encoder has to be checked
    // too, or a stopped format would still report its last rate.
    if (!(vertical ? vEncoder_ : hEncoder_) || s.target < 1)
        return std::nullopt;
    return Bitrate{s.current, s.target};
}

BitrateState StreamEngine::bitrateState(StreamFormat format) const
{
    std::lock_guard guard(lock_);
    return format == StreamFormat::vertical ? adaptV_ : adaptH_;
}

// Changes no rate itself: it marks the stored states, and adaptFormat picks the mark up with its
// next copy. A format whose target is below 1 is passed over.
void StreamEngine::raiseQuality()
{
    {
        std::lock_guard guard(lock_);
        for (BitrateState *s : {&adaptH_, &adaptV_})
            if (s->target >= 1) {
                s->manualUp = true;
                s->ceilingUntil = 0;
            }
    }
}

} // namespace tvx
