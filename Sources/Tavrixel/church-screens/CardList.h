#pragma once

#include <QListWidget>
#include <QUuid>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace tvx {

// The list of a church tab's cards (verses, announcements): one row per card
// with a headline, one line of text, an optional symbol and an optional
// "NO AR" badge. A drop moves rows through `onMove`, never inside the list,
// so the list always shows the settings' order.
class CardList final : public QListWidget {
    Q_OBJECT
public:
    struct Row {
        QUuid id;
        QString title;
        QString text; // only its first line is shown
        QString icon; // symbol name; empty: none
        bool onAir = false;
        bool operator==(const Row &) const = default;
    };

    explicit CardList(QWidget *parent = nullptr);

    // Rebuilds the rows when they differ from those shown, keeping `selected`.
    void setRows(const std::vector<Row> &rows, const std::optional<QUuid> &selected);
    const std::vector<Row> &rows() const { return rows_; }
    std::optional<QUuid> selectedID() const;
    void select(const std::optional<QUuid> &id);
    int rowOf(const QUuid &id) const;

    // Called with the dragged rows and the row they go before.
    std::function<void(std::vector<int>, int)> onMove;
    // Called when the operator picks a row (or clears the choice).
    std::function<void(std::optional<QUuid>)> onChoose;

    // The list with the elements at `offsets` moved to before `destination`
    // (positions before the move), as a drop does.
    template <class T>
    static std::vector<T> moved(std::vector<T> list, std::vector<int> offsets, int destination)
    {
        std::set<int> picked;
        for (int o : offsets)
            if (o >= 0 && o < int(list.size()))
                picked.insert(o);
        destination = std::clamp(destination, 0, int(list.size()));
        std::vector<T> taken, kept;
        int before = 0;
        for (int i = 0; i < int(list.size()); ++i) {
            if (picked.count(i)) {
                taken.push_back(list[size_t(i)]);
                if (i < destination)
                    ++before;
            } else {
                kept.push_back(list[size_t(i)]);
            }
        }
        kept.insert(kept.begin() + (destination - before), taken.begin(), taken.end());
        return kept;
    }

protected:
    void dropEvent(QDropEvent *event) override;

private:
    QWidget *rowWidget(const Row &row);

    std::vector<Row> rows_;
    bool filling_ = false;
};

} // namespace tvx
