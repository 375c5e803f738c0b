// The entries of the live-state document of the domains whose remote rows
// still run here; the control controller assembles the document.
#include "controller/AppController.h"

#include "football/EventLabel.h"
#include "remote/ControlParams.h"
#include "remote/JsonText.h"


namespace tvx {

namespace {

using ControlParams::hms;

// QUuid prints braces and lower-case hex by default. Ids in this document go out bare and in upper
// case, so a player and an event write theirs in the same form.
QString uuidText(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// Positive when `to` is the later time: 1500 ms apart gives 1.5. It turns negative if the wall
// clock is set back between the two readings.
double secondsBetween(const QDateTime &from, const QDateTime &to) { return double(from.msecsTo(to)) / 1000.0; }

// Counts from 1, so that 0 can stand both for no id and for an id that is not in the list; the
// third entry answers 3. The result matches the "index" fields written for the same list, and a
// caller that indexes the vector with it must rule out 0 and subtract 1.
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
    // There is no default case, so a compiler that checks enum switches can point out a new
    // enumerator. The return after the switch serves a value outside the listed ones.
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
    // An idle light goes out as "off", the same word addControlState() writes for a destination
    // that has no recorded state.
    case DestLight::idle: return QStringLiteral("off");
    case DestLight::connecting: return QStringLiteral("connecting");
    case DestLight::live: return QStringLiteral("live");
    case DestLight::warning: return QStringLiteral("warning");
    case DestLight::error: return QStringLiteral("error");
    }
    return QStringLiteral("off");
}

void writeBools(JsonText &out, const std::vector<bool> &values)
{
    out.beginArray();
    // Taking each element as a plain bool unpacks the bit proxy of vector<bool> before value() has
    // to choose an overload.
    for (bool v : values)
        out.value(v);
    out.endArray();
}

} // namespace

// The monitor is asked only while the stream is live. Otherwise the word depends on the pipeline
// alone, so a health left from an earlier broadcast cannot show.
QString AppController::streamHealthName() const
{
    if (!stream_.live())
        return stream_.pipelineOn() ? QStringLiteral("ready") : QStringLiteral("off");
    return healthWord(streamMonitor_->health());
}

// Written straight as text: a panel asks for it several times a second.
void AppController::addControlState(JsonEntries &d) const
{
    // Read once, so the live time, the record time and the transition test of one document all
    // refer to the same moment.
    const QDateTime now = wallDate();

    // General.
    d.insert("error", errorMessage_.value_or(QString()));

    // Streaming.
    const StreamSettings &s = stream_.settings();
    const std::optional<VideoSource> program = s.program();
    // Kept as an optional id so that having no program needs no special case below: an empty
    // optional equals no source id, and positionOf() turns it into 0.
    const std::optional<QUuid> programID = program ? std::optional<QUuid>(program->id) : std::nullopt;
    const std::optional<QUuid> previewID = previewSourceID();
    d.insert("live", stream_.live());
    d.insert("rec", stream_.recording());
    d.insert("pipeline", stream_.pipelineOn());
    d.insert("health", streamHealthName());
    d.insert("health_text", stream_.live() ? streamMonitor_->healthText() : QString());
    d.insert("network_up", stream_.networkUp());
    // Without a start time the text is empty rather than a zero time, so not running differs from
    // just started. The record time follows the same rule.
    d.insert("live_time",
             stream_.startedAt() ? hms(secondsBetween(*stream_.startedAt(), now)) : QString());
    d.insert("rec_time",
             stream_.recordStartedAt() ? hms(secondsBetween(*stream_.recordStartedAt(), now)) : QString());
    // True only while less than the fade length has passed: with a fade of 0.5 s it holds at 0.4 s
    // and no longer at 0.5 s. With a fade of 0, an elapsed time of 0 already gives false.
    d.insert("transition", stream_.transitionStartedAt() &&
                                               secondsBetween(*stream_.transitionStartedAt(), now) < s.fadeSeconds);
    d.insert("fade_seconds", s.fadeSeconds);
    d.insert("bitrate_now", streamMonitor_->videoKbpsNow());
    d.insert("bitrate_target", streamMonitor_->videoKbpsTarget());
    d.insert("bitrate_mode", storedValue(s.bitrateMode));
    // add() hands back the text of the new entry, and the array is written straight into it. Each
    // nested list in this function is finished before the next entry is added to `d`, so no such
    // reference is used across a later insert.
    JsonText &sources = d.add("sources");
    sources.beginArray();
    for (size_t i = 0; i < s.sources.size(); ++i) {
        const VideoSource &source = s.sources[i];
        sources.beginObject();
        // The fields of each object in these lists are written in alphabetical order of their
        // names; a new field should keep its place in that order.
        sources.field("index", qint64(i) + 1);
        sources.field("name", source.name);
        sources.field("preview", previewID == source.id);
        sources.field("program", programID == source.id);
        sources.endObject();
    }
    sources.endArray();
    QString previewName;
    // The position counts from 1, so position 3 reads sources[2]. At 0 there is no preview, or its
    // source has left the list, and the name stays empty.
    const qint64 previewIndex = positionOf(s.sources, previewID);
    if (previewIndex > 0)
        previewName = s.sources[size_t(previewIndex - 1)].name;
    d.insert("program_name", program ? program->name : QString());
    d.insert("preview_name", previewName);
    d.insert("program_index", positionOf(s.sources, programID));
    d.insert("preview_index", previewIndex);

    // Audio.
    JsonText &channels = d.add("channels");
    channels.beginArray();
    for (size_t i = 0; i < s.channels.size(); ++i) {
        const AudioChannel &ch = s.channels[i];
        channels.beginObject();
        channels.field("db", ch.gainDB);
        channels.field("index", qint64(i) + 1);
        channels.field("muted", ch.muted);
        channels.field("name", ch.name);
        channels.field("pfl", ch.pfl);
        channels.endObject();
    }
    channels.endArray();
    d.insert("master_muted", s.masterMuted);
    d.insert("master_db", s.masterDB);

    // Outputs.
    JsonText &destinations = d.add("destinations");
    destinations.beginArray();
    for (const StreamDestination &dest : s.destinations) {
        // Disabled destinations are left out and the entries carry no index, so a place in this
        // list is not the place in the settings.
        if (!dest.enabled)
            continue;
        const auto light = stream_.destState().constFind(dest.id);
        destinations.beginObject();
        destinations.field("name", dest.name);
        destinations.field("state", light == stream_.destState().constEnd() ? QStringLiteral("off") : lightWord(*light));
        destinations.endObject();
    }
    destinations.endArray();
    d.insert("sdi_on", sdi_.running());
    d.insert("hdmi_on", screen_.running());

    // Lower thirds and layers.
    const std::vector<LowerThird> &rundown = lowerThirds().rundown();
    const std::optional<LowerThird> onAir = lowerThirdsController_->onAirItem();
    // A zero-based index, unlike the positions sent out. It is used on `rundown` below without a
    // range check, so it has to belong to this same list.
    const std::optional<int> next = lowerThirdsController_->selectedItemIndex();
    d.insert("lt_on", lowerThirds().onAirID().has_value());
    d.insert("lt_title", onAir ? onAir->title : QString());
    d.insert("lt_next_title", next ? rundown[size_t(*next)].title : QString());
    JsonText &items = d.add("rundown");
    items.beginArray();
    for (size_t i = 0; i < rundown.size(); ++i) {
        const LowerThird &item = rundown[i];
        items.beginObject();
        items.field("index", qint64(i) + 1);
        // On air and selected are judged separately by id: after a take with auto-advance they sit
        // on two neighbouring items, without it both can be true for one.
        items.field("on", lowerThirds().onAirID() == item.id);
        items.field("selected", lowerThirds().selection() == item.id);
        items.field("subtitle", item.subtitle);
        items.field("title", item.title);
        items.endObject();
    }
    items.endArray();
    d.insert("crawl_on", layers().crawlOn());
    d.insert("logo_on", layers().logoOn());
    d.insert("clock_on", layers().clockOn());
}

// The caller passes `now`, and the match clock text is worked out for that moment. Both sides go
// through one loop that writes the same keys under a home_ or away_ prefix.
void AppController::addFootballState(JsonEntries &d, const QDateTime &now) const
{
    const Match &match = football().match();
    d.insert("scorebug_on", football().scorebugOn());
    d.insert("panel",
             football().sportsPanelOn() ? storedValue(*football().sportsPanelOn()) : QString());
    d.insert("banner_on", football().sportsBannerOn());
    d.insert("ticker_on", football().lineupTickerOn());
    d.insert("home_name", match.home.short_);
    d.insert("away_name", match.away.short_);
    d.insert("home_score", match.homeScore);
    d.insert("away_score", match.awayScore);
    d.insert("match_clock", match.clockText(now));
    d.insert("match_clock_running", match.clockRunning);
    // The period goes out as display text and as its stored value. The stored value is the one to
    // look up in "periods", where each entry pairs it with a label.
    d.insert("period", boardText(match.period));
    d.insert("period_name", storedValue(match.period));
    JsonText &periods = d.add("periods");
    periods.beginArray();
    for (MatchPeriod period : allCases<MatchPeriod>()) {
        periods.beginObject();
        periods.field("label", periodName(period));
        periods.field("name", storedValue(period));
        periods.endObject();
    }
    periods.endArray();
    d.insert("stoppage", match.stoppage);

    for (Side side : {Side::home, Side::away}) {
        const QByteArray prefix = side == Side::home ? QByteArrayLiteral("home_") : QByteArrayLiteral("away_");
        // contains() is asked first because value() alone would give a null id for a side with no
        // pick, which is not the same as an empty optional.
        const std::optional<QUuid> pickedID = football().pickedPlayer().contains(side)
                                                  ? std::optional<QUuid>(football().pickedPlayer().value(side))
                                                  : std::nullopt;
        // Fetched once per side, so the loop over the players needs only a set lookup for each.
        const QSet<QUuid> field = footballController_->fieldPlayerIDs(side);
        JsonText &players = d.add(prefix + "players");
        players.beginArray();
        for (const Player &p : footballController_->playersForPicking(side)) {
            players.beginObject();
            players.field("field", field.contains(p.id));
            players.field("id", uuidText(p.id));
            players.field("name", p.name);
            players.field("number", p.number);
            players.field("picked", pickedID == p.id);
            players.endObject();
        }
        players.endArray();
        writeBools(d.add(prefix + "pens"), side == Side::home ? match.homePens : match.awayPens);

        const std::optional<Player> picked = match.team(side).player(pickedID);
        // A number below 1 counts as no number: number 10 gives "10 · Nome", number 0 gives just
        // "Nome".
        const QString label = !picked ? QString()
                              : picked->number >= 1 ? QString::number(picked->number) + QStringLiteral(" · ") + picked->name
                                                    : picked->name;
        d.insert(prefix + "picked_name", label);
        // Differs from picked_name and player only when nobody is picked: it then carries a prompt
        // where the other two are empty.
        d.insert(prefix + "pick", picked ? label : QStringLiteral("gire ▸"));
        d.insert(prefix + "player", label);
        d.insert(prefix + "player_name", picked ? picked->name : QString());
        d.insert(prefix + "player_number",
                 picked && picked->number >= 1 ? QString::number(picked->number) : QString());
    }

    JsonText &stats = d.add("stats");
    stats.beginArray();
    for (size_t i = 0; i < match.stats.size(); ++i) {
        const StatLine &row = match.stats[i];
        // Disabled rows are skipped but `i` still counts them, so "index" stays the position in
        // the full list. With the second of three rows disabled, the indexes sent are 1 and 3.
        if (!row.enabled)
            continue;
        stats.beginObject();
        // In a percent row the away share is derived from the home one and the stored away value
        // is ignored: home 62 gives 38. The lower bound keeps a home value of 110 from giving -10.
        stats.field("away", row.isPercent ? std::max<qint64>(0, 100 - row.home) : row.away);
        stats.field("home", row.home);
        stats.field("index", qint64(i) + 1);
        stats.field("label", row.label);
        stats.field("percent", row.isPercent);
        stats.endObject();
    }
    stats.endArray();

    JsonText &events = d.add("events");
    events.beginArray();
    const size_t count = match.events.size();
    // Walks back from the end of the list and sends at most 12 events, last one first. With 20
    // events `i` runs from 20 down to 9; with 5 it runs from 5 to 1. Adding 12 to `i`, instead of
    // subtracting it from `count`, keeps the unsigned sum from wrapping below zero on a short
    // list.
    for (size_t i = count; i > 0 && i + 12 > count; --i) {
        const MatchEvent &e = match.events[i - 1];
        // A substitution names two players in one text, playerName before the arrow and outName
        // after it; other kinds use playerName alone.
        const QString player = e.kind == EventKind::substitution ? e.playerName + QStringLiteral(" ↔ ") + e.outName
                                                                 : e.playerName;
        events.beginObject();
        events.field("id", uuidText(e.id));
        events.field("kind", eventLabel(e.kind));
        events.field("minute", e.minute);
        events.field("player", player);
        events.field("team", match.team(e.side).short_);
        events.endObject();
    }
    events.endArray();
}

} // namespace tvx
