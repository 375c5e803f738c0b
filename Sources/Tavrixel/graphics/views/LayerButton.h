#pragma once

#include <QPushButton>

#include <functional>

namespace tvx {

// The on/off-air button of one graphics layer. It follows its domain's
// group: whatever changes the bound flag (a click, a key, a menu, an
// automatic out, the remote control), the label changes with it.
class LayerButton final : public QPushButton {
    Q_OBJECT
public:
    // `group`: the state group `on` reads, whose `changed` signal it follows.
    template <class Group>
    LayerButton(const QString &title, Group &group, std::function<bool()> on, std::function<void()> action,
                QWidget *parent = nullptr)
        : LayerButton(title, std::move(on), std::move(action), parent)
    {
        connect(&group, &Group::changed, this, &LayerButton::refresh);
    }

    void refresh();

private:
    LayerButton(const QString &title, std::function<bool()> on, std::function<void()> action, QWidget *parent);

    QString title_;
    std::function<bool()> on_;
    std::function<void()> action_;
};

} // namespace tvx
