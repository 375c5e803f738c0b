// Football operations: the match write and its observer, the match clock and
// events, the football layers on and off air with their fades, generations
// and stings, and the banner and ticker texts.

#include "controller/FootballController.h"

#include "audio/SoundBoard.h"
#include "core/Scheduler.h"
#include "football/SportsState.h"
#include "football/drawing/FootballPreparer.h"
#include "graphics/renderer/GraphicsBus.h"
#include "graphics/renderer/Renderer.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tvx {

namespace {

// Counters and scores stop at their bounds instead of overflowing.
qint64 bounded(qint64 value, qint64 delta, qint64 max)
{
    // Compares without forming the sum, which could overflow. With max 99, value 99 and delta 1,
    // 99 is above 98 and the result is 99. Only a positive delta is guarded this way; bumpStat
    // limits large negative ones before it calls.
    if (delta > 0 && value > max - delta)
        return max;
    // Taking one from 0 gives -1, which is clamped back to 0.
    return std::clamp<qint64>(value + delta, 0, max);
}

// An entrance always starts from nothing, whatever an earlier fade left.
void enter(Fade &fade, double now, double length)
{
    // Only entrances reset the fade. Exits call go on the fade as it stands.
    fade = Fade{};
    fade.go(1, now, length);
}

constexpr double kGap = 0.05;  // between an exit and the next entrance

} // namespace

// Without a renderer no preparer is made, and the preparation of panels and goal animations is
// skipped.
FootballController::FootballController(const DomainServices &services, SoundBoard &soundBoard, QObject *parent)
    : QObject(parent), services_(services), soundBoard_(soundBoard), writes_(services.renderer)
{
    // playSound is a replaceable function and may also be empty, which playThrough checks. The
    // lambda holds the board by reference, so the board must outlive it.
    playSound = [&soundBoard](const QString &path, double volume) { return soundBoard.play(path, volume); };
    // A sting that could not be decoded in time is told when its decode ends.
    QPointer<FootballController> self(this);
    // The message is queued to the application object, so tellOperator runs from the event loop.
    // The controller may be gone by then, which is why self is tested inside the queued call and
    // not before it.
    soundBoard.setProblemHandler([self](const QString &message) {
        QMetaObject::invokeMethod(qApp, [self, message] {
            if (self)
                self->services_.tellOperator(message);
        }, Qt::QueuedConnection);
    });
    // This connection carries each match written to state_ on to the air, the sounds, the ticker
    // and the save, so the operations below only need to call setMatch.
    connect(&state_, &FootballState::matchWritten, this, &FootballController::matchWritten);
    remoteActions_ = makeRemoteActions();
    if (services_.renderer)
        preparer_ = std::make_unique<FootballPreparer>(*services_.renderer);
}

// Defined here because FootballPreparer is a complete type in this file, as destroying preparer_
// requires.
FootballController::~FootballController() = default;

// The single route by which this class changes SportsState. The change is run later on the state
// it is handed, so callers capture values and times instead of reading them inside.
void FootballController::onAir(Change change)
{
    writes_.write([change = std::move(change)](GraphicsState &s) { change(s.edit<SportsState>()); });
}

// ---- the match write and its observer ---------------------------------------

void FootballController::matchWritten(const Match &old)
{
    // old is the match before the write; state_ already holds the new one. The batch keeps the
    // on-air changes made by the steps below together.
    const Batch batch(writes_);
    // The copy is made here; under the lock only a pointer changes hands, and
    // the match it replaces, held by the change, is let go after the lock.
    auto next = std::make_shared<const Match>(state_.match());
    // onAirMatch_ is exchanged here, before preparePanel further down, which hands that pointer to
    // the preparer and would otherwise prepare the previous match.
    onAir([next, previous = std::exchange(onAirMatch_, next)](SportsState &s) { s.match = next; });
    // Applying a saved state is no score change.
    if (!services_.loading())
        noteScoreChange(old);
    // Names or starters may have changed with the match, so a ticker on air gets its text rebuilt.
    refreshLineupTicker();
    keepStings(old);
    if (const std::optional<SportsPanel> panel = state_.sportsPanelOn())
        preparePanel(*panel);
    services_.save();
}

// Releases the sounds the new theme no longer uses and prepares the ones it does. It runs after
// every match write, not just after a change of sound.
void FootballController::keepStings(const Match &old)
{
    const std::optional<QString> *was[] = {&old.theme.goalSoundPath, &old.theme.introSoundPath};
    const std::optional<QString> *is[] = {&theme().goalSoundPath, &theme().introSoundPath};
    const auto listed = [](const auto &paths, const std::optional<QString> &path) {
        return std::any_of(std::begin(paths), std::end(paths), [&path](const auto *p) { return *p == path; });
    };
    // A path is let go only if neither slot of the new theme names it. Exchanging the goal and
    // intro files therefore releases nothing.
    for (const auto *path : was)
        if (*path && !listed(is, *path))
            soundBoard_.release(**path);
    for (const auto *path : is)
        if (*path)
            soundBoard_.prepare(**path);
}

// Any difference counts, so a score corrected downwards is stamped as well.
void FootballController::noteScoreChange(const Match &old)
{
    const bool home = old.homeScore != state_.match().homeScore;
    const bool away = old.awayScore != state_.match().awayScore;
    if (!home && !away)
        return;
    const double now = mediaNow();
    onAir([=](SportsState &s) {
        if (home)
            s.homeScoreAt = now;
        if (away)
            s.awayScoreAt = now;
    });
}

void FootballController::refreshLineupTicker()
{
    if (!state_.lineupTickerOn())
        return;
    // tickerStart is left as it is, because only toggleLineupTicker sets it when the ticker comes
    // on.
    onAir([runs = lineupTickerSegments()](SportsState &s) { s.tickerSegments = runs; });
}

// ---- match clock ----------------------------------------------------------------

void FootballController::toggleMatchClock()
{
    // Taken once, so the elapsed time or the new start refers to the same instant throughout.
    const QDateTime now = wallDate();
    Match m = state_.match();
    if (!m.clockRunning) {
        // Starting outside play begins a new count from zero: before the game it moves to the
        // first half, at half-time to the second. Other periods outside play keep their name.
        // Within a playing period the block is skipped and the clock resumes from clockElapsed.
        if (!isPlaying(m.period)) {
            if (m.period == MatchPeriod::preGame)
                m.period = MatchPeriod::first;
            else if (m.period == MatchPeriod::halftime)
                m.period = MatchPeriod::second;
            m.clockElapsed = 0;
            m.stoppage = 0;
        }
        m.clockStartedAt = now;
        m.clockRunning = true;
    } else {
        // The time run so far is folded into clockElapsed while clockRunning and clockStartedAt
        // still describe the running clock. Clearing them first would lose it.
        m.clockElapsed = std::min(m.elapsedSeconds(now), limits::seconds);
        m.clockRunning = false;
        m.clockStartedAt.reset();
    }
    state_.setMatch(m);
}

// The clock is left stopped at zero with no stoppage, whatever it was doing before;
// toggleMatchClock starts it.
void FootballController::setPeriod(MatchPeriod period)
{
    Match m = state_.match();
    m.period = period;
    m.clockElapsed = 0;
    m.clockRunning = false;
    m.clockStartedAt.reset();
    m.stoppage = 0;
    state_.setMatch(m);
}

void FootballController::adjustClock(double seconds)
{
    const QDateTime now = wallDate();
    Match m = state_.match();
    const double e = m.elapsedSeconds(now) + seconds;
    // NaN fails every comparison, so it is tested by name. An elapsed time of 10 adjusted by -30
    // gives 0, and one of 100 adjusted by 60 gives 160, up to limits::seconds.
    m.clockElapsed = std::isnan(e) || e < 0 ? 0 : std::min(e, limits::seconds);
    // clockElapsed now includes the time run so far, so a running clock must count from this
    // moment or that time would be added twice.
    if (m.clockRunning)
        m.clockStartedAt = now;
    state_.setMatch(m);
}

void FootballController::resetPeriodClock()
{
    // Only the count returns to zero. The period and stoppage stay, and a running clock keeps
    // running from now.
    Match m = state_.match();
    m.clockElapsed = 0;
    if (m.clockRunning)
        m.clockStartedAt = wallDate();
    state_.setMatch(m);
}

// ---- events ---------------------------------------------------------------------

namespace {

// Name and number are copied beside the id, so the event can still be shown after the player
// leaves the squad. Without a player those fields keep their defaults.
MatchEvent newEvent(const Match &m, EventKind kind, Side side, const std::optional<Player> &player,
                    const QDateTime &now)
{
    MatchEvent e;
    e.kind = kind;
    e.side = side;
    e.minute = m.minuteText(now);
    if (player) {
        e.playerID = player->id;
        e.playerName = player->name;
        e.playerNumber = player->number;
    }
    return e;
}

} // namespace

// The player is looked up in playerSide, but the event and the point belong to the scoring side.
// An own goal by a home player is stored under away and raises the away score. At limits::score
// the event is still added while the score stays.
void FootballController::addGoal(Side playerSide, const std::optional<QUuid> &playerID, EventKind kind)
{
    const Batch batch(writes_);
    Match m = state_.match();
    const Side scoring = kind == EventKind::ownGoal ? otherSide(playerSide) : playerSide;
    const MatchEvent event = newEvent(m, kind, scoring, m.team(playerSide).player(playerID), wallDate());
    m.events.push_back(event);
    m.score(scoring) = bounded(m.score(scoring), 1, limits::score);
    // Must come before celebrateGoal. This write stamps the score change with the current time
    // through noteScoreChange, and the scorebug animation then replaces that stamp with a later
    // one.
    state_.setMatch(m);
    celebrateGoal(event, state_.autoShowEvents());
}

void FootballController::addCard(Side side, const std::optional<QUuid> &playerID, bool red)
{
    const Batch batch(writes_);
    Match m = state_.match();
    const std::optional<Player> player = m.team(side).player(playerID);
    // A card is red when asked for. Otherwise it becomes a second yellow if the match already has
    // a yellow event for the same player id. A card without a known player has nothing to compare
    // and stays a plain yellow.
    EventKind kind = EventKind::yellow;
    if (red)
        kind = EventKind::red;
    else if (player && std::any_of(m.events.begin(), m.events.end(), [&](const MatchEvent &e) {
                 return e.kind == EventKind::yellow && e.playerID == player->id;
             }))
        kind = EventKind::secondYellow;
    const MatchEvent event = newEvent(m, kind, side, player, wallDate());
    m.events.push_back(event);
    state_.setMatch(m);
    if (state_.autoShowEvents())
        showBanner(banner(event), 0);
}

// All the pairs become one substitution event with one banner. Pairs whose incoming player is not
// in the squad are skipped, and if none is left an error is set and the match is not written.
void FootballController::addSubstitutions(Side side, const std::vector<SubChoice> &pairs)
{
    const Batch batch(writes_);
    Match m = state_.match();
    // The starter flags change on this copy, so leaving early touches nothing. Later pairs see the
    // changes made by earlier ones.
    std::vector<Player> squad = m.team(side).players;
    auto find = [&squad](const std::optional<QUuid> &id) -> const Player * {
        if (!id)
            return nullptr;
        for (const Player &p : squad)
            if (p.id == *id)
                return &p;
        return nullptr;
    };
    std::vector<SubPair> done;
    std::optional<QUuid> firstIn;
    for (const SubChoice &pair : pairs) {
        const Player *in = find(pair.into);
        if (!in)
            continue;
        const Player coming = *in;
        // An outgoing player who is missing or unknown is allowed. The pair then carries an empty
        // name and the number 0.
        const std::optional<Player> going = find(pair.out) ? std::optional(*find(pair.out)) : std::nullopt;
        for (Player &p : squad) {
            // The incoming player is tested first, so a pair naming the same player twice leaves
            // that player a starter.
            if (p.id == coming.id)
                p.starter = true;
            else if (going && p.id == going->id)
                p.starter = false;
        }
        if (!firstIn)
            firstIn = coming.id;
        done.push_back({coming.name, coming.number, going ? going->name : QString(),
                        going ? going->number : 0});
    }
    if (done.empty()) {
        services_.setErrorMessage(QStringLiteral("Escolha pelo menos um jogador que entra."));
        return;
    }
    m.team(side).players = squad;
    MatchEvent event = newEvent(m, EventKind::substitution, side, std::nullopt, wallDate());
    // The event's own fields hold the first pair and extraSubs the rest. With three pairs, one
    // sits in the event and two in extraSubs.
    event.playerID = firstIn;
    event.playerName = done.front().inName;
    event.playerNumber = done.front().inNumber;
    event.outName = done.front().outName;
    event.outNumber = done.front().outNumber;
    event.extraSubs.assign(done.begin() + 1, done.end());
    m.events.push_back(event);
    state_.setMatch(m);
    if (state_.autoShowEvents())
        showBanner(banner(event), 0);
}

void FootballController::deleteEvent(const QUuid &id)
{
    Match m = state_.match();
    const auto it = std::find_if(m.events.begin(), m.events.end(),
                                 [&id](const MatchEvent &e) { return e.id == id; });
    if (it == m.events.end())
        return;
    // The stored side is already the scoring one, so an own goal comes off the right score. This
    // has to run before the erase, which invalidates the iterator. A score already at 0 stays
    // there.
    if (isGoal(it->kind))
        m.score(it->side) = bounded(m.score(it->side), -1, limits::score);
    m.events.erase(it);
    state_.setMatch(m);
}

void FootballController::addPenalty(Side side, bool scored)
{
    Match m = state_.match();
    m.pens(side).push_back(scored);
    state_.setMatch(m);
}

void FootballController::undoPenalty(Side side)
{
    Match m = state_.match();
    // pop_back on an empty list is undefined, so an undo with no kicks leaves the list as it is.
    if (!m.pens(side).empty())
        m.pens(side).pop_back();
    state_.setMatch(m);
}

void FootballController::resetPenalties()
{
    Match m = state_.match();
    m.homePens.clear();
    m.awayPens.clear();
    state_.setMatch(m);
}

void FootballController::bumpStat(const QUuid &id, Side side, qint64 delta)
{
    Match m = state_.match();
    const auto it = std::find_if(m.stats.begin(), m.stats.end(),
                                 [&id](const StatLine &s) { return s.id == id; });
    if (it == m.stats.end())
        return;
    qint64 &value = side == Side::home ? it->home : it->away;
    // The delta is limited first so that a huge negative one can't overflow the sum inside
    // bounded. A value of 2 with a delta of -5 ends at 0.
    value = bounded(value, std::clamp(delta, -limits::count, limits::count), limits::count);
    state_.setMatch(m);
}

void FootballController::resetStats()
{
    const Batch batch(writes_);
    // Every value set is its own assignment, as the desk's undo history and the
    // remote control see them.
    const size_t rows = state_.match().stats.size();
    // The row count is checked again on each pass because every setMatch notifies observers, and
    // the index must stay within the rows that are there now.
    for (size_t i = 0; i < rows && i < state_.match().stats.size(); ++i) {
        Match m = state_.match();
        // A percent row holds the home share in home, so 50 means level and away is not touched.
        if (m.stats[i].isPercent) {
            m.stats[i].home = 50;
            state_.setMatch(m);
            continue;
        }
        m.stats[i].home = 0;
        state_.setMatch(m);
        // Read again so the second write builds on whatever the first one left in state_.
        m = state_.match();
        m.stats[i].away = 0;
        state_.setMatch(m);
    }
}

// ---- graphics control ---------------------------------------------------------

void FootballController::toggleScorebug()
{
    // scorebugOn records what the operator wants and changes at once. The fade on air follows with
    // its own length, as entry and exit times come separately from the theme.
    const bool on = !state_.scorebugOn();
    state_.setScorebugOn(on);
    const double now = mediaNow();
    const double length = on ? sportsEntrySeconds(state_.match().theme) : sportsExitSeconds(state_.match().theme);
    onAir([=](SportsState &s) {
        if (on)
            enter(s.scorebug, now, length);
        else
            s.scorebug.go(0, now, length);
    });
}

double FootballController::panelDuration(SportsPanel panel) const
{
    const double in = sportsEntrySeconds(state_.match().theme);
    // Lineup panels take 2.2 times the entry time: an entry of 0.5 s becomes 1.1 s.
    return isLineup(panel) ? in * 2.2 : in;
}

void FootballController::showPanel(SportsPanel panel)
{
    // Asking for the panel that is already on takes it off.
    if (state_.sportsPanelOn() == panel) {
        hidePanel();
        return;
    }
    // A new ticket replaces the earlier one, so an entrance still queued by a previous call
    // doesn't bring in the wrong panel.
    const Ticket ticket = sportsPanelGeneration_.renew();
    // Read before the next line overwrites it; it decides whether an exit has to run first.
    const std::optional<SportsPanel> previous = state_.sportsPanelOn();
    state_.setSportsPanelOn(panel);
    preparePanel(panel);
    const double length = panelDuration(panel);
    const double now = mediaNow();
    if (panel == SportsPanel::intro && state_.match().theme.playIntroWithPanel)
        playIntroSound();
    // The kind changes in the same write that starts the entrance, so the outgoing panel keeps its
    // own kind while it fades.
    auto bringIn = [this, panel, length](double at) {
        onAir([=](SportsState &s) {
            s.panelKind = panel;
            enter(s.panel, at, length);
        });
    };
    if (!previous) {
        bringIn(now);
        return;
    }
    const double out = sportsExitSeconds(state_.match().theme);
    onAir([=](SportsState &s) { s.panel.go(0, now, out); });
    // With an exit of 0.4 s the entrance is due after 0.45 s. It takes its start time when the
    // task runs, so a late task doesn't cut the entrance short.
    services_.scheduler->after(out + kGap, this, ticket, [this, bringIn] { bringIn(mediaNow()); });
}

// At every size the outputs draw (1080 lines before any has drawn).
std::vector<QSize> FootballController::outputSizes() const
{
    std::vector<QSize> sizes = services_.renderer->bus().sizes();
    if (sizes.empty())
        sizes.push_back(QSize(1920, 1080));
    return sizes;
}

// On the preparer's thread, so neither this call nor an output's frame waits.
void FootballController::preparePanel(SportsPanel panel)
{
    // Before any match has been written there is nothing to prepare from, and the call does
    // nothing.
    if (preparer_ && onAirMatch_)
        preparer_->preparePanel(onAirMatch_, panel, outputSizes());
}

void FootballController::hidePanel()
{
    // Drops an entrance queued by showPanel, which would otherwise bring a panel in after it was
    // hidden.
    sportsPanelGeneration_.voidAll();
    state_.setSportsPanelOn(std::nullopt);
    const double now = mediaNow();
    const double out = sportsExitSeconds(state_.match().theme);
    onAir([=](SportsState &s) { s.panel.go(0, now, out); });
}

void FootballController::showBanner(const SportsBanner &banner, double delay)
{
    // The same ticket covers the delayed entrance and the automatic hide, so a newer banner
    // cancels both.
    const Ticket ticket = sportsBannerGeneration_.renew();
    const double now = mediaNow();
    // Asks the live fade rather than sportsBannerOn, because a banner already switched off may
    // still be partly visible.
    const double visible =
        services_.renderer->withLive([now](Renderer::Live &live) { return live.state.part<SportsState>().banner.value(now); });
    state_.setSportsBannerOn(true);
    // Nothing on air: the banner goes out with the rest of the operation,
    // entering at its time; otherwise it waits for the one on air to leave.
    if (visible <= 0.01) {
        bringInBanner(banner, ticket, now + std::max(delay, 0.0));
        return;
    }
    const double out = sportsExitSeconds(theme());
    onAir([=](SportsState &s) { s.banner.go(0, now, out); });
    // The longer wait wins. With an exit of 0.4 s, a delay of 0 waits 0.45 s for the old banner to
    // leave, while a delay of 2 waits the full 2 s.
    services_.scheduler->after(std::max(delay, out + kGap), this, ticket,
                               [this, banner, ticket] { bringInBanner(banner, ticket, mediaNow()); });
}

// at may lie in the future. The data is replaced together with the entrance, so a banner on its
// way out keeps its own text until then.
void FootballController::bringInBanner(const SportsBanner &banner, const Ticket &ticket, double at)
{
    const double in = sportsEntrySeconds(theme());
    onAir([banner, at, in](SportsState &s) {
        s.bannerData = banner;
        enter(s.banner, at, in);
    });
    const double hold = theme().bannerSeconds;
    // Counted from now to the end of the hold: an entrance 2 s ahead, lasting 0.5 s and held for 5
    // s, hides after 7.5 s. With bannerSeconds at 0 or below no timer is set and the banner stays
    // until hidden or replaced.
    if (hold > 0)
        services_.scheduler->after(at - mediaNow() + in + hold, this, ticket, [this] { hideBanner(); });
}

void FootballController::hideBanner()
{
    // Cancels a queued entrance as well as the automatic hide.
    sportsBannerGeneration_.voidAll();
    state_.setSportsBannerOn(false);
    const double now = mediaNow();
    const double out = sportsExitSeconds(theme());
    onAir([=](SportsState &s) {
        // One still waiting for its entrance never comes in.
        if (s.banner.to > 0 && s.banner.start > now) {
            // showBanner can set an entrance that starts later when nothing is on air. Both the
            // fade and its data are cleared, so no exit is run for a banner nobody saw.
            s.banner = Fade{};
            s.bannerData.reset();
            return;
        }
        s.banner.go(0, now, out);
    });
}

void FootballController::toggleLineupTicker()
{
    const bool on = !state_.lineupTickerOn();
    state_.setLineupTickerOn(on);
    const double now = mediaNow();
    const double length = tickerFadeSeconds(state_.match().theme);
    std::vector<TickerSegment> runs = on ? lineupTickerSegments() : std::vector<TickerSegment>{};
    onAir([runs = std::move(runs), on, now, length](SportsState &s) {
        // The text and its start time change only on the way in. On the way out the old segments
        // stay, so the ticker fades with its text in place.
        if (on) {
            s.tickerSegments = runs;
            s.tickerStart = now;
        }
        s.ticker.go(on ? 1 : 0, now, length);
    });
}

void FootballController::playGoalAnimation(Side side)
{
    const double now = mediaNow();
    const bool scorebugStyle = state_.match().theme.goalStyle == GoalAnimStyle::scorebug;
    // Its glow and letters are first needed 0.1 s and 0.35 s in.
    if (preparer_ && onAirMatch_ && state_.match().theme.goalStyle == GoalAnimStyle::fullscreen)
        preparer_->prepareGoal(onAirMatch_, side, outputSizes());
    onAir([=](SportsState &s) {
        s.goalAnimStart = now;
        s.goalAnimSide = side;
        // In scorebug style the score's change time is set 2.1 s ahead, replacing the one
        // noteScoreChange wrote for the goal.
        if (scorebugStyle)
            (side == Side::home ? s.homeScoreAt : s.awayScoreAt) = now + 2.1;
    });
}

void FootballController::celebrateGoal(const MatchEvent &event, bool showBannerToo)
{
    const Batch batch(writes_);
    // The sting never holds the picture back: one not decoded yet starts late.
    playGoalSound();
    switch (state_.match().theme.goalStyle) {
    case GoalAnimStyle::scorebug:
        // playGoalAnimation doesn't bring the scorebug on, so it is switched on first. The test
        // matters because toggling one already on would remove it.
        if (!state_.scorebugOn())
            toggleScorebug();
        playGoalAnimation(event.side);
        if (showBannerToo)
            showBanner(banner(event), goalBannerDelay(GoalAnimStyle::scorebug));
        break;
    case GoalAnimStyle::fullscreen:
        playGoalAnimation(event.side);
        if (showBannerToo)
            showBanner(banner(event), goalBannerDelay(GoalAnimStyle::fullscreen));
        break;
    case GoalAnimStyle::off:
        if (showBannerToo)
            showBanner(banner(event), 0);
        break;
    }
}

// Runs the home animation and the goal sound without touching the score, the events or the banner.
void FootballController::testGoalAnimation()
{
    const Batch batch(writes_);
    if (state_.match().theme.goalStyle == GoalAnimStyle::scorebug && !state_.scorebugOn())
        toggleScorebug();
    playGoalAnimation(Side::home);
    playGoalSound();
}

void FootballController::hideSportsOverlays()
{
    const Batch batch(writes_);
    hidePanel();
    hideBanner();
    // toggleLineupTicker would switch on a ticker that is off, hence the test.
    if (state_.lineupTickerOn())
        toggleLineupTicker();
    // Puts the start far in the past, so a goal animation in progress counts as long over.
    onAir([](SportsState &s) { s.goalAnimStart = -1000; });
}

// Goes further than hideSportsOverlays, which leaves the scorebug on. The outer batch joins both
// steps.
void FootballController::clear()
{
    const Batch batch(writes_);
    hideSportsOverlays();
    if (state_.scorebugOn())
        toggleScorebug();
}

namespace {

// Returns an error text, or nothing when the sound was started or no file is set. Having no sound
// chosen is not an error. The volume is held between 0 and 1 before it is passed on.
std::optional<QString> playThrough(const FootballController &c, const std::optional<QString> &path,
                                   double volume)
{
    if (!path || path->isEmpty())
        return std::nullopt;
    if (!c.playSound)
        return QStringLiteral("Não consegui tocar %1: a mesa de som não está disponível")
            .arg(QFileInfo(*path).fileName());
    return c.playSound(*path, std::clamp(volume, 0.0, 1.0));
}

} // namespace

void FootballController::playGoalSound()
{
    if (const auto error = playThrough(*this, state_.match().theme.goalSoundPath, state_.match().theme.soundVolume))
        services_.setErrorMessage(*error);
}

void FootballController::playIntroSound()
{
    if (const auto error = playThrough(*this, state_.match().theme.introSoundPath, state_.match().theme.soundVolume))
        services_.setErrorMessage(*error);
}

// The new sound is prepared before the match write. keepStings keeps a path that is still in the
// theme, so choosing the same file again would not make it be read afresh.
void FootballController::chooseSound(bool goal)
{
    const QString message = goal ? QStringLiteral("Vinheta do gol")
                                 : QStringLiteral("Vinheta de abertura / pré-jogo");
    const std::optional<QString> path =
        soundChooser ? soundChooser(message)
                     : openFile(message, QStringLiteral("Áudio (*.mp3 *.wav *.aif *.aiff *.m4a *.aac *.mp4 *.flac *.ogg)"));
    if (!path)
        return;
    // Chosen again, the file may have been replaced under the same name.
    soundBoard_.release(*path);
    soundBoard_.prepare(*path);
    Match m = state_.match();
    (goal ? m.theme.goalSoundPath : m.theme.introSoundPath) = *path;
    state_.setMatch(m);
}

void FootballController::stopJingles()
{
    // Acts on the whole sound board, not on one sound.
    soundBoard_.stopAll();
}

std::optional<QString> FootballController::openFile(const QString &message, const QString &filter)
{
    const QString chosen = QFileDialog::getOpenFileName(QApplication::activeWindow(), message, QString(), filter);
    // A cancelled dialog gives an empty string, turned here into no value, which the callers take
    // as no change.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen;
}

// ---- banner and ticker texts -----------------------------------------------------

SportsBanner FootballController::banner(const MatchEvent &event) const
{
    return eventBanner(state_.match(), event);
}

std::vector<TickerSegment> FootballController::lineupTickerSegments() const
{
    // The tvx:: prefix is needed: inside the class the plain name finds this member, not the free
    // function.
    return tvx::lineupTickerSegments(state_.match());
}

} // namespace tvx
