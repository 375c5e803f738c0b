#pragma once

#include "graphics/views/BoundForm.h"

class QLabel;
class QPushButton;

namespace tvx {

// The logo file, corner, height and opacity.
class LogoSettings final : public BoundForm {
    Q_OBJECT
public:
    explicit LogoSettings(LowerThirdsController &controller, QWidget *parent = nullptr);

    QLabel *fileLabel() const { return file_; }
    QPushButton *chooseButton() const { return choose_; }

private:
    QLabel *file_ = nullptr;
    QPushButton *choose_ = nullptr;
};

// The last path component, or "Nenhum arquivo".
QString fileNameOrNone(const std::optional<QString> &path);

} // namespace tvx
