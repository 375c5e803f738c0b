// The match's entries of the live-state document: the score, the clock, the
// squads a remote picks from, the stats and the latest events.
#include "controller/FootballController.h"

#include "football/EventLabel.h"
#include "remote/JsonText.h"

namespace tvx {

namespace {

// Players and events share this form of id: hyphenated and without braces, in upper case, where
// QUuid itself prints lower-case hex.
QString uuidText(const QUuid &id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

// Writes a whole array, brackets included, so the entry it is handed must not hold a value yet.
void writeBools(JsonText &out, const std::vector<bool> &values)
{
    out.beginArray();
    for (bool v : values)
        out.value(v);
    out.endArray();
}

} // namespace

// Reads the state and changes nothing. The caller supplies `now`, so the clock text belongs to the
// instant it chose.
void FootballController::addLiveState(JsonEntries &d, const QDateTime &now) const
{
    const Match &match = state_.match();
    d.insert("scorebug_on", state_.scorebugOn());
    // The stored name, the form the `panel` action takes back; an empty text means no panel is on
    // air.
    d.insert("panel",
             state_.sportsPanelOn() ? storedValue(*state_.sportsPanelOn()) : QString());
    d.insert("banner_on", state_.sportsBannerOn());
    d.insert("ticker_on", state_.lineupTickerOn());
    d.insert("home_name", match.home.short_);
    d.insert("away_name", match.away.short_);
    d.insert("home_score", match.homeScore);
    d.insert("away_score", match.awayScore);
    d.insert("match_clock", match.clockText(now));
    d.insert("match_clock_running", match.clockRunning);
    d.insert("period", boardText(match.period));
    d.insert("period_name", storedValue(match.period));
    // Each "name" here is a stored value, as `period_name` is, so a client can mark the current
    // period by comparing the two and send the name back with `period_set`.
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
        // Asked with contains() first: value() on a missing side would give a null id, not the
        // absence of a pick.
        const std::optional<QUuid> pickedID = state_.pickedPlayer().contains(side)
                                                  ? std::optional<QUuid>(state_.pickedPlayer().value(side))
                                                  : std::nullopt;
        const QSet<QUuid> field = fieldPlayerIDs(side);
        JsonText &players = d.add(prefix + "players");
        players.beginArray();
        // The order the `player_select` steps follow, so a client's list and the knob agree on who
        // comes next.
        for (const Player &p : playersForPicking(side)) {
            players.beginObject();
            players.field("field", field.contains(p.id));
            players.field("id", uuidText(p.id));
            players.field("name", p.name);
            players.field("number", p.number);
            // An empty optional equals no id, so every player reads false while nobody is picked.
            players.field("picked", pickedID == p.id);
            players.endObject();
        }
        players.endArray();
        writeBools(d.add(prefix + "pens"), side == Side::home ? match.homePens : match.awayPens);

        const std::optional<Player> picked = match.team(side).player(pickedID);
        // Number 10 gives "10 · name"; a number below 1 counts as none and leaves the name alone.
        const QString label = !picked ? QString()
                              : picked->number >= 1 ? QString::number(picked->number) + QStringLiteral(" · ") + picked->name
                                                    : picked->name;
        d.insert(prefix + "picked_name", label);
        // The same label, but with a prompt to turn the knob in place of an empty text.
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
        // Hidden rows are skipped but keep their place in the count: with the second of three
        // disabled, the indexes sent are 1 and 3, which is what `stat_bump` and `stat_set` expect.
        if (!row.enabled)
            continue;
        stats.beginObject();
        // A percent row sends the complement of the home value, not its stored away value: home 55
        // gives 45, and anything above 100 gives 0.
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
    // Walks back from the end of the list over at most 12 events: of 20, it sends positions 19
    // down to 8. The bound adds to `i` because `count - 12` would wrap round on a shorter list.
    for (size_t i = count; i > 0 && i + 12 > count; --i) {
        const MatchEvent &e = match.events[i - 1];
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
