#include "graphics/views/LayerButton.h"

#include <QIcon>

namespace tvx {

LayerButton::LayerButton(const QString &title, std::function<bool()> on, std::function<void()> action,
                         QWidget *parent)
    : QPushButton(parent), title_(title), on_(std::move(on)), action_(std::move(action))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QPushButton::clicked, this, [this] {
        if (action_)
            action_();
        refresh();
    });
    refresh();
}

void LayerButton::refresh()
{
    const bool on = on_ && on_();
    setText(on ? QStringLiteral("Tirar ") + title_ : title_ + QStringLiteral(" no ar"));
    setIcon(QIcon::fromTheme(on ? QStringLiteral("media-playback-stop") : QStringLiteral("media-playback-start")));
    setProperty("onAir", on);
    setStyleSheet(on ? QStringLiteral("QPushButton { background: #d0302c; color: white; border-radius: 5px; padding: 5px 10px; }")
                     : QStringLiteral("QPushButton { background: #6e6e73; color: white; border-radius: 5px; padding: 5px 10px; }"));
}

} // namespace tvx
