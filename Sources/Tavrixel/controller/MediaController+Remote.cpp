// The media's remote actions and its entries of the live-state document.
#include "controller/MediaController.h"

#include "media/engine/MediaEngine.h"
#include "remote/JsonText.h"

#include <algorithm>
#include <cmath>

namespace tvx {

using ControlParams::listIndex;
using ControlParams::Params;

namespace {

// A position a remote asks for, within what any item may last.
double seekablePosition(double seconds) { return ControlParams::clampNumber(seconds, 0, 1.0e7); }

} // namespace

// Builds the table of remote actions. The handlers and needs capture this, so the table must not
// be used after the controller is gone. Handlers that can refuse a request return false
// themselves; those with nothing to refuse are wrapped in always.
RemoteActionTable MediaController::makeActions()
{
    using namespace RemoteActions;
    const Group entry{QStringLiteral("Mídia")};
    // The needs are lambdas, so they look at the state when they are called, not when the table is
    // built.
    const RemoteNeeds playlist = needing([this] { return playlistNeeds(); });
    const RemoteNeeds onAir = needing([this] { return onAirNeeds(); });
    const RemoteNeeds seekable = needing([this] { return seekNeeds(); });
    return {
        {entry("media_toggle", "Mídia: no ar / tirar", "media_on"), {}, always([this] { toggleMediaOnAir(); }),
         needing([this] { return state_.onAir() ? std::nullopt : playlistNeeds(); })},
        {entry("media_pause", "Mídia: pausar / continuar", "media_paused"), {}, always([this] { toggleMediaPause(); }),
         onAir},
        {entry("media_next", "Mídia: próxima", ""), {}, always([this] { nextMedia(); }), onAir},
        {entry("ad_break", "Intervalo comercial", "ads_playing"), {}, always([this] { startAdBreak(); }),
         needing([this] { return adBreakNeeds(); })},
        {entry("sponsors_toggle", "Patrocínio", "sponsors_on"), {}, always([this] { toggleSponsors(); })},
        {entry("lframe_toggle", "Tela em L", "lframe_on"), {}, always([this] { toggleLFrame(); })},
        {entry("media_clear", "Tirar mídia e grafismos", ""), {}, always([this] { clearMediaGraphics(); }), {}, true},
        {entry("media_select", "Escolher mídia da playlist (step ±1) (knob)", ""),
         {optional("step", K::integer)},
         [this](const Params &params) {
             // A request without a step moves one item on.
             const qint64 step = ControlParams::intParam(params, QStringLiteral("step")).value_or(1);
             // Narrowed from 64 bits by saturating, so a huge step keeps its direction instead of
             // wrapping round.
             stepMediaSelection(ControlParams::saturatingInt(step));
             return true;
         },
         playlist},
        {entry("media_take", "Mídia escolhida: no ar / tirar", "media_on"),
         {},
         always([this] { takeSelectedMedia(); }), playlist},
        {entry("media_pick", "Escolher mídia da playlist (n)", ""),
         {required("index", K::integer)},
         [this](const Params &params) {
             // Checked against the playlist's size at the time of the request; without a valid
             // index the selection stays as it was and the action reports false.
             const std::optional<size_t> i = listIndex(params, state_.settings().playlist.size());
             if (i)
                 state_.setSelection(state_.settings().playlist[*i].id);
             return i.has_value();
         },
         playlist},
        {entry("media_play", "Mídia n da playlist: no ar", "media_on"),
         {required("index", K::integer)},
         [this](const Params &params) {
             const std::optional<size_t> i = listIndex(params, state_.settings().playlist.size());
             if (!i)
                 return false;
             // Copied rather than referenced, so the id stays good whatever the two calls below do
             // to the list.
             const QUuid id = state_.settings().playlist[*i].id;
             state_.setSelection(id);
             playMedia(id, false);
             return true;
         },
         playlist},
        // The position a client reads moves with the picture, a moment later.
        {entry("media_seek", "Cursor da mídia ±s (knob)", ""),
         {optional("seconds", K::number)},
         [this](const Params &params) {
             const double seconds = ControlParams::doubleParam(params, QStringLiteral("seconds"), 5);
             // Relative to the current position and held at the start: at 3 s, a step of -5 gives
             // -2, which becomes 0.
             engine_.seek(seekablePosition(engine_.position().current + seconds));
             return true;
         },
         seekable, true},
        {entry("media_seek_to", "Cursor da mídia para (s ou %)", ""),
         {optional("seconds", K::number), optional("percent", K::number)},
         [this](const Params &params) { return seekTo(params); }, seekable, true},
    };
}

// A percent that can be read wins over seconds; otherwise the seek goes by seconds, and a request
// with neither goes to the start.
bool MediaController::seekTo(const Params &params)
{
    const auto percentText = params.constFind(QStringLiteral("percent"));
    const std::optional<double> percent =
        percentText == params.constEnd() ? std::nullopt : ControlParams::number(*percentText, false);
    if (percent) {
        const MediaEngine::Position position = engine_.position();
        // Written as a negation so that a NaN duration is refused along with zero; a percentage
        // means nothing without a length.
        if (!(position.duration > 0))
            return false;
        // With a duration of 80 s, 25 percent seeks to 20 s, and 150 is held to 100 and seeks to
        // the end.
        engine_.seek(std::clamp(*percent, 0.0, 100.0) * position.duration / 100);
        return true;
    }
    engine_.seek(seekablePosition(ControlParams::doubleParam(params, QStringLiteral("seconds"), 0)));
    return true;
}

void MediaController::writeLiveState(JsonEntries &d) const
{
    using ControlParams::mmss;
    const MediaSettings &m = state_.settings();
    // Read once, so the position, duration, remaining time and progress below all describe the
    // same moment.
    const MediaEngine::Position position = engine_.position();
    // Gives none, not an empty name, when the id is empty or not in the list, so that the caller
    // can go on to another list.
    const auto nameIn = [](const std::vector<MediaItem> &list, const std::optional<QUuid> &id) -> std::optional<QString> {
        if (id)
            for (const MediaItem &item : list)
                if (item.id == *id)
                    return item.name;
        return std::nullopt;
    };
    // Requires media on air, so a playingFromAds still set while off air is not reported as a
    // running break.
    const bool fromAds = state_.onAir() && state_.playingFromAds();
    d.insert("media_on", state_.onAir());
    d.insert("media_paused", state_.paused());
    d.insert("ads_playing", fromAds);
    // The playlist is searched before the ads; an item found in neither gives an empty name.
    d.insert("media_now",
             nameIn(m.playlist, state_.nowPlaying()).value_or(nameIn(m.ads, state_.nowPlaying()).value_or(QString())));
    d.insert("media_status", state_.status());
    d.insert("media_selected", nameIn(m.playlist, state_.selection()).value_or(QString()));
    d.insert("media_pos", mmss(position.current));
    d.insert("media_duration", mmss(position.duration));
    // Without a known duration the remaining time is left empty and the progress is 0, which also
    // avoids dividing by zero.
    const bool known = position.duration > 0;
    d.insert("media_remaining",
             known ? mmss(std::max(0.0, position.duration - position.current)) : QString());
    const double progress = known ? position.current / position.duration * 100 : 0;
    // NaN passes through clamp, so it is caught by isfinite, and the clamp keeps the value within
    // what qint64 can hold before the conversion. At 30 s of 80 s, 37.5 rounds to 38. The result
    // is not limited to 100: a position past the duration reports more.
    d.insert("media_progress",
             std::isfinite(progress) ? qint64(std::round(std::clamp(progress, -1e15, 1e15))) : qint64(0));
    JsonText &playlist = d.add("playlist");
    playlist.beginArray();
    for (size_t i = 0; i < m.playlist.size(); ++i) {
        const MediaItem &item = m.playlist[i];
        // An item played from the ads does not light a playlist row, even if both lists hold the
        // same id.
        const bool on = state_.onAir() && !state_.playingFromAds() && state_.nowPlaying() == item.id;
        playlist.beginObject();
        // Rows are numbered from 1, so the first item has index 1.
        playlist.field("index", qint64(i) + 1);
        playlist.field("kind", item.kind == MediaKind::image ? QStringLiteral("image") : QStringLiteral("video"));
        playlist.field("name", item.name);
        playlist.field("on", on);
        playlist.field("selected", state_.selection() == item.id);
        playlist.endObject();
    }
    playlist.endArray();
    d.insert("sponsors_on", state_.sponsorsOn());
    d.insert("lframe_on", state_.lframeOn());
}

} // namespace tvx
