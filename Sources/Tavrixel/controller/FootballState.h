#pragma once

#include "football/SportsState.h"

#include <QMap>
#include <QObject>
#include <optional>

namespace tvx {

class AppController;

// Football: the match document ("match" of the saved state) and the
// football graphics on air.
// Every write stores the value, then emits `changed` and the controller's
// `changed`; the fields with an observer then run it, whoever wrote them.
class FootballState final : public QObject {
    Q_OBJECT
public:
    explicit FootballState(AppController &owner) : owner_(owner) {}

    const Match &match() const { return match_; }
    // Puts it on air, times score changes, then saves.
    void setMatch(const Match &value);
    const bool &scorebugOn() const { return scorebugOn_; }
    void setScorebugOn(const bool &value)
    {
        scorebugOn_ = value;
        publish();
    }
    const std::optional<SportsPanel> &sportsPanelOn() const { return sportsPanelOn_; }
    void setSportsPanelOn(const std::optional<SportsPanel> &value)
    {
        sportsPanelOn_ = value;
        publish();
    }
    const bool &sportsBannerOn() const { return sportsBannerOn_; }
    void setSportsBannerOn(const bool &value)
    {
        sportsBannerOn_ = value;
        publish();
    }
    const bool &lineupTickerOn() const { return lineupTickerOn_; }
    void setLineupTickerOn(const bool &value)
    {
        lineupTickerOn_ = value;
        publish();
    }
    const bool &autoShowEvents() const { return autoShowEvents_; }
    void setAutoShowEvents(const bool &value)
    {
        autoShowEvents_ = value;
        publish();
    }
    const QMap<Side, QUuid> &pickedPlayer() const { return pickedPlayer_; }
    void setPickedPlayer(const QMap<Side, QUuid> &value)
    {
        pickedPlayer_ = value;
        publish();
    }

signals:
    void changed();

private:
    void publish();

    AppController &owner_;
    Match match_;
    bool scorebugOn_ = false;
    std::optional<SportsPanel> sportsPanelOn_;
    bool sportsBannerOn_ = false;
    bool lineupTickerOn_ = false;
    bool autoShowEvents_ = true;
    QMap<Side, QUuid> pickedPlayer_;
};

} // namespace tvx
