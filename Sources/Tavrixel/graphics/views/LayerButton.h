#pragma once

#include <QPushButton>

#include <functional>

namespace tvx {

class AppController;

// The on/off-air button of one graphics layer. It follows the controller:
// whatever changes the bound flag (a click, a key, a menu, an automatic out,
// the remote control), the label changes with it.
class LayerButton final : public QPushButton {
    Q_OBJECT
public:
    LayerButton(const QString &title, AppController &c, std::function<bool()> on, std::function<void()> action,
                QWidget *parent = nullptr);

    void refresh();

private:
    QString title_;
    std::function<bool()> on_;
    std::function<void()> action_;
};

} // namespace tvx
