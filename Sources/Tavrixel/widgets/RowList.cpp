#include "widgets/RowList.h"

#include <QResizeEvent>
#include <QScrollBar>

namespace tvx {

RowList::RowList(bool reorder, QWidget *parent) : DropMove<QListWidget>(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (reorder) {
        setDragDropMode(QAbstractItemView::InternalMove);
        setDefaultDropAction(Qt::MoveAction);
    }
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!filling_ && onSelect)
            onSelect(selectedKey());
    });
}

void RowList::setRows(std::vector<Row> rows)
{
    std::vector<QString> signatures;
    for (const Row &r : rows)
        signatures.push_back(r.key.toString() + QChar(0x1f) + r.signature);
    if (signatures == signatures_)
        return;
    signatures_ = std::move(signatures);
    const QVariant selected = selectedKey();
    const int scroll = verticalScrollBar()->value();
    filling_ = true;
    clear();
    for (const Row &r : rows) {
        auto *item = new QListWidgetItem(this);
        item->setData(Qt::UserRole, r.key);
        QWidget *w = r.make();
        // As wide as the list, whatever the row holds: a long name is cut
        // in the row, the list never scrolls sideways.
        item->setSizeHint(QSize(0, w->sizeHint().height()));
        setItemWidget(item, w);
    }
    filling_ = false;
    select(selected);
    verticalScrollBar()->setValue(scroll);
}

void RowList::select(const QVariant &key)
{
    const bool was = filling_;
    filling_ = true;
    QListWidgetItem *wanted = nullptr;
    for (int i = 0; key.isValid() && i < count() && !wanted; ++i)
        if (item(i)->data(Qt::UserRole) == key)
            wanted = item(i);
    if (!wanted)
        clearSelection();
    else if (!wanted->isSelected() || currentItem() != wanted)
        setCurrentItem(wanted, QItemSelectionModel::ClearAndSelect);
    filling_ = was;
}

// Qt lays rows out again only when a list grows taller: a narrower list
// would keep rows as wide as it was.
void RowList::resizeEvent(QResizeEvent *e)
{
    DropMove<QListWidget>::resizeEvent(e);
    if (e->size().width() != e->oldSize().width())
        scheduleDelayedItemsLayout();
}

QVariant RowList::selectedKey() const
{
    const QList<QListWidgetItem *> chosen = selectedItems();
    return chosen.isEmpty() ? QVariant() : chosen.front()->data(Qt::UserRole);
}

QWidget *RowList::rowWidget(int row) const
{
    return row >= 0 && row < count() ? itemWidget(item(row)) : nullptr;
}

} // namespace tvx
