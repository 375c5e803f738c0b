#pragma once

#include "core/ShowEnums.h"
#include "core/RGBA.h"
#include "widgets/Binding.h"
#include "widgets/WheelGuard.h"

#include <QComboBox>
#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QVBoxLayout;

namespace tvx {

class LowerThirdsController;
class ColorRow;
class FontPicker;
class LabeledSlider;

// The base of the editing views: every control is made bound to a value it
// does not own, and `refresh()` reads all of them again. Text fields write on
// every keystroke, sliders on every movement.
class BoundForm : public QWidget {
    Q_OBJECT
public:
    explicit BoundForm(QWidget *parent = nullptr);

    // Reads every bound value again (connected to the controller's signals).
    void refresh();

protected:
    // Refreshes whenever the controller publishes lower-third or layer changes.
    void follow(LowerThirdsController &c);
    void onRefresh(std::function<void()> fn) { refreshers_.push_back(std::move(fn)); }

    QLineEdit *lineEdit(Binding<QString> value, const QString &placeholder = {});
    // The same binding on a field made by the caller.
    QLineEdit *lineEdit(QLineEdit *edit, Binding<QString> value, const QString &placeholder = {});
    QCheckBox *toggle(const QString &label, Binding<bool> value);
    // The same binding on a check box made by the caller.
    QCheckBox *toggle(QCheckBox *box, Binding<bool> value);
    QPlainTextEdit *textEditor(Binding<QString> value);
    LabeledSlider *slider(const QString &title, Binding<double> value, double lo, double hi, const QString &format);
    ColorRow *colorRow(const QString &title, Binding<RGBA> value);
    FontPicker *fontPicker(const QString &title, Binding<QString> value);

    // A pop-up of fixed entries bound to an enumeration.
    template <class E>
    QComboBox *picker(Binding<E> value, const std::vector<std::pair<E, QString>> &entries)
    {
        return picker(new QComboBox(this), std::move(value), entries);
    }
    // The same binding on a pop-up made by the caller (a `NamePicker` for long entries).
    template <class E>
    QComboBox *picker(QComboBox *box, Binding<E> value, const std::vector<std::pair<E, QString>> &entries)
    {
        box->setParent(this);
        WheelGuard::guard(box);
        for (const auto &[v, text] : entries)
            box->addItem(text, int(v));
        connect(box, &QComboBox::activated, this, [box, value](int index) {
            value.write(E(box->itemData(index).toInt()));
        });
        onRefresh([box, value] {
            const int i = box->findData(int(value()));
            if (box->currentIndex() != i)
                box->setCurrentIndex(i);
        });
        return box;
    }

    // A titled group box holding a vertical stack (spacing 8, padded by 4).
    std::pair<QGroupBox *, QVBoxLayout *> group(const QString &title);
    // A row of a label and a control.
    QWidget *labelled(const QString &label, QWidget *control);

private:
    std::vector<std::function<void()>> refreshers_;
};

// The screen corners with their labels, in picker order.
const std::vector<std::pair<Corner, QString>> &cornerEntries();

} // namespace tvx
