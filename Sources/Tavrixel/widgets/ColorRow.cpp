/*
 * Shows a bound colour as an icon on a button and edits it through a non-modal colour dialog. Each
 * change in the dialog is written through the binding and read back for the icon; a change made
 * elsewhere shows only after refresh().
 */
#include "widgets/ColorRow.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace tvx {

namespace {
// A swatch that shows opacity over a small checkerboard.
QIcon swatch(const QColor &c)
{
    QPixmap pm(28, 16);
    pm.fill(Qt::white);
    QPainter p(&pm);
    // Alternate rows start 4 pixels in: y = 0 fills x = 0, 8, 16, 24 and y = 4 fills 4, 12, 20.
    for (int y = 0; y < 16; y += 4)
        for (int x = (y / 4 % 2) * 4; x < 28; x += 8)
            p.fillRect(x, y, 4, 4, QColor(200, 200, 200));
    p.fillRect(pm.rect(), c);
    p.setPen(QColor(0, 0, 0, 90));
    // A one-pixel outline reaches one pixel past its rectangle, hence the smaller size.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return QIcon(pm);
}
} // namespace

ColorRow::ColorRow(const QString &title, Binding<RGBA> color, QWidget *parent)
    : QWidget(parent), color_(std::move(color))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(title, this), 1);
    well_ = new QPushButton(this);
    well_->setIconSize(QSize(28, 16));
    well_->setFixedWidth(48);
    row->addWidget(well_);
    connect(well_, &QPushButton::clicked, this, &ColorRow::openPicker);
    refresh();
}

QColorDialog *ColorRow::dialog() const { return dialog_.data(); }

void ColorRow::openPicker()
{
    // The dialog deletes itself on close, which clears the QPointer; the next click builds one
    // from the current colour. While it is open, a click only brings it forward.
    if (!dialog_) {
        dialog_ = new QColorDialog(color_().toColor(), this);
        dialog_->setOption(QColorDialog::ShowAlphaChannel, true);
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog_, &QColorDialog::currentColorChanged, this, &ColorRow::pick);
    }
    dialog_->show();
    dialog_->raise();
}

void ColorRow::pick(const QColor &color)
{
    color_.write(RGBA::fromColor(color));
    refresh();
}

void ColorRow::refresh()
{
    const QColor c = color_().toColor();
    well_->setIcon(swatch(c));
    well_->setToolTip(c.name(QColor::HexArgb));
}

} // namespace tvx
