#pragma once

#include <QAbstractListModel>
#include <QUuid>

#include <vector>

namespace tvx {

// What one rundown line shows.
struct RundownEntry {
    QUuid id;
    QString title;
    QString subtitle;
    QString styleName;
    bool onAir = false;
    bool operator==(const RundownEntry &) const = default;
};

// The rundown as a list model. A new list is applied as the smallest change
// (rows that stay are neither removed nor rebuilt), so a view keeps its
// selection and scroll position across edits, takes and reloads.
class RundownModel final : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { IdRole = Qt::UserRole, SubtitleRole, StyleRole, OnAirRole };

    using QAbstractListModel::QAbstractListModel;

    void setEntries(std::vector<RundownEntry> entries);
    const std::vector<RundownEntry> &entries() const { return entries_; }
    const RundownEntry &entry(int row) const { return entries_[size_t(row)]; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }

private:
    bool moveOne(const std::vector<RundownEntry> &next, int first, int oldEnd, int newEnd);

    std::vector<RundownEntry> entries_;
};

} // namespace tvx
