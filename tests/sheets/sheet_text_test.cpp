// The cell helper shared by the sheet mappings, at and past the row's edges.

#include "sheets/SheetText.h"

#include <gtest/gtest.h>

using namespace tvx;

TEST(SheetText, CellOutsideTheRowIsEmptyNeverACrash)
{
    // The spaces and the tab around the name must be trimmed from the result.
    const QStringList row{QStringLiteral("  Maria \t"), QStringLiteral("Diretora")};
    struct Case {
        std::optional<qsizetype> column;
        QString cell;
    };
    // The row has two cells, so column 2 is the first index past its end. The extreme values would
    // show an index that wraps or is narrowed.
    const Case cases[] = {
        {0, "Maria"}, {1, "Diretora"}, {2, ""}, {std::nullopt, ""}, {-1, ""}, {-2, ""},
        {std::numeric_limits<qsizetype>::min(), ""}, {std::numeric_limits<qsizetype>::max(), ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.column ? std::to_string(*k.column) : std::string("none"));
        EXPECT_EQ(sheettext::cell(row, k.column), k.cell);
    }
    // In an empty row even column 0 is past the end.
    EXPECT_EQ(sheettext::cell({}, 0), "");
}
