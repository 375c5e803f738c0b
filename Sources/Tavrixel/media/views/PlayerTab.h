#pragma once

#include <QUuid>
#include <QWidget>

#include <vector>

class QMenu;
class QPushButton;

namespace tvx {

class MediaController;
class MediaFileWatch;
class RowList;

// The playlist: add and remove files, select, reorder by dragging and put
// the selected entry on air. The selection is the controller's, so the
// remote control's steps show here too.
class PlayerTab final : public QWidget {
    Q_OBJECT
public:
    explicit PlayerTab(MediaController &c, QWidget *parent = nullptr);

    void refresh();
    // The order after a drop of `rows` before `destination`, written to the
    // controller.
    void moveRows(const std::vector<int> &rows, int destination);
    QMenu *rowMenu(const QUuid &id);

    RowList *list() const { return list_; }
    QPushButton *removeButton() const { return remove_; }
    QPushButton *takeButton() const { return take_; }

private:
    MediaController &c_;
    RowList *list_ = nullptr;
    MediaFileWatch *files_ = nullptr;
    QPushButton *remove_ = nullptr;
    QPushButton *take_ = nullptr;
};

} // namespace tvx
