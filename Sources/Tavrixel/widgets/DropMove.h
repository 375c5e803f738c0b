#pragma once

#include <QAbstractItemView>
#include <QDropEvent>
#include <QTimer>

#include <functional>
#include <vector>

namespace tvx {

// An item view whose drop moves no row itself: it reports the selected rows
// and the row they go before through `onMove`, the caller writes the new
// order to the controller and the view shows it. Drops from elsewhere are
// refused.
template <class View>
class DropMove : public View {
public:
    using View::View;

    std::function<void(std::vector<int> rows, int destination)> onMove;

protected:
    void dropEvent(QDropEvent *event) override
    {
        if (event->source() != this) {
            event->ignore();
            return;
        }
        const QModelIndex at = this->indexAt(event->position().toPoint());
        int destination = this->model()->rowCount();
        if (at.isValid())
            destination = this->dropIndicatorPosition() == QAbstractItemView::BelowItem ? at.row() + 1 : at.row();
        std::vector<int> rows;
        for (const QModelIndex &index : this->selectionModel()->selectedIndexes())
            rows.push_back(index.row());
        event->setDropAction(Qt::IgnoreAction);
        event->accept();
        // After the drop returns: the move makes the rows under the drag again.
        QTimer::singleShot(0, this, [this, rows, destination] {
            if (onMove)
                onMove(rows, destination);
        });
    }
};

} // namespace tvx
