#pragma once

#include "graphics/views/BoundForm.h"

#include <QUuid>

class QLabel;
class QPushButton;

namespace tvx {

// One control for each field of a lower-third style, bound to the style with
// that id in the controller's list.
class StyleForm final : public BoundForm {
    Q_OBJECT
public:
    StyleForm(LowerThirdsController &controller, const QUuid &id, QWidget *parent = nullptr);

    QUuid id() const { return id_; }
    // "Tam. nome", for tests that drag it.
    LabeledSlider *titleSizeSlider() const { return titleSize_; }
    QPushButton *chooseLogoButton() const { return chooseLogo_; }

private:
    QUuid id_;
    LabeledSlider *titleSize_ = nullptr;
    QPushButton *chooseLogo_ = nullptr;
};

const std::vector<std::pair<LTTemplate, QString>> &templateEntries();
const std::vector<std::pair<LTAnimation, QString>> &motionEntries();

} // namespace tvx
