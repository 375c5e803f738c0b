/*
 * Places controls left to right and goes on in a new line when the width runs out. A single
 * routine, arrange, does the wrapping: heightForWidth runs it to measure, setGeometry to place as
 * well, so the height asked for and the lines laid out follow the same rules. Items that report
 * themselves empty take neither room nor spacing. The layout owns its items and deletes them when
 * it goes.
 */
#include "widgets/FlowRow.h"

#include <QWidget>

#include <algorithm>
#include <vector>

namespace tvx {

FlowRow::FlowRow(QWidget *parent) : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(6);
}

FlowRow::~FlowRow()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowRow::addItem(QLayoutItem *item) { items_.append(item); }

QLayoutItem *FlowRow::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

int FlowRow::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowRow::minimumSize() const
{
    // One control a line at the narrowest.
    QSize size;
    for (QLayoutItem *item : items_)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowRow::sizeHint() const
{
    // Everything on one line where there is room.
    int width = 0, height = 0, shown = 0;
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++shown;
    }
    const QMargins m = contentsMargins();
    return {width + std::max(shown - 1, 0) * spacing() + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowRow::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowRow::arrange(const QRect &rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    struct Placed {
        QLayoutItem *item;
        int x;
        QSize size;
    };
    // A line is placed once whole, each control centred in its height.
    std::vector<Placed> line;
    int x = area.x(), y = area.y(), lineHeight = 0;
    const auto endLine = [&] {
        // From the first right-aligned control on, the line keeps to the
        // right edge, as behind a flexible space.
        int shift = 0;
        // Free room at the line's right end: in an area from 0 to 100, a last control ending at 86
        // leaves a shift of 14. A line that overruns the area gets 0, not a move to the left.
        if (!line.empty())
            shift = std::max(0, area.x() + area.width() - (line.back().x + line.back().size.width()));
        bool right = false;
        if (place)
            for (const Placed &p : line) {
                right = right || (p.item->alignment() & Qt::AlignRight);
                const QPoint at(p.x + (right ? shift : 0), y + (lineHeight - p.size.height()) / 2);
                p.item->setGeometry(QRect(at, p.size));
            }
        line.clear();
    };
    for (QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        // A control wider than the row is narrowed to it, but not below its own minimum.
        const QSize size = item->sizeHint().boundedTo(
            QSize(std::max(area.width(), item->minimumSize().width()), QWIDGETSIZE_MAX));
        // With spacing 6 and an area 100 wide, controls of 40 start at 0 and 46; a third would end
        // at 132, so it wraps. A line's first control stays, however wide.
        if (!line.empty() && x + size.width() > area.x() + area.width()) {
            // Must come before y and lineHeight change: endLine reads both by reference.
            endLine();
            x = area.x();
            y += lineHeight + spacing();
            lineHeight = 0;
        }
        line.push_back({item, x, size});
        x += size.width() + spacing();
        lineHeight = std::max(lineHeight, size.height());
    }
    endLine();
    return y + lineHeight - rect.y() + contentsMargins().bottom();
}

} // namespace tvx
