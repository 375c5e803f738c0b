/*
 * Wraps a small "M" tile as a mute key. A click is passed on as the widget's own signal, and the
 * owner calls setOn to show the resulting state, which sets colour and lit state together.
 */
#include "streaming/views/MuteButton.h"

#include "widgets/Tally.h"

#include <QHBoxLayout>

namespace tvx {

MuteButton::MuteButton(QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    tile_ = new TileButton({standardGray(), false, 18, designFont(10, QFont::ExtraBold), 5});
    tile_->setText(QStringLiteral("M"));
    tile_->setToolTip(QStringLiteral("Mudo"));
    tile_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(tile_);
    setFixedWidth(24);
    connect(tile_, &QPushButton::clicked, this, &MuteButton::clicked);
}

void MuteButton::setOn(bool on)
{
    tile_->setTint(on ? Tally::onAir() : standardGray());
    tile_->setOn(on);
}

} // namespace tvx
