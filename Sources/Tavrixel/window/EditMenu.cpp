/*
 * Builds a drop-down button with the editable graphics of one page; choosing one begins its edit
 * in the controller. The entries are settled in the constructor and not updated later.
 */
#include "window/EditMenu.h"

#include "controller/LowerThirdsController.h"
#include "graphics/renderer/EditTarget.h"
#include "widgets/Symbols.h"

#include <QMenu>

namespace tvx {

EditMenu::EditMenu(LowerThirdsController &c, AppPage page, QWidget *parent) : QToolButton(parent)
{
    setText(QStringLiteral("Editar"));
    setIcon(symbol(QStringLiteral("pencil"), QColor(235, 235, 240)));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    // A press anywhere on the button opens the menu at once, as the button has no action of its
    // own.
    setPopupMode(QToolButton::InstantPopup);
    setToolTip(QStringLiteral("Editar um grafismo na prévia, sem mexer no programa"));
    setStyleSheet(QStringLiteral("QToolButton { color: white; background: rgba(0,0,0,140); border-radius: 5px;"
                                 " padding: 2px 6px; } QToolButton::menu-indicator { image: none; }"));
    auto *menu = new QMenu(this);
    // Targets are matched to the page by its stored name, so editPage() has to use the same
    // spelling as rawValue(). Each entry captures its own copy of the target, which outlives the
    // loop.
    for (EditTarget target : allEditTargets())
        if (editPage(target) == rawValue(page))
            menu->addAction(label(target), &c, [&c, target] { c.beginEdit(target); });
    // setMenu() doesn't take ownership; the menu is freed through its parent, this button.
    setMenu(menu);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace tvx
