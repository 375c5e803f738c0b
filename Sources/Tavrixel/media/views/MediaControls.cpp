/*
 * Factories for the buttons, list headers and help texts of the media tabs. They return widgets
 * without a parent, so the caller has to put each one into a layout or under a parent, which then
 * owns it.
 */
#include "media/views/MediaControls.h"

#include "widgets/FlowRow.h"
#include "widgets/SectionTitle.h"
#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tvx::mediaview {

QPushButton *addButton()
{
    auto *b = new QPushButton(symbol(QStringLiteral("plus")), QStringLiteral("Adicionar…"));
    // The name is the same for each button made here, so a search by object name has to start from
    // the widget that holds the wanted list.
    b->setObjectName(QStringLiteral("add"));
    return b;
}

QPushButton *removeButton()
{
    auto *b = new QPushButton(symbol(QStringLiteral("minus")), QString());
    b->setObjectName(QStringLiteral("remove"));
    b->setToolTip(QStringLiteral("Remover o selecionado"));
    return b;
}

ListHeader listHeader(const QString &title, QWidget *accessory)
{
    // The buttons go on in a line of their own, still at the right, where a
    // narrow card has no room for them beside the title.
    auto *row = new FlowRow;
    // The header hands out both buttons along with the row, since connecting them and enabling the
    // minus is left to the caller.
    ListHeader h{row, addButton(), removeButton()};
    row->addWidget(new SectionTitle(title));
    if (accessory)
        row->addWidget(accessory);
    // Add and remove share one widget so that the row wraps them together and never splits the
    // pair over two lines.
    auto *buttons = new QWidget;
    auto *pair = new QHBoxLayout(buttons);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(row->spacing());
    pair->addWidget(h.add);
    pair->addWidget(h.remove);
    row->addWidget(buttons);
    row->setAlignment(buttons, Qt::AlignRight);
    return h;
}

QPushButton *takeButton(const QString &title, const QString &icon)
{
    auto *b = new QPushButton(symbol(icon, Qt::white), title);
    b->setObjectName(QStringLiteral("take"));
    b->setMinimumHeight(34);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = b->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.1);
    b->setFont(f);
    // Once a style sheet sets the background, the platform's own pressed and disabled looks no
    // longer show, so both states need a rule here.
    b->setStyleSheet(QStringLiteral(
        "QPushButton { background: #d0302c; color: white; border-radius: 7px; padding: 6px 12px; }"
        "QPushButton:pressed { background: #a8221f; }"
        "QPushButton:disabled { background: rgba(208,48,44,90); color: rgba(255,255,255,150); }"));
    return b;
}

QLabel *helpText(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(view::captionFont());
    view::setSecondary(label);
    return label;
}

} // namespace tvx::mediaview
