/*
 * Builds the form of one style, group by group, in the order shown on screen. Each control gets a
 * binding to a single field, derived from one binding to the whole style, so the form keeps no
 * copy of the values and has no save step. The logo row is the exception: its label is filled by a
 * refresh callback of its own and its button writes two fields. The two entry tables supply the
 * choices of the template and animation pickers.
 */
#include "graphics/views/StyleForm.h"

#include "core/TextRoom.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/views/ControllerBindings.h"
#include "graphics/views/LogoSettings.h"
#include "widgets/ColorRow.h"
#include "widgets/ElidedLineEdit.h"
#include "widgets/FontPicker.h"
#include "widgets/LabeledSlider.h"
#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

const std::vector<std::pair<LTTemplate, QString>> &templateEntries()
{
    // The table is built on the first call and never deleted: the static is only a reference, so
    // no destructor runs at exit and the returned reference stays valid until the process ends.
    static const std::vector<std::pair<LTTemplate, QString>> &entries =
        *new std::vector<std::pair<LTTemplate, QString>>{
            {LTTemplate::classic, QStringLiteral("Clássica (barras)")},
            {LTTemplate::box, QStringLiteral("Caixa moderna")},
            {LTTemplate::minimal, QStringLiteral("Minimalista")},
            {LTTemplate::band, QStringLiteral("Faixa de ponta a ponta")},
            {LTTemplate::tags, QStringLiteral("Etiquetas")},
        };
    return entries;
}

const std::vector<std::pair<LTAnimation, QString>> &motionEntries()
{
    // Kept for the life of the process, like the template table.
    static const std::vector<std::pair<LTAnimation, QString>> &entries =
        *new std::vector<std::pair<LTAnimation, QString>>{
            {LTAnimation::wipe, QStringLiteral("Cortina (wipe)")},
            {LTAnimation::slideLeft, QStringLiteral("Deslizar da esquerda")},
            {LTAnimation::slideUp, QStringLiteral("Subir")},
            {LTAnimation::fade, QStringLiteral("Fade")},
            {LTAnimation::pop, QStringLiteral("Pop (zoom)")},
        };
    return entries;
}

StyleForm::StyleForm(LowerThirdsController &controller, const QUuid &id, QWidget *parent) : BoundForm(parent), id_(id)
{
    // Bound by id, not by position in the list. The lambdas below that outlive the constructor
    // capture this binding by value.
    const Binding<LTStyle> style = bind::style(controller, id);
    // Narrows the style binding to one member, so f(&LTStyle::shadow) is a binding to the shadow
    // field alone. It holds `style` by reference and is for use inside this constructor only.
    auto f = [&style](auto member) { return bind::field(style, member); };
    auto *stack = new QVBoxLayout(this);
    stack->setSpacing(12);
    stack->setContentsMargins(0, 0, 0, 0);

    {
        // In each block `g` takes the rows and `box`, the group around them, goes into the form's
        // stack.
        auto [box, g] = group(QStringLiteral("Geral"));
        auto *name = new ElidedLineEdit;
        name->setRoom(TextRoom::name);
        g->addWidget(labelled(QStringLiteral("Nome do estilo"), lineEdit(name, f(&LTStyle::name))));
        g->addWidget(labelled(QStringLiteral("Modelo"), picker(f(&LTStyle::template_), templateEntries())));
        g->addWidget(labelled(QStringLiteral("Animação"), picker(f(&LTStyle::motion), motionEntries())));
        // Being the default is not a field of the style, so this toggle is bound through the
        // controller and the id.
        g->addWidget(toggle(QStringLiteral("Estilo padrão das tarjas"), bind::isDefaultStyle(controller, id)));
        auto *preview = new QPushButton(symbol(QStringLiteral("eye")),
                                        QStringLiteral("Ver no ar com este estilo"), this);
        // The click carries no id: the controller previews the style under edit. That is this
        // form's style as long as StyleEditorTab replaces the form whenever the edited id changes.
        connect(preview, &QPushButton::clicked, &controller,
                &LowerThirdsController::previewEditingStyle);
        g->addWidget(preview);
        stack->addWidget(box);
    }
    {
        auto [box, g] = group(QStringLiteral("Textos"));
        g->addWidget(fontPicker(QStringLiteral("Fonte do nome"), f(&LTStyle::titleFont)));
        // Kept in a member because titleSizeSlider() hands it out; the other sliders are reached
        // through the layout only.
        titleSize_ = slider(QStringLiteral("Tam. nome"), f(&LTStyle::titleSize), 20, 110, QStringLiteral("%.0f"));
        g->addWidget(titleSize_);
        g->addWidget(toggle(QStringLiteral("Nome em MAIÚSCULAS"), f(&LTStyle::uppercaseTitle)));
        g->addWidget(fontPicker(QStringLiteral("Fonte do cargo"), f(&LTStyle::subtitleFont)));
        g->addWidget(slider(QStringLiteral("Tam. cargo"), f(&LTStyle::subtitleSize), 14, 80, QStringLiteral("%.0f")));
        g->addWidget(toggle(QStringLiteral("Cargo em MAIÚSCULAS"), f(&LTStyle::uppercaseSubtitle)));
        stack->addWidget(box);
    }
    {
        auto [box, g] = group(QStringLiteral("Cores"));
        g->addWidget(colorRow(QStringLiteral("Barra / caixa principal"), f(&LTStyle::barColor)));
        g->addWidget(colorRow(QStringLiteral("Texto do nome"), f(&LTStyle::titleColor)));
        g->addWidget(colorRow(QStringLiteral("Barra do cargo"), f(&LTStyle::subBarColor)));
        g->addWidget(colorRow(QStringLiteral("Texto do cargo"), f(&LTStyle::subtitleColor)));
        g->addWidget(colorRow(QStringLiteral("Destaque"), f(&LTStyle::accentColor)));
        stack->addWidget(box);
    }
    {
        auto [box, g] = group(QStringLiteral("Tamanhos dos elementos"));
        // The number format follows the range: a span of 1.5 needs two decimals, while the wider
        // ranges below show whole numbers.
        g->addWidget(slider(QStringLiteral("Altura linhas"), f(&LTStyle::heightFactor), 1.1, 2.6, QStringLiteral("%.2f")));
        g->addWidget(slider(QStringLiteral("Margem interna"), f(&LTStyle::paddingX), 6, 90, QStringLiteral("%.0f")));
        g->addWidget(slider(QStringLiteral("Destaque"), f(&LTStyle::accentWidth), 0, 40, QStringLiteral("%.0f")));
        g->addWidget(slider(QStringLiteral("Cantos"), f(&LTStyle::cornerRadius), 0, 40, QStringLiteral("%.0f")));
        g->addWidget(slider(QStringLiteral("Largura mín."), f(&LTStyle::minWidth), 0, 1400, QStringLiteral("%.0f")));
        g->addWidget(toggle(QStringLiteral("Sombra"), f(&LTStyle::shadow)));
        stack->addWidget(box);
    }
    {
        auto [box, g] = group(QStringLiteral("Posição"));
        // Both ranges are narrower than 1, so three decimals are shown; with "%.0f" a value of
        // 0.125 would read as 0.
        g->addWidget(slider(QStringLiteral("Horizontal"), f(&LTStyle::x), 0, 0.8, QStringLiteral("%.3f")));
        g->addWidget(slider(QStringLiteral("Vertical (base)"), f(&LTStyle::y), 0.2, 0.97, QStringLiteral("%.3f")));
        stack->addWidget(box);
    }
    {
        auto [box, g] = group(QStringLiteral("Logo na tarja"));
        g->addWidget(toggle(QStringLiteral("Mostrar logo (entra animado antes da tarja)"), f(&LTStyle::showLogo)));
        auto *row = new QHBoxLayout;
        auto *file = new QLabel(this);
        // Ignored keeps a long file name from widening the form; the label takes whatever width
        // the row leaves it.
        file->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        view::setSecondary(file);
        chooseLogo_ = new QPushButton(QStringLiteral("Escolher…"), this);
        row->addWidget(file, 1);
        row->addWidget(chooseLogo_);
        g->addLayout(row);
        // The text is cut in the middle, which keeps the start of the name and its extension, and
        // the tool tip holds the name uncut. The width counts as at least 80 pixels: a label only
        // 30 wide gets a text cut for 80, not one reduced to little more than the ellipsis.
        onRefresh([file, style] {
            const QString name = fileNameOrNone(style().logoPath);
            file->setToolTip(name);
            file->setText(file->fontMetrics().elidedText(name, Qt::ElideMiddle, std::max(file->width(), 80)));
        });
        // A guarded pointer turns null when the controller is destroyed, and a click after that
        // does nothing.
        QPointer<LowerThirdsController> ctl(&controller);
        connect(chooseLogo_, &QPushButton::clicked, this, [ctl, style] {
            if (!ctl)
                return;
            const std::optional<QString> path = ctl->chooseImage(QStringLiteral("Logo da tarja (PNG com transparência)"));
            // Without a path both logo fields stay as they were.
            if (!path)
                return;
            // A file replaced on disk under the same name is read again.
            ctl->reloadImage(*path);
            bind::field(style, &LTStyle::logoPath).write(path);
            // Choosing a file also switches the logo on, so the choice shows without a second
            // step.
            bind::field(style, &LTStyle::showLogo).write(true);
        });
        g->addWidget(colorRow(QStringLiteral("Fundo do logo"), f(&LTStyle::logoBgColor)));
        stack->addWidget(box);
    }

    // Last, once every control and callback is in place, so that the first refresh reaches them
    // all.
    follow(controller);
    refresh();
}

} // namespace tvx
