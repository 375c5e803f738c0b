#pragma once

#include "controller/PageServices.h"
#include "football/views/FootballForm.h"

#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QSpinBox;
class QTimer;
class QVBoxLayout;

namespace tvx {

class LabeledSlider;
class ScoreStepper;
class SoundRow;
class StatsControlBox;
class SubstitutionBox;

// The live football desk: one column of boxes (score, match clock, graphics,
// line-up ticker, goals and cards, substitutions, goal animation and jingles,
// statistics, shoot-out, event log). It keeps no football logic: each control
// calls a football operation or writes the match, and every box shows the
// controller's match as it is now. Its own state is the side and player
// chosen for goals and cards.
class FootballLiveView final : public FootballForm {
    Q_OBJECT
public:
    // `services`: the date the match clock reads.
    FootballLiveView(FootballController &c, PageServices services, QWidget *parent = nullptr);

    // The one-line text of a logged event in the event log.
    static QString eventLine(const Match &match, const MatchEvent &event);

    Side side() const { return side_; }
    void setSide(Side side);
    std::optional<QUuid> playerID() const { return playerID_; }
    void setPlayerID(const std::optional<QUuid> &id);

    QLabel *clockText() const { return clock_; }
    QPushButton *startButton() const { return start_; }
    QComboBox *periodPicker() const { return period_; }
    QSpinBox *stoppage() const { return stoppage_; }
    QComboBox *playerPicker() const { return player_; }
    QLabel *remoteLine() const { return remote_; }
    LabeledSlider *bannerTime() const { return bannerTime_; }
    // Whether the clock text is being redrawn on its own now.
    bool clockTicking() const;
    QWidget *eventLog() const { return log_; }
    // The log's rows, newest first: the minute and the line of each.
    QStringList logLines() const;
    QLabel *penaltyMarks(Side side) const { return side == Side::home ? homeMarks_ : awayMarks_; }
    SubstitutionBox *substitutionBox() const { return subs_; }
    StatsControlBox *statsBox() const { return stats_; }
    SoundRow *goalSoundRow() const { return goalSound_; }
    SoundRow *introSoundRow() const { return introSound_; }
    // The button of a full-screen panel.
    QPushButton *panelButton(SportsPanel panel) const;

protected:
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    const PageServices services_;
    QWidget *scoreBox();
    QWidget *clockBox();
    QWidget *graphicsBox();
    QWidget *tickerBox();
    QWidget *eventsBox();
    QWidget *goalBox();
    QWidget *penaltiesBox();
    QWidget *logBox();
    QWidget *penaltyRow(Side side, QLabel *&marks);
    void refreshClock();
    void updateTicking();
    void refreshPlayers();
    void refreshLog();

    Side side_ = Side::home;
    std::optional<QUuid> playerID_;

    QLabel *clock_ = nullptr;
    QPushButton *start_ = nullptr;
    QComboBox *period_ = nullptr;
    QSpinBox *stoppage_ = nullptr;
    QTimer *tick_ = nullptr;
    QComboBox *player_ = nullptr;
    QLabel *remote_ = nullptr;
    LabeledSlider *bannerTime_ = nullptr;
    QPushButton *test_ = nullptr;
    SoundRow *goalSound_ = nullptr;
    SoundRow *introSound_ = nullptr;
    QLabel *homeMarks_ = nullptr;
    QLabel *awayMarks_ = nullptr;
    SubstitutionBox *subs_ = nullptr;
    StatsControlBox *stats_ = nullptr;
    std::vector<std::pair<SportsPanel, QPushButton *>> panels_;
    QWidget *log_ = nullptr;
    QVBoxLayout *logRows_ = nullptr;
    QLabel *logEmpty_ = nullptr;
    QStringList logShown_;
};

} // namespace tvx
