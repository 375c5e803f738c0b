/*
 * Starts an edit of one graphic in the preview, or applies it when that graphic is already being
 * edited. Whether the button is on isn't stored: active() compares the controller's current target
 * with its own each time. A click changes the controller, and the look follows when LiveEditState
 * signals a change, which calls refresh().
 */
#include "window/EditInPreviewButton.h"

#include "controller/LowerThirdsController.h"
#include "graphics/renderer/EditTarget.h"
#include "widgets/Symbols.h"
#include "widgets/Tally.h"
#include "widgets/ViewStyle.h"

namespace tvx {

EditInPreviewButton::EditInPreviewButton(LowerThirdsController &c, EditTarget target, std::function<void()> onBegin,
                                         QWidget *parent)
    : QToolButton(parent), c_(c), target_(target), onBegin_(std::move(onBegin))
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QFont font = view::captionFont();
    font.setWeight(QFont::DemiBold);
    setFont(font);
    connect(this, &QToolButton::clicked, this, &EditInPreviewButton::act);
    // Edits begun or ended elsewhere arrive here too, so this button also turns off when another
    // graphic becomes the target.
    connect(&c_.liveEdit(), &LiveEditState::changed, this, &EditInPreviewButton::refresh);
    refresh();
}

bool EditInPreviewButton::active() const { return c_.liveEdit().editing() == target_; }

void EditInPreviewButton::act()
{
    // The second click applies the edit and returns before onBegin_, which is for newly begun
    // edits.
    if (active()) {
        c_.applyEdit();
        return;
    }
    c_.beginEdit(target_);
    // The callback is optional; calling an empty std::function would throw.
    if (onBegin_)
        onBegin_();
}

void EditInPreviewButton::refresh()
{
    const bool on = active();
    const QColor color = on ? Tally::warning() : secondaryLabel(this, 1.0);
    setText(on ? QStringLiteral("Editando") : QStringLiteral("Editar"));
    setIcon(symbol(on ? QStringLiteral("pencil.circle.fill") : QStringLiteral("pencil"), color));
    // The text takes its colour from the palette, so it is set here to match the icon.
    QPalette pal = palette();
    pal.setColor(QPalette::ButtonText, color);
    setPalette(pal);
    setToolTip(on ? QStringLiteral("Aplicar no ar o que foi editado")
                  : QStringLiteral("Editar ") + label(target_) + QStringLiteral(" na prévia, sem mexer no programa"));
}

} // namespace tvx
