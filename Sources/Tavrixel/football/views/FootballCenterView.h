#pragma once

#include "controller/PageServices.h"

#include <QWidget>

class QButtonGroup;
class QScrollArea;

namespace tvx {

class FootballController;
class FootballLiveView;
class FootballTeamsView;

// The football page: the live desk or the teams and squads, chosen by a tab
// remembered in the user settings. Only the chosen one exists; the squads
// start afresh (home team, no selection) each time their tab is chosen.
class FootballCenterView final : public QWidget {
    Q_OBJECT
public:
    FootballCenterView(FootballController &c, PageServices services, QWidget *parent = nullptr);

    int tab() const;
    void setTab(int tab);
    FootballLiveView *liveView() const { return live_; }
    FootballTeamsView *teamsView() const { return teams_; }

    static constexpr QLatin1StringView tabKey{"tvx.futebol.aba"};

private:
    void showTab();

    FootballController &c_;
    const PageServices services_;
    QButtonGroup *tabs_ = nullptr;
    QWidget *holder_ = nullptr;
    FootballLiveView *live_ = nullptr;
    FootballTeamsView *teams_ = nullptr;
    QWidget *shown_ = nullptr;
};

} // namespace tvx
