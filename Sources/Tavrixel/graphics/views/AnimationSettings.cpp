/*
 * Builds the form for two timing values of the lower-thirds state, the transition and the
 * automatic out. Both sliders read and write LowerThirdsState through its getter and setter, so no
 * value is kept here.
 */
#include "graphics/views/AnimationSettings.h"

#include "graphics/views/ControllerBindings.h"
#include "widgets/LabeledSlider.h"
#include "widgets/ViewStyle.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tvx {

AnimationSettings::AnimationSettings(LowerThirdsController &controller, QWidget *parent) : BoundForm(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(8);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(slider(QStringLiteral("Transição"),
                            bind::controllerField(controller.lowerThirds(), &LowerThirdsState::transition, &LowerThirdsState::setTransition),
                            0, 1.5, QStringLiteral("%.2f s")));
    stack->addWidget(slider(QStringLiteral("Saída automática"),
                            bind::controllerField(controller.lowerThirds(), &LowerThirdsState::autoOut, &LowerThirdsState::setAutoOut),
                            0, 30, QStringLiteral("%.0f s")));
    // Zero is the lower end of the slider above, so dragging it fully down is how the automatic
    // out is turned off.
    auto *note = new QLabel(QStringLiteral("Saída automática em 0 = desligada."), this);
    note->setFont(view::captionFont());
    view::setSecondary(note);
    stack->addWidget(note);
    follow(controller);
    // Runs after the sliders exist, because it only reaches controls whose refresh lambda is
    // already stored.
    refresh();
}

} // namespace tvx
