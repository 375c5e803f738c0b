#pragma once

#include "streaming/views/TileButton.h"

namespace tvx {

// The "M" key of a mixer row: a red tile while muted, a faint grey one
// otherwise. The host sets `on` from the controller; a click only emits.
class MuteButton final : public QWidget {
    Q_OBJECT
public:
    explicit MuteButton(QWidget *parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return tile_->isOn(); }
    TileButton *tile() const { return tile_; }

signals:
    void clicked();

private:
    TileButton *tile_ = nullptr;
};

} // namespace tvx
