// The remote actions: one catalog id and its text parameters run the same
// operations as the menus and buttons. A false answer means nothing changed.
#include "controller/AppController.h"

#include "church/WebSource.h"
#include "media/MediaEngine.h"
#include "remote/ControlCatalog.h"
#include "remote/ControlParams.h"

#include <QSettings>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tvx {

using ControlParams::Params;

namespace {

using Action = std::function<bool(AppController &, const Params &)>;

// An action that always runs.
template <typename F>
Action always(F f)
{
    return [f](AppController &c, const Params &) {
        f(c);
        return true;
    };
}

// The 1-based "index" into a list of `count`; none when missing or out of range.
std::optional<size_t> listIndex(const Params &params, size_t count)
{
    const std::optional<qint64> n = ControlParams::intParam(params, QStringLiteral("index"));
    if (!n || *n < 1 || quint64(*n) > count)
        return std::nullopt;
    return size_t(*n - 1);
}

// IEEE maxNum/minNum: a NaN gives the lower bound. Readers never give one;
// the rule keeps the bound whatever reaches here.
double clampNum(double value, double low, double high)
{
    if (std::isnan(value))
        return low;
    return std::clamp(value, low, high);
}

void editStream(AppController &c, const std::function<void(StreamSettings &)> &change)
{
    StreamSettings s = c.stream().settings();
    change(s);
    c.stream().setSettings(s);
}

Action channelEdit(const std::function<void(AudioChannel &, const Params &)> &change)
{
    return [change](AppController &c, const Params &params) {
        const std::optional<size_t> i = listIndex(params, c.stream().settings().channels.size());
        if (!i)
            return false;
        editStream(c, [&](StreamSettings &s) { change(s.channels[*i], params); });
        return true;
    };
}

Action masterEdit(const std::function<void(StreamSettings &, const Params &)> &change)
{
    return [change](AppController &c, const Params &params) {
        editStream(c, [&](StreamSettings &s) { change(s, params); });
        return true;
    };
}

double db(const Params &params, double fallback)
{
    return ControlParams::doubleParam(params, QStringLiteral("db"), fallback);
}

double faderDB(double value) { return clampNum(value, -60, 12); }

// Selects the first item when nothing (still there) is selected, then takes.
void takeSelection(AppController &c)
{
    if (!c.selectedItemIndex()) {
        const auto &rundown = c.lowerThirds().rundown();
        c.lowerThirds().setSelection(rundown.empty() ? std::nullopt : std::optional<QUuid>(rundown.front().id));
    }
    c.takeLowerThird();
}

bool isPage(const QString &name)
{
    static const QStringList pages{QStringLiteral("gc"),    QStringLiteral("football"), QStringLiteral("media"),
                                   QStringLiteral("church"), QStringLiteral("audio"),   QStringLiteral("stream"),
                                   QStringLiteral("settings")};
    return pages.contains(name);
}

bool seekTo(AppController &c, const Params &params)
{
    const auto percentText = params.constFind(QStringLiteral("percent"));
    const std::optional<double> percent =
        percentText == params.constEnd() ? std::nullopt : ControlParams::number(*percentText, false);
    if (percent) {
        const MediaEngine::Position position = c.mediaEngine().position();
        if (!(position.duration > 0))
            return false;
        c.mediaEngine().seek(std::clamp(*percent, 0.0, 100.0) * position.duration / 100);
        return true;
    }
    c.mediaEngine().seek(ControlParams::doubleParam(params, QStringLiteral("seconds"), 0));
    return true;
}

const std::map<QString, Action> &actions()
{
    static const std::map<QString, Action> table = [] {
        std::map<QString, Action> t;
        const auto add = [&t](const char *id, Action action) { t.emplace(QString::fromLatin1(id), std::move(action)); };
        // Transmissão
        add("live_start", always([](AppController &c) { c.goLive(); }));
        add("live_stop", always([](AppController &c) {
                c.control().setLiveArmedUntil(std::nullopt);
                c.stopLive(false);
            }));
        add("cut", always([](AppController &c) { c.swapPreview(TransitionKind::cut); }));
        add("auto", always([](AppController &c) { c.swapPreview(TransitionKind::fade); }));
        add("bitrate_up", always([](AppController &c) { c.bitrateUp(); }));
        add("bitrate_mode", [](AppController &c, const Params &params) {
            const auto name = params.constFind(QStringLiteral("name"));
            const std::optional<BitrateMode> mode =
                name == params.constEnd() ? std::nullopt : enumFromStoredValue<BitrateMode>(*name);
            if (!mode)
                return false;
            editStream(c, [&](StreamSettings &s) { s.bitrateMode = *mode; });
            return true;
        });
        add("preview", [](AppController &c, const Params &params) {
            const std::optional<QUuid> id = c.sourceID(params);
            if (id)
                c.selectPreview(*id);
            return id.has_value();
        });
        add("program", [](AppController &c, const Params &params) {
            const std::optional<QUuid> id = c.sourceID(params);
            if (id)
                c.takeSource(*id, TransitionKind::cut);
            return id.has_value();
        });
        add("fade_time", masterEdit([](StreamSettings &s, const Params &params) {
                const double seconds = ControlParams::doubleParam(params, QStringLiteral("seconds"), 0.1);
                s.fadeSeconds = clampNum(s.fadeSeconds + seconds, 0.1, 5.0);
            }));
        // Áudio
        add("mute", channelEdit([](AudioChannel &ch, const Params &) { ch.muted = !ch.muted; }));
        add("pfl", channelEdit([](AudioChannel &ch, const Params &) { ch.pfl = !ch.pfl; }));
        add("gain_set", channelEdit([](AudioChannel &ch, const Params &params) { ch.gainDB = faderDB(db(params, 0)); }));
        add("gain", channelEdit([](AudioChannel &ch, const Params &params) {
                ch.gainDB = faderDB(ch.gainDB + db(params, 1));
            }));
        add("master_set", masterEdit([](StreamSettings &s, const Params &params) { s.masterDB = faderDB(db(params, 0)); }));
        add("master_gain", masterEdit([](StreamSettings &s, const Params &params) {
                s.masterDB = faderDB(s.masterDB + db(params, 1));
            }));
        add("master_mute", masterEdit([](StreamSettings &s, const Params &) { s.masterMuted = !s.masterMuted; }));
        // Geral
        add("clear_all", always([](AppController &c) { c.clearAll(); }));
        add("page", [](AppController &c, const Params &params) {
            const auto name = params.constFind(QStringLiteral("name"));
            if (name == params.constEnd() || !isPage(*name))
                return false;
            QSettings().setValue(QStringLiteral("tvx.page"), *name);
            emit c.changed();
            return true;
        });
        add("sdi_toggle", always([](AppController &c) { c.toggleOutput(); }));
        add("hdmi_toggle", always([](AppController &c) { c.toggleScreenOutput(); }));
        // GC
        add("lt_toggle", always([](AppController &c) {
                if (c.lowerThirds().onAirID())
                    c.outLowerThird();
                else
                    takeSelection(c);
            }));
        add("lt_take", [](AppController &c, const Params &params) {
            if (!ControlParams::intParam(params, QStringLiteral("index"))) {
                takeSelection(c);
                return true;
            }
            const std::optional<size_t> i = listIndex(params, c.lowerThirds().rundown().size());
            if (!i)
                return false;
            c.lowerThirds().setSelection(c.lowerThirds().rundown()[*i].id);
            c.takeLowerThird();
            return true;
        });
        add("lt_out", always([](AppController &c) { c.outLowerThird(); }));
        add("lt_next", always([](AppController &c) { c.moveLowerThirdSelection(1); }));
        add("lt_prev", always([](AppController &c) { c.moveLowerThirdSelection(-1); }));
        add("crawl_toggle", always([](AppController &c) { c.toggleCrawl(); }));
        add("logo_toggle", always([](AppController &c) { c.toggleLogo(); }));
        add("clock_toggle", always([](AppController &c) { c.toggleClock(); }));
        // Mídia
        add("media_toggle", always([](AppController &c) { c.toggleMediaOnAir(); }));
        add("media_pause", always([](AppController &c) { c.toggleMediaPause(); }));
        add("media_next", always([](AppController &c) { c.nextMedia(); }));
        add("ad_break", always([](AppController &c) { c.startAdBreak(); }));
        add("sponsors_toggle", always([](AppController &c) { c.toggleSponsors(); }));
        add("lframe_toggle", always([](AppController &c) { c.toggleLFrame(); }));
        add("media_clear", always([](AppController &c) { c.clearMediaGraphics(); }));
        add("media_select", [](AppController &c, const Params &params) {
            const qint64 step = ControlParams::intParam(params, QStringLiteral("step")).value_or(1);
            c.stepMediaSelection(ControlParams::saturatingInt(step));
            return true;
        });
        add("media_take", always([](AppController &c) { c.takeSelectedMedia(); }));
        add("media_pick", [](AppController &c, const Params &params) {
            const std::optional<size_t> i = listIndex(params, c.media().settings().playlist.size());
            if (i)
                c.media().setSelection(c.media().settings().playlist[*i].id);
            return i.has_value();
        });
        add("media_play", [](AppController &c, const Params &params) {
            const std::optional<size_t> i = listIndex(params, c.media().settings().playlist.size());
            if (!i)
                return false;
            const QUuid id = c.media().settings().playlist[*i].id;
            c.media().setSelection(id);
            c.playMedia(id, false);
            return true;
        });
        add("media_seek", [](AppController &c, const Params &params) {
            const double seconds = ControlParams::doubleParam(params, QStringLiteral("seconds"), 5);
            c.mediaEngine().seek(c.mediaEngine().position().current + seconds);
            return true;
        });
        add("media_seek_to", seekTo);
        // Igreja
        add("countdown_toggle", always([](AppController &c) { c.toggleCountdown(); }));
        add("countdown_add", [](AppController &c, const Params &params) {
            if (!c.church().countdownOn())
                return false;
            c.addCountdownTime(ControlParams::doubleParam(params, QStringLiteral("seconds"), 60));
            return true;
        });
        add("lyrics_toggle", always([](AppController &c) { c.toggleLyrics(); }));
        add("holyrics_toggle", always([](AppController &c) { c.toggleHolyrics(); }));
        add("web_toggle", always([](AppController &c) { c.toggleWeb(); }));
        add("web_scroll", [](AppController &c, const Params &params) {
            c.webScroll(ControlParams::doubleParam(params, QStringLiteral("px"), 120));
            return true;
        });
        add("web_top", always([](AppController &c) { c.webSource().scrollToTop(); }));
        add("announce_toggle", always([](AppController &c) { c.toggleAnnouncements(); }));
        add("announce_next", always([](AppController &c) { c.nextAnnouncement(); }));
        add("offering_toggle", always([](AppController &c) { c.toggleOffering(); }));
        add("verse_toggle", always([](AppController &c) { c.toggleVerse(); }));
        add("verse_next", always([](AppController &c) { c.nextVerse(); }));
        add("verse_prev", always([](AppController &c) { c.previousVerse(); }));
        add("verse_show", [](AppController &c, const Params &params) {
            const std::optional<size_t> i = listIndex(params, c.church().settings().verses.size());
            if (i)
                c.showVerse(c.church().settings().verses[*i].id);
            return i.has_value();
        });
        add("church_clear", always([](AppController &c) { c.clearChurch(); }));
        return t;
    }();
    return table;
}

} // namespace

bool AppController::runControl(const QString &id, const QHash<QString, QString> &params)
{
    if (!ControlCatalog::find(id))
        return false;
    if (const std::optional<bool> ran = runFootballControl(id, params))
        return *ran;
    if (id == QLatin1String("live_toggle") || id == QLatin1String("rec_toggle")) {
        twoTapToggle(id == QLatin1String("live_toggle"));
        return true;
    }
    if (id == QLatin1String("pipeline_toggle"))
        return togglePipelineFromRemote();
    const auto &table = actions();
    const auto it = table.find(id);
    return it != table.end() && it->second(*this, params);
}

// A stop from a remote needs a second tap within 3 s instead of the menu's
// dialog, which nobody at the phone could answer.
void AppController::twoTapToggle(bool live)
{
    const auto armed = [this, live] {
        return live ? control_.liveArmedUntil() : control_.recArmedUntil();
    };
    const auto setArmed = [this, live](const std::optional<QDateTime> &until) {
        live ? control_.setLiveArmedUntil(until) : control_.setRecArmedUntil(until);
    };
    if (!(live ? stream_.live() : stream_.recording())) {
        setArmed(std::nullopt);
        live ? goLive() : startRecording();
        return;
    }
    const QDateTime now = wallDate();
    if (armed() && *armed() > now) {
        setArmed(std::nullopt);
        live ? stopLive(false) : stopRecording();
        return;
    }
    setArmed(now.addMSecs(3000));
    disarmLater();
}

void AppController::disarmLater()
{
    scheduler_->after(3.1, this, [this] {
        const QDateTime now = wallDate();
        if (control_.liveArmedUntil() && !(*control_.liveArmedUntil() > now))
            control_.setLiveArmedUntil(std::nullopt);
        if (control_.recArmedUntil() && !(*control_.recArmedUntil() > now))
            control_.setRecArmedUntil(std::nullopt);
    });
}

// True when the sources went on or off. While the operator is asked whether
// to stop a live show, a second request is refused rather than stacking a
// second dialog on the first.
bool AppController::togglePipelineFromRemote()
{
    if (pipelineAsking_)
        return false;
    const bool wasOn = stream_.pipelineOn();
    if (wasOn) {
        pipelineAsking_ = true;
        stopStreamPipeline();
        pipelineAsking_ = false;
    } else {
        startStreamPipeline();
    }
    return stream_.pipelineOn() != wasOn;
}

std::optional<QUuid> AppController::sourceID(const QHash<QString, QString> &params) const
{
    const auto &sources = stream_.settings().sources;
    const std::optional<size_t> i = listIndex(params, sources.size());
    return i ? std::optional<QUuid>(sources[*i].id) : std::nullopt;
}

void AppController::moveLowerThirdSelection(qint64 step)
{
    const auto &rundown = lowerThirds_.rundown();
    if (rundown.empty())
        return;
    const auto count = qint64(rundown.size());
    const qint64 current = selectedItemIndex() ? qint64(*selectedItemIndex()) : (step >= 1 ? -1 : count);
    const qint64 next = std::clamp(ControlParams::saturatingAdd(current, step), qint64(0), count - 1);
    lowerThirds_.setSelection(rundown[size_t(next)].id);
}

} // namespace tvx
