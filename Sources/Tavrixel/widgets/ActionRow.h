#pragma once

#include "widgets/ActionButton.h"

#include <QWidget>

#include <functional>
#include <vector>

class QGridLayout;

namespace tvx {

// The row of large action buttons over an operation page. With `wrap`, a row
// too narrow for every button at its own size puts them in two rows of half.
class ActionRow final : public QWidget {
    Q_OBJECT
public:
    explicit ActionRow(bool wrap = false, QWidget *parent = nullptr);

    ActionButton *add(ActionButton::Look look, std::function<void()> action);
    // The button titled `title`; null when none is.
    ActionButton *button(const QString &title) const;
    const std::vector<ActionButton *> &buttons() const { return buttons_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QGridLayout *grid_ = nullptr;
    std::vector<ActionButton *> buttons_;
    bool wrap_ = false;
    int columns_ = 0;
};

} // namespace tvx
