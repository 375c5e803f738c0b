#pragma once

#include "widgets/ActionButton.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace tvx {

// The large action buttons over an operation page: one row of them, or, with
// a minimum column width, an adaptive grid that makes as many equal columns
// as fit at that width (at least one) and fills them row by row.
class ActionRow final : public QWidget {
    Q_OBJECT
public:
    explicit ActionRow(int minimumColumnWidth = 0, QWidget *parent = nullptr);

    ActionButton *add(ActionButton::Look look, std::function<void()> action);
    // The button titled `title`; null when none is.
    ActionButton *button(const QString &title) const;
    const std::vector<ActionButton *> &buttons() const { return buttons_; }

private:
    std::vector<ActionButton *> buttons_;
    int minimumColumnWidth_ = 0;
};

} // namespace tvx
