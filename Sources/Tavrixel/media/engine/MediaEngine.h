#pragma once

#include "core/MediaClock.h"
#include "core/SerialWorker.h"
#include "graphics/MediaFrameSource.h"
#include "media/engine/FrameConverter.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace tvx {

class MediaPlayer;

// The one media player: one video (through a MediaPlayer) or one still at a
// time. It hands the renderer the newest picture, converting each source
// frame once for every output and size, and sends the sound to the mixer
// through the audio router under "media:player".
//
// lock_ guards the references below it and is held only to read or swap
// them; decoding, conversion and file reads happen outside it. fetchLock_
// lets one frame fetch run at a time and is always taken before lock_.
class MediaEngine final : public MediaFrameSource {
public:
    struct Position {
        double current = 0;
        double duration = 0;
    };
    static constexpr QLatin1StringView audioKey{"media:player"};

    explicit MediaEngine(MediaClock &clock = MediaClock::system());
    ~MediaEngine() override;
    MediaEngine(const MediaEngine &) = delete;
    MediaEngine &operator=(const MediaEngine &) = delete;

    // Called on the player's thread with the player's serial when a video
    // plays to its end. Set once, before the first load.
    void setItemEnded(std::function<void(quint64 serial)> ended);

    // Prepares a video, paused; the previous picture stays until its first
    // frame. A still file is shown as a still. A file that cannot be played
    // is refused with the reason in Portuguese and nothing changes.
    std::optional<QString> loadVideo(const QString &path, double volume);
    // Drops any player and shows the picture once it is decoded, off the
    // caller's thread. A file that is no picture is refused with the reason
    // and nothing changes; one that fails later leaves no picture.
    std::optional<QString> showStill(const QString &path);
    void stop();

    Position position() const;
    void seek(double seconds);
    // The current video's player, to play, pause or set the volume of.
    std::shared_ptr<MediaPlayer> player() const;

    // The picture for the media-clock `time` of the asking output's frame
    // (0: now).
    QImage currentFrame(double time = 0) override;

private:
    void decodeStill(const QString &path, quint64 generation);
    void letGo(std::shared_ptr<MediaPlayer> player);

    MediaClock &clock_;
    std::mutex fetchLock_;
    // Guarded by fetchLock_:
    FrameConverter converter_;
    quint64 fetchedSerial_ = 0;
    quint64 fetchedNumber_ = 0;

    mutable std::mutex lock_;
    // Guarded by lock_:
    std::shared_ptr<MediaPlayer> player_;
    QImage still_;
    QImage lastFrame_;
    quint64 stillGeneration_ = 0;  // a still asked for later, or a stop, voids a decode
    std::shared_ptr<const std::function<void(quint64)>> itemEnded_;

    // Last, so it finishes before the fields its jobs touch go away.
    SerialWorker stillWorker_{QStringLiteral("tavrixel.still")};
};

} // namespace tvx
