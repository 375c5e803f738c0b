#pragma once

#include <QListWidget>
#include <QVariant>

#include <functional>
#include <vector>

namespace tvx {

// A list of a fixed height whose rows are widgets made from the controller's
// lists. A drop never moves rows inside the list: it reports the move, the
// caller writes the new order to the controller and the list shows it. Rows
// are made again only when what they show changes, so a selection or a
// scroll position survives every other change.
class MediaList final : public QListWidget {
    Q_OBJECT
public:
    struct Row {
        QVariant key;       // what a selection names (an item id, a path)
        QString signature;  // everything the row shows
        std::function<QWidget *()> make;
    };

    MediaList(int height, bool reorder, QWidget *parent = nullptr);

    void setRows(std::vector<Row> rows);
    // Selects the first row with that key (an invalid key: none), without
    // telling `onSelect`.
    void select(const QVariant &key);
    QVariant selectedKey() const;
    QWidget *rowWidget(int row) const;

    std::function<void(const QVariant &)> onSelect;
    std::function<void(std::vector<int> rows, int destination)> onMove;

protected:
    void dropEvent(QDropEvent *event) override;

private:
    std::vector<QString> signatures_;
    bool filling_ = false;
};

} // namespace tvx
