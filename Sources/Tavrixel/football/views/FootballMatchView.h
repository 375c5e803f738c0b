#pragma once

#include "football/views/FootballForm.h"

class QLabel;
class QSpinBox;

namespace tvx {

class LabeledSlider;
class OfficialsEditor;

// The match settings: the match data and clock rule, where each football
// graphic sits and how big, the referees and the crew, and the football
// look. Its own state is the graphic being placed.
class FootballMatchView final : public FootballForm {
    Q_OBJECT
public:
    explicit FootballMatchView(FootballController &c, QWidget *parent = nullptr);

    PlaceTarget target() const { return target_; }
    void setTarget(PlaceTarget target);
    // One number of the placement of the graphic being placed.
    Binding<double> placeBinding(double Placement::*member);
    // Moves the graphic: a given coordinate replaces the stored one; the scale stays.
    void set(std::optional<double> x, std::optional<double> y);
    void showOnAir();
    void restoreLook();

    QLabel *clockNote() const { return note_; }
    QSpinBox *halfLength() const { return half_; }
    QSpinBox *extraLength() const { return extra_; }
    OfficialsEditor *officials() const { return officials_; }
    OfficialsEditor *crew() const { return crew_; }
    LabeledSlider *placementSlider(int i) const { return placeSliders_[size_t(i)]; }

private:
    QWidget *matchBox();
    QWidget *placementBox();
    QWidget *lookBox();

    PlaceTarget target_ = PlaceTarget::penalties;
    QLabel *note_ = nullptr;
    QSpinBox *half_ = nullptr;
    QSpinBox *extra_ = nullptr;
    OfficialsEditor *officials_ = nullptr;
    OfficialsEditor *crew_ = nullptr;
    std::array<LabeledSlider *, 3> placeSliders_{};
};

} // namespace tvx
