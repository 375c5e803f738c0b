// Football operations of the controller: the match write and its observer,
// the match clock and events, the football layers on and off air with their
// fades, generations and stings, and the banner and ticker texts.

#include "controller/AppController.h"

#include "audio/SoundBoard.h"
#include "graphics/Renderer.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tvx {

namespace {

// Counters and scores stop at their bounds instead of overflowing.
qint64 bounded(qint64 value, qint64 delta, qint64 max)
{
    // Testing against max - delta first keeps the sum from passing the bound: value 98, delta 5
    // and max 100 give 98 > 95, so the result is 100. A negative delta skips this test and the
    // clamp stops it at 0.
    if (delta > 0 && value > max - delta)
        return max;
    return std::clamp<qint64>(value + delta, 0, max);
}

// An entrance always starts from nothing, whatever an earlier fade left.
void enter(Fade &fade, double now, double length)
{
    fade = Fade{};
    fade.go(1, now, length);
}

// Added to the exit length when a panel or banner replaces one that is showing, so the old one has
// faded out before the new content is written over it.
constexpr double kGap = 0.05;  // between an exit and the next entrance

} // namespace

// ---- the match write and its observer ---------------------------------------

QDateTime AppController::wallDate() const
{
    // A clock set from outside wins over the system's. The match clock and event minutes read this
    // time, while fades and animations run on mediaNow(); the two must not be mixed.
    return wallClock ? wallClock() : QDateTime::currentDateTimeUtc();
}

// `old` is the match before the write; the new one is read from football_. The new match goes on
// air before the score comparison stamps its change times.
void AppController::matchWritten(const Match &old)
{
    // The copy is made here; under the lock only a pointer changes hands, and
    // the match it replaces is let go after the lock.
    auto next = std::make_shared<const Match>(football_.match());
    // `previous` still owns the replaced match while the graphics state swaps its pointer, so that
    // swap cannot drop the last reference and free the match there.
    auto previous = std::exchange(onAirMatch_, next);
    writeOnAir([&next](GraphicsState &s) { s.sports.match = next; });
    previous.reset();
    // Applying a saved state is no score change.
    if (!loading_)
        noteScoreChange(old);
    refreshLineupTicker();
    save();
}

// Any difference counts, down as well as up, so deleting a goal stamps that side's change time
// too. One write may stamp both sides.
void AppController::noteScoreChange(const Match &old)
{
    const bool home = old.homeScore != football_.match().homeScore;
    const bool away = old.awayScore != football_.match().awayScore;
    if (!home && !away)
        return;
    const double now = mediaNow();
    writeOnAir([=](GraphicsState &s) {
        if (home)
            s.sports.homeScoreAt = now;
        if (away)
            s.sports.awayScoreAt = now;
    });
}

void AppController::refreshLineupTicker()
{
    if (!football_.lineupTickerOn())
        return;
    // Only the text is replaced. tickerStart keeps its value, unlike in toggleLineupTicker(), so a
    // match write does not send a running ticker back to its beginning.
    writeOnAir([runs = lineupTickerSegments()](GraphicsState &s) { s.sports.tickerSegments = runs; });
}

// ---- match clock ----------------------------------------------------------------

void AppController::toggleMatchClock()
{
    const QDateTime now = wallDate();
    Match m = football_.match();
    if (!m.clockRunning) {
        // Starting outside play opens a fresh count: preGame becomes first, halftime becomes
        // second, and another period that is not played keeps its name; elapsed time and stoppage
        // go to zero. Inside a playing period the clock resumes from clockElapsed.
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
        // The running time must be folded into clockElapsed while clockRunning and clockStartedAt
        // are still set, because elapsedSeconds() works from them; clearing them first would lose
        // the current run.
        m.clockElapsed = std::min(m.elapsedSeconds(now), limits::seconds);
        m.clockRunning = false;
        m.clockStartedAt.reset();
    }
    football_.setMatch(m);
}

// A new period always begins stopped at zero, even if the clock was running, and waits for
// toggleMatchClock(). Score, events and penalties are kept.
void AppController::setPeriod(MatchPeriod period)
{
    Match m = football_.match();
    m.period = period;
    m.clockElapsed = 0;
    m.clockRunning = false;
    m.clockStartedAt.reset();
    m.stoppage = 0;
    football_.setMatch(m);
}

void AppController::adjustClock(double seconds)
{
    const QDateTime now = wallDate();
    Match m = football_.match();
    const double e = m.elapsedSeconds(now) + seconds;
    // NaN needs its own test: it is not below 0, and std::min would pass it through. With 100
    // seconds elapsed, an adjustment of -130 gives -30 and is stored as 0.
    m.clockElapsed = std::isnan(e) || e < 0 ? 0 : std::min(e, limits::seconds);
    // The new total already contains the current run, so the start mark moves to the same instant.
    // With 600 stored, 30 running and +10, the clock goes on from 640; with the old mark those 30
    // seconds would count twice.
    if (m.clockRunning)
        m.clockStartedAt = now;
    football_.setMatch(m);
}

// Unlike setPeriod(), this keeps the clock running if it was, and leaves the period and stoppage
// alone.
void AppController::resetPeriodClock()
{
    Match m = football_.match();
    m.clockElapsed = 0;
    if (m.clockRunning)
        m.clockStartedAt = wallDate();
    football_.setMatch(m);
}

// ---- events ---------------------------------------------------------------------

namespace {

// `side` is the side the event is credited to, which for an own goal is not the player's team.
// Name and number are copied beside the ID, so a later squad edit does not rewrite past events.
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

void AppController::addGoal(Side playerSide, const std::optional<QUuid> &playerID, EventKind kind)
{
    Match m = football_.match();
    // The player is looked up in their own team, but the event and the point go to the scoring
    // side: an own goal by a home player raises the away score and stores an away event.
    // deleteEvent() relies on that side to take the point back.
    const Side scoring = kind == EventKind::ownGoal ? otherSide(playerSide) : playerSide;
    const MatchEvent event = newEvent(m, kind, scoring, m.team(playerSide).player(playerID), wallDate());
    m.events.push_back(event);
    m.score(scoring) = bounded(m.score(scoring), 1, limits::score);
    // The match is stored before the celebration because banner() reads football_.match() and must
    // find the new score and event there.
    football_.setMatch(m);
    celebrateGoal(event, football_.autoShowEvents());
}

void AppController::addCard(Side side, const std::optional<QUuid> &playerID, bool red)
{
    Match m = football_.match();
    const std::optional<Player> player = m.team(side).player(playerID);
    // An explicit red comes first. Otherwise an earlier yellow with the same player ID turns this
    // card into secondYellow; a card without a known player stays a plain yellow, since there is
    // nothing to match.
    EventKind kind = EventKind::yellow;
    if (red)
        kind = EventKind::red;
    else if (player && std::any_of(m.events.begin(), m.events.end(), [&](const MatchEvent &e) {
                 return e.kind == EventKind::yellow && e.playerID == player->id;
             }))
        kind = EventKind::secondYellow;
    const MatchEvent event = newEvent(m, kind, side, player, wallDate());
    m.events.push_back(event);
    football_.setMatch(m);
    if (football_.autoShowEvents())
        showBanner(banner(event), 0);
}

void AppController::addSubstitutions(Side side, const std::vector<SubChoice> &pairs)
{
    Match m = football_.match();
    // Pairs are applied in order to this working copy, which replaces the team's squad only once
    // at least one pair has proved valid. It is never resized, so the pointers that find() returns
    // stay good.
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
        // A pair needs a known incoming player. The outgoing one may be missing and is then
        // recorded with an empty name and number 0.
        if (!in)
            continue;
        const Player coming = *in;
        const std::optional<Player> going = find(pair.out) ? std::optional(*find(pair.out)) : std::nullopt;
        for (Player &p : squad) {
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
        setErrorMessage(QStringLiteral("Escolha pelo menos um jogador que entra."));
        return;
    }
    m.team(side).players = squad;
    // All pairs share one event and one minute. With three pairs, the first fills the event's own
    // fields and the other two go to extraSubs; the check for an empty list above is what makes
    // front() valid.
    MatchEvent event = newEvent(m, EventKind::substitution, side, std::nullopt, wallDate());
    event.playerID = firstIn;
    event.playerName = done.front().inName;
    event.playerNumber = done.front().inNumber;
    event.outName = done.front().outName;
    event.outNumber = done.front().outNumber;
    event.extraSubs.assign(done.begin() + 1, done.end());
    m.events.push_back(event);
    football_.setMatch(m);
    if (football_.autoShowEvents())
        showBanner(banner(event), 0);
}

void AppController::deleteEvent(const QUuid &id)
{
    Match m = football_.match();
    const auto it = std::find_if(m.events.begin(), m.events.end(),
                                 [&id](const MatchEvent &e) { return e.id == id; });
    if (it == m.events.end())
        return;
    // The score is corrected before the erase, which invalidates `it`. A score already at 0 stays
    // there.
    if (isGoal(it->kind))
        m.score(it->side) = bounded(m.score(it->side), -1, limits::score);
    m.events.erase(it);
    football_.setMatch(m);
}

void AppController::addPenalty(Side side, bool scored)
{
    Match m = football_.match();
    m.pens(side).push_back(scored);
    football_.setMatch(m);
}

void AppController::undoPenalty(Side side)
{
    Match m = football_.match();
    if (!m.pens(side).empty())
        m.pens(side).pop_back();
    football_.setMatch(m);
}

void AppController::resetPenalties()
{
    Match m = football_.match();
    m.homePens.clear();
    m.awayPens.clear();
    football_.setMatch(m);
}

void AppController::bumpStat(const QUuid &id, Side side, qint64 delta)
{
    Match m = football_.match();
    const auto it = std::find_if(m.stats.begin(), m.stats.end(),
                                 [&id](const StatLine &s) { return s.id == id; });
    if (it == m.stats.end())
        return;
    qint64 &value = side == Side::home ? it->home : it->away;
    // The step is limited to the count range first, then bounded() holds the result between 0 and
    // limits::count: a value of 3 with delta -5 becomes 0.
    value = bounded(value, std::clamp(delta, -limits::count, limits::count), limits::count);
    football_.setMatch(m);
}

void AppController::resetStats()
{
    // Every value set is its own assignment, as the desk's undo history and the
    // remote control see them.
    const size_t rows = football_.match().stats.size();
    // The present row count is tested beside the initial one, so a list that gets shorter between
    // writes is not read past its end.
    for (size_t i = 0; i < rows && i < football_.match().stats.size(); ++i) {
        Match m = football_.match();
        // A percentage row takes one write, 50 on the home value, and its away value is not
        // touched. Other rows take two writes.
        if (m.stats[i].isPercent) {
            m.stats[i].home = 50;
            football_.setMatch(m);
            continue;
        }
        m.stats[i].home = 0;
        football_.setMatch(m);
        // Read again so that the second write builds on the match as stored after the first one.
        m = football_.match();
        m.stats[i].away = 0;
        football_.setMatch(m);
    }
}

// ---- graphics control ---------------------------------------------------------

void AppController::toggleScorebug()
{
    const bool on = !football_.scorebugOn();
    football_.setScorebugOn(on);
    const double now = mediaNow();
    const double length = on ? sportsEntrySeconds(football_.match().theme) : sportsExitSeconds(football_.match().theme);
    writeOnAir([=](GraphicsState &s) {
        if (on)
            enter(s.sports.scorebug, now, length);
        else
            s.sports.scorebug.go(0, now, length);
    });
}

double AppController::panelDuration(SportsPanel panel) const
{
    const double in = sportsEntrySeconds(football_.match().theme);
    // Line-ups get a longer entrance: a theme entry of 0.5 seconds becomes 1.1.
    return isLineup(panel) ? in * 2.2 : in;
}

// Asking for the panel already on air hides it. With no panel on, the new one enters at once;
// otherwise the old one fades out and the entrance is scheduled under a ticket, which hidePanel()
// voids if it is called during the wait.
void AppController::showPanel(SportsPanel panel)
{
    if (football_.sportsPanelOn() == panel) {
        hidePanel();
        return;
    }
    const Ticket ticket = sportsPanelGeneration_.renew();
    const std::optional<SportsPanel> previous = football_.sportsPanelOn();
    football_.setSportsPanelOn(panel);
    const double length = panelDuration(panel);
    const double now = mediaNow();
    if (panel == SportsPanel::intro && football_.match().theme.playIntroWithPanel)
        playIntroSound();
    // Captured by value because it may run after showPanel() has returned. The kind is written
    // together with the entrance, so the outgoing panel keeps its own content while it fades.
    auto bringIn = [this, panel, length](double at) {
        writeOnAir([=](GraphicsState &s) {
            s.sports.panelKind = panel;
            enter(s.sports.panel, at, length);
        });
    };
    if (!previous) {
        bringIn(now);
        return;
    }
    const double out = sportsExitSeconds(football_.match().theme);
    writeOnAir([=](GraphicsState &s) { s.sports.panel.go(0, now, out); });
    // With an exit of 0.4 seconds the entrance comes after 0.45, and it reads mediaNow() again
    // then, as the earlier `now` would be out of date.
    scheduler_->after(out + kGap, this, ticket, [this, bringIn] { bringIn(mediaNow()); });
}

void AppController::hidePanel()
{
    sportsPanelGeneration_.voidAll();
    football_.setSportsPanelOn(std::nullopt);
    const double now = mediaNow();
    const double out = sportsExitSeconds(football_.match().theme);
    writeOnAir([=](GraphicsState &s) { s.sports.panel.go(0, now, out); });
}

void AppController::showBanner(const SportsBanner &banner, double delay)
{
    const Ticket ticket = sportsBannerGeneration_.renew();
    const double now = mediaNow();
    // The fade's real value decides, not the sportsBannerOn flag: a banner that was just hidden
    // may still be fading out and must finish first.
    const double visible =
        renderer_->withLive([now](Renderer::Live &live) { return live.state.sports.banner.value(now); });
    football_.setSportsBannerOn(true);
    double wait = delay;
    if (visible > 0.01) {
        const double out = sportsExitSeconds(football_.match().theme);
        writeOnAir([=](GraphicsState &s) { s.sports.banner.go(0, now, out); });
        // The requested delay and the exit overlap instead of adding up: with an exit of 0.4, a
        // delay of 3 stays 3, while a delay of 0 becomes 0.45.
        wait = std::max(delay, out + kGap);
    }
    if (wait > 0)
        scheduler_->after(wait, this, ticket, [this, banner, ticket] { bringInBanner(banner, ticket); });
    else
        bringInBanner(banner, ticket);
}

void AppController::bringInBanner(const SportsBanner &banner, const Ticket &ticket)
{
    const double in = sportsEntrySeconds(football_.match().theme);
    const double now = mediaNow();
    writeOnAir([&banner, now, in](GraphicsState &s) {
        s.sports.bannerData = banner;
        enter(s.sports.banner, now, in);
    });
    const double hold = football_.match().theme.bannerSeconds;
    // The hold counts from the end of the entrance: 0.5 in and 6 of hold hide the banner after 6.5
    // seconds. Zero or less leaves it up until it is hidden by hand. Reusing the ticket ties this
    // timer to this banner.
    if (hold > 0)
        scheduler_->after(in + hold, this, ticket, [this] { hideBanner(); });
}

void AppController::hideBanner()
{
    // Voids both a banner still waiting to enter and a pending automatic hide.
    sportsBannerGeneration_.voidAll();
    football_.setSportsBannerOn(false);
    const double now = mediaNow();
    const double out = sportsExitSeconds(football_.match().theme);
    writeOnAir([=](GraphicsState &s) { s.sports.banner.go(0, now, out); });
}

void AppController::toggleLineupTicker()
{
    const bool on = !football_.lineupTickerOn();
    football_.setLineupTickerOn(on);
    const double now = mediaNow();
    const double length = tickerFadeSeconds(football_.match().theme);
    std::vector<TickerSegment> runs = on ? lineupTickerSegments() : std::vector<TickerSegment>{};
    writeOnAir([&runs, on, now, length](GraphicsState &s) {
        // Switching off leaves the text in place, so it stays readable during the fade. Switching
        // on does not go through enter().
        if (on) {
            s.sports.tickerSegments = runs;
            s.sports.tickerStart = now;
        }
        s.sports.ticker.go(on ? 1 : 0, now, length);
    });
}

void AppController::playGoalAnimation(Side side)
{
    const double now = mediaNow();
    const bool scorebugStyle = football_.match().theme.goalStyle == GoalAnimStyle::scorebug;
    writeOnAir([=](GraphicsState &s) {
        s.sports.goalAnimStart = now;
        s.sports.goalAnimSide = side;
        // The score change is dated 2.1 seconds ahead, to fall within the animation. In addGoal()
        // this must come after setMatch(), whose observer stamps the present time: at 100.0, the
        // mark goes from 100.0 to 102.1.
        if (scorebugStyle)
            (side == Side::home ? s.sports.homeScoreAt : s.sports.awayScoreAt) = now + 2.1;
    });
}

// The scorebug style plays on the scorebug, so that is switched on first if needed. The banner's
// delay depends on the style, and with animations off it comes at once.
void AppController::celebrateGoal(const MatchEvent &event, bool showBannerToo)
{
    playGoalSound();
    switch (football_.match().theme.goalStyle) {
    case GoalAnimStyle::scorebug:
        if (!football_.scorebugOn())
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

void AppController::testGoalAnimation()
{
    if (football_.match().theme.goalStyle == GoalAnimStyle::scorebug && !football_.scorebugOn())
        toggleScorebug();
    playGoalAnimation(Side::home);
    playGoalSound();
}

void AppController::hideSportsOverlays()
{
    hidePanel();
    hideBanner();
    if (football_.lineupTickerOn())
        toggleLineupTicker();
    // A start far in the past makes a running goal animation count as long finished. The scorebug
    // itself is not hidden here.
    writeOnAir([](GraphicsState &s) { s.sports.goalAnimStart = -1000; });
}

namespace {

// Returns the error text, or nothing on success. Having no sound chosen is not an error.
std::optional<QString> playThrough(const AppController &c, const std::optional<QString> &path,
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

void AppController::playGoalSound()
{
    if (const auto error = playThrough(*this, football_.match().theme.goalSoundPath, football_.match().theme.soundVolume))
        setErrorMessage(*error);
}

void AppController::playIntroSound()
{
    if (const auto error = playThrough(*this, football_.match().theme.introSoundPath, football_.match().theme.soundVolume))
        setErrorMessage(*error);
}

void AppController::chooseSound(bool goal)
{
    const QString message = goal ? QStringLiteral("Vinheta do gol")
                                 : QStringLiteral("Vinheta de abertura / pré-jogo");
    // Staying unset means the choice was cancelled, and the theme is left alone. An empty path
    // from soundChooser is stored and later plays nothing.
    std::optional<QString> path;
    if (soundChooser) {
        path = soundChooser(message);
    } else {
        const QString chosen = QFileDialog::getOpenFileName(
            QApplication::activeWindow(), message, QString(),
            QStringLiteral("Áudio (*.mp3 *.wav *.aif *.aiff *.m4a *.aac *.mp4 *.flac *.ogg)"));
        if (!chosen.isEmpty())
            path = chosen;
    }
    if (!path)
        return;
    // Read only after the dialog closes: it runs its own event loop, so the match may have changed
    // meanwhile, and an earlier copy would undo that.
    Match m = football_.match();
    (goal ? m.theme.goalSoundPath : m.theme.introSoundPath) = *path;
    football_.setMatch(m);
}

void AppController::stopJingles()
{
    if (soundBoard_)
        soundBoard_->stopAll();
}

// ---- banner and ticker texts -----------------------------------------------------

SportsBanner AppController::banner(const MatchEvent &event) const
{
    return eventBanner(football_.match(), event);
}

std::vector<TickerSegment> AppController::lineupTickerSegments() const
{
    // The namespace is needed to reach the free function; the bare name would find this member and
    // call it again without end.
    return tvx::lineupTickerSegments(football_.match());
}

} // namespace tvx
