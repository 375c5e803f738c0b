// The media's remote actions and its entries of the live-state document.
#include "controller/MediaController.h"

#include "media/engine/MediaEngine.h"
#include "remote/JsonText.h"

#include <algorithm>
#include <cmath>

namespace tvx {

using ControlParams::listIndex;
using ControlParams::Params;

RemoteActionTable MediaController::makeActions()
{
    using K = RemoteParam::Kind;
    using RemoteActions::optional;
    using RemoteActions::required;
    const QString group = QStringLiteral("Mídia");
    const auto always = [](std::function<void()> f) {
        return [f = std::move(f)](const Params &) {
            f();
            return true;
        };
    };
    return {
        {{QStringLiteral("media_toggle"), QStringLiteral("Mídia: no ar / tirar"), group, QStringLiteral("media_on")},
         {},
         always([this] { toggleMediaOnAir(); })},
        {{QStringLiteral("media_pause"), QStringLiteral("Mídia: pausar / continuar"), group, QStringLiteral("media_paused")},
         {},
         always([this] { toggleMediaPause(); })},
        {{QStringLiteral("media_next"), QStringLiteral("Mídia: próxima"), group, {}}, {}, always([this] { nextMedia(); })},
        {{QStringLiteral("ad_break"), QStringLiteral("Intervalo comercial"), group, QStringLiteral("ads_playing")},
         {},
         always([this] { startAdBreak(); })},
        {{QStringLiteral("sponsors_toggle"), QStringLiteral("Patrocínio"), group, QStringLiteral("sponsors_on")},
         {},
         always([this] { toggleSponsors(); })},
        {{QStringLiteral("lframe_toggle"), QStringLiteral("Tela em L"), group, QStringLiteral("lframe_on")},
         {},
         always([this] { toggleLFrame(); })},
        {{QStringLiteral("media_clear"), QStringLiteral("Tirar mídia e grafismos"), group, {}},
         {},
         always([this] { clearMediaGraphics(); })},
        {{QStringLiteral("media_select"), QStringLiteral("Escolher mídia da playlist (step ±1) (knob)"), group, {}},
         {optional("step", K::integer)},
         [this](const Params &params) {
             const qint64 step = ControlParams::intParam(params, QStringLiteral("step")).value_or(1);
             stepMediaSelection(ControlParams::saturatingInt(step));
             return true;
         }},
        {{QStringLiteral("media_take"), QStringLiteral("Mídia escolhida: no ar / tirar"), group, QStringLiteral("media_on")},
         {},
         always([this] { takeSelectedMedia(); })},
        {{QStringLiteral("media_pick"), QStringLiteral("Escolher mídia da playlist (n)"), group, {}},
         {required("index", K::integer)},
         [this](const Params &params) {
             const std::optional<size_t> i = listIndex(params, state_.settings().playlist.size());
             if (i)
                 state_.setSelection(state_.settings().playlist[*i].id);
             return i.has_value();
         }},
        {{QStringLiteral("media_play"), QStringLiteral("Mídia n da playlist: no ar"), group, QStringLiteral("media_on")},
         {required("index", K::integer)},
         [this](const Params &params) {
             const std::optional<size_t> i = listIndex(params, state_.settings().playlist.size());
             if (!i)
                 return false;
             const QUuid id = state_.settings().playlist[*i].id;
             state_.setSelection(id);
             playMedia(id, false);
             return true;
         }},
        {{QStringLiteral("media_seek"), QStringLiteral("Cursor da mídia ±s (knob)"), group, {}},
         {optional("seconds", K::number)},
         [this](const Params &params) {
             const double seconds = ControlParams::doubleParam(params, QStringLiteral("seconds"), 5);
             engine_.seek(engine_.position().current + seconds);
             return true;
         }},
        {{QStringLiteral("media_seek_to"), QStringLiteral("Cursor da mídia para (s ou %)"), group, {}},
         {optional("seconds", K::number), optional("percent", K::number)},
         [this](const Params &params) { return seekTo(params); }},
    };
}

bool MediaController::seekTo(const Params &params)
{
    const auto percentText = params.constFind(QStringLiteral("percent"));
    const std::optional<double> percent =
        percentText == params.constEnd() ? std::nullopt : ControlParams::number(*percentText, false);
    if (percent) {
        const MediaEngine::Position position = engine_.position();
        if (!(position.duration > 0))
            return false;
        engine_.seek(std::clamp(*percent, 0.0, 100.0) * position.duration / 100);
        return true;
    }
    engine_.seek(ControlParams::doubleParam(params, QStringLiteral("seconds"), 0));
    return true;
}

void MediaController::writeLiveState(JsonEntries &d) const
{
    using ControlParams::mmss;
    const MediaSettings &m = state_.settings();
    const MediaEngine::Position position = engine_.position();
    const auto nameIn = [](const std::vector<MediaItem> &list, const std::optional<QUuid> &id) -> std::optional<QString> {
        if (id)
            for (const MediaItem &item : list)
                if (item.id == *id)
                    return item.name;
        return std::nullopt;
    };
    const bool fromAds = state_.onAir() && state_.playingFromAds();
    d.insert("media_on", state_.onAir());
    d.insert("media_paused", state_.paused());
    d.insert("ads_playing", fromAds);
    d.insert("media_now",
             nameIn(m.playlist, state_.nowPlaying()).value_or(nameIn(m.ads, state_.nowPlaying()).value_or(QString())));
    d.insert("media_selected", nameIn(m.playlist, state_.selection()).value_or(QString()));
    d.insert("media_pos", mmss(position.current));
    d.insert("media_duration", mmss(position.duration));
    const bool known = position.duration > 0;
    d.insert("media_remaining",
             known ? mmss(std::max(0.0, position.duration - position.current)) : QString());
    const double progress = known ? position.current / position.duration * 100 : 0;
    d.insert("media_progress",
             std::isfinite(progress) ? qint64(std::round(std::clamp(progress, -1e15, 1e15))) : qint64(0));
    JsonText &playlist = d.add("playlist");
    playlist.beginArray();
    for (size_t i = 0; i < m.playlist.size(); ++i) {
        const MediaItem &item = m.playlist[i];
        const bool on = state_.onAir() && !state_.playingFromAds() && state_.nowPlaying() == item.id;
        playlist.beginObject();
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
