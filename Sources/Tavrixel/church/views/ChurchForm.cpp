/*
 * Gives the church tabs their common base: a form that refreshes whenever the church state
 * changes, a binding to its settings, and helpers for small widgets and layout. Data goes out
 * through the binding's setter and comes back through the state's changed signal.
 */
#include "church/views/ChurchForm.h"

#include "controller/ChurchController.h"
#include "widgets/PlacementSliders.h"
#include "widgets/ViewStyle.h"

#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

ChurchForm::ChurchForm(ChurchController &c, QWidget *parent) : BoundForm(parent), c_(c)
{
    connect(&c.state(), &ChurchState::changed, this, &BoundForm::refresh);
}

Binding<ChurchSettings> ChurchForm::settings() const
{
    // The binding may outlive the state: the pointer then turns null, reads give default settings
    // and writes do nothing.
    QPointer<ChurchState> church(&c_.state());
    return {[church] { return church ? church->settings() : ChurchSettings{}; },
            [church](const ChurchSettings &s) {
                if (church)
                    church->setSettings(s);
            }};
}

QLabel *ChurchForm::hint(const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setFont(view::captionFont());
    label->setWordWrap(true);
    view::setSecondary(label);
    return label;
}

QPushButton *ChurchForm::smallButton(const QString &label)
{
    auto *button = new QPushButton(label, this);
    button->setFont(view::captionFont());
    return button;
}

PlacementSliders *ChurchForm::placement(Binding<Placement> value, double lo, double hi)
{
    auto *sliders = new PlacementSliders(std::move(value), lo, hi, this);
    // Registered so that the sliders also follow changes made elsewhere.
    onRefresh([sliders] { sliders->refresh(); });
    return sliders;
}

QBoxLayout *ChurchForm::column()
{
    // Installs itself as the form's layout, and a widget holds only one, so call this once per
    // form.
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    return stack;
}

QString fileNameOr(const std::optional<QString> &path, const QString &none)
{
    if (!path || path->isEmpty())
        return none;
    // Keeps the part after the last slash: "a/b.png" gives "b.png".
    return QFileInfo(*path).fileName();
}

} // namespace tvx
