#pragma once

#include <QPushButton>

#include <functional>

namespace tvx {

// The on/off-air button of one graphics layer. `on` is read again on every
// refresh, so the label follows the bound flag.
class LayerButton final : public QPushButton {
    Q_OBJECT
public:
    LayerButton(const QString &title, std::function<bool()> on, std::function<void()> action,
                QWidget *parent = nullptr);

    void refresh();

private:
    QString title_;
    std::function<bool()> on_;
    std::function<void()> action_;
};

} // namespace tvx
