#pragma once

#include "graphics/views/BoundForm.h"

namespace tvx {

class MediaController;

// The break's countdown to the programme's return: shown or not, and its label.
class AdsSettingsView final : public BoundForm {
    Q_OBJECT
public:
    explicit AdsSettingsView(MediaController &c, QWidget *parent = nullptr);
};

} // namespace tvx
