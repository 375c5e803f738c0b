// The action buttons over an operation page: one row, or an adaptive grid of
// as many equal columns as fit at the minimum column width.
#include "widgets/ActionRow.h"

#include <QLayout>

#include <gtest/gtest.h>

#include <set>

using namespace tvx;

namespace {

struct Placed {
    int columns, rows, buttonWidth;
};

// Six buttons laid out at `width`.
Placed placeSix(int minimumColumnWidth, int width)
{
    ActionRow row(minimumColumnWidth);
    for (const char *title : {"Contagem", "Letras", "Fonte web", "Avisos", "Ofertas", "Versículo"})
        row.add({QString::fromUtf8(title), QStringLiteral("Ctrl+Alt+C"), {}, Qt::blue, false, 64}, {});
    row.show();
    row.resize(width, row.heightForWidth(width));
    row.layout()->activate();
    std::set<int> lefts, tops;
    for (ActionButton *b : row.buttons()) {
        lefts.insert(b->geometry().left());
        tops.insert(b->geometry().top());
        EXPECT_LE(b->geometry().right(), width - 1) << "inside the row";
        EXPECT_LE(b->geometry().bottom(), row.height() - 1) << "the row is as tall as its rows";
    }
    return {int(lefts.size()), int(tops.size()), row.buttons().front()->width()};
}

} // namespace

TEST(ActionRow, AdaptiveGridMakesAsManyColumnsAsFitAtTheMinimum)
{
    struct Case {
        int width, columns, rows;
    };
    // Columns of 130 with 10 between: n columns need 140 n - 10.
    for (const Case k : {Case{616, 4, 2}, Case{829, 5, 2}, Case{830, 6, 1}, Case{1096, 6, 1}, Case{280, 2, 3},
                         Case{200, 1, 6}}) {
        const Placed placed = placeSix(130, k.width);
        EXPECT_EQ(placed.columns, k.columns) << k.width;
        EXPECT_EQ(placed.rows, k.rows) << k.width;
    }
    // Seven columns fit in 1096: the six buttons take the first six, as wide as a column.
    EXPECT_EQ(placeSix(130, 1096).buttonWidth, (1096 - 6 * 10) / 7);
    EXPECT_EQ(placeSix(130, 616).buttonWidth, (616 - 3 * 10) / 4);
}

TEST(ActionRow, WithoutAMinimumTheButtonsStayInOneRow)
{
    const Placed placed = placeSix(0, 1200);
    EXPECT_EQ(placed.rows, 1);
    EXPECT_EQ(placed.columns, 6);
}
