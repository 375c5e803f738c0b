/*
 * Builds two check boxes whose values live in different places: the seconds flag has its own
 * setter in LayersState, while the date flag is one field of the GlobalStyle record.
 */
#include "graphics/views/ClockSettings.h"

#include "graphics/views/ControllerBindings.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace tvx {

ClockSettings::ClockSettings(LowerThirdsController &controller, QWidget *parent) : BoundForm(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(8);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(toggle(QStringLiteral("Mostrar segundos"),
                            bind::controllerField(controller.layers(), &LayersState::clockSeconds, &LayersState::setClockSeconds)));
    // Each click reads the current record, changes this one field and writes the whole record
    // back.
    stack->addWidget(toggle(QStringLiteral("Mostrar data"), bind::field(bind::global(controller), &GlobalStyle::clockShowDate)));
    follow(controller);
    refresh();
}

} // namespace tvx
