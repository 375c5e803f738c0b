#pragma once

#include "graphics/Placement.h"
#include "widgets/Binding.h"

#include <QWidget>

class QPushButton;

namespace tvx {

class LabeledSlider;

// Size, horizontal and vertical sliders with four presets, all editing one
// bound placement. Nothing is clamped here: a stored size outside the range
// stays until the operator moves the size slider or resets it.
class PlacementSliders final : public QWidget {
    Q_OBJECT
public:
    PlacementSliders(Binding<Placement> placement, double scaleLo, double scaleHi, QWidget *parent = nullptr);

    void refresh();

    LabeledSlider *sizeSlider() const { return size_; }
    LabeledSlider *horizontalSlider() const { return horizontal_; }
    LabeledSlider *verticalSlider() const { return vertical_; }
    // The preset button with that label ("Centro", "Embaixo", "Em cima", "Tamanho 1×").
    QPushButton *preset(const QString &label) const;

private:
    void addPreset(const QString &label, double x, double y, bool resetScale);

    Binding<Placement> placement_;
    LabeledSlider *size_ = nullptr;
    LabeledSlider *horizontal_ = nullptr;
    LabeledSlider *vertical_ = nullptr;
    QWidget *presets_ = nullptr;
};

} // namespace tvx
