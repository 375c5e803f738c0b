#pragma once

#include "graphics/views/BoundForm.h"

class QPushButton;

namespace tvx {

class MediaController;

// How the player behaves (end of an item, loop, volume, fade, image time)
// and how its picture is framed (full screen, or a placed window).
class PlayerSettingsView final : public BoundForm {
    Q_OBJECT
public:
    explicit PlayerSettingsView(MediaController &c, QWidget *parent = nullptr);

    QPushButton *layoutButton(int index) const { return layoutButtons_[index]; }
    QWidget *windowControls() const { return windowControls_; }
    QWidget *fullscreenHelp() const { return fullscreenHelp_; }

private:
    QWidget *framing(MediaController &c);

    QPushButton *layoutButtons_[2] = {};
    QWidget *windowControls_ = nullptr;
    QWidget *fullscreenHelp_ = nullptr;
};

} // namespace tvx
