/*
 * Builds three groups of controls that all edit one GlobalStyle record, plus a button that
 * replaces the record. Each control is bound to a single field, yet each write sends the whole
 * record back through the controller's layers. The resulting changed signal refreshes the form, so
 * a reset shows up in the controls without further code here.
 */
#include "graphics/views/GlobalStyleTab.h"

#include "graphics/views/ControllerBindings.h"
#include "widgets/ColorRow.h"
#include "widgets/FontPicker.h"
#include "widgets/LabeledSlider.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

GlobalStyleTab::GlobalStyleTab(LowerThirdsController &controller, QWidget *parent) : BoundForm(parent)
{
    const Binding<GlobalStyle> global = bind::global(controller);
    // Generic because the fields differ in type: bool, RGBA, QString, double and Corner. It
    // captures a local by reference, which is fine since it is only called during construction;
    // the binding it returns holds its own copy of the record binding.
    auto f = [&global](auto member) { return bind::field(global, member); };
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(12);
    stack->setContentsMargins(0, 0, 0, 0);
    {
        auto [box, g] = group(QStringLiteral("Letreiro"));
        g->addWidget(toggle(QStringLiteral("Letreiro no topo da tela"), f(&GlobalStyle::crawlAtTop)));
        g->addWidget(colorRow(QStringLiteral("Barra"), f(&GlobalStyle::crawlBarColor)));
        g->addWidget(colorRow(QStringLiteral("Texto"), f(&GlobalStyle::crawlTextColor)));
        g->addWidget(colorRow(QStringLiteral("Fundo do rótulo"), f(&GlobalStyle::crawlLabelColor)));
        g->addWidget(fontPicker(QStringLiteral("Fonte"), f(&GlobalStyle::crawlFont)));
        g->addWidget(fontPicker(QStringLiteral("Fonte do rótulo"), f(&GlobalStyle::crawlLabelFont)));
        g->addWidget(slider(QStringLiteral("Tamanho"), f(&GlobalStyle::crawlSize), 18, 70, QStringLiteral("%.0f")));
        stack->addWidget(box);
    }
    {
        auto [box, g] = group(QStringLiteral("Relógio"));
        // The entries carry the enumeration as an int in the item data, so their order may change
        // without altering which corner is chosen.
        g->addWidget(labelled(QStringLiteral("Posição"), picker(f(&GlobalStyle::clockCorner), cornerEntries())));
        g->addWidget(colorRow(QStringLiteral("Fundo"), f(&GlobalStyle::clockBarColor)));
        g->addWidget(colorRow(QStringLiteral("Texto"), f(&GlobalStyle::clockTextColor)));
        g->addWidget(fontPicker(QStringLiteral("Fonte"), f(&GlobalStyle::clockFont)));
        g->addWidget(slider(QStringLiteral("Tamanho"), f(&GlobalStyle::clockSize), 18, 90, QStringLiteral("%.0f")));
        g->addWidget(slider(QStringLiteral("Cantos"), f(&GlobalStyle::clockRadius), 0, 30, QStringLiteral("%.0f")));
        stack->addWidget(box);
    }
    {
        auto [box, g] = group(QStringLiteral("Margens"));
        // The range is narrow, so three decimals are shown: 0.05 reads as 0.050, and a move to
        // 0.052 stays visible.
        g->addWidget(slider(QStringLiteral("Área segura"), f(&GlobalStyle::margin), 0.01, 0.12, QStringLiteral("%.3f")));
        stack->addWidget(box);
    }
    reset_ = new QPushButton(QStringLiteral("Restaurar padrão do letreiro/relógio"), this);
    reset_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Replaces the entire record, including fields edited in other forms: the crawl label and the
    // clock's date switch return to their defaults too. The crawl's text and speed and the seconds
    // switch are not part of this record.
    connect(reset_, &QPushButton::clicked, &controller, [&controller] { controller.layers().setGlobal(GlobalStyle()); });
    stack->addWidget(reset_);

    follow(controller);
    refresh();
}

} // namespace tvx
