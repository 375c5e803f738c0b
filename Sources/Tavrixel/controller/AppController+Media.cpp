// Media on air: what the player plays and when, the commercial break with
// its countdown, the push of the settings to the air and the two overlays.
#include "controller/AppController.h"

#include "graphics/EditTarget.h"
#include "graphics/GraphicsState.h"
#include "graphics/Renderer.h"
#include "media/MediaEngine.h"
#include "media/MediaFiles.h"
#include "media/MediaPlayback.h"
#include "media/MediaPlayer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

// Returns a reference into `m`, so the settings passed in must outlive the result.
const std::vector<MediaItem> &listOf(const MediaSettings &m, bool ads)
{
    return ads ? m.ads : m.playlist;
}

// An empty id and an id that is not in the list give the same empty answer, which callers take to
// mean that the item is gone.
std::optional<size_t> indexOf(const std::vector<MediaItem> &list, const std::optional<QUuid> &id)
{
    if (!id)
        return std::nullopt;
    const auto it = std::find_if(list.begin(), list.end(), [&](const MediaItem &i) { return i.id == *id; });
    return it == list.end() ? std::nullopt : std::optional<size_t>(size_t(it - list.begin()));
}

// A hand-edited fade time that is no time fades at once.
double fadeLength(const MediaSettings &m)
{
    return std::isfinite(m.fadeSeconds) ? std::clamp(m.fadeSeconds, 0.0, 60.0) : 0.0;
}

// Asked again at every start, so a file that was removed or became unreadable since it was added
// is noticed. A directory does not count.
bool fileThere(const MediaItem &item)
{
    const QFileInfo file(item.path);
    return file.isFile() && file.isReadable();
}

// Either the stored kind or the path is enough, so an item not stored as an image is still shown
// as a still when its path says so.
bool isStillItem(const MediaItem &item)
{
    return item.kind == MediaKind::image || MediaFiles::isStill(item.path);
}

} // namespace

// ---- set-up and push ----------------------------------------------------------

void AppController::setupMedia()
{
    // The renderer gets the bare address of the engine, so the engine must live as long as the
    // renderer may ask it for pictures.
    renderer()->setMediaSource(&mediaEngine());
    pushMedia();
    // The end comes on the player's thread; only the main thread decides
    // whether it is still the end of what plays.
    QPointer<AppController> self(this);
    // The player's thread only queues a call to the main thread, where `self` is tested. If the
    // controller is destroyed before the call runs, the pointer is null and the end is dropped.
    mediaEngine_->setItemEnded([self](quint64 serial) {
        QMetaObject::invokeMethod(qApp, [self, serial] {
            if (self)
                self->mediaPlayerEnded(serial);
        }, Qt::QueuedConnection);
    });
}

// An end can still be in the queue when another item has been loaded. Its serial then differs from
// that of the current player and it is ignored; otherwise it would cut the new item short.
void AppController::mediaPlayerEnded(quint64 serial)
{
    const std::shared_ptr<MediaPlayer> player = mediaEngine_->player();
    if (player && player->serial() == serial)
        mediaItemEnded();
}

void AppController::pushMedia()
{
    const MediaSettings &m = media_.settings();
    const double now = mediaNow();
    writeOnAir([&m, now](GraphicsState &g) { g.media.takeLook(m, now); });
    if (const std::shared_ptr<MediaPlayer> player = mediaEngine_->player())
        player->setVolume(m.volume);
}

// ---- playback -------------------------------------------------------------------

std::optional<QString> AppController::startMedia(const QUuid &id, bool fromAds)
{
    // A copy, because `list` and `item` below point into it and must hold while the state of
    // media_ changes.
    const MediaSettings m = media_.settings();
    const std::vector<MediaItem> &list = listOf(m, fromAds);
    const std::optional<size_t> index = indexOf(list, id);
    if (!index)
        return std::nullopt;
    const MediaItem &item = list[*index];
    // The file check and the engine's answer come before any change to media_ or the ticket. A
    // refused item therefore leaves the recorded on-air state as it was and only returns the
    // reason.
    if (!fileThere(item))
        return QStringLiteral("Arquivo não encontrado: ") + item.name;
    const bool still = isStillItem(item);
    const std::optional<QString> refused =
        still ? mediaEngine_->showStill(item.path) : mediaEngine_->loadVideo(item.path, m.volume);
    if (refused)
        return QStringLiteral("Não consegui reproduzir %1: %2.").arg(item.name, *refused);

    // Retires the timer of a still shown before, and also the delayed engine stop from
    // stopMedia(), which would otherwise stop this new item.
    const Ticket ticket = mediaGeneration_.renew();
    media_.setNowPlaying(item.id);
    media_.setPlayingFromAds(fromAds);
    media_.setPaused(false);
    // A still has no end of its own, so a timer calls mediaItemEnded(); for a video that call
    // comes from the player through mediaPlayerEnded().
    if (still) {
        // A still paused when its time is up stays until the operator acts.
        scheduler_->after(MediaPlayback::imageTime(item, m.imageSeconds), this, ticket, [this] {
            if (!media_.paused())
                mediaItemEnded();
        });
    } else if (const std::shared_ptr<MediaPlayer> player = mediaEngine_->player()) {
        player->play();
    }

    const double now = mediaNow();
    // Read before setOnAir(true), or it would always be false. Only the first item fades in; one
    // that follows another on air replaces it without a new fade.
    const bool fadeIn = !media_.onAir();
    media_.setOnAir(true);
    const double fade = fadeLength(m);
    // Only what can play and has a length counts towards the return.
    const double left = fromAds ? MediaPlayback::breakRemaining(m.ads, *index, fileThere) : 0;
    // The end time is set for each commercial, whether or not the countdown is shown: 35 s left at
    // media time 100 gives an end of 135. Resetting the held value drops a pause left from the
    // item before.
    const bool countdown = fromAds && m.adCountdown;
    writeOnAir([=](GraphicsState &g) {
        if (fadeIn) {
            g.media.fade = Fade{};
            g.media.fade.go(1, now, fade);
        }
        g.media.countdownOn = countdown;
        g.media.countdownHeld.reset();
        if (fromAds)
            g.media.countdownEnd = now + left;
    });
    return std::nullopt;
}

// Start on the operator's request: a failure becomes an error message and nothing is skipped. The
// automatic path through advanceMedia() reports in the status text instead.
void AppController::playMedia(const QUuid &id, bool fromAds)
{
    if (const std::optional<QString> why = startMedia(id, fromAds))
        setErrorMessage(*why);
    else if (!media_.status().isEmpty())
        media_.setStatus({});  // the operator has moved on from the skip it told of
}

// Plays the first item from `index` on that starts. If index 2 is refused and 3 starts, the status
// tells of 2; after several skips only the last reason remains. An index equal to the list size
// goes straight to stopMedia().
void AppController::advanceMedia(size_t index, bool fromAds)
{
    const std::vector<MediaItem> list = listOf(media_.settings(), fromAds);
    for (size_t k = index; k < list.size(); ++k) {
        const std::optional<QString> why = startMedia(list[k].id, fromAds);
        if (!why)
            return;
        media_.setStatus(QStringLiteral("Item pulado. ") + *why);
    }
    stopMedia();
}

void AppController::stopMedia()
{
    // Cancels the timer of a still, and guards the delayed clean-up below, which is dropped if a
    // new item starts during the fade.
    const Ticket ticket = mediaGeneration_.renew();
    const double now = mediaNow();
    const double fade = fadeLength(media_.settings());
    writeOnAir([=](GraphicsState &g) { g.media.fade.go(0, now, fade); });
    media_.setOnAir(false);
    media_.setPaused(false);
    // The engine runs on until the picture has faded out: a fade of 0.5 s stops it after 0.6 s.
    // The on-air flag falls at once, but nowPlaying and the countdown stay until then.
    scheduler_->after(fade + 0.1, this, ticket, [this] {
        mediaEngine_->stop();
        media_.setNowPlaying(std::nullopt);
        writeOnAir([](GraphicsState &g) {
            g.media.countdownOn = false;
            g.media.countdownHeld.reset();
        });
    });
}

// Common end for videos and stills. Commercials are dealt with first, so the loop and end-action
// settings act only on the playlist.
void AppController::mediaItemEnded()
{
    const std::optional<QUuid> playing = media_.nowPlaying();
    if (!playing)
        return;
    const MediaSettings m = media_.settings();
    const bool ads = media_.playingFromAds();
    const std::vector<MediaItem> &list = listOf(m, ads);
    const std::optional<size_t> i = indexOf(list, playing);
    if (ads) {
        // The break ends by itself after its last item.
        i ? advanceMedia(*i + 1, true) : stopMedia();
        return;
    }
    if (m.loopItem) {
        const std::shared_ptr<MediaPlayer> player = mediaEngine_->player();
        // A video is rewound in the same player, with no reload and no new ticket. A still goes
        // through startMedia() again, because it needs a fresh timer.
        if (i && !isStillItem(list[*i]) && player) {
            player->seek(0);
            player->play();
        } else if (i) {
            if (const std::optional<QString> why = startMedia(*playing, false)) {
                media_.setStatus(why.value());
                stopMedia();
            }
        }
        return;
    }
    switch (m.endAction) {
    case MediaEndAction::next:
        i ? advanceMedia(*i + 1, false) : stopMedia();
        return;
    case MediaEndAction::stop:
        stopMedia();
        return;
    // Changes nothing: the item remains on air and recorded as playing until the operator acts.
    case MediaEndAction::hold:
        return;
    }
}

void AppController::nextMedia()
{
    const std::optional<QUuid> playing = media_.nowPlaying();
    if (!playing)
        return;
    const bool ads = media_.playingFromAds();
    const std::vector<MediaItem> list = listOf(media_.settings(), ads);
    const std::optional<size_t> i = indexOf(list, playing);
    // Goes through playMedia(), so a missing next file gives an error and the current item carries
    // on, whereas advanceMedia() would skip it. After the last item the media stops.
    if (i && *i + 1 < list.size())
        playMedia(list[*i + 1].id, ads);
    else
        stopMedia();
}

void AppController::toggleMediaOnAir()
{
    // Whatever is on air is stopped, a commercial too. Otherwise the choice falls on the selected
    // item, then the last one playing, then the first in the playlist; an empty playlist does
    // nothing.
    if (media_.onAir()) {
        stopMedia();
        return;
    }
    const std::vector<MediaItem> &list = media_.settings().playlist;
    std::optional<size_t> chosen = indexOf(list, media_.selection());
    if (!chosen)
        chosen = indexOf(list, media_.nowPlaying());
    if (!chosen && !list.empty())
        chosen = 0;
    if (chosen)
        playMedia(list[*chosen].id, false);
}

void AppController::takeSelectedMedia()
{
    const std::vector<MediaItem> &list = media_.settings().playlist;
    std::optional<QUuid> target = media_.selection();
    if (!target && !list.empty())
        target = list.front().id;
    if (!target)
        return;
    // Stops only when this very item is playing from the playlist. With another item or a
    // commercial on air, the target is started in its place.
    if (media_.onAir() && media_.nowPlaying() == target && !media_.playingFromAds())
        stopMedia();
    else
        playMedia(*target, false);
}

void AppController::stepMediaSelection(int step)
{
    const std::vector<MediaItem> &list = media_.settings().playlist;
    const std::optional<size_t> next = MediaPlayback::steppedSelection(
        indexOf(list, media_.selection()), indexOf(list, media_.nowPlaying()), list.size(), step);
    // With no answer the selection stays. Otherwise the index is used without a check and must lie
    // inside this list.
    if (next)
        media_.setSelection(list[*next].id);
}

void AppController::toggleMediaPause()
{
    if (!media_.onAir())
        return;
    const bool pause = !media_.paused();
    if (const std::shared_ptr<MediaPlayer> player = mediaEngine_->player())
        pause ? player->pause() : player->play();
    // The timer of a still keeps running during a pause and looks at this flag when it fires, so a
    // still paused at that moment stays up and does not advance by itself afterwards.
    media_.setPaused(pause);
    // The return to the programme waits while the break is paused.
    const double now = mediaNow();
    writeOnAir([=](GraphicsState &g) { g.media.holdCountdown(pause, now); });
}

void AppController::startAdBreak()
{
    const std::vector<MediaItem> &ads = media_.settings().ads;
    if (ads.empty()) {
        setErrorMessage(QStringLiteral("Adicione vídeos ou imagens na lista de comerciais."));
        return;
    }
    // Only the first commercial is started here; the following ones come through mediaItemEnded()
    // because fromAds is true.
    playMedia(ads.front().id, true);
}

double AppController::adBreakTotal() const
{
    // Adds up the list without a file check, while the time left in startMedia() is given
    // fileThere, so the two can differ when a file is missing.
    return MediaPlayback::adBreakTotal(media_.settings().ads);
}

// ---- overlays --------------------------------------------------------------------

void AppController::toggleSponsors()
{
    applyEditIfEditing({EditTarget::sponsors});
    const bool on = !media_.sponsorsOn();
    media_.setSponsorsOn(on);
    const double now = mediaNow();
    // The overlays take their animation length from the match theme and not from the media fade
    // time.
    const double anim = football().match().theme.animSeconds;
    writeOnAir([=](GraphicsState &g) { g.media.showSponsors(on, now, anim); });
}

void AppController::toggleLFrame()
{
    applyEditIfEditing({EditTarget::lframe});
    const bool on = !media_.lframeOn();
    media_.setLframeOn(on);
    const double now = mediaNow();
    const double anim = football().match().theme.animSeconds;
    writeOnAir([=](GraphicsState &g) { g.media.showLFrame(on, now, anim); });
}

void AppController::clearMediaGraphics()
{
    // Each state is tested first because the toggles flip it: calling them blindly would switch on
    // an overlay that was off.
    if (media_.onAir())
        stopMedia();
    if (media_.sponsorsOn())
        toggleSponsors();
    if (media_.lframeOn())
        toggleLFrame();
}

} // namespace tvx
