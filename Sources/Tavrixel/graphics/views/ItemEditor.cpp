/*
 * Builds the editor of one rundown item by splitting its record binding into title, subtitle and
 * style fields. The two text fields use the form's ready-made binding, while the style picker is
 * wired by hand because its entries come from the controller's style list and can change while the
 * editor is open. Every refresh therefore first brings the entries up to date and then selects the
 * item's style.
 */
#include "graphics/views/ItemEditor.h"

#include "controller/LowerThirdsController.h"
#include "graphics/views/ControllerBindings.h"
#include "widgets/ViewStyle.h"
#include "widgets/NamePicker.h"
#include "widgets/WheelGuard.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tvx {

ItemEditor::ItemEditor(LowerThirdsController &controller, const QUuid &id, QWidget *parent) : BoundForm(parent), id_(id)
{
    const Binding<LowerThird> item = bind::item(controller, id);
    auto [box, stack] = group(QString());
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);

    title_ = lineEdit(bind::field(item, &LowerThird::title), QStringLiteral("Nome / título"));
    title_->setFont(view::title3Font());
    subtitle_ = lineEdit(bind::field(item, &LowerThird::subtitle), QStringLiteral("Cargo / subtítulo"));
    stack->addWidget(title_);
    stack->addWidget(subtitle_);

    // "Padrão" stands for no style id; then every style by name.
    style_ = new NamePicker(12, this);
    WheelGuard::guard(style_);
    const Binding<std::optional<QUuid>> styleID = bind::field(item, &LowerThird::styleID);
    // activated comes only from the user's choice, so rebuilding or selecting in the refresh does
    // not write a style.
    connect(style_, &QComboBox::activated, this, [this, styleID](int index) {
        const QUuid id = style_->itemData(index).toUuid();
        // The null id of the first entry is stored as no value, which keeps the item tied to
        // whichever style is the default.
        styleID.write(id.isNull() ? std::nullopt : std::optional<QUuid>(id));
    });
    QPointer<LowerThirdsController> ctl(&controller);
    onRefresh([this, ctl, styleID] {
        if (!ctl)
            return;
        QList<QPair<QString, QUuid>> entries{{QStringLiteral("Padrão"), QUuid()}};
        for (const LTStyle &s : ctl->lowerThirds().styles())
            entries.append({s.name, s.id});
        const QSignalBlocker block(style_);
        // Each keystroke in the title also leads here, so the list is rebuilt only if the count, a
        // name or an id differs. Renaming one style is enough; a mere change of its colours is
        // not.
        bool same = style_->count() == entries.size();
        for (int i = 0; same && i < entries.size(); ++i)
            same = style_->itemText(i) == entries[i].first && style_->itemData(i).toUuid() == entries[i].second;
        if (!same) {
            style_->clear();
            for (const auto &[name, sid] : entries)
                style_->addItem(name, sid);
        }
        const std::optional<QUuid> current = styleID();
        // An item without a style selects the null id, the first entry. If its style has been
        // deleted, findData gives -1 and the picker shows no selection.
        style_->setCurrentIndex(style_->findData(current ? *current : QUuid()));
    });
    stack->addWidget(labelled(QStringLiteral("Estilo"), style_));

    follow(controller);
    refresh();
}

} // namespace tvx
