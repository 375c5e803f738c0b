/*
 * Holds action buttons in one of two layouts chosen at construction: a plain one-row grid, or a
 * custom layout that wraps equal columns to the width it is given. The custom layout does its
 * measuring and placing in one routine, so the height it promises for a width is the height it
 * fills.
 */
#include "widgets/ActionRow.h"

#include <QGridLayout>
#include <QLayout>

#include <algorithm>

namespace tvx {

namespace {

constexpr int kSpacing = 10;

// Columns of equal width, as many as fit at `minimum` (at least one); the
// items fill them row by row, each as wide as its column.
class AdaptiveGrid final : public QLayout {
public:
    AdaptiveGrid(int minimum, QWidget *parent) : QLayout(parent), minimum_(minimum)
    {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(kSpacing);
    }
    ~AdaptiveGrid() override
    {
        // QLayout leaves its items to the subclass; takeAt returns null once the list is empty,
        // which ends the loop.
        while (QLayoutItem *item = takeAt(0))
            delete item;
    }

    void addItem(QLayoutItem *item) override { items_.append(item); }
    int count() const override { return int(items_.size()); }
    // Qt walks a layout until itemAt gives null, and value() returns that for an index out of
    // range.
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override
    {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    // At this width columns() gives 1, so the height is that of all items stacked.
    QSize minimumSize() const override { return {minimum_, heightForWidth(minimum_)}; }
    QSize sizeHint() const override
    {
        const int n = int(items_.size());
        // Prefers all items in one row: three at 150 with spacing 10 ask for 3 * 150 + 2 * 10 =
        // 470.
        const int width = n * minimum_ + std::max(n - 1, 0) * spacing();
        return {width, heightForWidth(width)};
    }
    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        arrange(rect, true);
    }

private:
    // The last column has no gap after it, hence the extra spacing: at minimum 150 and spacing 10,
    // a width of 470 gives 480 / 160 = 3 columns, 469 gives 2.
    int columns(int width) const { return std::max(1, (width + spacing()) / (minimum_ + spacing())); }

    // Returns the height used, and moves items only when `place` is set.
    int arrange(const QRect &rect, bool place) const
    {
        const int n = columns(rect.width());
        // Integer division may leave a few pixels free at the right: 469 in two columns gives 229
        // each.
        const int columnWidth = std::max((rect.width() - (n - 1) * spacing()) / n, 1);
        int y = rect.y(), rowHeight = 0;
        for (int i = 0; i < items_.size(); ++i) {
            if (i > 0 && i % n == 0) {
                y += rowHeight + spacing();
                rowHeight = 0;
            }
            QLayoutItem *item = items_[i];
            const int height = item->sizeHint().height();
            if (place)
                item->setGeometry(QRect(rect.x() + (i % n) * (columnWidth + spacing()), y, columnWidth, height));
            rowHeight = std::max(rowHeight, height);
        }
        return y + rowHeight - rect.y();
    }

    QList<QLayoutItem *> items_;
    int minimum_;
};

} // namespace

ActionRow::ActionRow(int minimumColumnWidth, QWidget *parent)
    : QWidget(parent), minimumColumnWidth_(minimumColumnWidth)
{
    if (minimumColumnWidth_ > 0) {
        new AdaptiveGrid(minimumColumnWidth_, this);
    } else {
        auto *grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(kSpacing);
    }
}

ActionButton *ActionRow::add(ActionButton::Look look, std::function<void()> action)
{
    auto *button = new ActionButton(std::move(look), std::move(action));
    buttons_.push_back(button);
    // The cast fails for AdaptiveGrid, whose addWidget needs no cell. The button is already in the
    // list, so its column is the size less one. Either layout makes this widget its parent.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(button, 0, int(buttons_.size()) - 1);
    else
        layout()->addWidget(button);
    return button;
}

ActionButton *ActionRow::button(const QString &title) const
{
    // Compares current titles, so a button changed by setLook is found only under its new one; the
    // first match wins.
    for (ActionButton *b : buttons_)
        if (b->look().title == title)
            return b;
    return nullptr;
}

} // namespace tvx
