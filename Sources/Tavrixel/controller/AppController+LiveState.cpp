// The live-state document that every remote request answers with: the whole
// application at one instant, built afresh each time, every entry present.
#include "controller/AppController.h"

#include "football/EventLabel.h"
#include "media/MediaEngine.h"
#include "remote/ControlParams.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>

#include <cmath>

namespace tvx {

namespace {

using ControlParams::hms;
using ControlParams::mmss;

QString uuidText(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

double secondsBetween(const QDateTime &from, const QDateTime &to) { return double(from.msecsTo(to)) / 1000.0; }

template <typename T, typename Id>
qint64 positionOf(const std::vector<T> &list, const std::optional<Id> &id)
{
    if (!id)
        return 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == *id)
            return qint64(i) + 1;
    return 0;
}

QString healthWord(StreamHealth health)
{
    switch (health) {
    case StreamHealth::off: return QStringLiteral("off");
    case StreamHealth::ready: return QStringLiteral("ready");
    case StreamHealth::live: return QStringLiteral("live");
    case StreamHealth::warning: return QStringLiteral("warning");
    case StreamHealth::failure: return QStringLiteral("failure");
    }
    return QStringLiteral("off");
}

QString lightWord(DestLight light)
{
    switch (light) {
    case DestLight::idle: return QStringLiteral("off");
    case DestLight::connecting: return QStringLiteral("connecting");
    case DestLight::live: return QStringLiteral("live");
    case DestLight::warning: return QStringLiteral("warning");
    case DestLight::error: return QStringLiteral("error");
    }
    return QStringLiteral("off");
}

QJsonArray boolArray(const std::vector<bool> &values)
{
    QJsonArray array;
    for (bool v : values)
        array.append(v);
    return array;
}

QString pinText()
{
    QString pin = QSettings().value(QStringLiteral("control.pin")).toString();
    while (!pin.isEmpty() && (pin.front() == u' ' || pin.front() == u'\t'))
        pin.remove(0, 1);
    while (!pin.isEmpty() && (pin.back() == u' ' || pin.back() == u'\t'))
        pin.chop(1);
    return pin;
}

} // namespace

QString AppController::streamHealthName() const
{
    if (!stream_.live())
        return stream_.pipelineOn() ? QStringLiteral("ready") : QStringLiteral("off");
    return healthWord(streamMonitor_->health());
}

QByteArray AppController::controlStateJSON(const QJsonObject &extra)
{
    QJsonObject document = controlState();
    for (auto it = extra.begin(); it != extra.end(); ++it)
        document.insert(it.key(), it.value());
    // QJsonObject keeps its keys sorted, so the text is too.
    const QByteArray json = QJsonDocument(document).toJson(QJsonDocument::Compact);
    return json.isEmpty() ? QByteArrayLiteral("{}") : json;
}

QJsonObject AppController::controlState() const
{
    const QDateTime now = wallDate();
    QJsonObject d;

    // General.
    d.insert(QStringLiteral("app"), QStringLiteral("Tavrixel"));
    d.insert(QStringLiteral("pin_set"), !pinText().isEmpty());
    d.insert(QStringLiteral("time"), now.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
    d.insert(QStringLiteral("page"), QSettings().value(QStringLiteral("tvx.page"), QStringLiteral("gc")).toString());
    d.insert(QStringLiteral("error"), errorMessage_.value_or(QString()));

    // Streaming.
    const StreamSettings &s = stream_.settings();
    const std::optional<VideoSource> program = s.program();
    const std::optional<QUuid> programID = program ? std::optional<QUuid>(program->id) : std::nullopt;
    const std::optional<QUuid> previewID = previewSourceID();
    d.insert(QStringLiteral("live"), stream_.live());
    d.insert(QStringLiteral("rec"), stream_.recording());
    d.insert(QStringLiteral("pipeline"), stream_.pipelineOn());
    d.insert(QStringLiteral("health"), streamHealthName());
    d.insert(QStringLiteral("health_text"), stream_.live() ? streamMonitor_->healthText() : QString());
    d.insert(QStringLiteral("network_up"), stream_.networkUp());
    d.insert(QStringLiteral("live_time"),
             stream_.startedAt() ? hms(secondsBetween(*stream_.startedAt(), now)) : QString());
    d.insert(QStringLiteral("rec_time"),
             stream_.recordStartedAt() ? hms(secondsBetween(*stream_.recordStartedAt(), now)) : QString());
    d.insert(QStringLiteral("live_arm"), control_.liveArmedUntil() && *control_.liveArmedUntil() > now);
    d.insert(QStringLiteral("rec_arm"), control_.recArmedUntil() && *control_.recArmedUntil() > now);
    d.insert(QStringLiteral("transition"), stream_.transitionStartedAt() &&
                                               secondsBetween(*stream_.transitionStartedAt(), now) < s.fadeSeconds);
    d.insert(QStringLiteral("fade_seconds"), s.fadeSeconds);
    d.insert(QStringLiteral("bitrate_now"), streamMonitor_->videoKbpsNow());
    d.insert(QStringLiteral("bitrate_target"), streamMonitor_->videoKbpsTarget());
    d.insert(QStringLiteral("bitrate_mode"), storedValue(s.bitrateMode));
    QJsonArray sources;
    QString previewName;
    for (size_t i = 0; i < s.sources.size(); ++i) {
        const VideoSource &source = s.sources[i];
        sources.append(QJsonObject{{QStringLiteral("index"), qint64(i) + 1},
                                   {QStringLiteral("name"), source.name},
                                   {QStringLiteral("program"), programID == source.id},
                                   {QStringLiteral("preview"), previewID == source.id}});
    }
    const qint64 previewIndex = positionOf(s.sources, previewID);
    if (previewIndex > 0)
        previewName = s.sources[size_t(previewIndex - 1)].name;
    d.insert(QStringLiteral("sources"), sources);
    d.insert(QStringLiteral("program_name"), program ? program->name : QString());
    d.insert(QStringLiteral("preview_name"), previewName);
    d.insert(QStringLiteral("program_index"), positionOf(s.sources, programID));
    d.insert(QStringLiteral("preview_index"), previewIndex);

    // Audio.
    QJsonArray channels;
    for (size_t i = 0; i < s.channels.size(); ++i) {
        const AudioChannel &ch = s.channels[i];
        channels.append(QJsonObject{{QStringLiteral("index"), qint64(i) + 1},
                                    {QStringLiteral("name"), ch.name},
                                    {QStringLiteral("muted"), ch.muted},
                                    {QStringLiteral("db"), ch.gainDB},
                                    {QStringLiteral("pfl"), ch.pfl}});
    }
    d.insert(QStringLiteral("channels"), channels);
    d.insert(QStringLiteral("master_muted"), s.masterMuted);
    d.insert(QStringLiteral("master_db"), s.masterDB);

    // Outputs.
    QJsonArray destinations;
    for (const StreamDestination &dest : s.destinations) {
        if (!dest.enabled)
            continue;
        const auto light = stream_.destState().constFind(dest.id);
        destinations.append(QJsonObject{
            {QStringLiteral("name"), dest.name},
            {QStringLiteral("state"), light == stream_.destState().constEnd() ? QStringLiteral("off") : lightWord(*light)}});
    }
    d.insert(QStringLiteral("destinations"), destinations);
    d.insert(QStringLiteral("sdi_on"), sdi_.running());
    d.insert(QStringLiteral("hdmi_on"), screen_.running());

    // Lower thirds and layers.
    const std::vector<LowerThird> &rundown = lowerThirds_.rundown();
    const std::optional<LowerThird> onAir = onAirItem();
    const std::optional<int> next = selectedItemIndex();
    d.insert(QStringLiteral("lt_on"), lowerThirds_.onAirID().has_value());
    d.insert(QStringLiteral("lt_title"), onAir ? onAir->title : QString());
    d.insert(QStringLiteral("lt_next_title"), next ? rundown[size_t(*next)].title : QString());
    QJsonArray items;
    for (size_t i = 0; i < rundown.size(); ++i) {
        const LowerThird &item = rundown[i];
        items.append(QJsonObject{{QStringLiteral("index"), qint64(i) + 1},
                                 {QStringLiteral("title"), item.title},
                                 {QStringLiteral("subtitle"), item.subtitle},
                                 {QStringLiteral("on"), lowerThirds_.onAirID() == item.id},
                                 {QStringLiteral("selected"), lowerThirds_.selection() == item.id}});
    }
    d.insert(QStringLiteral("rundown"), items);
    d.insert(QStringLiteral("crawl_on"), layers_.crawlOn());
    d.insert(QStringLiteral("logo_on"), layers_.logoOn());
    d.insert(QStringLiteral("clock_on"), layers_.clockOn());

    addMediaState(d);
    addFootballState(d, now);
    addChurchState(d, now);
    return d;
}

void AppController::addMediaState(QJsonObject &d) const
{
    const MediaSettings &m = media_.settings();
    const MediaEngine::Position position = mediaEngine_->position();
    const auto nameIn = [](const std::vector<MediaItem> &list, const std::optional<QUuid> &id) -> std::optional<QString> {
        if (id)
            for (const MediaItem &item : list)
                if (item.id == *id)
                    return item.name;
        return std::nullopt;
    };
    const bool fromAds = media_.onAir() && media_.playingFromAds();
    d.insert(QStringLiteral("media_on"), media_.onAir());
    d.insert(QStringLiteral("media_paused"), media_.paused());
    d.insert(QStringLiteral("ads_playing"), fromAds);
    d.insert(QStringLiteral("media_now"),
             nameIn(m.playlist, media_.nowPlaying()).value_or(nameIn(m.ads, media_.nowPlaying()).value_or(QString())));
    d.insert(QStringLiteral("media_selected"), nameIn(m.playlist, media_.selection()).value_or(QString()));
    d.insert(QStringLiteral("media_pos"), mmss(position.current));
    d.insert(QStringLiteral("media_duration"), mmss(position.duration));
    const bool known = position.duration > 0;
    d.insert(QStringLiteral("media_remaining"),
             known ? mmss(std::max(0.0, position.duration - position.current)) : QString());
    const double progress = known ? position.current / position.duration * 100 : 0;
    d.insert(QStringLiteral("media_progress"),
             std::isfinite(progress) ? qint64(std::round(std::clamp(progress, -1e15, 1e15))) : qint64(0));
    QJsonArray playlist;
    for (size_t i = 0; i < m.playlist.size(); ++i) {
        const MediaItem &item = m.playlist[i];
        const bool on = media_.onAir() && !media_.playingFromAds() && media_.nowPlaying() == item.id;
        playlist.append(QJsonObject{
            {QStringLiteral("index"), qint64(i) + 1},
            {QStringLiteral("name"), item.name},
            {QStringLiteral("kind"), item.kind == MediaKind::image ? QStringLiteral("image") : QStringLiteral("video")},
            {QStringLiteral("on"), on},
            {QStringLiteral("selected"), media_.selection() == item.id}});
    }
    d.insert(QStringLiteral("playlist"), playlist);
    d.insert(QStringLiteral("sponsors_on"), media_.sponsorsOn());
    d.insert(QStringLiteral("lframe_on"), media_.lframeOn());
}

void AppController::addFootballState(QJsonObject &d, const QDateTime &now) const
{
    const Match &match = football_.match();
    d.insert(QStringLiteral("scorebug_on"), football_.scorebugOn());
    d.insert(QStringLiteral("panel"),
             football_.sportsPanelOn() ? storedValue(*football_.sportsPanelOn()) : QString());
    d.insert(QStringLiteral("banner_on"), football_.sportsBannerOn());
    d.insert(QStringLiteral("ticker_on"), football_.lineupTickerOn());
    d.insert(QStringLiteral("home_name"), match.home.short_);
    d.insert(QStringLiteral("away_name"), match.away.short_);
    d.insert(QStringLiteral("home_score"), match.homeScore);
    d.insert(QStringLiteral("away_score"), match.awayScore);
    d.insert(QStringLiteral("match_clock"), match.clockText(now));
    d.insert(QStringLiteral("match_clock_running"), match.clockRunning);
    d.insert(QStringLiteral("period"), boardText(match.period));
    d.insert(QStringLiteral("period_name"), storedValue(match.period));
    QJsonArray periods;
    for (MatchPeriod period : allCases<MatchPeriod>())
        periods.append(QJsonObject{{QStringLiteral("name"), storedValue(period)},
                                   {QStringLiteral("label"), periodName(period)}});
    d.insert(QStringLiteral("periods"), periods);
    d.insert(QStringLiteral("stoppage"), match.stoppage);

    for (Side side : {Side::home, Side::away}) {
        const QString prefix = side == Side::home ? QStringLiteral("home_") : QStringLiteral("away_");
        const std::optional<QUuid> pickedID = football_.pickedPlayer().contains(side)
                                                  ? std::optional<QUuid>(football_.pickedPlayer().value(side))
                                                  : std::nullopt;
        const QSet<QUuid> field = fieldPlayerIDs(side);
        QJsonArray players;
        for (const Player &p : playersForPicking(side))
            players.append(QJsonObject{{QStringLiteral("id"), uuidText(p.id)},
                                       {QStringLiteral("number"), p.number},
                                       {QStringLiteral("name"), p.name},
                                       {QStringLiteral("field"), field.contains(p.id)},
                                       {QStringLiteral("picked"), pickedID == p.id}});
        d.insert(prefix + QStringLiteral("players"), players);
        d.insert(prefix + QStringLiteral("pens"), boolArray(side == Side::home ? match.homePens : match.awayPens));

        const std::optional<Player> picked = match.team(side).player(pickedID);
        const QString label = !picked ? QString()
                              : picked->number >= 1 ? QString::number(picked->number) + QStringLiteral(" · ") + picked->name
                                                    : picked->name;
        d.insert(prefix + QStringLiteral("picked_name"), label);
        d.insert(prefix + QStringLiteral("pick"), picked ? label : QStringLiteral("gire ▸"));
        d.insert(prefix + QStringLiteral("player"), label);
        d.insert(prefix + QStringLiteral("player_name"), picked ? picked->name : QString());
        d.insert(prefix + QStringLiteral("player_number"),
                 picked && picked->number >= 1 ? QString::number(picked->number) : QString());
    }

    QJsonArray stats;
    for (size_t i = 0; i < match.stats.size(); ++i) {
        const StatLine &row = match.stats[i];
        if (!row.enabled)
            continue;
        stats.append(QJsonObject{{QStringLiteral("index"), qint64(i) + 1},
                                 {QStringLiteral("label"), row.label},
                                 {QStringLiteral("home"), row.home},
                                 {QStringLiteral("away"), row.isPercent ? std::max<qint64>(0, 100 - row.home) : row.away},
                                 {QStringLiteral("percent"), row.isPercent}});
    }
    d.insert(QStringLiteral("stats"), stats);

    QJsonArray events;
    const size_t count = match.events.size();
    for (size_t i = count; i > 0 && i + 12 > count; --i) {
        const MatchEvent &e = match.events[i - 1];
        const QString player = e.kind == EventKind::substitution ? e.playerName + QStringLiteral(" ↔ ") + e.outName
                                                                 : e.playerName;
        events.append(QJsonObject{{QStringLiteral("id"), uuidText(e.id)},
                                  {QStringLiteral("minute"), e.minute},
                                  {QStringLiteral("kind"), eventLabel(e.kind)},
                                  {QStringLiteral("team"), match.team(e.side).short_},
                                  {QStringLiteral("player"), player}});
    }
    d.insert(QStringLiteral("events"), events);
}

void AppController::addChurchState(QJsonObject &d, const QDateTime &now) const
{
    const ChurchSettings &settings = church_.settings();
    const std::optional<QUuid> &verseOn = church_.verseOnID();
    std::optional<QString> verseRef;
    QJsonArray verses;
    for (size_t i = 0; i < settings.verses.size(); ++i) {
        const Verse &verse = settings.verses[i];
        const bool on = verseOn == verse.id;
        if (on && !verseRef)
            verseRef = verse.reference;
        verses.append(QJsonObject{{QStringLiteral("index"), qint64(i) + 1},
                                  {QStringLiteral("ref"), verse.reference},
                                  {QStringLiteral("on"), on}});
    }
    d.insert(QStringLiteral("lyrics_on"), church_.lyricsOn());
    d.insert(QStringLiteral("holyrics_on"), church_.holyricsRunning());
    d.insert(QStringLiteral("holyrics_ok"), church_.holyricsOK());
    d.insert(QStringLiteral("web_on"), church_.webOn());
    d.insert(QStringLiteral("verse_on"), verseOn.has_value());
    d.insert(QStringLiteral("verse_ref"), verseRef.value_or(QString()));
    d.insert(QStringLiteral("verses"), verses);
    d.insert(QStringLiteral("countdown_on"), church_.countdownOn());
    const double nowSeconds = double(now.toMSecsSinceEpoch()) / 1000.0;
    d.insert(QStringLiteral("countdown_left"),
             church_.countdownOn() ? ControlParams::minutesSeconds(church_.countdownEnd() - nowSeconds) : QString());
    d.insert(QStringLiteral("announce_on"), church_.announceOn());
    d.insert(QStringLiteral("offering_on"), church_.offeringOn());
}

} // namespace tvx
