#pragma once

#include "graphics/views/BoundForm.h"

namespace tvx {

// The fade time of the layers and the lower third's automatic out.
class AnimationSettings final : public BoundForm {
    Q_OBJECT
public:
    explicit AnimationSettings(LowerThirdsController &controller, QWidget *parent = nullptr);
};

} // namespace tvx
