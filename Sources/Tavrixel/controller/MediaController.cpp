// Media on air: what the player plays and when, the commercial break with
// its countdown, the push of the settings to the air and the two overlays.
#include "controller/MediaController.h"

#include "core/Scheduler.h"
#include "graphics/renderer/EditTarget.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "media/MediaGraphics.h"
#include "media/MediaPlayback.h"
#include "media/engine/MediaEngine.h"
#include "media/engine/MediaFiles.h"
#include "media/engine/MediaPlayer.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

// The reference points into `m`, so `m` must outlive every use of it. Code that writes state while
// it walks the list takes a copy first.
const std::vector<MediaItem> &listOf(const MediaSettings &m, bool ads)
{
    return ads ? m.ads : m.playlist;
}

// Gives none both for a missing id and for an id that has left the list, so callers treat a
// deleted item like no item at all.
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
    // The finite test comes first because std::clamp hands a NaN back unchanged. A stored 75
    // becomes 60 and -2 becomes 0, while infinity becomes 0 rather than 60.
    return std::isfinite(m.fadeSeconds) ? std::clamp(m.fadeSeconds, 0.0, 60.0) : 0.0;
}

bool fileThere(const MediaItem &item) { return MediaFiles::problemWith(item.path).isEmpty(); }

// Either sign is enough: an item of another kind whose path is a still also ges the timed image
// route in startMedia(), not the video player.
bool isStillItem(const MediaItem &item)
{
    return item.kind == MediaKind::image || MediaFiles::isStill(item.path);
}

} // namespace

// `actions_` is the last member declared, so makeActions() runs when the state and both
// generations already exist.
MediaController::MediaController(const DomainServices &services, MediaEngine &engine,
                                 std::function<double()> animSeconds)
    : services_(services), engine_(engine), animSeconds_(std::move(animSeconds)), actions_(makeActions())
{
    // Each write of the settings lands here, so a setter call is enough to reach the air, the
    // running player and the saved state, in that order.
    connect(&state_, &MediaState::settingsWritten, this, [this] {
        pushMedia();
        services_.save();
    });
}

MediaController::~MediaController() = default;

void MediaController::writeOnAir(const std::function<void(GraphicsState &)> &change)
{
    services_.renderer->write(change);
}

// ---- set-up and push ----------------------------------------------------------

void MediaController::setupMedia()
{
    services_.renderer->setMediaSource(&engine_);
    pushMedia();
    // The end comes on the player's thread; only the main thread decides
    // whether it is still the end of what plays.
    QPointer<MediaController> self(this);
    engine_.setItemEnded([self](quint64 serial) {
        // Posted to the application object, so the player's thread does not touch the controller
        // itself. The QPointer is tested only when the queued call runs, and is null by then if
        // the controller has been destroyed.
        QMetaObject::invokeMethod(qApp, [self, serial] {
            if (self)
                self->mediaPlayerEnded(serial);
        }, Qt::QueuedConnection);
    });
}

// Drops an end that was queued before another item took over. If player 7 ends but player 8 has
// started by the time the call runs, 7 no longer matches and the new item plays on. With no player
// there is nothing to end.
void MediaController::mediaPlayerEnded(quint64 serial)
{
    const std::shared_ptr<MediaPlayer> player = engine_.player();
    if (player && player->serial() == serial)
        mediaItemEnded();
}

void MediaController::pushMedia()
{
    const MediaSettings &m = state_.settings();
    const double now = services_.mediaNow();
    writeOnAir([&m, now](GraphicsState &g) { g.edit<MediaGraphics>().takeLook(m, now); });
    // loadVideo() gets the volume only when an item starts; this carries a later change to the one
    // already playing.
    if (const std::shared_ptr<MediaPlayer> player = engine_.player())
        player->setVolume(m.volume);
}

// ---- playback -------------------------------------------------------------------

std::optional<QString> MediaController::startMedia(const QUuid &id, bool fromAds)
{
    // A copy, because `list` and `item` refer into it while the setters below emit signals whose
    // observers may write the settings.
    const MediaSettings m = state_.settings();
    const std::vector<MediaItem> &list = listOf(m, fromAds);
    const std::optional<size_t> index = indexOf(list, id);
    if (!index)
        return std::nullopt;
    const MediaItem &item = list[*index];
    if (const QString problem = MediaFiles::problemWith(item.path); !problem.isEmpty())
        return problem + QStringLiteral(": ") + item.name;
    const bool still = isStillItem(item);
    const std::optional<QString> refused =
        still ? engine_.showStill(item.path) : engine_.loadVideo(item.path, m.volume);
    if (refused)
        return QStringLiteral("Não consegui reproduzir %1: %2.").arg(item.name, *refused);

    // Reached only once the engine has accepted the item, so a refusal leaves the state and the
    // pending timers alone. Renewing voids what earlier calls scheduled: the end of a previous
    // still, or the clean-up of a stopMedia() whose fade is still running, which would otherwise
    // stop the item just started.
    const Ticket ticket = generation_.renew();
    state_.setNowPlaying(item.id);
    state_.setPlayingFromAds(fromAds);
    state_.setPaused(false);
    if (still) {
        // A still paused when its time is up stays until the operator acts.
        services_.scheduler->after(MediaPlayback::imageTime(item, m.imageSeconds), this, ticket, [this] {
            if (!state_.paused())
                mediaItemEnded();
        });
    } else if (const std::shared_ptr<MediaPlayer> player = engine_.player()) {
        player->play();
    }

    const double now = services_.mediaNow();
    // Read before the flag is set: only a start from off air fades in, while a change from item to
    // item leaves the fade alone. stopMedia() clears the flag at once, so a start during its
    // fade-out counts as a fresh fade-in.
    const bool fadeIn = !state_.onAir();
    state_.setOnAir(true);
    const double fade = fadeLength(m);
    // Only what can play and has a length counts towards the return.
    const double left = fromAds ? MediaPlayback::breakRemaining(m.ads, *index, fileThere) : 0;
    const bool countdown = fromAds && m.adCountdown;
    writeOnAir([=](GraphicsState &g) {
        if (fadeIn) {
            // Begins from a default Fade instead of whatever the previous fade had reached.
            g.edit<MediaGraphics>().fade = Fade{};
            g.edit<MediaGraphics>().fade.go(1, now, fade);
        }
        // Written on every start, so a playlist item taken during a break removes the countdown,
        // and a hold left by a pause does not freeze the next item. The end is worked out anew
        // each time: with 45 seconds left at time 1000 it is 1045, and skipping ahead brings it
        // forward.
        g.edit<MediaGraphics>().countdownOn = countdown;
        g.edit<MediaGraphics>().countdownHeld.reset();
        if (fromAds)
            g.edit<MediaGraphics>().countdownEnd = now + left;
    });
    return std::nullopt;
}

void MediaController::playMedia(const QUuid &id, bool fromAds)
{
    if (const std::optional<QString> why = startMedia(id, fromAds))
        services_.setErrorMessage(*why);
    else if (!state_.status().isEmpty())
        state_.setStatus({});  // the operator has moved on from the skip it told of
}

// Tries the items in order and stops at the first that starts. From index 1 of four items, with
// item 1 unreadable and item 2 good, it leaves one status line and item 2 playing. An index equal
// to the list size, as after the last item, goes straight to stopMedia().
void MediaController::advanceMedia(size_t index, bool fromAds)
{
    const std::vector<MediaItem> list = listOf(state_.settings(), fromAds);
    for (size_t k = index; k < list.size(); ++k) {
        const std::optional<QString> why = startMedia(list[k].id, fromAds);
        if (!why)
            return;
        // Every skip stays told, under the earlier ones, until the operator
        // starts an item himself.
        const QString told = QStringLiteral("Item pulado. ") + *why;
        state_.setStatus(state_.status().isEmpty() ? told : state_.status() + u'\n' + told);
    }
    stopMedia();
}

// Works in two stages. The fade to 0 and the off-air flag come at once; the engine keeps the
// picture until the fade is over, then stops. With a fade of 0.5 seconds the clean-up runs after
// 0.6. Until then nowPlaying() still names the item, and a new start voids the clean-up through
// its ticket.
void MediaController::stopMedia()
{
    const Ticket ticket = generation_.renew();
    const double now = services_.mediaNow();
    const double fade = fadeLength(state_.settings());
    writeOnAir([=](GraphicsState &g) { g.edit<MediaGraphics>().fade.go(0, now, fade); });
    state_.setOnAir(false);
    state_.setPaused(false);
    services_.scheduler->after(fade + 0.1, this, ticket, [this] {
        engine_.stop();
        state_.setNowPlaying(std::nullopt);
        writeOnAir([](GraphicsState &g) {
            g.edit<MediaGraphics>().countdownOn = false;
            g.edit<MediaGraphics>().countdownHeld.reset();
        });
    });
}

// Decides what follows an item, whether a video's end or a still's timer brought it here. A break
// is handled first, so the loop and the end action apply to the playlist alone.
void MediaController::mediaItemEnded()
{
    const std::optional<QUuid> playing = state_.nowPlaying();
    if (!playing)
        return;
    const MediaSettings m = state_.settings();
    const bool ads = state_.playingFromAds();
    const std::vector<MediaItem> &list = listOf(m, ads);
    const std::optional<size_t> i = indexOf(list, playing);
    if (ads) {
        // The break ends by itself after its last item.
        i ? advanceMedia(*i + 1, true) : stopMedia();
        return;
    }
    if (m.loopItem) {
        const std::shared_ptr<MediaPlayer> player = engine_.player();
        if (i && !isStillItem(list[*i]) && player) {
            // A looping video is rewound on the player it already has; a still has to go through
            // startMedia() again to get a new timer.
            player->seek(0);
            player->play();
        } else if (i) {
            // The file may have gone since the last round. That is told in the status rather than
            // as an alert, because no operator action caused it.
            if (const std::optional<QString> why = startMedia(*playing, false)) {
                state_.setStatus(why.value());
                stopMedia();
            }
        }
        return;
    }
    switch (m.endAction) {
    case MediaEndAction::next:
        // After the last item the index equals the list size and advanceMedia() stops: the
        // playlist does not wrap round.
        i ? advanceMedia(*i + 1, false) : stopMedia();
        return;
    case MediaEndAction::stop:
        stopMedia();
        return;
    // Nothing is written, so the item stays on air until the operator acts.
    case MediaEndAction::hold:
        return;
    }
}

// Goes through playMedia(), so a next item that cannot start raises the alert and the current one
// stays; unlike the automatic advance, it does not try the one after.
void MediaController::nextMedia()
{
    const std::optional<QUuid> playing = state_.nowPlaying();
    if (!playing)
        return;
    const bool ads = state_.playingFromAds();
    const std::vector<MediaItem> list = listOf(state_.settings(), ads);
    const std::optional<size_t> i = indexOf(list, playing);
    if (i && *i + 1 < list.size())
        playMedia(list[*i + 1].id, ads);
    else
        stopMedia();
}

void MediaController::toggleMediaOnAir()
{
    if (state_.onAir()) {
        stopMedia();
        return;
    }
    const std::vector<MediaItem> &list = state_.settings().playlist;
    // The order of preference is the selection, then the item still named as playing, then the
    // first of the playlist. An id that is not in the playlist, such as a commercial's, falls
    // through to the next choice.
    std::optional<size_t> chosen = indexOf(list, state_.selection());
    if (!chosen)
        chosen = indexOf(list, state_.nowPlaying());
    if (!chosen && !list.empty())
        chosen = 0;
    if (chosen)
        playMedia(list[*chosen].id, false);
}

void MediaController::takeSelectedMedia()
{
    const std::vector<MediaItem> &list = state_.settings().playlist;
    std::optional<QUuid> target = state_.selection();
    if (!target && !list.empty())
        target = list.front().id;
    if (!target)
        return;
    // Taking the item already on air takes it off. During a break the same call starts the
    // playlist item instead, since what plays then comes from the other list.
    if (state_.onAir() && state_.nowPlaying() == target && !state_.playingFromAds())
        stopMedia();
    else
        playMedia(*target, false);
}

void MediaController::stepMediaSelection(int step)
{
    const std::vector<MediaItem> &list = state_.settings().playlist;
    // Both positions are passed, either of which may be none. When no step is possible the result
    // is none and the selection stays as it was.
    const std::optional<size_t> next = MediaPlayback::steppedSelection(
        indexOf(list, state_.selection()), indexOf(list, state_.nowPlaying()), list.size(), step);
    if (next)
        state_.setSelection(list[*next].id);
}

void MediaController::toggleMediaPause()
{
    if (!state_.onAir())
        return;
    const bool pause = !state_.paused();
    // With no player only the flag and the countdown change. The flag alone is what keeps a still
    // from ending when its timer fires.
    if (const std::shared_ptr<MediaPlayer> player = engine_.player())
        pause ? player->pause() : player->play();
    state_.setPaused(pause);
    // The return to the programme waits while the break is paused.
    const double now = services_.mediaNow();
    writeOnAir([=](GraphicsState &g) { g.edit<MediaGraphics>().holdCountdown(pause, now); });
}

void MediaController::startAdBreak()
{
    if (const std::optional<QString> why = adBreakNeeds()) {
        services_.setErrorMessage(*why);
        return;
    }
    // front() needs a list that is not empty, which adBreakNeeds() has just established.
    playMedia(state_.settings().ads.front().id, true);
}

std::optional<QString> MediaController::playlistNeeds() const
{
    if (state_.settings().playlist.empty())
        return QStringLiteral("A playlist está vazia: adicione vídeos ou imagens na página Mídia.");
    return std::nullopt;
}

std::optional<QString> MediaController::onAirNeeds() const
{
    if (!state_.onAir())
        return QStringLiteral("Nenhuma mídia no ar.");
    return std::nullopt;
}

std::optional<QString> MediaController::seekNeeds() const
{
    if (const std::optional<QString> why = onAirNeeds())
        return why;
    const std::vector<MediaItem> &list = listOf(state_.settings(), state_.playingFromAds());
    const std::optional<size_t> i = indexOf(list, state_.nowPlaying());
    if (i && list[*i].kind == MediaKind::image)
        return QStringLiteral("A mídia no ar é uma imagem: não há posição para mover.");
    return std::nullopt;
}

std::optional<QString> MediaController::adBreakNeeds() const
{
    if (state_.settings().ads.empty())
        return QStringLiteral("Adicione vídeos ou imagens na lista de comerciais.");
    return std::nullopt;
}

double MediaController::adBreakTotal() const
{
    return MediaPlayback::adBreakTotal(state_.settings().ads);
}

// ---- overlays --------------------------------------------------------------------

void MediaController::toggleSponsors()
{
    // An open live edit of this overlay is applied before the flag turns, so the overlay moves
    // with the edited look.
    services_.applyEditIfEditing({EditTarget::sponsors});
    const bool on = !state_.sponsorsOn();
    state_.setSponsorsOn(on);
    const double now = services_.mediaNow();
    const double anim = animSeconds_();
    writeOnAir([=](GraphicsState &g) { g.edit<MediaGraphics>().showSponsors(on, now, anim); });
}

void MediaController::toggleLFrame()
{
    services_.applyEditIfEditing({EditTarget::lframe});
    const bool on = !state_.lframeOn();
    state_.setLframeOn(on);
    const double now = services_.mediaNow();
    const double anim = animSeconds_();
    writeOnAir([=](GraphicsState &g) { g.edit<MediaGraphics>().showLFrame(on, now, anim); });
}

// Each step is guarded because the toggles only invert: called for an overlay that is off, they
// would bring it on air.
void MediaController::clearMediaGraphics()
{
    if (state_.onAir())
        stopMedia();
    if (state_.sponsorsOn())
        toggleSponsors();
    if (state_.lframeOn())
        toggleLFrame();
}

namespace {

// The keys of the media settings document that make up a target's look,
// restored one by one on cancel.
QStringList lookKeys(EditTarget target)
{
    // These must match the keys MediaSettings writes. A look setting left out of this list would
    // keep its edited value after a cancel. Other targets have no keys here, so restoreLook() does
    // nothing for them.
    switch (target) {
    case EditTarget::sponsors:
        return {"sponsors", "sponsorSeconds", "sponsorPlacement", "sponsorLabel", "sponsorStyle"};
    case EditTarget::lframe:
        return {"lframe"};
    default:
        return {};
    }
}

// `document` with `key` as it is in `from` (absent there: absent here too).
QJsonObject withKeyFrom(QJsonObject document, const QJsonObject &from, const QString &key)
{
    if (from.contains(key))
        document.insert(key, from.value(key));
    else
        document.remove(key);
    return document;
}

} // namespace

void MediaController::restoreLook(EditTarget target, const QJsonObject &backup)
{
    // Starts from the current settings for each key, so changes made elsewhere since the backup
    // survive. Each pass is a full write: five pushes and saves for the sponsors, one for the
    // L-frame.
    for (const QString &key : lookKeys(target))
        state_.setSettings(MediaSettings::fromJson(withKeyFrom(state_.settings().toJson(), backup, key)));
}

} // namespace tvx
