/*
 * Picks the style to edit and shows its form below the picker. Picks and clicks only change the
 * controller; the refresh callback reads the controller back and brings the list, the selection,
 * the delete button and the form into line with it. The constructor registers that callback before
 * its closing refresh(), which fills the tab for the first time.
 */
#include "graphics/views/StyleEditorTab.h"

#include "controller/LowerThirdsController.h"
#include "graphics/views/StyleForm.h"
#include "widgets/Symbols.h"
#include "widgets/NamePicker.h"
#include "widgets/WheelGuard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tvx {

StyleEditorTab::StyleEditorTab(LowerThirdsController &controller, QWidget *parent) : BoundForm(parent)
{
    stack_ = new QVBoxLayout(this);
    stack_->setSpacing(12);
    stack_->setContentsMargins(0, 0, 0, 0);

    auto *header = new QHBoxLayout;
    header->addWidget(new QLabel(QStringLiteral("Editando"), this));
    editing_ = new NamePicker(12, this);
    WheelGuard::guard(editing_);
    header->addWidget(editing_, 1);
    add_ = new QPushButton(symbol(QStringLiteral("plus")), QString(), this);
    add_->setToolTip(QStringLiteral("Novo estilo (cópia do atual)"));
    if (add_->icon().isNull())
        add_->setText(QStringLiteral("+"));
    delete_ = new QPushButton(symbol(QStringLiteral("minus")), QString(), this);
    delete_->setToolTip(QStringLiteral("Excluir estilo"));
    if (delete_->icon().isNull())
        delete_->setText(QStringLiteral("−"));
    add_->setFixedWidth(32);
    delete_->setFixedWidth(32);
    header->addWidget(add_);
    header->addWidget(delete_);
    stack_->addLayout(header);

    restore_ = new QPushButton(QStringLiteral("Recolocar modelos prontos que faltam"), this);
    restore_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    stack_->addWidget(restore_);

    LowerThirdsController *c = &controller;
    connect(editing_, &QComboBox::activated, this, [this, c](int index) {
        c->lowerThirds().setEditingStyleID(editing_->itemData(index).toUuid());
    });
    connect(add_, &QPushButton::clicked, c, &LowerThirdsController::addStyle);
    connect(delete_, &QPushButton::clicked, c, &LowerThirdsController::deleteEditingStyle);
    connect(restore_, &QPushButton::clicked, c, &LowerThirdsController::restorePresets);

    onRefresh([this, c] {
        // Filling the list and setting the index emit the picker's change signals; they must not
        // pass for a choice by the user.
        const QSignalBlocker block(editing_);
        // The counts are compared first, so that index i is valid in both lists. A renamed or
        // reordered style also counts as a difference and rebuilds the list.
        bool same = editing_->count() == int(c->lowerThirds().styles().size());
        for (int i = 0; same && i < editing_->count(); ++i)
            same = editing_->itemText(i) == c->lowerThirds().styles()[size_t(i)].name
                   && editing_->itemData(i).toUuid() == c->lowerThirds().styles()[size_t(i)].id;
        if (!same) {
            editing_->clear();
            for (const LTStyle &s : c->lowerThirds().styles())
                editing_->addItem(s.name, s.id);
        }
        const std::optional<QUuid> id = c->lowerThirds().editingStyleID();
        // An id that is not in the list gives -1 from findData, which leaves nothing selected.
        editing_->setCurrentIndex(id ? editing_->findData(*id) : -1);
        // The last remaining style cannot be deleted from here.
        delete_->setEnabled(c->lowerThirds().styles().size() >= 2);
        showFormFor(*c);
    });
    follow(controller);
    refresh();
}

StyleForm *StyleEditorTab::form() const { return form_.data(); }

void StyleEditorTab::showFormFor(LowerThirdsController &c)
{
    std::optional<QUuid> id = c.lowerThirds().editingStyleID();
    // An id that no longer matches a style counts as none, so no form is built for it.
    if (id && !c.editingStyleIndex())
        id.reset();
    if (form_ && id && form_->id() == *id)
        return;
    // Hidden at once but deleted from the event loop, so a handler of the old form that is still
    // running can return first.
    if (form_) {
        form_->hide();
        form_->deleteLater();
        form_ = nullptr;
    }
    if (!id)
        return;
    form_ = new StyleForm(c, *id, this);
    // Index 1 is between the header and the restore button.
    stack_->insertWidget(1, form_);
}

} // namespace tvx
