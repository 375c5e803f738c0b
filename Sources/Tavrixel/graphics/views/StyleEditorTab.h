#pragma once

#include "graphics/views/BoundForm.h"

#include <QPointer>

class QPushButton;

namespace tvx {

class StyleForm;

// The style list: which style is edited, a new copy, deleting one, putting
// back missing presets, and the form of the edited style.
class StyleEditorTab final : public BoundForm {
    Q_OBJECT
public:
    explicit StyleEditorTab(LowerThirdsController &controller, QWidget *parent = nullptr);

    QComboBox *editingPicker() const { return editing_; }
    QPushButton *addButton() const { return add_; }
    QPushButton *deleteButton() const { return delete_; }
    QPushButton *restoreButton() const { return restore_; }
    // The form of the edited style; null when none is shown.
    StyleForm *form() const;

private:
    void showFormFor(LowerThirdsController &controller);

    QComboBox *editing_ = nullptr;
    QPushButton *add_ = nullptr;
    QPushButton *delete_ = nullptr;
    QPushButton *restore_ = nullptr;
    QPointer<StyleForm> form_;
    class QVBoxLayout *stack_ = nullptr;
};

} // namespace tvx
