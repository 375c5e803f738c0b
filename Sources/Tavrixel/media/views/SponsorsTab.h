#pragma once

#include "graphics/views/BoundForm.h"

#include <QStringList>

#include <optional>
#include <vector>

class QPushButton;

namespace tvx {

class MediaController;
class LayerButton;
class RowList;

// The sponsor box: on and off air, its logos in rotation order, its style,
// label, period, size and place (with four corner presets).
class SponsorsTab final : public BoundForm {
    Q_OBJECT
public:
    explicit SponsorsTab(MediaController &c, QWidget *parent = nullptr);

    void moveRows(const std::vector<int> &rows, int destination);
    void removeSelected();
    // The corner presets by their titles.
    QPushButton *corner(const QString &title) const;

    LayerButton *onAirButton() const { return onAir_; }
    RowList *list() const { return list_; }
    QPushButton *removeButton() const { return remove_; }
    const std::optional<QString> &selection() const { return selection_; }

private:
    QWidget *visual();

    MediaController &c_;
    std::optional<QString> selection_;
    LayerButton *onAir_ = nullptr;
    RowList *list_ = nullptr;
    QPushButton *remove_ = nullptr;
    std::vector<QPushButton *> corners_;
};

} // namespace tvx
