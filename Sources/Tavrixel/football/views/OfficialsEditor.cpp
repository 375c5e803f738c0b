/*
 * Edits a list of people, each with a role and a name, through the binding it is given. A change
 * copies the list, alters the copy and writes it back whole; nothing here redraws after that, so
 * the owner must call refresh when the list changes. Rows are matched to entries by id and are
 * made again only when the sequence of ids changes.
 */
#include "football/views/OfficialsEditor.h"

#include "core/TextRoom.h"
#include "widgets/ElidedLineEdit.h"
#include "widgets/Symbols.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvx {

OfficialsEditor::OfficialsEditor(Binding<std::vector<Official>> list, const QString &rolePlaceholder, QWidget *parent)
    : QWidget(parent), list_(std::move(list)), rolePlaceholder_(rolePlaceholder)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(6);
    stack->addLayout(rows_);
    auto *add = new QPushButton(symbol(QStringLiteral("plus")), QStringLiteral("Adicionar"), this);
    QFont small = add->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    add->setFont(small);
    connect(add, &QPushButton::clicked, this, &OfficialsEditor::add);
    stack->addWidget(add, 0, Qt::AlignLeft);
    refresh();
}

// Looks the entry up by id at each use, so a row stays on its person when others are added or
// removed. If the id is gone, reading gives an empty string and writing does nothing. The search
// stops at the first match, so ids must be unique in the list.
Binding<QString> OfficialsEditor::field(const QUuid &id, QString Official::*member)
{
    const Binding<std::vector<Official>> list = list_;
    return {[list, id, member] {
                for (const Official &o : list())
                    if (o.id == id)
                        return o.*member;
                return QString();
            },
            [list, id, member](const QString &text) {
                std::vector<Official> people = list();
                for (Official &o : people)
                    if (o.id == id) {
                        o.*member = text;
                        list.write(people);
                        return;
                    }
            }};
}

void OfficialsEditor::add()
{
    std::vector<Official> people = list_();
    people.push_back(Official{});
    list_.write(people);
}

void OfficialsEditor::remove(const QUuid &id)
{
    std::vector<Official> people = list_();
    std::erase_if(people, [&id](const Official &o) { return o.id == id; });
    list_.write(people);
}

int OfficialsEditor::rowCount() const { return rows_->count(); }

// The rows come first, because rebuild replaces the refreshers that are then run.
void OfficialsEditor::refresh()
{
    rebuild();
    for (const auto &fn : refreshers_)
        fn();
}

void OfficialsEditor::rebuild()
{
    std::vector<QUuid> ids;
    for (const Official &o : list_())
        ids.push_back(o.id);
    // Typing changes no id, so the fields and the cursor stay. Going from two entries to three
    // makes all three rows anew.
    if (ids == shown_)
        return;
    shown_ = ids;
    // The refreshers point at the fields of the old rows, so they must go before those rows do.
    refreshers_.clear();
    while (QLayoutItem *item = rows_->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so the row is released separately.
        if (QWidget *w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const QUuid &id : ids) {
        auto *row = new QWidget(this);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        // A long name shows its start, cut with "…", while not typed in.
        const auto edit = [this, row](Binding<QString> value, const QString &placeholder) {
            auto *e = new ElidedLineEdit(row);
            e->setRoom(TextRoom::name);
            e->setPlaceholderText(placeholder);
            // textEdited fires for typing only, not for text set by code, so a refresh does not
            // write back to the list.
            connect(e, &QLineEdit::textEdited, this, [value](const QString &t) { value.write(t); });
            refreshers_.push_back([e, value] { e->follow(value()); });
            return e;
        };
        QLineEdit *role = edit(field(id, &Official::role), rolePlaceholder_);
        role->setFixedWidth(140);
        h->addWidget(role);
        h->addWidget(edit(field(id, &Official::name), QStringLiteral("Nome")), 1);
        auto *minus = new QToolButton(row);
        minus->setAutoRaise(true);
        minus->setIcon(symbol(QStringLiteral("minus.circle")));
        // The row goes with its entry: leave the click before rebuilding.
        connect(minus, &QToolButton::clicked, this,
                [this, id] { QMetaObject::invokeMethod(this, [this, id] { remove(id); }, Qt::QueuedConnection); });
        h->addWidget(minus);
        rows_->addWidget(row);
    }
}

} // namespace tvx
