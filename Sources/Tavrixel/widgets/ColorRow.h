#pragma once

#include "core/RGBA.h"
#include "widgets/Binding.h"

#include <QPointer>
#include <QWidget>

class QColorDialog;
class QLabel;
class QPushButton;

namespace tvx {

// A labelled colour well bound to an RGBA, opacity included. The picker
// writes while the operator moves through colours.
class ColorRow final : public QWidget {
    Q_OBJECT
public:
    ColorRow(const QString &title, Binding<RGBA> color, QWidget *parent = nullptr);

    void refresh();
    // What the picker does with a chosen colour.
    void pick(const QColor &color);
    QPushButton *well() const { return well_; }
    // The picker, while it is open.
    QColorDialog *dialog() const;

private:
    void openPicker();

    Binding<RGBA> color_;
    QPushButton *well_ = nullptr;
    QPointer<QColorDialog> dialog_;
};

} // namespace tvx
