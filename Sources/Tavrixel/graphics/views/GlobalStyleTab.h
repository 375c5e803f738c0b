#pragma once

#include "graphics/views/BoundForm.h"

class QPushButton;

namespace tvx {

// The look of the crawl and the clock and the safe-area margin.
class GlobalStyleTab final : public BoundForm {
    Q_OBJECT
public:
    explicit GlobalStyleTab(LowerThirdsController &controller, QWidget *parent = nullptr);
    QPushButton *resetButton() const { return reset_; }

private:
    QPushButton *reset_ = nullptr;
};

} // namespace tvx
