#include "media/engine/MediaEngine.h"

#include "core/CallTrace.h"
#include "media/engine/MediaAudioTap.h"
#include "media/engine/MediaFiles.h"
#include "media/engine/MediaPlayer.h"
#include "media/engine/StillImage.h"

#include <cmath>

namespace tvx {

namespace {
double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }
} // namespace

MediaEngine::MediaEngine(MediaClock &clock) : clock_(clock) {}

MediaEngine::~MediaEngine()
{
    std::shared_ptr<MediaPlayer> player;
    {
        std::lock_guard guard(lock_);
        ++stillGeneration_;  // a decode still waiting is not wanted any more
        player = std::move(player_);
    }
}

void MediaEngine::setItemEnded(std::function<void(quint64)> ended)
{
    auto shared = std::make_shared<const std::function<void(quint64)>>(std::move(ended));
    std::lock_guard guard(lock_);
    itemEnded_ = std::move(shared);
}

std::optional<QString> MediaEngine::loadVideo(const QString &path, double volume)
{
    if (MediaFiles::isStill(path))
        return showStill(path);
    QString why;
    std::shared_ptr<MediaPlayer> next = MediaPlayer::open(path, clock_, &why);
    if (!next)
        return why;
    next->setVolume(volume);
    MediaAudioTap::attach(*next, audioKey);
    std::shared_ptr<const std::function<void(quint64)>> ended;
    {
        std::lock_guard guard(lock_);
        ended = itemEnded_;
    }
    // The relay holds no reference to the engine, so a player that outlives
    // it (held by a drawing thread) never calls into it.
    next->setEnded([ended, serial = next->serial()] {
        if (ended && *ended)
            (*ended)(serial);
    });
    std::shared_ptr<MediaPlayer> previous;
    {
        std::lock_guard guard(lock_);
        previous = std::exchange(player_, next);
        still_ = QImage();
        ++stillGeneration_;
        // A sound file has no picture of its own; an older one would
        // otherwise stay on air for its whole length.
        if (!next->hasVideo())
            lastFrame_ = QImage();
    }
    if (previous)
        previous->pause();
    return std::nullopt;
}

std::optional<QString> MediaEngine::showStill(const QString &path)
{
    if (std::optional<QString> why = StillImage::check(path))
        return why;
    std::shared_ptr<MediaPlayer> previous;
    quint64 generation = 0;
    {
        std::lock_guard guard(lock_);
        previous = std::move(player_);
        generation = ++stillGeneration_;
    }
    stillWorker_.post([this, path, generation] { decodeStill(path, generation); });
    if (previous)
        previous->pause();
    return std::nullopt;
}

void MediaEngine::decodeStill(const QString &path, quint64 generation)
{
    {
        std::lock_guard guard(lock_);
        if (generation != stillGeneration_)
            return;
    }
    const QImage image = StillImage::load(path);
    std::lock_guard guard(lock_);
    if (generation == stillGeneration_) {
        still_ = image;
        lastFrame_ = image;
    }
}

void MediaEngine::stop()
{
    calltrace::note(QStringLiteral("media.stop"));
    std::shared_ptr<MediaPlayer> player;
    {
        std::lock_guard guard(lock_);
        player = std::move(player_);
        still_ = QImage();
        lastFrame_ = QImage();
        ++stillGeneration_;
    }
    if (player)
        player->pause();
}

MediaEngine::Position MediaEngine::position() const
{
    const std::shared_ptr<MediaPlayer> p = player();
    if (!p)
        return {};
    return {finiteOrZero(p->currentTime()), finiteOrZero(p->duration())};
}

void MediaEngine::seek(double seconds)
{
    if (const std::shared_ptr<MediaPlayer> p = player())
        p->seek(seconds);
}

std::shared_ptr<MediaPlayer> MediaEngine::player() const
{
    std::lock_guard guard(lock_);
    return player_;
}

QImage MediaEngine::currentFrame(double time)
{
    std::shared_ptr<MediaPlayer> player;
    {
        std::lock_guard guard(lock_);
        if (!still_.isNull())
            return still_;
        if (!player_)
            return lastFrame_;
        player = player_;
    }
    {
        std::lock_guard fetch(fetchLock_);
        const MediaPlayer::Picture picture = player->frameAt(time);
        if (picture.frame && (picture.number != fetchedNumber_ || player->serial() != fetchedSerial_)) {
            fetchedNumber_ = picture.number;
            fetchedSerial_ = player->serial();
            const QImage image = converter_.convert(picture.frame.get(), player->rotation());
            std::lock_guard guard(lock_);
            // A stop or a new load meanwhile wins over this late frame.
            if (!image.isNull() && player_ == player)
                lastFrame_ = image;
        }
    }
    std::lock_guard guard(lock_);
    if (player_ == player)
        player.reset(); // not the last reference: the engine's cannot go while the lock is held
    else
        letGo(std::move(player));
    return lastFrame_;
}

// A player stopped while a drawing thread held it would be released by that
// thread, joining its decoder inside the draw lock: the still worker takes
// that last reference instead.
void MediaEngine::letGo(std::shared_ptr<MediaPlayer> player)
{
    stillWorker_.post([player = std::move(player)]() mutable { player.reset(); });
}

} // namespace tvx
