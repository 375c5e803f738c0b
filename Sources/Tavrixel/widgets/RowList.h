#pragma once

#include "widgets/DropMove.h"

#include <QListWidget>
#include <QVariant>

#include <functional>
#include <vector>

namespace tvx {

// A list whose rows are widgets made from the controller's lists, each as
// wide as the list (its texts cut there), so it never scrolls sideways. A
// drop never moves rows inside the list (see DropMove). Rows are made again only
// when what they show changes, so a selection or a scroll position survives
// every other change.
class RowList : public DropMove<QListWidget> {
    Q_OBJECT
public:
    struct Row {
        QVariant key;       // what a selection names (an item id, a path)
        QString signature;  // everything the row shows
        std::function<QWidget *()> make;
    };

    // Without `reorder` the rows cannot be dragged.
    explicit RowList(bool reorder, QWidget *parent = nullptr);

    void setRows(std::vector<Row> rows);
    // Selects the first row with that key (an invalid key: none), without
    // telling `onSelect`.
    void select(const QVariant &key);
    QVariant selectedKey() const;
    QWidget *rowWidget(int row) const;

    std::function<void(const QVariant &)> onSelect;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    std::vector<QString> signatures_;
    bool filling_ = false;
};

} // namespace tvx
