#pragma once

#include "church/views/ChurchForm.h"

#include <QUuid>

#include <optional>

class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace tvx {

class CardList;
class LayerButton;

// The rotating announcements: the cards with add and remove, on air with a
// skip, the time each stays, the selected card's editor and the placement.
// Its own state is only the selection.
class AnnouncementsTab final : public ChurchForm {
    Q_OBJECT
public:
    explicit AnnouncementsTab(ChurchController &c, std::optional<QUuid> selection = std::nullopt,
                              QWidget *parent = nullptr);

    // Moves the rows at `offsets` to before `destination`, as a drop does.
    void moveRows(const std::vector<int> &offsets, int destination);
    const std::optional<QUuid> &selection() const { return selection_; }
    void select(const std::optional<QUuid> &id);

    CardList *list() const { return list_; }
    LayerButton *onAirButton() const { return onAir_; }
    QToolButton *skipButton() const { return skip_; }
    QToolButton *removeButton() const { return remove_; }
    QGroupBox *editor() const { return editor_; }
    QLabel *imageName() const { return image_; }
    QPushButton *button(const QString &label) const;

private:
    void refreshTab();

    std::optional<QUuid> selection_;
    CardList *list_ = nullptr;
    LayerButton *onAir_ = nullptr;
    QToolButton *skip_ = nullptr;
    QToolButton *remove_ = nullptr;
    QGroupBox *editor_ = nullptr;
    QLabel *image_ = nullptr;
    QPushButton *dropImage_ = nullptr;
};

} // namespace tvx
