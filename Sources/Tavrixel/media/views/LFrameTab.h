#pragma once

#include "graphics/views/BoundForm.h"

#include <optional>

class QLabel;
class QPushButton;

namespace tvx {

class MediaController;
class FileRow;
class LayerButton;
class RowList;
struct LFrameSettings;

// The L-frame: on and off air, its shape, colours and images, and the
// values a vision mixer's picture-in-picture needs to lay the programme
// over its hole.
class LFrameTab final : public BoundForm {
    Q_OBJECT
public:
    explicit LFrameTab(MediaController &c, QWidget *parent = nullptr);

    // The hole's size and centre on a vision mixer's DVE scale: the centre is
    // 0, 0; x runs −16…16 left to right, y 9…−9 top to bottom.
    struct MixerValues {
        double size = 0, x = 0, y = 0;
    };
    static MixerValues mixerValues(const LFrameSettings &l);
    static QString mixerLine(const LFrameSettings &l);

    void removeSelectedSide();

    LayerButton *onAirButton() const { return onAir_; }
    QLabel *mixerReadout() const { return mixer_; }
    FileRow *backgroundRow() const { return background_; }
    FileRow *bottomRow() const { return bottom_; }
    RowList *sideList() const { return sides_; }
    QPushButton *removeSideButton() const { return removeSide_; }
    const std::optional<QString> &sideSelection() const { return sideSelection_; }

private:
    QWidget *mixerBox();
    QWidget *shapeBox();
    QWidget *sideBox();
    QWidget *bottomBox();

    MediaController &c_;
    std::optional<QString> sideSelection_;
    LayerButton *onAir_ = nullptr;
    QLabel *mixer_ = nullptr;
    FileRow *background_ = nullptr;
    FileRow *bottom_ = nullptr;
    RowList *sides_ = nullptr;
    QPushButton *removeSide_ = nullptr;
};

} // namespace tvx
