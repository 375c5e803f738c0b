/*
 * Holds the rundown and turns each new list into row changes a view can follow. setEntries()
 * leaves out the rows with equal ids at both ends, tries to explain the span between them as a
 * single move, and otherwise removes and inserts that span. After that the ids match row by row,
 * and a last pass copies changed contents. Each change of row positions in entries_ stands between
 * its begin and end call, which keeps selections and persistent indexes right.
 */
#include "graphics/views/RundownModel.h"

#include "core/TextRoom.h"

#include <algorithm>

namespace tvx {

namespace {
// Only the id decides, so a row with an edited title counts as the same row.
bool sameID(const RundownEntry &a, const RundownEntry &b) { return a.id == b.id; }
} // namespace

int RundownModel::rowCount(const QModelIndex &parent) const
{
    // Rows of a flat list have no children.
    return parent.isValid() ? 0 : int(entries_.size());
}

QVariant RundownModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RundownEntry &e = entry(index.row());
    switch (role) {
    case Qt::DisplayRole: return e.title;
    case Qt::ToolTipRole: return TextRoom::cut(e.subtitle.isEmpty() ? e.title : e.title + u'\n' + e.subtitle, TextRoom::shown);
    case IdRole: return e.id;
    case SubtitleRole: return e.subtitle;
    case StyleRole: return e.styleName;
    case OnAirRole: return e.onAir;
    default: return {};
    }
}

Qt::ItemFlags RundownModel::flags(const QModelIndex &index) const
{
    // Drops land between rows (the root), never on a row.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

// One row taken from either end of the changed span and put at the other:
// the view moves it instead of rebuilding the span.
bool RundownModel::moveOne(const std::vector<RundownEntry> &next, int first, int oldEnd, int newEnd)
{
    // A move keeps the length and needs two rows or more; an empty span or a single replaced row
    // is left to the caller.
    if (oldEnd != newEnd || oldEnd - first < 2)
        return false;
    const auto o = entries_.begin() + first;
    const auto n = next.begin() + first;
    const int span = oldEnd - first;
    int from = -1, to = -1;
    // A B C to B C A: A is now last and B C moved up, so row 0 goes to 3.
    if (sameID(o[0], n[span - 1]) && std::equal(o + 1, o + span, n, sameID)) {
        from = first;
        to = oldEnd; // after the last row
    } else if (sameID(o[span - 1], n[0]) && std::equal(o, o + span - 1, n + 1, sameID)) {
        from = oldEnd - 1;
        to = first;
    } else {
        return false;
    }
    beginMoveRows({}, from, from, {}, to);
    // Copied before erase() destroys it. It still has its old texts, which setEntries() updates
    // afterwards.
    const RundownEntry moving = entries_[size_t(from)];
    entries_.erase(entries_.begin() + from);
    // beginMoveRows() counts the target before the row is taken out. After the erase a target
    // further down is one less: 3 becomes 2.
    entries_.insert(entries_.begin() + (to > from ? to - 1 : to), moving);
    endMoveRows();
    return true;
}

void RundownModel::setEntries(std::vector<RundownEntry> next)
{
    const int oldSize = int(entries_.size()), newSize = int(next.size());
    int first = 0;
    while (first < oldSize && first < newSize && sameID(entries_[size_t(first)], next[size_t(first)]))
        ++first;
    int oldEnd = oldSize, newEnd = newSize;
    // Stopping at `first` keeps the two ends from claiming the same row. From A B C D to A X D the
    // span is B C against X: rows 1 and 2 are removed, then X is inserted at 1.
    while (oldEnd > first && newEnd > first && sameID(entries_[size_t(oldEnd - 1)], next[size_t(newEnd - 1)])) {
        --oldEnd;
        --newEnd;
    }
    if (!moveOne(next, first, oldEnd, newEnd)) {
        if (oldEnd > first) {
            beginRemoveRows({}, first, oldEnd - 1);
            entries_.erase(entries_.begin() + first, entries_.begin() + oldEnd);
            endRemoveRows();
        }
        if (newEnd > first) {
            beginInsertRows({}, first, newEnd - 1);
            entries_.insert(entries_.begin() + first, next.begin() + first, next.begin() + newEnd);
            endInsertRows();
        }
    }
    // Same ids in the same places now: only changed texts are repainted.
    for (int row = 0; row < newSize; ++row) {
        if (entries_[size_t(row)] == next[size_t(row)])
            continue;
        // Neighbouring changed rows share one signal, sent after the copy because views read the
        // new data in response.
        int last = row;
        while (last + 1 < newSize && !(entries_[size_t(last + 1)] == next[size_t(last + 1)]))
            ++last;
        std::copy(next.begin() + row, next.begin() + last + 1, entries_.begin() + row);
        emit dataChanged(index(row), index(last));
        row = last;
    }
}

} // namespace tvx
