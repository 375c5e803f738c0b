/*
 * Lays out pairs of label and keys as rows, labels on the left and keys on the right. This happens
 * once, in the constructor; nothing here rebuilds the rows later. mainShortcuts() supplies its
 * rows as plain text tied to no action, so a binding changed elsewhere has to be changed there by
 * hand too.
 */
#include "remote/views/ShortcutList.h"

#include "widgets/ElidedLabel.h"
#include "widgets/ViewStyle.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tvx {

namespace {
// The Preferred policy lets the layout make the label narrower than its size hint when room is
// short. The label has no parent yet; it gets one through the layout it is added to.
ElidedLabel *wrapped(const QString &text, int lines)
{
    auto *label = new ElidedLabel;
    label->setFullText(text);
    label->setMaxLines(lines);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    return label;
}
} // namespace

ShortcutList::ShortcutList(std::vector<Item> items, QWidget *parent) : QWidget(parent), items_(std::move(items))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // The system's fixed font brings its own size; the caption's point size keeps keys and labels
    // alike.
    mono.setPointSizeF(view::captionFont().pointSizeF());
    // Goes through items_ and not the parameter, which was already moved from in the initialiser
    // list.
    for (const auto &[label, keys] : items_) {
        auto *row = new QHBoxLayout;
        // One line each where the panel has room; in a narrow one both go
        // on under themselves, between words.
        auto *name = wrapped(label, 2);
        name->setFont(view::captionFont());
        auto *combination = wrapped(keys, 3);
        combination->setFont(mono);
        combination->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        view::setSecondary(combination);
        row->addWidget(name);
        row->addStretch(1);
        row->addWidget(combination);
        column->addLayout(row);
    }
}

std::vector<ShortcutList::Item> ShortcutList::mainShortcuts()
{
    return {
        {QStringLiteral("Páginas"), QStringLiteral("Alt+1 … Alt+7")},
        {QStringLiteral("Tarja no ar / tirar"), QStringLiteral("Ctrl+Enter / Ctrl+Shift+Enter")},
        {QStringLiteral("Letreiro · Logo · Relógio"), QStringLiteral("Ctrl+1 · Ctrl+2 · Ctrl+3")},
        {QStringLiteral("Placar · relógio de jogo"), QStringLiteral("Ctrl+4 · Ctrl+5")},
        {QStringLiteral("Tirar painéis de futebol"), QStringLiteral("Ctrl+6")},
        {QStringLiteral("Mídia · Patrocínio · Tela em L"), QStringLiteral("Ctrl+7 · Ctrl+8 · Ctrl+9")},
        {QStringLiteral("Letras · Web · Contagem"), QStringLiteral("Ctrl+Alt+L · Ctrl+Alt+B · Ctrl+Alt+C")},
        {QStringLiteral("Avisos · Ofertas"), QStringLiteral("Ctrl+Alt+A · Ctrl+Alt+O")},
        {QStringLiteral("Versículo · próx. · ant."), QStringLiteral("Ctrl+Alt+V · Ctrl+Alt+→ · Ctrl+Alt+←")},
        {QStringLiteral("Transmissão · Gravar"), QStringLiteral("Ctrl+Shift+L · Ctrl+Shift+R")},
        {QStringLiteral("Saída SDI · HDMI"), QStringLiteral("Ctrl+Shift+O · Ctrl+Shift+T")},
        {QStringLiteral("Limpar tudo"), QStringLiteral("Ctrl+Backspace")},
    };
}

} // namespace tvx
