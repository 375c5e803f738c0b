#pragma once

#include "devices/FrameSlot.h"
#include "core/StreamSettings.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Owns every open capture feed and decides which are open: the sources and
// channels of the stream settings name the inputs; `reconcile` opens what they
// need, closes what they no longer need and leaves every other feed running.
namespace tvx {

class CaptureBackend;
class CameraFeed;
class AudioInputFeed;
class DeckLinkFeed;
class NDIFeed;

class CaptureHub final {
public:
    // Receives a source key and that input's 48 kHz sound, one array per channel.
    using Sink = std::function<void(const QString &key, const std::vector<std::vector<float>> &channels)>;

    // Without a backend the cameras and audio inputs come from Qt Multimedia.
    explicit CaptureHub(Sink sink, std::shared_ptr<CaptureBackend> backend = nullptr);
    ~CaptureHub();
    CaptureHub(const CaptureHub &) = delete;
    CaptureHub &operator=(const CaptureHub &) = delete;

    void reconcile(const std::vector<VideoSource> &sources, const std::vector<AudioChannel> &channels);
    // The slot behind a source; none for black, no source, or a feed that is not open.
    // A reader may keep it after the feed closed: the feed empties it.
    std::shared_ptr<FrameSlot> slot(const std::optional<VideoSource> &source) const;
    // How many channels an input delivers (bounds the channel form's first channel).
    int channelCount(const QString &deviceID) const;
    // Closes every feed and waits for the NDI receive threads, also those of
    // feeds closed before; the errors and preferUHD stay.
    void stopAll();

    // Camera feeds opened from now on ask for 3840 x 2160.
    void setPreferUHD(bool on);
    bool preferUHD() const;

    // The failures of the last reconcile, in order; and joined with " · ".
    QStringList errors() const;
    QString errorText() const;

    // Told, on a capture thread, when an open camera or audio input goes away.
    // Its feed is closed and tried again by the next reconcile; the other feeds run on.
    using ProblemHandler = std::function<void(const QString &text)>;
    void setProblemHandler(ProblemHandler handler);

private:
    void closeAllLocked();
    void reportLost(const QString &text);

    mutable std::mutex lock_;
    Sink sink_;
    std::shared_ptr<CaptureBackend> backend_;
    QHash<QString, std::shared_ptr<CameraFeed>> videoFeeds_;
    QHash<QString, std::shared_ptr<AudioInputFeed>> audioFeeds_;
    QHash<QString, std::shared_ptr<DeckLinkFeed>> deckLinks_;
    QHash<QString, std::shared_ptr<NDIFeed>> ndiFeeds_;
    std::vector<std::shared_ptr<NDIFeed>> closedNdi_; // stopped, their threads not yet joined
    QStringList errors_;
    bool preferUHD_ = false;
    std::mutex problemLock_; // never the hub's lock: capture threads take it
    ProblemHandler problem_;
};

} // namespace tvx
