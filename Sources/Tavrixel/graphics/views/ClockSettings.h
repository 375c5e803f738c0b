#pragma once

#include "graphics/views/BoundForm.h"

namespace tvx {

// Whether the clock shows seconds and the date.
class ClockSettings final : public BoundForm {
    Q_OBJECT
public:
    explicit ClockSettings(LowerThirdsController &controller, QWidget *parent = nullptr);
};

} // namespace tvx
