/*
 * Makes the controls of the editing forms and ties them both ways: a user's change goes out
 * through the binding in a signal handler, and a lambda stored with onRefresh brings the value
 * back. A form builds its controls, follows the controller, then calls refresh() once for the
 * first fill; later changed signals run the same lambdas. Since a write can return at once as a
 * refresh, the plain line edit and check box lambdas compare before setting.
 */
#include "graphics/views/BoundForm.h"

#include "controller/LowerThirdsController.h"
#include "widgets/ColorRow.h"
#include "widgets/ElidedLineEdit.h"
#include "widgets/FontPicker.h"
#include "widgets/LabeledSlider.h"
#include "widgets/PlainTextField.h"
#include "widgets/WrappingCheckBox.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tvx {

BoundForm::BoundForm(QWidget *parent) : QWidget(parent) {}

void BoundForm::refresh()
{
    // The lambdas run in the order the controls were made. They hold raw control pointers, so a
    // control must live as long as its form can refresh.
    for (const auto &fn : refreshers_)
        fn();
}

void BoundForm::follow(LowerThirdsController &c)
{
    // Both groups lead to a full refresh, since one form may mix fields of the two. With the form
    // as receiver, the connections end when it is destroyed.
    connect(&c.lowerThirds(), &LowerThirdsState::changed, this, &BoundForm::refresh);
    connect(&c.layers(), &LayersState::changed, this, &BoundForm::refresh);
}

QLineEdit *BoundForm::lineEdit(Binding<QString> value, const QString &placeholder)
{
    return lineEdit(new ElidedLineEdit(this), std::move(value), placeholder);
}

QLineEdit *BoundForm::lineEdit(QLineEdit *edit, Binding<QString> value, const QString &placeholder)
{
    edit->setParent(this);
    edit->setPlaceholderText(placeholder);
    // textEdited fires for the user's typing but not for setText, so filling the field in a
    // refresh writes nothing back.
    connect(edit, &QLineEdit::textEdited, this, [value](const QString &text) { value.write(text); });
    onRefresh([edit, value] {
        const QString v = value();
        if (auto *cut = qobject_cast<ElidedLineEdit *>(edit))
            cut->follow(v);
        else if (edit->text() != v)
            edit->setText(v);
    });
    return edit;
}

QCheckBox *BoundForm::toggle(const QString &label, Binding<bool> value)
{
    // Its label wraps in a narrow column (a desktop's larger text) rather than widen it.
    return toggle(new WrappingCheckBox(label, this), std::move(value));
}

QCheckBox *BoundForm::toggle(QCheckBox *box, Binding<bool> value)
{
    box->setParent(this);
    // clicked reports the user's action only; setChecked does not emit it, so neither reset below
    // writes again.
    connect(box, &QCheckBox::clicked, this, [box, value](bool on) {
        value.write(on);
        // A write that was refused (the default switch) shows the value again.
        const QSignalBlocker block(box);
        box->setChecked(value());
    });
    onRefresh([box, value] {
        const bool v = value();
        if (box->isChecked() != v) {
            // Keeps toggled from reaching other listeners when the box merely catches up with the
            // value.
            const QSignalBlocker block(box);
            box->setChecked(v);
        }
    });
    return box;
}

QPlainTextEdit *BoundForm::textEditor(Binding<QString> value)
{
    auto *edit = new PlainTextField(this);
    // QPlainTextEdit has no counterpart of textEdited; textChanged also fires for changes made by
    // code.
    connect(edit, &QPlainTextEdit::textChanged, this, [edit, value] { value.write(edit->toPlainText()); });
    onRefresh([edit, value] { edit->follow(value()); });
    return edit;
}

LabeledSlider *BoundForm::slider(const QString &title, Binding<double> value, double lo, double hi,
                                 const QString &format)
{
    auto *s = new LabeledSlider(title, std::move(value), lo, hi, format, this);
    onRefresh([s] { s->refresh(); });
    return s;
}

ColorRow *BoundForm::colorRow(const QString &title, Binding<RGBA> value)
{
    auto *row = new ColorRow(title, std::move(value), this);
    onRefresh([row] { row->refresh(); });
    return row;
}

FontPicker *BoundForm::fontPicker(const QString &title, Binding<QString> value)
{
    auto *picker = new FontPicker(title, std::move(value), this);
    onRefresh([picker] { picker->refresh(); });
    return picker;
}

std::pair<QGroupBox *, QVBoxLayout *> BoundForm::group(const QString &title)
{
    auto *box = new QGroupBox(title, this);
    auto *stack = new QVBoxLayout(box);
    stack->setSpacing(8);
    stack->setContentsMargins(4, 4, 4, 4);
    return {box, stack};
}

QWidget *BoundForm::labelled(const QString &label, QWidget *control)
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(label, row));
    // The stretch of 1 gives the control the width the label leaves over.
    h->addWidget(control, 1);
    return row;
}

const std::vector<std::pair<Corner, QString>> &cornerEntries()
{
    // Allocated once and never freed, so the reference stays valid even while other statics are
    // destroyed at exit.
    static const std::vector<std::pair<Corner, QString>> &entries = *new std::vector<std::pair<Corner, QString>>{
        {Corner::topLeft, QStringLiteral("Superior esquerdo")},
        {Corner::topRight, QStringLiteral("Superior direito")},
        {Corner::bottomLeft, QStringLiteral("Inferior esquerdo")},
        {Corner::bottomRight, QStringLiteral("Inferior direito")},
    };
    return entries;
}

} // namespace tvx
