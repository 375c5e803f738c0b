#pragma once

#include "graphics/views/BoundForm.h"

#include <QUuid>

class QComboBox;
class QLineEdit;

namespace tvx {

// The editor of one rundown item, found by id in the controller's rundown:
// title, subtitle and style. Every keystroke is a write of the rundown.
class ItemEditor final : public BoundForm {
    Q_OBJECT
public:
    ItemEditor(LowerThirdsController &controller, const QUuid &id, QWidget *parent = nullptr);

    QUuid id() const { return id_; }
    QLineEdit *titleField() const { return title_; }
    QLineEdit *subtitleField() const { return subtitle_; }
    QComboBox *stylePicker() const { return style_; }

private:
    QUuid id_;
    QLineEdit *title_ = nullptr;
    QLineEdit *subtitle_ = nullptr;
    QComboBox *style_ = nullptr;
};

} // namespace tvx
