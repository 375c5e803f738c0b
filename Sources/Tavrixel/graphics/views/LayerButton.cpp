/*
 * Draws one layer's on-air state and runs an action when clicked. The click does not change the
 * look itself: the action changes the state, the group's changed signal calls refresh(), and that
 * reads the flag again.
 */
#include "graphics/views/LayerButton.h"

#include "widgets/Symbols.h"

namespace tvx {

LayerButton::LayerButton(const QString &title, std::function<bool()> on, std::function<void()> action,
                         QWidget *parent)
    : QPushButton(parent), title_(title), on_(std::move(on)), action_(std::move(action))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, [this] {
        if (action_)
            action_();
    });
    refresh();
}

void LayerButton::refresh()
{
    const bool on = on_ && on_();
    // The property is unset until the first refresh, so the constructor's call always draws; later
    // calls with the same state skip the costly restyling.
    if (property("onAir").isValid() && property("onAir").toBool() == on)
        return;
    // With the title "Relógio" the button reads "Relógio no ar" while off and "Tirar Relógio"
    // while on, naming what a click will do.
    setText(on ? QStringLiteral("Tirar ") + title_ : title_ + QStringLiteral(" no ar"));
    setIcon(symbol(on ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"), Qt::white));
    setProperty("onAir", on);
    setStyleSheet(on ? QStringLiteral("QPushButton { background: #d0302c; color: white; border-radius: 5px; padding: 5px 10px; }")
                     : QStringLiteral("QPushButton { background: #6e6e73; color: white; border-radius: 5px; padding: 5px 10px; }"));
}

} // namespace tvx
