/*
 * Edits one placement value through three sliders and a row of preset buttons. Each slider works
 * on a binding to one field made by fieldOf, while a preset changes its fields in one write and
 * then refreshes the sliders. The placement itself is not stored here; reads and writes go through
 * the binding.
 */
#include "widgets/PlacementSliders.h"

#include "widgets/FlowRow.h"
#include "widgets/LabeledSlider.h"

#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace tvx {

namespace {
// One field of the placement as it is now; a write stores the whole value.
Binding<double> fieldOf(const Binding<Placement> &placement, double Placement::*member)
{
    // The whole value is read afresh at each write, so moving one slider keeps what the others or
    // a preset wrote meanwhile.
    return {[placement, member] { return placement().*member; },
            [placement, member](const double &v) {
                Placement p = placement();
                p.*member = v;
                placement.write(p);
            }};
}

// Marks a field a preset leaves as it is.
constexpr double keep = std::numeric_limits<double>::quiet_NaN();
} // namespace

PlacementSliders::PlacementSliders(Binding<Placement> placement, double scaleLo, double scaleHi, QWidget *parent)
    : QWidget(parent), placement_(std::move(placement))
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    const QString format = QStringLiteral("%.2f");
    size_ = new LabeledSlider(QStringLiteral("Tamanho"), fieldOf(placement_, &Placement::scale), scaleLo, scaleHi,
                              format, this);
    horizontal_ = new LabeledSlider(QStringLiteral("Horizontal"), fieldOf(placement_, &Placement::x), 0, 1, format, this);
    vertical_ = new LabeledSlider(QStringLiteral("Vertical"), fieldOf(placement_, &Placement::y), 0, 1, format, this);
    stack->addWidget(size_);
    stack->addWidget(horizontal_);
    stack->addWidget(vertical_);

    presets_ = new QWidget(this);
    // Has to come before the presets, which are added through presets_->layout().
    new FlowRow(presets_);
    stack->addWidget(presets_);
    addPreset(QStringLiteral("Centro"), 0.5, 0.5, false);
    addPreset(QStringLiteral("Embaixo"), 0.5, 0.82, false);
    addPreset(QStringLiteral("Em cima"), 0.5, 0.18, false);
    addPreset(QStringLiteral("Tamanho 1×"), keep, keep, true);
}

// The label is also the object name preset() searches by, so labels must differ. Centro sets x and
// y to 0.5 and leaves the scale; Tamanho 1× passes keep for both and sets the scale to 1.
void PlacementSliders::addPreset(const QString &label, double x, double y, bool resetScale)
{
    auto *button = new QPushButton(label, presets_);
    button->setObjectName(label);
    QFont small = button->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    button->setFont(small);
    presets_->layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, x, y, resetScale] {
        Placement p = placement_();
        // NaN equals nothing, itself included, so comparing with keep would not find it.
        if (!std::isnan(x))
            p.x = x;
        if (!std::isnan(y))
            p.y = y;
        if (resetScale)
            p.scale = 1;
        placement_.write(p);
        refresh();
    });
}

QPushButton *PlacementSliders::preset(const QString &label) const
{
    // Null when no button has that label.
    return presets_->findChild<QPushButton *>(label, Qt::FindDirectChildrenOnly);
}

void PlacementSliders::refresh()
{
    size_->refresh();
    horizontal_->refresh();
    vertical_->refresh();
}

} // namespace tvx
