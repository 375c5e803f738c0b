#pragma once

#include "media/MediaSettings.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>
#include <utility>

namespace tvx {

// Media: the media settings document ("media" of the saved state) and what
// plays and shows.
// Every write stores the value, then emits `changed`; the fields with an
// observer then run it, whoever wrote them.
class MediaState final : public QObject {
    Q_OBJECT
public:
    const MediaSettings &settings() const { return settings_; }
    // Stores, then `settingsWritten`: the media controller pushes it to the
    // air and the player, then saves.
    void setSettings(const MediaSettings &value)
    {
        settings_ = value;
        publish();
        emit settingsWritten();
    }
    const bool &onAir() const { return onAir_; }
    void setOnAir(const bool &value)
    {
        onAir_ = value;
        publish();
    }
    const std::optional<QUuid> &nowPlaying() const { return nowPlaying_; }
    void setNowPlaying(const std::optional<QUuid> &value)
    {
        nowPlaying_ = value;
        publish();
    }
    const bool &playingFromAds() const { return playingFromAds_; }
    void setPlayingFromAds(const bool &value)
    {
        playingFromAds_ = value;
        publish();
    }
    const bool &paused() const { return paused_; }
    void setPaused(const bool &value)
    {
        paused_ = value;
        publish();
    }
    const bool &sponsorsOn() const { return sponsorsOn_; }
    void setSponsorsOn(const bool &value)
    {
        sponsorsOn_ = value;
        publish();
    }
    const bool &lframeOn() const { return lframeOn_; }
    void setLframeOn(const bool &value)
    {
        lframeOn_ = value;
        publish();
    }
    const std::optional<QUuid> &selection() const { return selection_; }
    void setSelection(const std::optional<QUuid> &value)
    {
        selection_ = value;
        publish();
    }

    // What playback has to tell without stopping the show (each item the
    // automatic advance skipped, one a line); empty when there is none.
    const QString &status() const { return status_; }
    void setStatus(const QString &value)
    {
        status_ = value;
        publish();
    }
    // Files being read for the lists: (done, total); none when idle.
    const std::optional<std::pair<int, int>> &reading() const { return reading_; }
    void setReading(const std::optional<std::pair<int, int>> &value)
    {
        reading_ = value;
        publish();
    }

signals:
    void changed();
    void settingsWritten();

private:
    void publish() { emit changed(); }

    MediaSettings settings_;
    bool onAir_ = false;
    std::optional<QUuid> nowPlaying_;
    bool playingFromAds_ = false;
    bool paused_ = false;
    bool sponsorsOn_ = false;
    bool lframeOn_ = false;
    std::optional<QUuid> selection_;
    QString status_;
    std::optional<std::pair<int, int>> reading_;
};

} // namespace tvx
