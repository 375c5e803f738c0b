#include "church-screens/CardList.h"

#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"

#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace tvx {

CardList::CardList(QWidget *parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (!filling_ && onChoose)
            onChoose(selectedID());
    });
}

QWidget *CardList::rowWidget(const Row &row)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(6, 3, 6, 3);
    if (!row.icon.isEmpty()) {
        auto *icon = new QLabel;
        icon->setObjectName(QStringLiteral("icon"));
        icon->setProperty("symbol", row.icon);
        icon->setPixmap(symbol(row.icon, QColor(128, 128, 128)).pixmap(16, 16));
        h->addWidget(icon);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(row.title);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *line = new QLabel(row.text.section(u'\n', 0, 0));
    line->setObjectName(QStringLiteral("line"));
    line->setFont(view::captionFont());
    view::setSecondary(line);
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    texts->addWidget(line);
    h->addLayout(texts, 1);
    if (row.onAir) {
        auto *badge = new QLabel(QStringLiteral("NO AR"));
        badge->setObjectName(QStringLiteral("badge"));
        QFont f = view::caption2Font();
        f.setBold(true);
        badge->setFont(f);
        badge->setStyleSheet(
            QStringLiteral("color: white; background: #ff3b30; border-radius: 7px; padding: 2px 6px;"));
        h->addWidget(badge);
    }
    return w;
}

void CardList::setRows(const std::vector<Row> &rows, const std::optional<QUuid> &selected)
{
    if (rows != rows_) {
        filling_ = true;
        rows_ = rows;
        clear();
        for (const Row &row : rows_) {
            auto *item = new QListWidgetItem(this);
            item->setData(Qt::UserRole, row.id);
            QWidget *w = rowWidget(row);
            item->setSizeHint(w->sizeHint());
            setItemWidget(item, w);
        }
        filling_ = false;
    }
    if (selectedID() != selected)
        select(selected);
}

std::optional<QUuid> CardList::selectedID() const
{
    const QList<QListWidgetItem *> picked = selectedItems();
    if (picked.isEmpty())
        return std::nullopt;
    return picked.front()->data(Qt::UserRole).toUuid();
}

int CardList::rowOf(const QUuid &id) const
{
    for (int i = 0; i < count(); ++i)
        if (item(i)->data(Qt::UserRole).toUuid() == id)
            return i;
    return -1;
}

void CardList::select(const std::optional<QUuid> &id)
{
    filling_ = true;
    const int row = id ? rowOf(*id) : -1;
    if (row < 0)
        clearSelection();
    else
        setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    filling_ = false;
}

void CardList::dropEvent(QDropEvent *event)
{
    if (event->source() != this) {
        event->ignore();
        return;
    }
    const QModelIndex at = indexAt(event->position().toPoint());
    int destination = count();
    if (at.isValid())
        destination = dropIndicatorPosition() == QAbstractItemView::BelowItem ? at.row() + 1 : at.row();
    std::vector<int> picked;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        picked.push_back(index.row());
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    // After the drop returns: the move rebuilds the rows under the drag.
    QTimer::singleShot(0, this, [this, picked, destination] {
        if (onMove)
            onMove(picked, destination);
    });
}

} // namespace tvx
