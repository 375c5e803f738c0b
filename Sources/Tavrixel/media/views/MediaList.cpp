/*
 * A list widget filled from keyed rows that sends selections and drops out through callbacks.
 * setRows() compares signatures and rebuilds only on a difference, then restores selection and
 * scroll position. filling_ marks changes made by the code itself, so onSelect hears only the
 * others.
 */
#include "media/views/MediaList.h"

#include <QDropEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

namespace tvx {

MediaList::MediaList(int height, bool reorder, QWidget *parent) : QListWidget(parent)
{
    setFixedHeight(height);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    if (reorder) {
        setDragDropMode(QAbstractItemView::InternalMove);
        setDefaultDropAction(Qt::MoveAction);
    }
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!filling_ && onSelect)
            onSelect(selectedKey());
    });
}

void MediaList::setRows(std::vector<Row> rows)
{
    std::vector<QString> signatures;
    // The key is part of the comparison, so two rows that look alike but swap places still cause a
    // rebuild.
    for (const Row &r : rows)
        signatures.push_back(r.key.toString() + QChar(0x1f) + r.signature);
    if (signatures == signatures_)
        return;
    signatures_ = std::move(signatures);
    // Read before clear(), which drops the selection. If the key is missing from the new rows
    // nothing is selected, and onSelect is not told.
    const QVariant selected = selectedKey();
    const int scroll = verticalScrollBar()->value();
    filling_ = true;
    clear();
    for (const Row &r : rows) {
        auto *item = new QListWidgetItem(this);
        item->setData(Qt::UserRole, r.key);
        QWidget *w = r.make();
        item->setSizeHint(w->sizeHint());
        setItemWidget(item, w);
    }
    filling_ = false;
    select(selected);
    // Set last, because selecting a row can scroll the list to it.
    verticalScrollBar()->setValue(scroll);
}

void MediaList::select(const QVariant &key)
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
    // Puts back the earlier value rather than false, so a call made during a fill does not end its
    // silence.
    filling_ = was;
}

QVariant MediaList::selectedKey() const
{
    const QList<QListWidgetItem *> chosen = selectedItems();
    return chosen.isEmpty() ? QVariant() : chosen.front()->data(Qt::UserRole);
}

QWidget *MediaList::rowWidget(int row) const
{
    return row >= 0 && row < count() ? itemWidget(item(row)) : nullptr;
}

void MediaList::dropEvent(QDropEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    const QModelIndex at = indexAt(event->position().toPoint());
    // A drop on empty space goes to the end. Otherwise the destination is a position counted
    // before anything moves: below row 2 gives 3, above or on row 2 gives 2.
    int destination = count();
    if (at.isValid())
        destination = dropIndicatorPosition() == QAbstractItemView::BelowItem ? at.row() + 1 : at.row();
    std::vector<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        rows.push_back(index.row());
    // With a move action Qt would delete the dragged rows itself once the drag ends; IgnoreAction
    // leaves them for the caller's new order to replace.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // After the drop returns: the move makes the rows under the drag again.
    QTimer::singleShot(0, this, [this, rows, destination] {
        if (onMove)
            onMove(rows, destination);
    });
}

} // namespace tvx
