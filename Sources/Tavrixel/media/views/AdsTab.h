#pragma once

#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace tvx {

class MediaController;
class MediaFileWatch;
class RowList;

// The commercial break: its commercials with their total time, add, remove,
// reorder, and "INICIAR INTERVALO". Its selection is its own.
class AdsTab final : public QWidget {
    Q_OBJECT
public:
    explicit AdsTab(MediaController &c, QWidget *parent = nullptr);

    void refresh();
    void moveRows(const std::vector<int> &rows, int destination);

    RowList *list() const { return list_; }
    QLabel *total() const { return total_; }
    QPushButton *removeButton() const { return remove_; }
    QPushButton *startButton() const { return start_; }
    const std::optional<QUuid> &selection() const { return selection_; }

private:
    MediaController &c_;
    std::optional<QUuid> selection_;
    RowList *list_ = nullptr;
    MediaFileWatch *files_ = nullptr;
    QLabel *total_ = nullptr;
    QPushButton *remove_ = nullptr;
    QPushButton *start_ = nullptr;
};

} // namespace tvx
