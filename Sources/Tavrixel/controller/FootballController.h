#pragma once

#include "controller/DomainServices.h"
#include "controller/FootballState.h"
#include "controller/OnAirWrites.h"
#include "core/Generation.h"
#include "remote/RemoteAction.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tvx {

class FootballPreparer;
class JsonEntries;
class SoundBoard;

// Football: the match, its clock and events, the teams and squads, the
// football graphics on air with their fades and stings, and the football
// remote actions. Every operation sends what it puts on air to the renderer
// in one write when it ends, so no frame shows half of it; the stings are
// decoded when chosen, so no operation waits for one.
class FootballController final : public QObject {
    Q_OBJECT
public:
    FootballController(const DomainServices &services, SoundBoard &soundBoard, QObject *parent = nullptr);
    ~FootballController() override;

    FootballState &state() { return state_; }
    const FootballState &state() const { return state_; }

    // ---- hooks tests replace; none (or an empty path) means cancelled --------
    std::function<std::optional<QString>()> sheetChooser;  // the squad import's open panel
    // The sound board's play(path, volume): none, or the text of why it could
    // not play. Set to the sound board at start; without one, a chosen sting
    // is reported as unplayable, never lost quietly.
    std::function<std::optional<QString>(const QString &path, double volume)> playSound;
    std::function<std::optional<QString>(const QString &message)> soundChooser;  // the audio file panel

    // ---- clock and events (FootballController.cpp) ----------------------------
    void toggleMatchClock();
    void setPeriod(MatchPeriod period);
    void adjustClock(double seconds);
    void resetPeriodClock();
    void addGoal(Side playerSide, const std::optional<QUuid> &playerID, EventKind kind);
    void addCard(Side side, const std::optional<QUuid> &playerID, bool red);
    struct SubChoice {
        std::optional<QUuid> out;
        std::optional<QUuid> into;
    };
    void addSubstitutions(Side side, const std::vector<SubChoice> &pairs);
    void deleteEvent(const QUuid &id);
    void addPenalty(Side side, bool scored);
    void undoPenalty(Side side);
    void resetPenalties();
    void bumpStat(const QUuid &id, Side side, qint64 delta);
    void resetStats();
    // ---- graphics control ------------------------------------------------------
    void toggleScorebug();
    void hideSportsOverlays();
    // Every football graphic off air (the application's "clear all").
    void clear();
    void showPanel(SportsPanel panel);
    void hidePanel();
    double panelDuration(SportsPanel panel) const;
    // A banner comes in `delay` seconds from now, after one on air has left.
    void showBanner(const SportsBanner &banner, double delay);
    void hideBanner();
    void toggleLineupTicker();
    void playGoalAnimation(Side side);
    void celebrateGoal(const MatchEvent &event, bool showBanner);
    void testGoalAnimation();
    void playGoalSound();
    void playIntroSound();
    void chooseSound(bool goal);
    void stopJingles();  // every sting playing now
    // What an operation needs that is missing now, in the operator's words;
    // none when it can act. The window's buttons and the remote ask the same.
    std::optional<QString> goalAnimationNeeds() const;  // a goal style
    std::optional<QString> soundNeeds(bool goal) const;  // the sting's file
    std::optional<QString> playersNeeds(Side side) const;
    // ---- banner and ticker texts -------------------------------------------------
    SportsBanner banner(const MatchEvent &event) const;
    std::vector<TickerSegment> lineupTickerSegments() const;

    // ---- teams, squads and placement (FootballController+Teams.cpp) -------------
    void chooseCrest(Side side);
    // Asks before replacing a squad that has players; returns how many
    // players came in (0: cancelled or failed, the squad kept).
    int importSquad(Side side);
    int importSquad(Side side, const QString &path);
    QUuid addPlayer(Side side);
    void removePlayer(Side side, const std::optional<QUuid> &id);
    void movePlayers(Side side, const std::vector<int> &offsets, int destination);
    void setCaptain(Side side, const QUuid &id, bool on);
    void newMatchKeepingTeams();
    void swapTeams();
    void setPlacement(PlaceTarget target, const Placement &placement);
    void resetPlacement(PlaceTarget target);

    // ---- from a remote (FootballController+Remote.cpp) ---------------------------
    // "side" (or "team"), the players a remote steps through (those on the
    // field first) and the picked player.
    static Side sideParam(const QHash<QString, QString> &params);
    std::vector<Player> playersForPicking(Side side) const;
    qint64 fieldCount(Side side) const;
    QSet<QUuid> fieldPlayerIDs(Side side) const;
    void stepPickedPlayer(Side side, qint64 step);
    std::optional<QUuid> takePickedPlayer(Side side);
    void undoGoal(Side side);
    void nextPeriod();
    // The football group of the remote's actions, one row each.
    const RemoteActionTable &remoteActions() const { return remoteActions_; }
    // The match's entries of the live-state document (FootballController+LiveState.cpp).
    void addLiveState(JsonEntries &document, const QDateTime &now) const;

private:
    void preparePanel(SportsPanel panel);
    std::vector<QSize> outputSizes() const;
    using Change = std::function<void(SportsState &)>;
    // Opened by every operation that writes on air more than once.
    using Batch = OnAirWrites::Batch;

    // The match's observer: on air, score-change times, the ticker, the
    // stings kept decoded, a save.
    void matchWritten(const Match &old);
    void noteScoreChange(const Match &old);
    void refreshLineupTicker();
    void keepStings(const Match &old);
    void bringInBanner(const SportsBanner &banner, const Ticket &ticket, double at);
    // Queued for the operation's one write; at once outside an operation.
    void onAir(Change change);
    std::optional<QString> pickSheet();
    RemoteActionTable makeRemoteActions();
    void pickPlayer(Side side, const std::optional<QUuid> &id);
    bool substituteFromRemote(const QHash<QString, QString> &params);
    std::optional<QString> openFile(const QString &message, const QString &filter);
    double mediaNow() const { return services_.mediaNow(); }
    QDateTime wallDate() const { return services_.wallDate(); }
    const SportsTheme &theme() const { return state_.match().theme; }

    const DomainServices services_;
    // Draws a chosen panel's or a goal's cached pieces ahead of their frames.
    std::unique_ptr<FootballPreparer> preparer_;
    SoundBoard &soundBoard_;
    FootballState state_;
    Generation sportsPanelGeneration_;
    Generation sportsBannerGeneration_;
    // The match last put on air; released outside the renderer's lock.
    std::shared_ptr<const Match> onAirMatch_;
    // The changes of the operation running now, sent when the outermost ends.
    OnAirWrites writes_;
    RemoteActionTable remoteActions_;
};

} // namespace tvx
