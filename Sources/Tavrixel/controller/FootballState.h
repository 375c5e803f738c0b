#pragma once

#include "football/SportsState.h"

#include <QMap>
#include <QObject>
#include <optional>

namespace tvx {

// Football: the match document ("match" of the saved state) and the
// football graphics on air.
// Every write stores the value, then emits `changed`; a match write then
// emits `matchWritten`, whoever wrote it.
class FootballState final : public QObject {
    Q_OBJECT
public:
    FootballState() = default;

    const Match &match() const { return match_; }
    // Its observer puts it on air, times score changes, then saves.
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
    // After `changed`, with the match it replaced.
    void matchWritten(const Match &old);

private:
    void publish() { emit changed(); }

    Match match_;
    bool scorebugOn_ = false;
    std::optional<SportsPanel> sportsPanelOn_;
    bool sportsBannerOn_ = false;
    bool lineupTickerOn_ = false;
    bool autoShowEvents_ = true;
    QMap<Side, QUuid> pickedPlayer_;
};

} // namespace tvx
