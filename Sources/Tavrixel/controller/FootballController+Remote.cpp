// The football remote actions: a phone has no squad list to click, so each
// side keeps a picked player, stepped through with the players on the field
// first, which the next goal or card uses once.
#include "controller/FootballController.h"

#include "audio/SoundBoard.h"
#include "remote/ControlParams.h"
#include "remote/RemoteAction.h"

#include <QMultiHash>

#include <algorithm>

namespace tvx {

using ControlParams::Params;

namespace {

// The players a side's substitutions moved, by number and name, as the
// events name them. Looked up by number: a name is compared only with the
// names of its number, never copied or hashed.
class MovedPlayers {
public:
    // A QMultiHash insert adds beside earlier entries of the same key, so two moved players who
    // share a number are both kept.
    void add(qint64 number, const QString &name) { byNumber_.insert(number, name); }
    bool contains(qint64 number, const QString &name) const
    {
        // Entries of one number lie next to each other, so the walk starts at the first and stops
        // when the key changes. With two names under 10, a search for the second passes over the
        // first.
        for (auto it = byNumber_.constFind(number); it != byNumber_.cend() && it.key() == number; ++it)
            if (*it == name)
                return true;
        return false;
    }

private:
    QMultiHash<qint64, QString> byNumber_;
};

// Whether each player of the side's squad is on the field, in squad order.
std::vector<bool> onField(const Match &match, Side side)
{
    // Substitutions are matched by number and name, sendings-off by player id. If starter 9 goes
    // out for 18, then 9 turns false and 18 true; a red card for 18 turns him false again.
    MovedPlayers out;
    MovedPlayers in;
    QSet<QUuid> sentOff;
    for (const MatchEvent &e : match.events) {
        // Both teams may have the same number, so the other side's events must not reach these
        // sets.
        if (e.side != side)
            continue;
        if (e.kind == EventKind::substitution) {
            for (const SubPair &pair : e.subPairs()) {
                out.add(pair.outNumber, pair.outName);
                in.add(pair.inNumber, pair.inName);
            }
        } else if ((e.kind == EventKind::secondYellow || e.kind == EventKind::red) && e.playerID) {
            // A card without a player id names nobody, so it takes no one off the field.
            sentOff.insert(*e.playerID);
        }
    }
    // One entry for each squad player, none skipped: the callers read field[i] beside players[i].
    std::vector<bool> field;
    for (const Player &p : match.team(side).players)
        field.push_back(!sentOff.contains(p.id)
                        && (p.starter ? !out.contains(p.number, p.name) : in.contains(p.number, p.name)));
    return field;
}

// Empty when no name was sent or the lookup finds no such value; the rows that use it then return
// false and change nothing.
template <typename E>
std::optional<E> namedParam(const Params &params)
{
    const auto name = params.constFind(QStringLiteral("name"));
    return name == params.constEnd() ? std::nullopt : enumFromStoredValue<E>(*name);
}

// How a remote may name each side, in lower case: a control surface says
// 1 and 2, a person home, casa, away or visitante.
const QStringList &homeNames = *new QStringList{QStringLiteral("home"), QStringLiteral("casa"), QStringLiteral("1")};
// This list alone decides the side in sideParam, and whatever is not in it reads as home. A new
// spelling for the away team must therefore go here. Both lists are allocated once and not freed,
// so no destructor runs on them at exit.
const QStringList &awayNames = *new QStringList{QStringLiteral("away"), QStringLiteral("a"), QStringLiteral("visitante"),
                                                QStringLiteral("visitor"), QStringLiteral("2")};

// Turns the position a client sends, counted from 1, into a vector index: with 8 rows, 1 gives 0
// and 8 gives 7, while 0, 9 and a missing index give none.
std::optional<size_t> statIndex(const Params &params, size_t count)
{
    const std::optional<qint64> n = ControlParams::intParam(params, QStringLiteral("index"));
    // Zero needs the lower check: it would pass the upper one, and the subtraction below would
    // then wrap to a huge index.
    if (!n || *n < 1 || quint64(*n) > count)
        return std::nullopt;
    return size_t(*n - 1);
}

} // namespace

// Only a name of either side reaches here: the side parameter's check
// refuses every other text before an action runs.
Side FootballController::sideParam(const QHash<QString, QString> &params)
{
    // `side` wins over `team` when both are sent. With neither, the text is empty and the result
    // is home, which also serves the actions that have no side at all.
    const auto side = params.constFind(QStringLiteral("side"));
    const QString text = side != params.constEnd() ? *side : params.value(QStringLiteral("team"));
    return awayNames.contains(text, Qt::CaseInsensitive) ? Side::away : Side::home;
}

// Two passes over the squad, so each group keeps squad order and nobody is lost: with the second
// of three players off the field, the list is first, third, second. The live state and
// stepPickedPlayer both rely on this order.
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

// Counts from the events each time, so nothing has to be kept in step when an event is added or
// removed.
qint64 FootballController::fieldCount(Side side) const
{
    const std::vector<bool> field = onField(state_.match(), side);
    return qint64(std::count(field.begin(), field.end(), true));
}

// Replays the events once and returns a set, which spares addLiveState a replay for each player it
// writes.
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
    // Built afresh at each step, since a substitution or a card may have moved players between the
    // two groups since the last one.
    const std::vector<Player> list = playersForPicking(side);
    QMap<Side, QUuid> picked = state_.pickedPlayer();
    // Zero stands for nobody and the players count from 1. A picked id no longer in the list also
    // leaves it at zero, so the step starts from nobody.
    qint64 position = 0;
    // This check also keeps picked[side] in the search from inserting a null id, as operator[]
    // does for a missing key.
    if (picked.contains(side)) {
        const auto it = std::find_if(list.begin(), list.end(), [&](const Player &p) { return p.id == picked[side]; });
        if (it != list.end())
            position = qint64(it - list.begin()) + 1;
    }
    const qint64 ring = qint64(list.size()) + 1;
    // The step is reduced before the addition so that a huge one cannot overflow, and the ring is
    // added because C++ remainders keep the sign. With 3 players the ring is 4: from position 1, a
    // step of -2 gives -1 and then 3, the last player; from 3, a step of 1 gives 0, nobody.
    const qint64 next = ((position + step % ring) % ring + ring) % ring;
    // An empty list makes a ring of 1, where every step lands on nobody.
    if (list.empty() || next == 0)
        picked.remove(side);
    else
        picked[side] = list[size_t(next - 1)].id;
    state_.setPickedPlayer(picked);
}

// Reads the pick and clears it in one go. The goal and card rows call it as an argument, so the
// pick is already gone from the state when addGoal or addCard starts, and a second goal does not
// credit the same player.
std::optional<QUuid> FootballController::takePickedPlayer(Side side)
{
    QMap<Side, QUuid> picked = state_.pickedPlayer();
    // Leaves before the write below, so a side without a pick causes no state change.
    if (!picked.contains(side))
        return std::nullopt;
    const QUuid id = picked.take(side);
    state_.setPickedPlayer(picked);
    return id;
}

// Takes back the side's goal nearest the end of the event list and one point of its score. Both
// are changed on a copy and stored together, so the state does not hold one without the other.
void FootballController::undoGoal(Side side)
{
    Match m = state_.match();
    const auto goal = std::find_if(m.events.rbegin(), m.events.rend(),
                                   [side](const MatchEvent &e) { return e.side == side && isGoal(e.kind); });
    // base() of a reverse iterator points one past its element, so the iterator is advanced first;
    // goal.base() alone would erase the event after the goal, or hit the end of the list.
    if (goal != m.events.rend())
        m.events.erase(std::next(goal).base());
    // Lowered even when no goal event was found, and held at zero.
    m.score(side) = std::max<qint64>(0, m.score(side) - 1);
    state_.setMatch(m);
}

// Goes through setPeriod, as `period_set` does, so both ways of changing the period behave alike.
void FootballController::nextPeriod()
{
    const std::vector<MatchPeriod> periods = allCases<MatchPeriod>();
    const auto it = std::find(periods.begin(), periods.end(), state_.match().period);
    // The first test covers a period missing from the list, the second the last period, which
    // stays as it is; without them the line below could read past the end.
    if (it != periods.end() && std::next(it) != periods.end())
        setPeriod(*std::next(it));
}

namespace {

// Completes the messages that begin "O time %1".
QString sideName(Side side) { return side == Side::home ? QStringLiteral("da casa") : QStringLiteral("visitante"); }

} // namespace

// Like the other checks named "needs", returns the reason the action cannot run, in words for the
// operator, or none when it can.
std::optional<QString> FootballController::goalAnimationNeeds() const
{
    if (state_.match().theme.goalStyle == GoalAnimStyle::off)
        return QStringLiteral("A animação de gol está desligada: escolha um estilo na página Futebol.");
    return std::nullopt;
}

// `goal` picks between the goal jingle and the opening one. An unset path and an empty one both
// count as nothing chosen.
std::optional<QString> FootballController::soundNeeds(bool goal) const
{
    const std::optional<QString> &path = goal ? state_.match().theme.goalSoundPath : state_.match().theme.introSoundPath;
    if (!path || path->isEmpty())
        return goal ? QStringLiteral("Nenhuma vinheta de gol escolhida: escolha-a na página Futebol.")
                    : QStringLiteral("Nenhuma vinheta de abertura escolhida: escolha-a na página Futebol.");
    return std::nullopt;
}

// Callers also use the result as a plain test: a value means the squad is empty.
std::optional<QString> FootballController::playersNeeds(Side side) const
{
    if (state_.match().team(side).players.empty())
        return QStringLiteral("O time %1 não tem jogadores: cadastre-os na página Futebol.").arg(sideName(side));
    return std::nullopt;
}

// The football group of the remote's catalog, in protocol order. Each row
// runs as one operation: what it changes on air goes out in one write.
RemoteActionTable FootballController::makeRemoteActions()
{
    using Run = std::function<bool(const Params &)>;
    using namespace RemoteActions;
    const Group entry{QStringLiteral("Futebol")};
    // Builds one row of the table. The group is captured by reference, which holds because rows
    // are made only inside this function; the stored action keeps `this` and its own copy of
    // `run`, so the controller must outlive the table.
    const auto row = [this, &entry](const char *id, const char *label, const char *feedback,
                                    std::vector<RemoteParam> params, Run run, RemoteNeeds needs = {},
                                    bool alwaysActs = false) {
        return RemoteAction{entry(id, label, feedback), std::move(params),
                            [this, run = std::move(run)](const Params &p) {
                                // Must be a named local: it then lives until `run` has returned,
                                // while an unnamed temporary would end on this line and leave the
                                // changes ungrouped.
                                const Batch batch(writes_);
                                return run(p);
                            },
                            std::move(needs), alwaysActs};
    };
    using Why = std::optional<QString>;
    // Reads the side with the same sideParam the action uses, so the check and the action look at
    // the same team.
    const auto bySide = [](std::function<Why(Side)> check) -> RemoteNeeds {
        return [check = std::move(check)](const Params &p) { return check(sideParam(p)); };
    };
    const RemoteNeeds players = bySide([this](Side s) { return playersNeeds(s); });
    // The empty squad is reported first, since nobody can be picked until it has players.
    const RemoteNeeds picked = bySide([this](Side s) -> Why {
        if (const Why why = playersNeeds(s))
            return why;
        if (!state_.pickedPlayer().contains(s))
            return QStringLiteral("Nenhum jogador escolhido do time %1.").arg(sideName(s));
        return std::nullopt;
    });
    // Wraps an action that has no way to fail, so the row reports true. Rows without a side still
    // receive one, home by default, and ignore it.
    const auto always = [](std::function<void(Side side, const Params &params)> f) -> Run {
        return [f = std::move(f)](const Params &params) {
            f(sideParam(params), params);
            return true;
        };
    };
    // The names, the letter case and the `team` alias must agree with sideParam. A spelling
    // accepted here but absent from awayNames would act on the home team.
    RemoteParam side = oneOf("side", homeNames + awayNames, false);
    side.nameCase = Qt::CaseInsensitive;
    side.alias = QStringLiteral("team");
    return {
        row("scorebug_toggle", "Placar", "scorebug_on", {}, always([this](Side, const Params &) { toggleScorebug(); })),
        row("match_clock", "Relógio do jogo: inicia / para", "match_clock_running", {},
            always([this](Side, const Params &) { toggleMatchClock(); })),
        row("match_clock_adjust", "Ajustar relógio ±s (knob)", "", {optional("seconds", K::number)},
            always([this](Side, const Params &p) {
                adjustClock(ControlParams::doubleParam(p, QStringLiteral("seconds"), 1));
            })),
        row("period_next", "Próximo período", "", {}, always([this](Side, const Params &) { nextPeriod(); }),
            needing([this]() -> Why {
                // The same list nextPeriod walks, so the refusal comes exactly where that method
                // would do nothing.
                if (state_.match().period == allCases<MatchPeriod>().back())
                    return QStringLiteral("O jogo já está no último período.");
                return std::nullopt;
            })),
        row("player_select", "Escolher jogador (side, step ±1) (knob)", "", {side, optional("step", K::integer)},
            always([this](Side s, const Params &p) {
                // No step means one forward, to the next player in the ring.
                stepPickedPlayer(s, ControlParams::intParam(p, QStringLiteral("step")).value_or(1));
            }),
            players),
        row("player_clear", "Limpar jogador escolhido (side)", "", {side}, always([this](Side s, const Params &) {
                // The state takes the picks of both sides as one map, so it is copied and only
                // this side removed; the other team's pick stays.
                QMap<Side, QUuid> picked = state_.pickedPlayer();
                picked.remove(s);
                state_.setPickedPlayer(picked);
            }),
            picked),
        row("goal", "Gol (side) — usa o jogador escolhido", "", {side},
            always([this](Side s, const Params &) { addGoal(s, takePickedPlayer(s), EventKind::goal); })),
        row("own_goal", "Gol contra (side do jogador)", "", {side},
            always([this](Side s, const Params &) { addGoal(s, takePickedPlayer(s), EventKind::ownGoal); })),
        row("goal_undo", "Desfazer gol (side)", "", {side}, always([this](Side s, const Params &) { undoGoal(s); }),
            bySide([this](Side s) -> Why {
                // The score decides, not the events: a goal counted without an event can still be
                // undone, because undoGoal lowers the score either way.
                if (state_.match().score(s) == 0)
                    return QStringLiteral("O time %1 não tem gol para desfazer.").arg(sideName(s));
                return std::nullopt;
            })),
        row("yellow", "Cartão amarelo (side) — usa o jogador escolhido", "", {side},
            always([this](Side s, const Params &) { addCard(s, takePickedPlayer(s), false); })),
        row("red", "Cartão vermelho (side) — usa o jogador escolhido", "", {side},
            always([this](Side s, const Params &) { addCard(s, takePickedPlayer(s), true); })),
        // Not the window's test, which puts the scorebug on air itself.
        row("goal_anim", "Animação de gol (side)", "", {side},
            always([this](Side s, const Params &) { playGoalAnimation(s); }),
            needing([this]() -> Why {
                if (const Why why = goalAnimationNeeds())
                    return why;
                // Only the style drawn in the scorebug needs it on air; any other style passes
                // this test.
                if (theme().goalStyle == GoalAnimStyle::scorebug && !state_.scorebugOn())
                    return QStringLiteral("O placar não está no ar: a animação de gol acontece nele.");
                return std::nullopt;
            }),
            true),
        row("penalty_goal", "Gol de pênalti (side) — usa o jogador escolhido", "", {side},
            always([this](Side s, const Params &) { addGoal(s, takePickedPlayer(s), EventKind::penaltyGoal); })),
        row("player_pick", "Escolher jogador pelo id (side, id)", "", {side, optional("id", K::uuid)},
            [this](const Params &p) {
                const Side s = sideParam(p);
                const std::optional<QUuid> id = ControlParams::uuidParam(p, QStringLiteral("id"));
                const auto &squad = state_.match().team(s).players;
                // An id from outside this side's squad is refused and the pick stays as it was. No
                // id at all goes on to pickPlayer, which clears the pick, and that still counts as
                // success.
                if (id && std::none_of(squad.begin(), squad.end(), [&](const Player &player) { return player.id == *id; }))
                    return false;
                pickPlayer(s, id);
                return true;
            },
            players),
        row("sub", "Substituição (side, out, in, out2, in2, out3, in3)", "",
            {side, optional("out", K::uuid), optional("in", K::uuid), optional("out2", K::uuid),
             optional("in2", K::uuid), optional("out3", K::uuid), optional("in3", K::uuid)},
            [this](const Params &p) { return substituteFromRemote(p); }, players),
        row("stoppage_add", "Acréscimo ±min", "", {optional("minutes", K::integer)},
            always([this](Side, const Params &p) {
                const qint64 minutes = ControlParams::intParam(p, QStringLiteral("minutes")).value_or(1);
                Match m = state_.match();
                // The sum saturates before the clamp, since a plain addition of an extreme value
                // from the remote could overflow first. From 28, adding 5 stops at 30; from 2,
                // taking 5 stops at 0.
                m.stoppage = std::clamp<qint64>(ControlParams::saturatingAdd(m.stoppage, minutes), 0, 30);
                state_.setMatch(m);
            })),
        row("period_set", "Mudar período (name)", "", {oneOf("name", storedNames<MatchPeriod>(), true)}, [this](const Params &p) {
            // Without a matching period the row returns false and neither the period nor the clock
            // is touched.
            const std::optional<MatchPeriod> period = namedParam<MatchPeriod>(p);
            if (period)
                setPeriod(*period);
            return period.has_value();
        }),
        row("clock_reset", "Zerar relógio do período", "", {}, always([this](Side, const Params &) { resetPeriodClock(); }),
            {}, true),
        row("pen_add", "Pênaltis: cobrança (side, scored 1/0)", "",
            {side, oneOf("scored", {QStringLiteral("1"), QStringLiteral("0")}, false)},
            always([this](Side s, const Params &p) {
                // Only the text 0 records a miss, so a request without `scored` counts as a goal.
                addPenalty(s, p.value(QStringLiteral("scored")) != QLatin1String("0"));
            })),
        row("pen_undo", "Pênaltis: desfazer última (side)", "", {side},
            always([this](Side s, const Params &) { undoPenalty(s); }), bySide([this](Side s) -> Why {
                // Looks at the kicks of this side alone, whatever the other team has taken.
                const Match &m = state_.match();
                if ((s == Side::home ? m.homePens : m.awayPens).empty())
                    return QStringLiteral("O time %1 não tem cobrança de pênalti para desfazer.").arg(sideName(s));
                return std::nullopt;
            })),
        row("pen_reset", "Pênaltis: zerar disputa", "", {}, always([this](Side, const Params &) { resetPenalties(); }),
            {}, true),
        row("stat_bump", "Estatística ±1 (index, side, delta)", "",
            {required("index", K::integer), side, optional("delta", K::integer)}, [this](const Params &p) {
                // The position counts every row, hidden ones included, as in the live state. The
                // row is then handed to bumpStat by its id, and a missing delta means 1.
                const std::optional<size_t> i = statIndex(p, state_.match().stats.size());
                if (i)
                    bumpStat(state_.match().stats[*i].id, sideParam(p),
                             ControlParams::intParam(p, QStringLiteral("delta")).value_or(1));
                return i.has_value();
            }),
        row("stat_set", "Posse de bola do mandante (index, value %)", "",
            {required("index", K::integer), required("value", K::integer)}, [this](const Params &p) {
                const std::optional<size_t> i = statIndex(p, state_.match().stats.size());
                const std::optional<qint64> value = ControlParams::intParam(p, QStringLiteral("value"));
                if (!i || !value)
                    return false;
                Match m = state_.match();
                // A value of 120 is stored as 100. Only the home value is written; for a percent
                // row the live state works out the away value from it.
                m.stats[*i].home = std::clamp<qint64>(*value, 0, 100);
                state_.setMatch(m);
                return true;
            }),
        row("event_show", "Mostrar lance de novo (id)", "", {required("id", K::uuid)}, [this](const Params &p) {
            const std::optional<QUuid> eventID = ControlParams::uuidParam(p, QStringLiteral("id"));
            const auto &events = state_.match().events;
            // The test of eventID comes first, so a request without a readable id matches no event
            // and ends in false instead of reading an empty optional.
            const auto it = std::find_if(events.begin(), events.end(),
                                         [&](const MatchEvent &e) { return eventID && e.id == *eventID; });
            if (it == events.end())
                return false;
            showBanner(banner(*it), 0);
            return true;
        },
            needing([this]() -> Why {
                if (state_.match().events.empty())
                    return QStringLiteral("Nenhum lance registrado na partida.");
                return std::nullopt;
            })),
        row("banner_hide", "Tirar banner de lance", "banner_on", {}, always([this](Side, const Params &) { hideBanner(); }),
            needing([this]() -> Why {
                if (!state_.sportsBannerOn())
                    return QStringLiteral("Nenhum banner de lance no ar.");
                return std::nullopt;
            })),
        // Heard, not shown: the state a client reads holds no sound.
        row("sound_goal", "Vinheta de gol", "", {}, always([this](Side, const Params &) { playGoalSound(); }),
            needing([this] { return soundNeeds(true); }), true),
        row("sound_intro", "Vinheta de abertura", "", {}, always([this](Side, const Params &) { playIntroSound(); }),
            needing([this] { return soundNeeds(false); }), true),
        row("sound_stop", "Parar vinhetas", "", {}, always([this](Side, const Params &) { stopJingles(); }),
            needing([this]() -> Why {
                // Stopping is refused while nothing plays, so the operator gets a reason and not a
                // button that seems dead.
                if (soundBoard_.playing() == 0)
                    return QStringLiteral("Nenhuma vinheta tocando.");
                return std::nullopt;
            }),
            true),
        row("panel", "Painel (name)", "", {oneOf("name", storedNames<SportsPanel>(), true)}, [this](const Params &p) {
            // Shows a panel by its stored name, the one the live state reports under "panel"; an
            // unknown name leaves the current panel alone.
            const std::optional<SportsPanel> panel = namedParam<SportsPanel>(p);
            if (panel)
                showPanel(*panel);
            return panel.has_value();
        }),
        row("panel_hide", "Tirar painel", "", {}, always([this](Side, const Params &) { hidePanel(); }),
            needing([this]() -> Why {
                if (!state_.sportsPanelOn())
                    return QStringLiteral("Nenhum painel no ar.");
                return std::nullopt;
            })),
        row("ticker_toggle", "Escalação no rodapé", "ticker_on", {},
            always([this](Side, const Params &) { toggleLineupTicker(); }), needing([this]() -> Why {
                // Turning the ticker off is always allowed. Turning it on is refused only when
                // both squads are empty; one team with players is enough.
                if (!state_.lineupTickerOn() && playersNeeds(Side::home) && playersNeeds(Side::away))
                    return QStringLiteral("Nenhum time tem jogadores para a escalação: cadastre-os na página Futebol.");
                return std::nullopt;
            })),
        row("sports_hide", "Tirar painéis e banners", "", {}, always([this](Side, const Params &) { hideSportsOverlays(); }),
            {}, true),
    };
}

// The picked player becomes this one; none, or the one already picked,
// clears the pick.
void FootballController::pickPlayer(Side side, const std::optional<QUuid> &id)
{
    QMap<Side, QUuid> picked = state_.pickedPlayer();
    // Asked with contains() because operator[] on this map would insert a null id for a side
    // without a pick.
    const std::optional<QUuid> current = picked.contains(side) ? std::optional<QUuid>(picked[side]) : std::nullopt;
    if (!id || id == current)
        picked.remove(side);
    else
        picked[side] = *id;
    state_.setPickedPlayer(picked);
}

// Up to three pairs "out"/"in"; false when no player comes in.
bool FootballController::substituteFromRemote(const Params &params)
{
    // Pairs keep the order of their numbers, and a gap is allowed: `in` and `in3` without `in2`
    // make two pairs.
    std::vector<SubChoice> pairs;
    static const std::pair<const char *, const char *> names[] = {{"out", "in"}, {"out2", "in2"}, {"out3", "in3"}};
    for (const auto &[outName, inName] : names) {
        const std::optional<QUuid> into = ControlParams::uuidParam(params, QString::fromLatin1(inName));
        // The player coming in makes the pair. An `in` without its `out` is passed on with the
        // outgoing player empty, while an `out` without its `in` is dropped.
        if (into)
            pairs.push_back({ControlParams::uuidParam(params, QString::fromLatin1(outName)), into});
    }
    if (pairs.empty())
        return false;
    // All pairs go in a single call, not one call for each player.
    addSubstitutions(sideParam(params), pairs);
    return true;
}

} // namespace tvx
