#pragma once

#include <QColor>
#include <QWidget>

namespace tvx {

class ActionButton;
class ActionRow;
class AdsTab;
class MediaController;
class NowPlayingBar;
class PlayerTab;

// The media page: what plays, five on-air buttons, the playlist and the
// commercial break side by side.
class MediaOperationView final : public QWidget {
    Q_OBJECT
public:
    MediaOperationView(MediaController &c, QColor tint, QWidget *parent = nullptr);

    ActionButton *button(const QString &title) const;
    NowPlayingBar *bar() const { return bar_; }
    PlayerTab *playerTab() const { return player_; }
    AdsTab *adsTab() const { return ads_; }

private:
    QWidget *actionRow(QColor tint);

    MediaController &c_;
    NowPlayingBar *bar_ = nullptr;
    PlayerTab *player_ = nullptr;
    AdsTab *ads_ = nullptr;
    ActionRow *buttons_ = nullptr;
};

} // namespace tvx
