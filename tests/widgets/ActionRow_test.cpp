// The action row over an operation page: one row while every button fits at
// its own size, else (where it may) two rows of half.
#include "widgets/ActionRow.h"

#include <QLayout>

#include <gtest/gtest.h>

#include <set>

using namespace tvx;

namespace {

// How many rows the buttons stand in, laid out at `width`.
int rowsAt(ActionRow &row, int width)
{
    row.show();
    row.resize(width, 200);
    row.layout()->activate();
    std::set<int> tops;
    for (ActionButton *b : row.buttons())
        tops.insert(b->geometry().top());
    return int(tops.size());
}

} // namespace

TEST(ActionRow, WrapsIntoTwoRowsOfHalfOnlyWhenTooNarrowAndAllowedTo)
{
    struct Case {
        bool wrap;
        int width;
        int rows;
    };
    // Six buttons of at least 130: 6 x 130 + 5 x 10 = 830 fit in one row.
    for (const Case k : {Case{true, 1200, 1}, Case{true, 600, 2}, Case{false, 600, 1}}) {
        ActionRow row(k.wrap);
        for (const char *title : {"A", "B", "C", "D", "E", "F"})
            row.add({QString::fromLatin1(title), {}, {}, Qt::blue, false, 56}, {})->setMinimumWidth(130);
        EXPECT_EQ(rowsAt(row, k.width), k.rows) << k.wrap << " " << k.width;
        if (k.wrap)
            EXPECT_EQ(rowsAt(row, 1200), 1) << "back to one row once wide again";
    }
}
