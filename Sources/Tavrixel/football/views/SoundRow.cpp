/*
 * Lays out one row for a sound file and forwards its three buttons to the functions given by the
 * owner. The row changes nothing after a click by itself; the owner calls setPath() with the new
 * path, which sets the name, the tooltip and which buttons can be used.
 */
#include "football/views/SoundRow.h"

#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tvx {

SoundRow::SoundRow(const QString &title, std::function<void()> choose, std::function<void()> clear,
                   std::function<void()> play, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    setFont(small);
    auto *caption = new QLabel(title, this);
    caption->setFixedWidth(130);
    row->addWidget(caption);
    file_ = new QLabel(this);
    view::setSecondary(file_);
    file_->setMinimumWidth(40);
    // The Ignored policy keeps the text's own width out of the layout, so a long file name is
    // shortened instead of widening the row.
    file_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(file_, 1);
    play_ = new QPushButton(this);
    play_->setIcon(symbol(QStringLiteral("play.fill")));
    choose_ = new QPushButton(QStringLiteral("Escolher…"), this);
    clear_ = new QPushButton(this);
    clear_->setIcon(symbol(QStringLiteral("xmark")));
    row->addWidget(play_);
    row->addWidget(choose_);
    row->addWidget(clear_);
    // The three functions are called unchecked, and an empty std::function throws when called, so
    // the owner must supply each of them.
    connect(play_, &QPushButton::clicked, this, [play] { play(); });
    connect(choose_, &QPushButton::clicked, this, [choose] { choose(); });
    connect(clear_, &QPushButton::clicked, this, [clear] { clear(); });
    setPath(std::nullopt);
}

void SoundRow::setPath(const std::optional<QString> &path)
{
    full_ = path ? QFileInfo(*path).fileName() : QStringLiteral("nenhuma");
    file_->setToolTip(path ? *path : QString());
    // Cut in the middle so that the start and the extension stay readable; a label narrower than
    // 40 counts as 40.
    file_->setText(file_->fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(file_->width(), 40)));
    play_->setEnabled(path.has_value());
    clear_->setVisible(path.has_value());
}

// Shortens again from full_, not from the text shown, so letters cut earlier come back when the
// row grows.
void SoundRow::resizeEvent(QResizeEvent *)
{
    file_->setText(file_->fontMetrics().elidedText(full_, Qt::ElideMiddle, std::max(file_->width(), 40)));
}

} // namespace tvx
