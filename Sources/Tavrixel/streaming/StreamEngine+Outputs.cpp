// The engine's outputs: the audio clock, the encoders made while publishers
// need them, the publishers and the recordings.
#include "streaming/StreamEngine.h"

#include "core/CallTrace.h"
#include "core/SteadyTicker.h"
#include "streaming/AACEncoder.h"
#include "streaming/H264Encoder.h"
#include "streaming/RTMPPublisher.h"
#include "graphics/Frame.h"
#include "streaming/Recorder.h"
#include "streaming/StreamLog.h"
#include "streaming/StreamMetadata.h"
#include "streaming/YuvPicture.h"

#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <future>
#include <set>

namespace tvx {


namespace {

QString formatName(StreamFormat format)
{
    return format == StreamFormat::vertical ? QStringLiteral("vertical") : QStringLiteral("horizontal");
}

} // namespace

// Enters the id under the lock with no publisher yet, then leaves the slow part to openPublisher
// on the opening thread. From here on hasPublisher answers true, and the entry keeps its format's
// encoders from being released.
void StreamEngine::startPublisher(const QUuid &id, const QString &name, const RTMPEndpoint &endpoint,
                                  StreamFormat format, const StreamSettings &settings,
                                  std::function<void(const RTMPPublisherState &)> onState)
{
    quint64 opening;
    {
        std::lock_guard guard(lock_);
        // Looking and inserting under one lock means two starts for the same id cannot both get
        // in. The second gets opening 0, the mark for an id already present, and is only logged.
        if (publishers_.count(id) == 0) {
            opening = ++openings_;
            publishers_[id] = Publisher{nullptr, format, opening};
        } else {
            opening = 0;
        }
    }
    if (opening == 0) {
        StreamLog::log(QStringLiteral("startPublisher ") + name
                       + QStringLiteral(": já existe um publicador para este destino"));
        return;
    }
    // Opening the encoders takes hundreds of milliseconds: the caller's
    // window keeps running meanwhile, the destination already counted as started.
    opener_->post([this, id, opening, name, endpoint, format, settings, onState = std::move(onState)]() mutable {
        openPublisher(id, opening, name, endpoint, format, settings, std::move(onState));
    });
}

// The number tells apart two starts of the same id. If start 3 is stopped and the id is started
// again as 4, the job for 3 finds 4 in the entry and gives up, and only the job for 4 opens it.
bool StreamEngine::stillOpening(const QUuid &id, quint64 opening) const
{
    std::lock_guard guard(lock_);
    const auto it = publishers_.find(id);
    return it != publishers_.end() && it->second.opening == opening && !it->second.pub;
}

void StreamEngine::openPublisher(const QUuid &id, quint64 opening, const QString &name, const RTMPEndpoint &endpoint,
                                 StreamFormat format, const StreamSettings &settings,
                                 std::function<void(const RTMPPublisherState &)> onState)
{
    // The hook runs before the check, so a stop that comes while it runs is still noticed.
    beforeOpen();
    // Stopped before its turn: nothing is made.
    if (!stillOpening(id, opening))
        return;
    const bool vertical = format == StreamFormat::vertical;
    // Encoders are shared by format, so this makes only what is missing. They are read back under
    // the lock afterwards, as a stop may have released them again.
    ensureEncoders(settings, !vertical, vertical);
    std::shared_ptr<H264Encoder> encoder;
    bool haveAAC;
    {
        std::lock_guard guard(lock_);
        encoder = vertical ? vEncoder_ : hEncoder_;
        haveAAC = bool(aac_);
    }
    // Used for the log line alone: the publisher is made and started even when its encoder has no
    // session.
    const bool ok = encoder && encoder->hasSession();
    StreamMetadata meta;
    meta.width = int(vertical ? settings.vertical.width : settings.width);
    meta.height = int(vertical ? settings.vertical.height : settings.height);
    meta.videoKbps = int(vertical ? settings.vertical.videoKbps : settings.videoKbps);
    meta.fps = double(settings.fps);
    meta.audioKbps = int(settings.audioKbps);
    StreamLog::log(QStringLiteral("startPublisher %1 %2 %3x%4@%5 — codificador %6")
                       .arg(name, formatName(format))
                       .arg(meta.width)
                       .arg(meta.height)
                       .arg(settings.fps)
                       .arg(ok ? QStringLiteral("ok") : QStringLiteral("NÃO iniciou")));
    auto pub = std::make_shared<RTMPPublisher>(name, endpoint, meta, settings.autoReconnect);
    if (haveAAC)
        pub->setAudioConfig(AACEncoder::audioSpecificConfig());
    pub->onState = [onState = std::move(onState)](const RTMPPublisherState &state) {
        if (onState)
            onState(state);
    };
    // Asks by format and not by encoder, so the request goes to whichever encoder serves the
    // format at that moment.
    pub->onNeedKeyframe = [this, format] { keyframeSoon(format); };
    bool installed = false;
    {
        // The same test as stillOpening, repeated here because it must share one lock with the
        // install. Between two separate locks a stop could remove the entry, and the publisher
        // would then start with nothing left to stop it.
        std::lock_guard guard(lock_);
        const auto it = publishers_.find(id);
        if (it != publishers_.end() && it->second.opening == opening && !it->second.pub) {
            it->second.pub = pub;
            installed = true;
        }
    }
    if (!installed) {
        // Stopped while its encoders opened: it never connects and says nothing.
        pub->detach();
        pub.reset();
        // The stop that removed the entry may have released idle encoders before this opening
        // installed its own. Without a second pass those would go on with no publisher to serve.
        releaseIdleEncoders();
        return;
    }
    // A stop from now on finds the publisher and ends it; a start after that stop does nothing.
    pub->start();
}

void StreamEngine::waitForOpenings()
{
    opener_->waitIdle();
}

void StreamEngine::setBeforeOpen(std::function<void()> hook)
{
    std::lock_guard guard(lock_);
    beforeOpen_ = std::move(hook);
}

void StreamEngine::beforeOpen()
{
    // Copied out so the hook runs without the lock: one that blocks holds up the opening thread,
    // not the ticks.
    std::function<void()> hook;
    {
        std::lock_guard guard(lock_);
        hook = beforeOpen_;
    }
    if (hook)
        hook();
}

// Makes the encoders asked for that do not exist yet, and the audio encoder whenever it is
// missing, whatever the format. Existing encoders keep the settings they were made with, even if
// these settings differ.
void StreamEngine::ensureEncoders(const StreamSettings &s, bool horizontal, bool vertical)
{
    // Made outside the lock (opening a session takes a while) and installed
    // under it; only the opening thread makes encoders, so none is made twice.
    bool needH, needV, needAAC;
    {
        std::lock_guard guard(lock_);
        needH = horizontal && !hEncoder_;
        needV = vertical && !vEncoder_;
        needAAC = !aac_;
    }
    std::shared_ptr<H264Encoder> h, v;
    std::shared_ptr<AACEncoder> aac;
    std::function<void(Output)> hook;
    {
        std::lock_guard guard(lock_);
        hook = beforeEncode_;
    }
    // The returned function holds its own copy of the hook, since it outlives this call. With no
    // hook it is empty, so the encoder gets nothing to call.
    auto hooked = [&hook](Output output) -> std::function<void()> {
        if (!hook)
            return {};
        return [hook, output] { hook(output); };
    };
    // A stream keeps its pictures through a slow moment (a keyframe, a busy
    // core): the recordings give way from the second picture waiting, and
    // the stream drops only past 200 ms of pictures in hand.
    constexpr int streamQueue = 6;
    if (needH) {
        H264Tuning tuning;
        tuning.name = QStringLiteral("h");
        tuning.maxQueued = streamQueue;
        tuning.beforeEncode = hooked(Output::streamH);
        h = std::make_shared<H264Encoder>(int(s.width), int(s.height), int(s.fps), int(s.videoKbps),
                                          int(s.keyframeSeconds), tuning);
        h->setOnFrame([this](const EncodedVideo &e) { fanOut(e, StreamFormat::horizontal); });
    }
    if (needV) {
        H264Tuning tuning;
        tuning.name = QStringLiteral("v");
        tuning.maxQueued = streamQueue;
        tuning.beforeEncode = hooked(Output::streamV);
        // Vertical sizes are raised to at least 16, so a width of 0 still makes an encoder of
        // width 16. startRecording applies the same floor.
        v = std::make_shared<H264Encoder>(int(std::max<qint64>(s.vertical.width, 16)),
                                          int(std::max<qint64>(s.vertical.height, 16)), int(s.fps),
                                          int(s.vertical.videoKbps), int(s.keyframeSeconds), tuning);
        v->setOnFrame([this](const EncodedVideo &e) { fanOut(e, StreamFormat::vertical); });
    }
    // The setting is in thousands: 128 is passed on as 128000.
    if (needAAC)
        aac = AACEncoder::create(int(s.audioKbps) * 1000);
    // The pictures a full queue holds are made before the first one is
    // needed: taking fresh memory for each on air stalled the first ticks.
    if (h || v) {
        // Each converter reserves 6 + 4 = 10 pictures of its encoder's size. The work goes through
        // the video ticker, and waiting for it keeps the new encoders from being installed before
        // the memory is there.
        videoTicker_->post([this, h, v] {
            if (h)
                hConverter_->reserve(h->width(), h->height(), streamQueue + 4);
            if (v)
                vConverter_->reserve(v->width(), v->height(), streamQueue + 4);
        });
        videoTicker_->waitIdle();
    }
    std::lock_guard guard(lock_);
    // Encoder and bitrate state change under the same lock, so adaptFormat never sees a new
    // encoder beside the state of the one before it.
    if (h) {
        hEncoder_ = std::move(h);
        adaptH_ = BitrateState::fresh(int(s.videoKbps));
    }
    if (v) {
        vEncoder_ = std::move(v);
        adaptV_ = BitrateState::fresh(int(s.vertical.videoKbps));
    }
    if (needAAC) {
        aac_ = std::move(aac);
        // Tells the next audioTick to throw away samples gathered for an earlier encoder and to
        // count timestamps from its own first frame.
        resetAAC_ = true;
    }
}

// Called by an encoder for each encoded picture. The list is copied first, so sending happens
// outside the lock; entries still opening have no publisher and are passed over.
void StreamEngine::fanOut(const EncodedVideo &video, StreamFormat format)
{
    std::vector<std::shared_ptr<RTMPPublisher>> targets;
    {
        std::lock_guard guard(lock_);
        for (const auto &[id, p] : publishers_)
            if (p.format == format && p.pub)
                targets.push_back(p.pub);
    }
    for (const auto &pub : targets)
        pub->sendVideo(video);
}

void StreamEngine::keyframeSoon(StreamFormat format)
{
    std::shared_ptr<H264Encoder> encoder;
    {
        std::lock_guard guard(lock_);
        encoder = format == StreamFormat::vertical ? vEncoder_ : hEncoder_;
    }
    if (encoder)
        encoder->requestKeyframe();
}

void StreamEngine::dropEncoders(std::vector<std::shared_ptr<H264Encoder>> encoders)
{
    // Outside the engine's lock: invalidating waits for a delivery in flight,
    // and a delivery takes the engine's lock to find its publishers.
    for (const auto &e : encoders)
        if (e)
            e->invalidate();
}

// Drops a video encoder once no entry has its format, and the audio encoder once there are no
// entries at all. Entries still opening count as well, or their encoder could vanish before their
// publisher is made.
void StreamEngine::releaseIdleEncoders()
{
    std::vector<std::shared_ptr<H264Encoder>> dropped;
    std::shared_ptr<AACEncoder> aac;
    {
        std::lock_guard guard(lock_);
        std::set<StreamFormat> formats;
        for (const auto &[id, p] : publishers_)
            formats.insert(p.format);
        if (!formats.count(StreamFormat::horizontal) && hEncoder_)
            dropped.push_back(std::move(hEncoder_));
        if (!formats.count(StreamFormat::vertical) && vEncoder_)
            dropped.push_back(std::move(vEncoder_));
        // Moved into a local declared outside the lock's scope, so this reference is let go after
        // the lock is released.
        if (publishers_.empty())
            aac = std::move(aac_);
    }
    dropEncoders(std::move(dropped));
}

void StreamEngine::retire(std::vector<std::shared_ptr<RTMPPublisher>> stopped)
{
    // A tick may still hold a stopped publisher for a moment: it is ended
    // here at once all the same (a tick's send to it is then ignored), and
    // only the object waits for its last reference. Ending waits for the
    // publisher's thread, so it happens on the controlling thread.
    for (const auto &p : stopped)
        p->detach();
    std::vector<std::shared_ptr<RTMPPublisher>> ending;
    {
        std::lock_guard guard(lock_);
        for (auto &p : stopped)
            retired_.push_back(std::move(p));
        for (auto it = retired_.begin(); it != retired_.end();) {
            // A count of 1 means only this list still holds the publisher. Nothing can take a new
            // reference, as it has already left publishers_, so the count cannot grow again.
            // Publishers still held elsewhere stay here until a later call finds them free.
            if (it->use_count() == 1) {
                ending.push_back(std::move(*it));
                it = retired_.erase(it);
            } else {
                ++it;
            }
        }
    }
    // The publishers are destroyed here, with the lock already released.
    ending.clear();
}

bool StreamEngine::hasPublisher(const QUuid &id) const
{
    std::lock_guard guard(lock_);
    return publishers_.count(id) > 0;
}

std::vector<QUuid> StreamEngine::publisherIDs() const
{
    std::lock_guard guard(lock_);
    std::vector<QUuid> ids;
    for (const auto &[id, p] : publishers_)
        ids.push_back(id);
    return ids;
}

// The entry goes first, so fanOut and audioTick find the publisher no more, and then the publisher
// is stopped, retired and its encoders released if idle. For an id still opening, removing the
// entry is enough: openPublisher sees that it is gone.
bool StreamEngine::stopPublisher(const QUuid &id)
{
    std::shared_ptr<RTMPPublisher> pub;
    {
        std::lock_guard guard(lock_);
        auto it = publishers_.find(id);
        if (it == publishers_.end())
            return false;
        pub = std::move(it->second.pub);
        publishers_.erase(it);
    }
    if (pub) {
        pub->stop();
        retire({std::move(pub)});
    }
    releaseIdleEncoders();
    return true;
}

void StreamEngine::stopOutputs(const QString &reason, CallSite where)
{
    calltrace::note(QStringLiteral("streamEngine.stopOutputs"));
    stopAllPublishers(reason, where);
}

void StreamEngine::stopAllPublishers(const QString &reason, CallSite where)
{
    StreamLog::log(QStringLiteral("stopOutputs — %1 (%2:%3)")
                       .arg(reason, QFileInfo(QString::fromUtf8(where.file)).fileName())
                       .arg(where.line));
    std::map<QUuid, Publisher> taken;
    {
        std::lock_guard guard(lock_);
        // Empties the map in one step. A publisher started while the old ones are being stopped
        // goes into the new map and is not touched.
        taken.swap(publishers_);
    }
    std::vector<std::shared_ptr<RTMPPublisher>> stopped;
    for (auto &[id, p] : taken) {
        if (!p.pub)
            continue; // still opening: its opening finds it gone
        p.pub->stop();
        stopped.push_back(std::move(p.pub));
    }
    retire(std::move(stopped));
    releaseIdleEncoders();
}

// Works on a copy whose references keep the publishers alive while they are asked. Ids still
// opening are left out, so the result can have fewer entries than publisherIDs.
std::map<QUuid, StreamEngine::PublisherStats> StreamEngine::publisherStats()
{
    std::map<QUuid, Publisher> copy;
    {
        std::lock_guard guard(lock_);
        copy = publishers_;
    }
    std::map<QUuid, PublisherStats> out;
    for (const auto &[id, p] : copy) {
        if (!p.pub)
            continue;
        const RTMPPublisherStats s = p.pub->stats();
        out[id] = PublisherStats{s.bytes, s.dropped, s.buffer};
    }
    return out;
}

// Pulls from the mixer as many frames as the clock says are due, gives them to the recordings as
// they are, and sends them to the publishers in AAC packets. Late or uneven ticks even out,
// because the amount comes from elapsed time and not from the number of ticks.
void StreamEngine::audioTick()
{
    // At 48000 frames a second, 1.5 s after t0_ makes 72000; with 71520 already produced, 480 are
    // owed, which is 10 ms of sound.
    const qint64 framesNow = qint64((now() - t0_.load()) * 48000.0);
    const qint64 owed = framesNow - producedFrames_;
    if (owed < 1)
        return;
    int n = int(std::min<qint64>(owed, 48000));
    // More than a second behind, the gap is skipped and not made up. With 50000 produced and the
    // clock at 100000, the count jumps to 99520 and just the last 480 frames are pulled.
    if (owed > 48000) {
        producedFrames_ = framesNow - 480;
        n = 480;
    }
    const qint64 first = producedFrames_;
    const AudioBlock block = mixer_.pull(n);
    producedFrames_ += n;

    std::shared_ptr<AACEncoder> aac;
    bool reset;
    std::vector<std::shared_ptr<RTMPPublisher>> pubs;
    std::shared_ptr<Recorder> recH, recV;
    {
        std::lock_guard guard(lock_);
        aac = aac_;
        // Read and cleared under one lock, so a reset is carried out once and one set later waits
        // for the next tick.
        reset = std::exchange(resetAAC_, false);
        for (const auto &[id, p] : publishers_)
            if (p.pub)
                pubs.push_back(p.pub);
        recH = recH_;
        recV = recV_;
    }
    // Time of the block's first frame: frame 72000 gives 1500 ms.
    const qint64 ms = first * 1000 / 48000;
    const int frames = int(std::min(block.left.size(), block.right.size()));
    if (recH)
        recH->appendAudio(block.left.data(), block.right.data(), frames, ms);
    if (recV)
        recV->appendAudio(block.left.data(), block.right.data(), frames, ms);
    // The recordings have their sound by now, so they go on without a stream. Emptying the
    // leftovers keeps old sound from reaching an encoder made later.
    if (!aac) {
        accL_.clear();
        accR_.clear();
        return;
    }
    if (reset) {
        accL_.clear();
        accR_.clear();
        aacStartFrames_ = first;
        aacPackets_ = 0;
    }
    accL_.insert(accL_.end(), block.left.begin(), block.left.begin() + frames);
    accR_.insert(accR_.end(), block.right.begin(), block.right.begin() + frames);
    size_t used = 0;
    // The encoder is fed 1024 frames per channel at a time and the rest waits for the next tick:
    // 1000 held plus 480 new gives one round and leaves 456.
    while (accL_.size() - used >= 1024 && accR_.size() - used >= 1024) {
        const std::vector<QByteArray> packets = aac->encode(accL_.data() + used, 1024, accR_.data() + used, 1024);
        used += 1024;
        for (const QByteArray &packet : packets) {
            // Timestamps count packets and do not follow the clock, so they advance evenly. With a
            // start at frame 48000 and three packets sent, the next gets (48000 + 3072) * 1000 /
            // 48000 = 1064 ms.
            const qint64 ts = (aacStartFrames_ + aacPackets_ * 1024) * 1000 / 48000;
            ++aacPackets_;
            for (const auto &pub : pubs)
                pub->sendAudio(packet, ts);
        }
    }
    accL_.erase(accL_.begin(), accL_.begin() + std::ptrdiff_t(used));
    accR_.erase(accR_.begin(), accR_.begin() + std::ptrdiff_t(used));
}

// Makes the recorders, puts them in place for the ticks at once, and leaves opening their files to
// openRecording. The result reaches `opened` later, on the opening thread: an empty string for
// success, otherwise the reason.
void StreamEngine::startRecording(const QString &horizontal, const QString &vertical, const StreamSettings &s,
                                  std::function<void(const QString &)> opened,
                                  std::function<void(qint64 msAgo)> firstPicture)
{
    std::function<void(Output)> hook;
    std::function<void()> beforeWrite;
    {
        std::lock_guard guard(lock_);
        hook = beforeEncode_;
        beforeWrite = beforeWrite_;
    }
    // An empty path gives no recorder, which is how a caller leaves one version out; the loops
    // over both versions skip the null.
    auto make = [&](const QString &path, int w, int h, int kbps, Output output) -> std::shared_ptr<Recorder> {
        if (path.isEmpty())
            return nullptr;
        RecorderOptions options;
        // "superfast" is the quickest preset that gives H.264 High.
        options.preset = QStringLiteral("superfast");
        options.beforeWrite = beforeWrite;
        if (hook)
            options.beforeEncode = [hook, output] { hook(output); };
        return Recorder::make(path, s.recordContainer, w, h, int(s.fps), kbps, options);
    };
    // Made at once and attached: the recording takes the programme from the
    // press on, held while its files open on the opening thread.
    const std::shared_ptr<Recorder> h =
        make(horizontal, int(s.width), int(s.height), int(std::max<qint64>(2 * s.videoKbps, 10000)), Output::recordH);
    // Recordings get twice the stream's rate with a floor, here 8000: a stream at 3000 records at
    // 8000, one at 5000 at 10000. The horizontal floor is 10000.
    const std::shared_ptr<Recorder> v =
        make(vertical, int(std::max<qint64>(s.vertical.width, 16)), int(std::max<qint64>(s.vertical.height, 16)),
             int(std::max<qint64>(2 * s.vertical.videoKbps, 8000)), Output::recordV);
    // Handlers go in before the recorders are put where the ticks find them, so the first picture
    // or an early failure is not missed.
    watchRecording({h, v}, std::move(firstPicture));
    quint64 opening;
    std::shared_ptr<Recorder> oldH, oldV;
    {
        std::lock_guard guard(lock_);
        // The number marks whose recorders are in recH_ and recV_ while files open. A later start
        // replaces it and a stop zeroes it, so openRecording can tell that these are no longer its
        // own.
        opening = recordOpening_ = ++openings_;
        oldH = std::exchange(recH_, h);
        oldV = std::exchange(recV_, v);
    }
    // Recordings the caller left running are finished, never cut.
    finishDetached(oldH, oldV);
    {
        std::lock_guard guard(finishing_->lock);
        // Counted before the job is posted and taken back after openRecording is done. Otherwise
        // waitForRecordings could find nothing writing and report completion while an opening was
        // still queued.
        ++finishing_->opening;
    }
    opener_->post([this, opening, h, v, opened = std::move(opened)] {
        openRecording(opening, h, v, opened);
        {
            std::lock_guard guard(finishing_->lock);
            --finishing_->opening;
        }
        finishing_->changed.notify_all();
    });
    // After the opening: a recording that is slow to let go never delays the new one.
    collectFinished();
}

// The waiting form: it blocks until `opened` is called, which openRecording does once on either
// path. It must not be called on the opening thread, which would then wait for a job queued behind
// itself.
bool StreamEngine::startRecording(const QString &horizontal, const QString &vertical, const StreamSettings &s,
                                  QString *error)
{
    auto reason = std::make_shared<std::promise<QString>>();
    std::future<QString> told = reason->get_future();
    // The promise is held through a shared pointer because std::function needs a callable it can
    // copy, and a promise can only be moved.
    startRecording(horizontal, vertical, s, [reason](const QString &why) { reason->set_value(why); });
    const QString why = told.get();
    if (error)
        *error = why;
    return why.isEmpty();
}

void StreamEngine::watchRecording(const std::vector<std::shared_ptr<Recorder>> &recorders,
                                  std::function<void(qint64 msAgo)> firstPicture)
{
    // The recording's time runs from its first picture in a file, whichever version writes it first.
    auto told = std::make_shared<std::atomic<bool>>(false);
    for (const auto &r : recorders) {
        if (!r)
            continue;
        r->setOnError([this, path = r->path()](const QString &reason) {
            std::function<void(const QString &, const QString &)> tell;
            {
                // The handler is looked up when the failure happens, so one set after the
                // recording began is used too, and it is called without the lock.
                std::lock_guard guard(lock_);
                tell = onRecordingFailed_;
            }
            StreamLog::log(QStringLiteral("gravação falhou: %1 — %2").arg(QFileInfo(path).fileName(), reason));
            if (tell)
                tell(path, reason);
        });
        if (firstPicture)
            r->setOnFirstPicture([this, told, firstPicture](qint64 ms) {
                // Both recorders share the flag, and the exchange lets just the first of them
                // through. A picture stamped 4700 ms and told at 5000 ms gives 300; a negative
                // result becomes 0.
                if (!told->exchange(true))
                    firstPicture(std::max<qint64>(0, qint64((now() - t0_.load()) * 1000.0) - ms));
            });
    }
}

void StreamEngine::openRecording(quint64 opening, const std::shared_ptr<Recorder> &h,
                                 const std::shared_ptr<Recorder> &v,
                                 const std::function<void(const QString &)> &opened)
{
    beforeOpen();
    QString error;
    // The first failure fills `error`, which keeps the other version from being opened at all.
    for (const auto &r : {h, v})
        if (r && error.isEmpty() && !r->open(&error))
            r->abandon(error);
    if (error.isEmpty()) {
        // Reached when every version present has opened, so neither begins while the other could
        // still fail to open.
        for (const auto &r : {h, v})
            if (r)
                r->begin();
        {
            // Cleared only if the number is still this opening's; a newer recording may have put
            // its own there.
            std::lock_guard guard(lock_);
            if (recordOpening_ == opening)
                recordOpening_ = 0;
        }
        opened(QString());
        return;
    }
    // One version that cannot open: neither records.
    for (const auto &r : {h, v})
        if (r)
            r->abandon(QString());
    std::shared_ptr<Recorder> takenH, takenV;
    {
        std::lock_guard guard(lock_);
        // If the number has changed, recH_ and recV_ are empty or belong to a newer recording, and
        // taking them would end the wrong one. Whoever changed it finishes this pair.
        if (recordOpening_ == opening) {
            recordOpening_ = 0;
            takenH = std::move(recH_);
            takenV = std::move(recV_);
        }
    }
    // Begun files are closed and, empty, removed; a stop that came first tells its own.
    finishDetached(takenH, takenV);
    StreamLog::log(QStringLiteral("gravação não iniciou: ") + error);
    // Told last, when the failed pair is no longer in recH_ and recV_, so a caller may start again
    // straight away.
    opened(error);
}

// Both recorders are listed before either is finished. A finish may complete at once, and with the
// second not yet listed a waiter could take the recordings for done.
void StreamEngine::finishDetached(const std::shared_ptr<Recorder> &h, const std::shared_ptr<Recorder> &v)
{
    for (const auto &r : {h, v})
        if (r)
            finishing_->add(r);
    for (const auto &r : {h, v})
        if (r)
            // Counted as closed once its writer has closed (and, empty, removed) the begun file.
            r->finish([f = finishing_, raw = r.get()](const QString &, const QString &) {
                // The callbacks hold a plain pointer, since the list in finishing_ owns the
                // recorder until `closed` moves it on. A shared pointer here would make the
                // recorder keep itself alive.
                raw->afterWrites([f, raw] { f->closed(raw); });
            });
}

// True from the start call on, while the files are still being opened as well.
bool StreamEngine::recording() const
{
    std::lock_guard guard(lock_);
    return recH_ || recV_;
}

void StreamEngine::stopRecording(RecordingCompletion completion)
{
    std::shared_ptr<Recorder> h, v;
    {
        std::lock_guard guard(lock_);
        h = std::move(recH_);
        v = std::move(recV_);
        // An opening still under way finds its number gone and leaves the recorders to this stop.
        recordOpening_ = 0;
    }
    // Stopped before its files opened: nothing is recorded, and the completion says so.
    const qint64 stopMs = qint64((now() - t0_.load()) * 1000.0);
    for (const auto &r : {h, v})
        if (r) {
            r->abandon(QString());
            if (running_) // hand-driven ticks keep their own time
                r->endAt(stopMs);
        }
    for (const auto &r : {h, v})
        if (r)
            finishing_->add(r);
    for (const auto &r : {h, v}) {
        if (!r)
            continue;
        // The completion may run at once, here, or later on the writer's
        // thread; the recorder is released elsewhere, never on its own thread.
        r->finish([f = finishing_, raw = r.get(), completion](const QString &path, const QString &error) {
            StreamLog::log(QStringLiteral("gravação %1: %2 imagens, %3 descartadas")
                               .arg(QFileInfo(path).fileName())
                               .arg(raw->encodedPictures())
                               .arg(raw->droppedPictures()));
            // A length of 0 is kept for a recording with nothing in it; one that holds anything
            // reports at least 1 ms, however short it is.
            if (completion)
                completion(path, error, raw->recordedNothing() ? 0 : std::max<qint64>(raw->keptMs(), 1));
            // Comes after the completion, so once waitForRecordings sees the list empty, this
            // recording's completion has already returned.
            f->closed(raw);
        });
    }
}

void StreamEngine::Finishing::add(const std::shared_ptr<Recorder> &recorder)
{
    std::lock_guard guard(lock);
    writing.push_back(recorder);
}

// Moves the recorder from `writing` to `done` and does not release it, because this can run on the
// recorder's own writer thread; collectFinished releases it elsewhere. A recorder
// leaveStuckRecordings has already taken off the list is not found, and the call then just wakes
// the waiters.
void StreamEngine::Finishing::closed(const Recorder *recorder)
{
    std::lock_guard guard(lock);
    const auto it = std::find_if(writing.begin(), writing.end(), [recorder](const auto &r) { return r.get() == recorder; });
    if (it != writing.end()) {
        done.push_back(std::move(*it));
        writing.erase(it);
    }
    changed.notify_all();
}

void StreamEngine::collectFinished()
{
    std::vector<std::shared_ptr<Recorder>> done;
    {
        std::lock_guard guard(finishing_->lock);
        done.swap(finishing_->done);
    }
    // Each waits for its encoder and writer to stop: never on the caller's thread.
    if (!done.empty())
        opener_->post([done = std::move(done)]() mutable { done.clear(); });
}

// A negative timeout waits without limit, and 0 just looks. True means that nothing is writing and
// no opening is pending. Finished recorders are collected in either case, after the lock is
// released, since collectFinished takes it again.
bool StreamEngine::waitForRecordings(int timeoutMs)
{
    bool complete;
    {
        std::unique_lock guard(finishing_->lock);
        auto empty = [this] { return finishing_->writing.empty() && finishing_->opening == 0; };
        if (timeoutMs < 0) {
            finishing_->changed.wait(guard, empty);
            complete = true;
        } else {
            complete = finishing_->changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), empty);
        }
    }
    collectFinished();
    return complete;
}

void StreamEngine::setOnRecordingFailed(std::function<void(const QString &, const QString &)> handler)
{
    std::lock_guard guard(lock_);
    onRecordingFailed_ = std::move(handler);
}

void StreamEngine::feedVideo(const Frame &picture, YuvConverter &converter, H264Encoder *encoder,
                             Recorder *recorder, bool recorderTakes, qint64 ms)
{
    // The recorder is told of the picture it misses and then treated as absent. With no encoder
    // either, the conversion is saved as well.
    if (recorder && !recorderTakes) {
        recorder->skipPicture(ms);
        recorder = nullptr;
    }
    if (!encoder && !recorder)
        return;
    // One conversion serves the stream and the recording.
    const YuvPicture yuv = converter.convert(picture.bits(), picture.width(), picture.height(), picture.bytesPerLine());
    if (encoder)
        encoder->encode(yuv, ms);
    // The yield gave way already: a picture it lets through is kept.
    if (recorder)
        recorder->appendVideo(yuv, ms, true);
}

StreamEngine::OutputStats StreamEngine::outputStats(Output output) const
{
    std::shared_ptr<H264Encoder> encoder;
    std::shared_ptr<Recorder> recorder;
    {
        std::lock_guard guard(lock_);
        switch (output) {
        case Output::streamH: encoder = hEncoder_; break;
        case Output::streamV: encoder = vEncoder_; break;
        case Output::recordH: recorder = recH_; break;
        case Output::recordV: recorder = recV_; break;
        }
    }
    OutputStats out;
    if (encoder) {
        const H264Encoder::Stats s = encoder->stats();
        out = {s.delivered, s.dropped, 0, encoder->backlog()};
    } else if (recorder) {
        out = {recorder->encodedPictures(), recorder->droppedPictures(), recorder->skippedPictures(),
               recorder->backlog()};
    }
    return out;
}

// Encoders and recorders take their copy of the hook when they are made, so a new hook does not
// reach those already running.
void StreamEngine::setBeforeEncode(std::function<void(Output)> hook)
{
    std::lock_guard guard(lock_);
    beforeEncode_ = std::move(hook);
}

// Gathers each output's new drops on every call, but writes them out at most once in five seconds,
// and then only if there are some.
void StreamEngine::logDrops(double now)
{
    static constexpr double kEverySeconds = 5;
    const Output outputs[] = {Output::streamH, Output::streamV, Output::recordH, Output::recordV};
    for (size_t i = 0; i < 4; ++i) {
        // The counters are running totals, so the difference is added: 10 seen and 14 now adds 4.
        // If a new encoder shows 3 after 10 seen, all 3 are added.
        const quint64 dropped = outputStats(outputs[i]).dropped;
        // A smaller count belongs to an encoder or recording made since.
        droppedUnlogged_[i] += dropped >= droppedSeen_[i] ? dropped - droppedSeen_[i] : dropped;
        droppedSeen_[i] = dropped;
    }
    if (now - dropsLoggedAt_ < kEverySeconds)
        return;
    // Set even when there is nothing to report, so the first drop after a quiet spell may wait up
    // to five seconds for its line.
    dropsLoggedAt_ = now;
    if (std::all_of(droppedUnlogged_.begin(), droppedUnlogged_.end(), [](quint64 n) { return n == 0; }))
        return;
    StreamLog::log(QStringLiteral("imagens descartadas (sobrecarga) — transmissão: horizontal %1, vertical %2; "
                                  "gravação: horizontal %3, vertical %4")
                       .arg(droppedUnlogged_[0])
                       .arg(droppedUnlogged_[1])
                       .arg(droppedUnlogged_[2])
                       .arg(droppedUnlogged_[3]));
    droppedUnlogged_.fill(0);
}

// Stops the recordings and waits for them up to limitMs_, then cuts short whatever is still
// writing. The caller is blocked throughout and hears from `waiting`, if given, how much time is
// left.
void StreamEngine::finishRecordings(std::function<void(int msLeft)> waiting)
{
    calltrace::note(QStringLiteral("streamEngine.finishRecordings"));
    stopRecording(nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs_.load());
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int ms = int(std::max<qint64>(left.count(), 0));
        // With a callback the wait is split into slices of at most 100 ms so that the callback
        // gets its turn between them; without one, all the time left is used in one wait. At 0 ms
        // there is still one last look before the cut.
        if (waitForRecordings(waiting ? std::min(ms, 100) : ms))
            return;
        if (ms == 0)
            break;
        if (waiting)
            waiting(ms);
    }
    cutRecordings();
}

void StreamEngine::cutRecordings()
{
    std::vector<std::shared_ptr<Recorder>> writing;
    {
        std::lock_guard guard(finishing_->lock);
        // Copied and not taken: the cut recorders still report through `closed`, and the wait
        // below needs them on the list to know when they are done.
        writing = finishing_->writing;
    }
    if (writing.empty())
        return;
    for (const auto &r : writing) {
        // Sound is counted in blocks of a hundredth of a second for the log, so 250 lost blocks
        // read as 2.5 s.
        const Recorder::CutLoss lost = r->cutShort();
        StreamLog::log(QStringLiteral("gravação %1 fechada como estava ao sair, sem esperar pelo disco: "
                                      "%2 imagens e %3 s de som não chegaram ao arquivo")
                           .arg(QFileInfo(r->path()).fileName())
                           .arg(lost.pictures)
                           .arg(QString::number(lost.soundBlocks / 100.0, 'f', 1)));
    }
    // Even a cut recorder needs a moment to close its file; those not closed within graceMs_ are
    // left behind.
    if (!waitForRecordings(graceMs_.load()))
        leaveStuckRecordings();
}

// A disk that stalls for good (a stick pulled out) holds its writer in a
// write from which it may never return: its recorder is kept alive for it,
// and told nothing more, so the program still ends.
void StreamEngine::leaveStuckRecordings()
{
    std::vector<std::shared_ptr<Recorder>> stuck;
    {
        std::lock_guard guard(finishing_->lock);
        // Emptying the list lets later calls to waitForRecordings succeed, and the notice wakes
        // those already waiting.
        stuck.swap(finishing_->writing);
        finishing_->changed.notify_all();
    }
    for (const auto &r : stuck) {
        r->setOnError({});
        StreamLog::log(QStringLiteral("gravação %1: o disco não respondeu; o arquivo fica como o disco o deixar")
                           .arg(QFileInfo(r->path()).fileName()));
        // This extra reference keeps the count above zero for as long as the program runs, so the
        // destructor, which would wait for the stuck writer, does not run.
        new std::shared_ptr<Recorder>(r); // never released: its thread may still write
    }
}

// Read when a recording starts, so a hook set during a recording applies from the next one.
void StreamEngine::setBeforeWrite(std::function<void()> hook)
{
    std::lock_guard guard(lock_);
    beforeWrite_ = std::move(hook);
}

} // namespace tvx
