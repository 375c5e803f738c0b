#include "widgets/ActionRow.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <algorithm>

namespace tvx {

ActionRow::ActionRow(bool wrap, QWidget *parent) : QWidget(parent), grid_(new QGridLayout(this)), wrap_(wrap)
{
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(10);
}

ActionButton *ActionRow::add(ActionButton::Look look, std::function<void()> action)
{
    auto *button = new ActionButton(std::move(look), std::move(action));
    buttons_.push_back(button);
    columns_ = 0;
    place();
    return button;
}

ActionButton *ActionRow::button(const QString &title) const
{
    for (ActionButton *b : buttons_)
        if (b->look().title == title)
            return b;
    return nullptr;
}

void ActionRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

// One row where they all fit whole, else two rows of half.
void ActionRow::place()
{
    const int count = int(buttons_.size());
    int oneRow = std::max(count - 1, 0) * grid_->spacing() + contentsMargins().left() + contentsMargins().right();
    for (ActionButton *b : buttons_)
        oneRow += std::max(b->minimumWidth(), b->minimumSizeHint().width());
    const int columns = !wrap_ || width() >= oneRow ? count : (count + 1) / 2;
    if (columns == columns_ || columns == 0)
        return;
    columns_ = columns;
    for (ActionButton *b : buttons_)
        grid_->removeWidget(b);
    for (int i = 0; i < count; ++i)
        grid_->addWidget(buttons_[size_t(i)], i / columns, i % columns);
}

} // namespace tvx
