#pragma once

#include "football/views/FootballForm.h"

#include <optional>

class QLabel;
class QListWidget;
class QToolButton;

namespace tvx {

class PlayerRow;

// The teams and squads: name, abbreviation, coach, formation, colours and
// crest of one team at a time, and its squad, edited in place, added to,
// removed from, reordered by dragging or read from a spreadsheet. Its own
// state is the team shown and the selected player.
class FootballTeamsView final : public FootballForm {
    Q_OBJECT
public:
    explicit FootballTeamsView(FootballController &c, QWidget *parent = nullptr);

    Side side() const { return side_; }
    void setSide(Side side);
    std::optional<QUuid> selectedPlayer() const { return selected_; }
    void setSelectedPlayer(const std::optional<QUuid> &id);

    // The team of the shown side, read and written whole.
    Binding<Team> teamBinding();

    QLabel *countText() const { return count_; }
    QLabel *crestName() const { return crest_; }
    QPushButton *removeCrestButton() const { return removeCrest_; }
    QToolButton *addButton() const { return add_; }
    QToolButton *removeButton() const { return remove_; }
    QPushButton *importButton() const { return import_; }
    QLabel *importNotice() const { return notice_; }
    QListWidget *squad() const { return list_; }
    PlayerRow *row(int index) const;

    void addPlayer();
    void removeSelected();
    void importSquad();

private:
    void rebuildSquad();
    void moved(int from, int count, int to);

    Side side_ = Side::home;
    std::optional<QUuid> selected_;
    QLabel *count_ = nullptr;
    QLabel *crest_ = nullptr;
    QPushButton *removeCrest_ = nullptr;
    QToolButton *add_ = nullptr;
    QToolButton *remove_ = nullptr;
    QPushButton *import_ = nullptr;
    QLabel *notice_ = nullptr;
    QListWidget *list_ = nullptr;
    std::vector<QUuid> shown_;
};

} // namespace tvx
