#pragma once

#include <QToolButton>

#include <functional>

namespace tvx {

class LowerThirdsController;
enum class EditTarget;

// The small "Editar" / "Editando" button of a settings section whose graphic
// can be edited in the studio preview: it begins the edit, or applies it
// while its own graphic is the one being edited.
class EditInPreviewButton final : public QToolButton {
    Q_OBJECT
public:
    // `onBegin` runs right after an edit is begun from this button.
    EditInPreviewButton(LowerThirdsController &c, EditTarget target, std::function<void()> onBegin = {},
                        QWidget *parent = nullptr);

    bool active() const;
    void refresh();

private:
    void act();

    LowerThirdsController &c_;
    EditTarget target_;
    std::function<void()> onBegin_;
};

} // namespace tvx
