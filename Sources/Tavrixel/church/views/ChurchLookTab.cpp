/*
 * Builds the theme form for the church graphics and its row of preset buttons. Each colour or font
 * control is bound to one field of the theme inside the controller's church settings, so an edit
 * is a settings write and the controls follow the settings on refresh. A preset button ends on the
 * same path: its label picks a row of a fixed table, and that row's colours go out through the
 * same bindings.
 */
#include "church/views/ChurchLookTab.h"

#include "controller/ChurchController.h"
#include "widgets/ColorRow.h"
#include "widgets/FlowRow.h"
#include "widgets/FontPicker.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tvx {

namespace {
// The label is both the button's text and the key applyLook searches by, so two rows must not
// share one. Colour parts run from 0 to 1 with opacity last: a panel at 0.62 is 62 percent opaque.
struct Look {
    const char *label;
    RGBA text, accent, panel;
};
// The first is the default theme and also resets the fonts.
const Look looks[] = {
    {"Dourado (padrão)", {1, 1, 1, 1}, {0.98, 0.78, 0.36, 1}, {0.05, 0.06, 0.11, 0.62}},
    {"Azul sereno", {1, 1, 1, 1}, {0.45, 0.75, 1, 1}, {0.03, 0.08, 0.18, 0.66}},
    {"Vinho", {1, 1, 1, 1}, {0.96, 0.82, 0.62, 1}, {0.22, 0.04, 0.08, 0.7}},
    {"Claro", {0.08, 0.09, 0.12, 1}, {0.8, 0.55, 0.1, 1}, {1, 1, 1, 0.8}},
};
} // namespace

ChurchLookTab::ChurchLookTab(ChurchController &c, QWidget *parent) : ChurchForm(c, parent)
{
    QBoxLayout *stack = column();
    const Binding<ChurchTheme> theme = church(&ChurchSettings::theme);
    // The title is longer than the inspector's column: it wraps inside the box.
    auto [box, column] = group(QString());
    auto *title = new QLabel(QStringLiteral("Fontes e cores (letras, versículos, contagem e avisos)"), box);
    title->setObjectName(QStringLiteral("title"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addWidget(fontPicker(QStringLiteral("Fonte do texto"), bind::field(theme, &ChurchTheme::font)));
    column->addWidget(fontPicker(QStringLiteral("Fonte de destaque"), bind::field(theme, &ChurchTheme::boldFont)));
    column->addWidget(colorRow(QStringLiteral("Texto"), bind::field(theme, &ChurchTheme::textColor)));
    column->addWidget(colorRow(QStringLiteral("Destaque (dourado)"), bind::field(theme, &ChurchTheme::accentColor)));
    column->addWidget(colorRow(QStringLiteral("Painel de vidro"), bind::field(theme, &ChurchTheme::panelColor)));
    column->addWidget(hint(QStringLiteral("A transparência da cor do painel controla o efeito vidro. "
                                          "Para Luma Key na ATEM, deixe o painel mais opaco.")));
    auto *row = new FlowRow;
    for (const Look &look : looks) {
        QPushButton *b = smallButton(QString::fromUtf8(look.label));
        // button() finds the widget by this name, so it has to stay equal to the visible text.
        b->setObjectName(b->text());
        row->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, label = b->text()] { applyLook(label); });
    }
    column->addLayout(row);
    stack->addWidget(box);
    stack->addStretch(1);
    // Runs after the controls are bound, so the first fill reaches them all.
    refresh();
}

QPushButton *ChurchLookTab::button(const QString &label) const { return findChild<QPushButton *>(label); }

// Searches the table by label and stops at the first match; an unknown label changes nothing.
void ChurchLookTab::applyLook(const QString &label)
{
    for (const Look &look : looks) {
        if (QString::fromUtf8(look.label) != label)
            continue;
        const Binding<ChurchTheme> theme = church(&ChurchSettings::theme);
        // The default row is recognised by its place in the table, not by its label or colours.
        // Its listed colours are never written: a default ChurchTheme replaces the whole theme,
        // fonts included. Putting another row first would make that one the reset.
        if (&look == &looks[0]) {
            theme.write(ChurchTheme{});
            return;
        }
        // Three separate field writes, which leave the two chosen fonts as they are.
        bind::field(theme, &ChurchTheme::textColor).write(look.text);
        bind::field(theme, &ChurchTheme::accentColor).write(look.accent);
        bind::field(theme, &ChurchTheme::panelColor).write(look.panel);
        return;
    }
}

} // namespace tvx
