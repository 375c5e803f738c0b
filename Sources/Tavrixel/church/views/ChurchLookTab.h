#pragma once

#include "church/views/ChurchForm.h"

namespace tvx {

// The church look: the two fonts and three colours every church graphic is
// drawn with, and four one-click looks.
class ChurchLookTab final : public ChurchForm {
    Q_OBJECT
public:
    explicit ChurchLookTab(ChurchController &c, QWidget *parent = nullptr);

    // Applies the look of that button's label.
    void applyLook(const QString &label);
    QPushButton *button(const QString &label) const;
};

} // namespace tvx
