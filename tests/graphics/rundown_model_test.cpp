// The rundown model applies a new list as the smallest change, so the rows a
// view holds (selection, scroll) outlive edits, moves and reloads.

#include "graphics/views/RundownModel.h"

#include <gtest/gtest.h>

#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <map>

using namespace tvx;

namespace {

// Entries named by letters; the same letter is the same item.
std::vector<RundownEntry> entriesOf(const QString &letters, const QString &changed = {})
{
    static std::map<QChar, QUuid> ids;
    std::vector<RundownEntry> out;
    for (QChar l : letters) {
        if (!ids.count(l))
            ids[l] = QUuid::createUuid();
        out.push_back({ids[l], QString(l) + (changed.contains(l) ? QStringLiteral("*") : QString()), "", "Clássico",
                       false});
    }
    return out;
}

QString titles(const RundownModel &m)
{
    QString s;
    for (int r = 0; r < m.rowCount(); ++r)
        s += m.index(r).data().toString();
    return s;
}

} // namespace

TEST(RundownModel, ANewListIsTheSmallestChangeAndKeptRowsStayValid)
{
    struct Case {
        QString before, after, changed;
        int removed, inserted, moved, repainted;
    };
    const Case cases[] = {
        {"ABCDE", "ABCDE", "", 0, 0, 0, 0},
        {"ABCDE", "ABCDE", "C", 0, 0, 0, 1}, // a title edited
        {"ABCDE", "ABXCDE", "", 0, 1, 0, 0}, // one added
        {"ABCDE", "ABDE", "", 1, 0, 0, 0},   // one deleted
        {"ABCDE", "ACDBE", "", 0, 0, 1, 0},  // dragged down
        {"ABCDE", "AEBCD", "", 0, 0, 1, 0},  // dragged up
        {"ABCDE", "EDCBA", "", 1, 1, 0, 0},  // reversed: the middle rebuilt
        {"", "ABC", "", 0, 1, 0, 0},
        {"ABC", "", "", 1, 0, 0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE((k.before + " → " + k.after + " " + k.changed).toStdString());
        RundownModel model;
        model.setEntries(entriesOf(k.before));
        std::vector<std::pair<QPersistentModelIndex, QString>> kept;
        for (int r = 0; r < model.rowCount(); ++r)
            if (k.after.contains(model.entry(r).title))
                kept.emplace_back(model.index(r), model.entry(r).title);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved), inserted(&model, &QAbstractItemModel::rowsInserted),
            moved(&model, &QAbstractItemModel::rowsMoved), repainted(&model, &QAbstractItemModel::dataChanged),
            reset(&model, &QAbstractItemModel::modelReset);
        model.setEntries(entriesOf(k.after, k.changed));
        QString expected;
        for (QChar l : k.after)
            expected += QString(l) + (k.changed.contains(l) ? "*" : "");
        EXPECT_EQ(titles(model), expected);
        EXPECT_EQ(removed.count(), k.removed);
        EXPECT_EQ(inserted.count(), k.inserted);
        EXPECT_EQ(moved.count(), k.moved);
        EXPECT_EQ(repainted.count(), k.repainted);
        EXPECT_EQ(reset.count(), 0);
        // Rows outside the rebuilt span still point at their own items.
        if (k.after != "EDCBA")
            for (const auto &[index, title] : kept) {
                ASSERT_TRUE(index.isValid()) << title.toStdString();
                EXPECT_TRUE(index.data().toString().startsWith(title));
            }
    }
}
