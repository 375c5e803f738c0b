// The football remote actions: a phone has no squad list to click, so each
// side keeps a picked player, stepped through with the players on the field
// first, which the next goal or card uses once.
#include "controller/FootballController.h"

#include "audio/SoundBoard.h"
#include "remote/ControlParams.h"

#include <algorithm>

namespace tvx {

using ControlParams::Params;

namespace {

// "number|name", how substitution events name the players they move.
QString playerKey(qint64 number, const QString &name) { return QString::number(number) + u'|' + name; }

// Whether each player of the side's squad is on the field, in squad order.
std::vector<bool> onField(const Match &match, Side side)
{
    QSet<QString> out;
    QSet<QString> in;
    QSet<QUuid> sentOff;
    for (const MatchEvent &e : match.events) {
        if (e.side != side)
            continue;
        if (e.kind == EventKind::substitution) {
            for (const SubPair &pair : e.subPairs()) {
                out.insert(playerKey(pair.outNumber, pair.outName));
                in.insert(playerKey(pair.inNumber, pair.inName));
            }
        } else if ((e.kind == EventKind::secondYellow || e.kind == EventKind::red) && e.playerID) {
            sentOff.insert(*e.playerID);
        }
    }
    std::vector<bool> field;
    for (const Player &p : match.team(side).players) {
        const QString key = playerKey(p.number, p.name);
        field.push_back(!sentOff.contains(p.id) && (p.starter ? !out.contains(key) : in.contains(key)));
    }
    return field;
}

template <typename E>
std::optional<E> namedParam(const Params &params)
{
    const auto name = params.constFind(QStringLiteral("name"));
    return name == params.constEnd() ? std::nullopt : enumFromStoredValue<E>(*name);
}

std::optional<size_t> statIndex(const Params &params, size_t count)
{
    const std::optional<qint64> n = ControlParams::intParam(params, QStringLiteral("index"));
    if (!n || *n < 1 || quint64(*n) > count)
        return std::nullopt;
    return size_t(*n - 1);
}

} // namespace

Side FootballController::sideParam(const QHash<QString, QString> &params)
{
    const auto side = params.constFind(QStringLiteral("side"));
    const QString text = (side != params.constEnd() ? *side : params.value(QStringLiteral("team"))).toLower();
    const bool away = text.startsWith(u'a') || text.startsWith(QLatin1String("vis")) || text == QLatin1String("2");
    return away ? Side::away : Side::home;
}

std::vector<Player> FootballController::playersForPicking(Side side) const
{
    const std::vector<Player> &players = state_.match().team(side).players;
    const std::vector<bool> field = onField(state_.match(), side);
    std::vector<Player> list;
    for (size_t i = 0; i < players.size(); ++i)
        if (field[i])
            list.push_back(players[i]);
    for (size_t i = 0; i < players.size(); ++i)
        if (!field[i])
            list.push_back(players[i]);
    return list;
}

qint64 FootballController::fieldCount(Side side) const
{
    const std::vector<bool> field = onField(state_.match(), side);
    return qint64(std::count(field.begin(), field.end(), true));
}

QSet<QUuid> FootballController::fieldPlayerIDs(Side side) const
{
    const std::vector<Player> &players = state_.match().team(side).players;
    const std::vector<bool> field = onField(state_.match(), side);
    QSet<QUuid> ids;
    for (size_t i = 0; i < players.size(); ++i)
        if (field[i])
            ids.insert(players[i].id);
    return ids;
}

// A ring of nobody followed by the players; any step is a valid one.
void FootballController::stepPickedPlayer(Side side, qint64 step)
{
    const std::vector<Player> list = playersForPicking(side);
    QMap<Side, QUuid> picked = state_.pickedPlayer();
    qint64 position = 0;
    if (picked.contains(side)) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const Player &p) { return p.id == picked[side]; });
        if (it != list.end())
            position = qint64(it - list.begin()) + 1;
    }
    const qint64 ring = qint64(list.size()) + 1;
    const qint64 next = ((position + step % ring) % ring + ring) % ring;
    if (list.empty() || next == 0)
        picked.remove(side);
    else
        picked[side] = list[size_t(next - 1)].id;
    state_.setPickedPlayer(picked);
}

std::optional<QUuid> FootballController::takePickedPlayer(Side side)
{
    QMap<Side, QUuid> picked = state_.pickedPlayer();
    if (!picked.contains(side))
        return std::nullopt;
    const QUuid id = picked.take(side);
    state_.setPickedPlayer(picked);
    return id;
}

void FootballController::undoGoal(Side side)
{
    Match m = state_.match();
    const auto goal = std::find_if(m.events.rbegin(), m.events.rend(),
                                   [side](const MatchEvent &e) { return e.side == side && isGoal(e.kind); });
    if (goal != m.events.rend())
        m.events.erase(std::next(goal).base());
    m.score(side) = std::max<qint64>(0, m.score(side) - 1);
    state_.setMatch(m);
}

void FootballController::nextPeriod()
{
    const std::vector<MatchPeriod> periods = allCases<MatchPeriod>();
    const auto it = std::find(periods.begin(), periods.end(), state_.match().period);
    if (it != periods.end() && std::next(it) != periods.end())
        setPeriod(*std::next(it));
}

std::optional<bool> FootballController::runFootballControl(const QString &id, const QHash<QString, QString> &params)
{
    const Batch batch(*this);
    const Side side = sideParam(params);
    const auto is = [&id](const char *name) { return id == QLatin1String(name); };
    if (is("scorebug_toggle"))
        return toggleScorebug(), true;
    if (is("match_clock"))
        return toggleMatchClock(), true;
    if (is("match_clock_adjust"))
        return adjustClock(ControlParams::doubleParam(params, QStringLiteral("seconds"), 1)), true;
    if (is("period_next"))
        return nextPeriod(), true;
    if (is("period_set")) {
        const std::optional<MatchPeriod> period = namedParam<MatchPeriod>(params);
        if (period)
            setPeriod(*period);
        return period.has_value();
    }
    if (is("clock_reset"))
        return resetPeriodClock(), true;
    if (is("stoppage_add")) {
        const qint64 minutes = ControlParams::intParam(params, QStringLiteral("minutes")).value_or(1);
        Match m = state_.match();
        m.stoppage = std::clamp<qint64>(ControlParams::saturatingAdd(m.stoppage, minutes), 0, 30);
        state_.setMatch(m);
        return true;
    }
    if (is("player_select"))
        return stepPickedPlayer(side, ControlParams::intParam(params, QStringLiteral("step")).value_or(1)), true;
    if (is("player_clear")) {
        QMap<Side, QUuid> picked = state_.pickedPlayer();
        picked.remove(side);
        state_.setPickedPlayer(picked);
        return true;
    }
    if (is("player_pick")) {
        const std::optional<QUuid> chosen = ControlParams::uuidParam(params, QStringLiteral("id"));
        QMap<Side, QUuid> picked = state_.pickedPlayer();
        const std::optional<QUuid> current =
            picked.contains(side) ? std::optional<QUuid>(picked[side]) : std::nullopt;
        if (!chosen || chosen == current)
            picked.remove(side);
        else
            picked[side] = *chosen;
        state_.setPickedPlayer(picked);
        return true;
    }
    if (is("goal"))
        return addGoal(side, takePickedPlayer(side), EventKind::goal), true;
    if (is("penalty_goal"))
        return addGoal(side, takePickedPlayer(side), EventKind::penaltyGoal), true;
    if (is("own_goal"))
        return addGoal(side, takePickedPlayer(side), EventKind::ownGoal), true;
    if (is("goal_undo"))
        return undoGoal(side), true;
    if (is("yellow"))
        return addCard(side, takePickedPlayer(side), false), true;
    if (is("red"))
        return addCard(side, takePickedPlayer(side), true), true;
    if (is("goal_anim"))
        return playGoalAnimation(side), true;
    if (is("sub")) {
        std::vector<SubChoice> pairs;
        static const std::pair<const char *, const char *> names[] = {{"out", "in"}, {"out2", "in2"}, {"out3", "in3"}};
        for (const auto &[outName, inName] : names) {
            const std::optional<QUuid> into = ControlParams::uuidParam(params, QString::fromLatin1(inName));
            if (into)
                pairs.push_back({ControlParams::uuidParam(params, QString::fromLatin1(outName)), into});
        }
        if (pairs.empty())
            return false;
        addSubstitutions(side, pairs);
        return true;
    }
    if (is("pen_add"))
        return addPenalty(side, params.value(QStringLiteral("scored")) != QLatin1String("0")), true;
    if (is("pen_undo"))
        return undoPenalty(side), true;
    if (is("pen_reset"))
        return resetPenalties(), true;
    if (is("stat_bump")) {
        const std::optional<size_t> i = statIndex(params, state_.match().stats.size());
        if (i)
            bumpStat(state_.match().stats[*i].id, side,
                     ControlParams::intParam(params, QStringLiteral("delta")).value_or(1));
        return i.has_value();
    }
    if (is("stat_set")) {
        const std::optional<size_t> i = statIndex(params, state_.match().stats.size());
        const std::optional<qint64> value = ControlParams::intParam(params, QStringLiteral("value"));
        if (!i || !value)
            return false;
        Match m = state_.match();
        m.stats[*i].home = std::clamp<qint64>(*value, 0, 100);
        state_.setMatch(m);
        return true;
    }
    if (is("event_show")) {
        const std::optional<QUuid> eventID = ControlParams::uuidParam(params, QStringLiteral("id"));
        const auto &events = state_.match().events;
        const auto it = std::find_if(events.begin(), events.end(),
                                     [&](const MatchEvent &e) { return eventID && e.id == *eventID; });
        if (it == events.end())
            return false;
        showBanner(banner(*it), 0);
        return true;
    }
    if (is("banner_hide"))
        return hideBanner(), true;
    if (is("sound_goal"))
        return playGoalSound(), true;
    if (is("sound_intro"))
        return playIntroSound(), true;
    if (is("sound_stop"))
        return soundBoard_.stopAll(), true;
    if (is("panel")) {
        const std::optional<SportsPanel> panel = namedParam<SportsPanel>(params);
        if (panel)
            showPanel(*panel);
        return panel.has_value();
    }
    if (is("panel_hide"))
        return hidePanel(), true;
    if (is("ticker_toggle"))
        return toggleLineupTicker(), true;
    if (is("sports_hide"))
        return hideSportsOverlays(), true;
    return std::nullopt;
}

} // namespace tvx
