/*
 * Keeps the set of open input feeds in step with what the video sources and mixer channels ask
 * for. `reconcile` gathers the wanted inputs by type, closes feeds that are unwanted or lost,
 * opens the missing ones and collects the failures as texts. Feeds, errors and the UHD preference
 * are guarded by `lock_`. The handler for lost devices has its own `problemLock_`, because those
 * reports come from capture threads. NDI feeds close in two steps: stopped at once, then kept
 * aside until they have finished or are joined.
 */
#include "devices/CaptureHub.h"

#include "devices/AudioInputFeed.h"
#include "devices/CameraFeed.h"
#include "devices/CaptureBackend.h"
#include "devices/DeckLinkFeed.h"
#include "devices/DeviceCatalog.h"
#include "devices/NDIFeed.h"

#include <QSet>

namespace tvx {

namespace {

constexpr QLatin1StringView kDeckLinkPrefix("decklink:");
constexpr QLatin1StringView kNDIPrefix("ndi:");
constexpr QLatin1StringView kMediaPrefix("media:");

// Sets, so an input used by several sources or channels is opened once. The two audio sets hold
// the names whose sound is wanted.
struct Wanted {
    QSet<QString> cameras, audioInputs, deckLinks, deckLinkAudio, ndis, ndiAudio;
    QHash<QString, QString> labels; // a camera or audio input by the name the operator gave it
};

// A feed's failure, naming the input it is about.
QString naming(QString text, const QString &name)
{
    if (name.isEmpty())
        return text;
    // Moves the name inside the sentence: "Falhou." with "Cam 1" becomes "Falhou (Cam 1)".
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text + QStringLiteral(" (") + name + QLatin1Char(')');
}

Wanted wantedBy(const std::vector<VideoSource> &sources, const std::vector<AudioChannel> &channels)
{
    Wanted w;
    for (const VideoSource &s : sources) {
        switch (s.kind) {
        case VideoSourceKind::capture:
            w.cameras.insert(s.deviceID);
            // The first source using a device gives it its label; later ones do not replace it.
            if (!w.labels.contains(s.deviceID))
                w.labels.insert(s.deviceID, s.name);
            break;
        case VideoSourceKind::decklink: w.deckLinks.insert(s.deviceID); break;
        case VideoSourceKind::ndi: w.ndis.insert(s.deviceID); break;
        case VideoSourceKind::black: break;
        }
    }
    for (const AudioChannel &c : channels) {
        const QString &id = c.deviceID;
        // The prefix is cut off because these feeds are stored by bare name: "decklink:Cam 1" is
        // kept as "Cam 1".
        if (id.startsWith(kDeckLinkPrefix))
            w.deckLinkAudio.insert(id.mid(kDeckLinkPrefix.size()));
        else if (id.startsWith(kNDIPrefix))
            w.ndiAudio.insert(id.mid(kNDIPrefix.size()));
        else if (!id.isEmpty() && !id.startsWith(kMediaPrefix)) {
            // What is left is an id of the capture framework. Empty ids and `media:` keys open no
            // feed here.
            w.audioInputs.insert(id);
            if (!w.labels.contains(id))
                w.labels.insert(id, c.name);
        }
    }
    // An input wanted only for its sound still needs a feed, so the audio names join the full
    // sets.
    w.deckLinks.unite(w.deckLinkAudio);
    w.ndis.unite(w.ndiAudio);
    return w;
}

// The device's own name where the framework lists it, else the operator's.
QString deviceLabel(const std::vector<CaptureDeviceInfo> &devices, const QString &id, const Wanted &w)
{
    for (const CaptureDeviceInfo &d : devices)
        if (d.id == id)
            return d.name;
    // Falls back to the id itself if the operator gave no name either.
    return w.labels.value(id, id);
}

template <typename Feed>
bool isLost(const Feed &feed)
{
    // Chosen at compile time: a feed type without a `lost()` method counts as never lost.
    if constexpr (requires { feed.lost(); })
        return feed.lost();
    return false;
}

// Closes the feeds nobody wants any more, and those whose device went away,
// with `close` for each.
template <typename Map, typename Close>
void closeUnwanted(Map &feeds, const QSet<QString> &wanted, Close close)
{
    for (auto it = feeds.begin(); it != feeds.end();) {
        if (wanted.contains(it.key()) && !isLost(*it.value())) {
            ++it;
            continue;
        }
        // Closed before erasing, while the map still keeps the feed alive. `erase` returns the
        // next position, so the loop does not advance by itself.
        close(*it.value());
        it = feeds.erase(it);
    }
}

} // namespace

CaptureHub::CaptureHub(Sink sink, std::shared_ptr<CaptureBackend> backend)
    : sink_(std::move(sink)), backend_(std::move(backend))
{
}

CaptureHub::~CaptureHub() { stopAll(); }

// Can be called repeatedly: feeds still wanted and not lost keep running untouched. A feed that
// fails to start is not stored, so the next call tries it again.
void CaptureHub::reconcile(const std::vector<VideoSource> &sources, const std::vector<AudioChannel> &channels)
{
    std::lock_guard guard(lock_);
    // The list describes the latest call only.
    errors_.clear();
    const Wanted wanted = wantedBy(sources, channels);
    // The system backend is made only when a camera or audio input is wanted. Otherwise `backend_`
    // may stay null, which is why the device listings below are skipped for empty sets.
    if (!backend_ && (!wanted.cameras.isEmpty() || !wanted.audioInputs.isEmpty()))
        backend_ = CaptureBackend::system();

    // Cameras.
    closeUnwanted(videoFeeds_, wanted.cameras, [](CameraFeed &f) { f.stop(); });
    const auto cameras = wanted.cameras.isEmpty() ? std::vector<CaptureDeviceInfo>() : backend_->videoDevices();
    for (const QString &id : wanted.cameras) {
        if (videoFeeds_.contains(id))
            continue;
        const QString label = deviceLabel(cameras, id, wanted);
        auto feed = std::make_shared<CameraFeed>(backend_);
        // The callback runs on the capture thread and goes only to `reportLost`, which does not
        // take `lock_`. The lost feed stays in the map until the next `reconcile` closes it and
        // tries to open it afresh.
        if (auto error = feed->start(id, preferUHD_, [this, label] {
                reportLost(naming(QStringLiteral("Câmera/dispositivo desconectado"), label));
            }))
            errors_.append(naming(error->text, label));
        else
            videoFeeds_.insert(id, feed);
    }

    // Audio inputs.
    closeUnwanted(audioFeeds_, wanted.audioInputs, [](AudioInputFeed &f) { f.stop(); });
    const auto inputs = wanted.audioInputs.isEmpty() ? std::vector<CaptureDeviceInfo>() : backend_->audioDevices();
    for (const QString &id : wanted.audioInputs) {
        if (audioFeeds_.contains(id))
            continue;
        const QString label = deviceLabel(inputs, id, wanted);
        // The framework id doubles as the key under which the sink receives the sound.
        auto feed = std::make_shared<AudioInputFeed>(id, sink_, backend_);
        if (auto error = feed->start(id, [this, label] {
                reportLost(naming(QStringLiteral("Entrada de áudio desconectada"), label));
            }))
            errors_.append(naming(error->text, label));
        else
            audioFeeds_.insert(id, feed);
    }

    // DeckLink inputs: one feed per name, whether pictures, sound or both want it.
    closeUnwanted(deckLinks_, wanted.deckLinks, [](DeckLinkFeed &f) { f.stop(); });
    for (const QString &name : wanted.deckLinks) {
        if (deckLinks_.contains(name))
            continue;
        // The driver index is looked up from the name at each opening; the name is what the
        // settings keep.
        const auto index = DeviceCatalog::deckLinkIndex(name);
        if (!index) {
            errors_.append(captureerror::deckLinkNotFound(name));
            continue;
        }
        auto feed = std::make_shared<DeckLinkFeed>(*index, sourcekey::deckLink(name));
        if (auto error = feed->start())
            errors_.append(naming(error->text, name));
        else
            deckLinks_.insert(name, feed);
    }
    // Set on every pass, so a feed that is already open gains or loses its sound without being
    // reopened. An empty sink turns the sound off.
    for (auto it = deckLinks_.begin(); it != deckLinks_.end(); ++it)
        it.value()->setSink(wanted.deckLinkAudio.contains(it.key()) ? sink_ : Sink());

    // NDI sources.
    std::erase_if(closedNdi_, [](const std::shared_ptr<NDIFeed> &f) { return !f->running() && f.use_count() == 1; });
    // Nothing waits for the feed here. `closedNdi_` keeps it alive after the map drops it, and a
    // later call discards it once it has stopped running and nobody else holds it.
    closeUnwanted(ndiFeeds_, wanted.ndis, [this](NDIFeed &f) {
        f.stop();
        closedNdi_.push_back(f.shared_from_this());
    });
    for (const QString &name : wanted.ndis) {
        if (ndiFeeds_.contains(name))
            continue;
        auto feed = std::make_shared<NDIFeed>(name);
        if (auto error = feed->start())
            errors_.append(error->text);
        else
            ndiFeeds_.insert(name, feed);
    }
    // Same switch as for DeckLink: sound follows the channels while pictures go on.
    for (auto it = ndiFeeds_.begin(); it != ndiFeeds_.end(); ++it)
        it.value()->setSink(wanted.ndiAudio.contains(it.key()) ? sink_ : Sink());
}

// The shared pointer lets a caller keep the slot after its feed is closed. Null for no source, for
// black, and for an input that is not open.
std::shared_ptr<FrameSlot> CaptureHub::slot(const std::optional<VideoSource> &source) const
{
    if (!source)
        return nullptr;
    std::lock_guard guard(lock_);
    const QString &id = source->deviceID;
    switch (source->kind) {
    case VideoSourceKind::capture:
        if (auto feed = videoFeeds_.value(id))
            return feed->slot();
        break;
    case VideoSourceKind::decklink:
        if (auto feed = deckLinks_.value(id))
            return feed->slot();
        break;
    case VideoSourceKind::ndi:
        if (auto feed = ndiFeeds_.value(id))
            return feed->slot();
        break;
    case VideoSourceKind::black: break;
    }
    return nullptr;
}

int CaptureHub::channelCount(const QString &deviceID) const
{
    std::lock_guard guard(lock_);
    // These report two channels whether or not a feed is open.
    if (deviceID.startsWith(kDeckLinkPrefix) || deviceID.startsWith(kMediaPrefix))
        return 2;
    if (deviceID.startsWith(kNDIPrefix)) {
        const auto feed = ndiFeeds_.value(deviceID.mid(kNDIPrefix.size()));
        // An NDI source with no open feed is taken as stereo.
        return feed ? feed->channelCount() : 2;
    }
    const auto feed = audioFeeds_.value(deviceID);
    // 0 means the input is not open or has delivered no sound yet.
    return feed ? feed->channelCount() : 0;
}

void CaptureHub::stopAll()
{
    std::lock_guard guard(lock_);
    closeAllLocked();
}

// The caller must hold `lock_`.
void CaptureHub::closeAllLocked()
{
    for (auto &feed : videoFeeds_)
        feed->stop();
    for (auto &feed : audioFeeds_)
        feed->stop();
    for (auto &feed : deckLinks_)
        feed->stop();
    for (auto &feed : ndiFeeds_) {
        feed->stop();
        // Joins the feeds set aside by earlier calls. All are told to stop before the first join,
        // so they can finish side by side.
        closedNdi_.push_back(feed);
    }
    // Every receive thread ends before the runtime can be unloaded.
    for (auto &feed : closedNdi_)
        feed->join();
    closedNdi_.clear();
    videoFeeds_.clear();
    audioFeeds_.clear();
    deckLinks_.clear();
    ndiFeeds_.clear();
}

void CaptureHub::setPreferUHD(bool on)
{
    std::lock_guard guard(lock_);
    // Read only when a camera is opened, so cameras already running keep their setting.
    preferUHD_ = on;
}

bool CaptureHub::preferUHD() const
{
    std::lock_guard guard(lock_);
    return preferUHD_;
}

QStringList CaptureHub::errors() const
{
    std::lock_guard guard(lock_);
    return errors_;
}

void CaptureHub::setProblemHandler(ProblemHandler handler)
{
    std::lock_guard guard(problemLock_);
    problem_ = std::move(handler);
}

void CaptureHub::reportLost(const QString &text)
{
    ProblemHandler handler;
    {
        std::lock_guard guard(problemLock_);
        // Copied under the lock and called outside it, so a slow handler does not hold up
        // `setProblemHandler`. A handler just replaced may therefore still get one last report.
        handler = problem_;
    }
    if (handler)
        handler(text);
}

QString CaptureHub::errorText() const
{
    std::lock_guard guard(lock_);
    return errors_.join(QStringLiteral(" · "));
}

} // namespace tvx
