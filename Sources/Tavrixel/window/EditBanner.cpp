/*
 * Shows which graphic is being edited and offers three buttons to test, cancel or apply the edit.
 * The buttons call the LowerThirdsController directly and the banner keeps no editing state of its
 * own, so its owner has to call setTarget() when the target changes. The dark background with its
 * rounded top is painted by hand beneath the child widgets.
 */
#include "window/EditBanner.h"

#include "controller/LowerThirdsController.h"
#include "graphics/renderer/EditTarget.h"
#include "widgets/FlowRow.h"
#include "widgets/Symbols.h"
#include "widgets/Tally.h"
#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

EditBanner::EditBanner(LowerThirdsController &c, QWidget *parent) : QWidget(parent)
{
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(8, 5, 8, 5);
    rows->setSpacing(4);
    auto *top = new QHBoxLayout;
    top->setSpacing(6);
    auto *icon = new QLabel;
    icon->setPixmap(symbol(QStringLiteral("pencil.circle.fill"), Tally::warning()).pixmap(16, 16));
    top->addWidget(icon, 0, Qt::AlignTop);
    text_ = new QLabel;
    QFont bold = view::captionFont();
    bold.setBold(true);
    text_->setFont(bold);
    text_->setStyleSheet(QStringLiteral("color: white;"));
    text_->setWordWrap(true);
    top->addWidget(text_, 1);
    rows->addLayout(top);
    auto *row = new FlowRow;
    rows->addLayout(row);
    // Makes one button in the small style, adds it to the wrapping row and to buttons_, where
    // button() looks it up, and returns it for further styling.
    const auto add = [&](const QString &title, auto &&action) {
        auto *button = new QPushButton(title);
        // A click on the button leaves the keyboard focus where it was, for instance in a text
        // field.
        button->setFocusPolicy(Qt::NoFocus);
        QFont small = button->font();
        small.setPointSizeF(small.pointSizeF() * 0.85);
        button->setFont(small);
        // With the controller as context object, Qt drops the connection when either the button or
        // the controller is destroyed.
        connect(button, &QPushButton::clicked, &c, action);
        row->addWidget(button);
        buttons_ << button;
        return button;
    };
    add(QStringLiteral("Testar animação"), [&c] { c.startEditTest(); });
    add(QStringLiteral("Cancelar"), [&c] { c.cancelEdit(); });
    QPushButton *apply = add(QStringLiteral("Aplicar no ar"), [&c] { c.applyEdit(); });
    // Qt runs a button's shortcut only while the button is visible, so Ctrl+Alt+Return does
    // nothing here when the banner is hidden.
    apply->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Return));
    apply->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: black; border-radius: 4px;"
                                        " padding: 2px 8px; font-weight: 600; }")
                             .arg(Tally::warning().name()));
    // Keeps Qt from filling the background, so what lies behind the banner shows through the fill
    // and at the rounded corners.
    setAttribute(Qt::WA_TranslucentBackground);
}

void EditBanner::setTarget(EditTarget target)
{
    text_->setText(QStringLiteral("Editando: ") + label(target));
    // A longer label may wrap onto another line; this tells the parent layout to ask for the size
    // again.
    updateGeometry();
}

QString EditBanner::text() const { return text_->text(); }

// Finds a button by its exact visible text and returns null when none matches, so rewording a
// title also changes the key callers have to use.
QPushButton *EditBanner::button(const QString &title) const
{
    for (QPushButton *b : buttons_)
        if (b->text() == title)
            return b;
    return nullptr;
}

void EditBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Top corners rounded, bottom ones square.
    const QRectF r = rect();
    QPainterPath path;
    path.moveTo(r.bottomLeft());
    path.lineTo(r.left(), r.top() + 6);
    // The corner itself is the control point: the curve leaves the left edge 6 below the corner
    // and meets the top edge 6 to its right.
    path.quadTo(r.topLeft(), QPointF(r.left() + 6, r.top()));
    path.lineTo(r.right() - 6, r.top());
    path.quadTo(r.topRight(), QPointF(r.right(), r.top() + 6));
    path.lineTo(r.bottomRight());
    path.closeSubpath();
    // The alpha is cut to a whole number: 0.72 * 255 = 183.6 becomes 183.
    p.fillPath(path, QColor(0, 0, 0, int(0.72 * 255)));
}

} // namespace tvx
