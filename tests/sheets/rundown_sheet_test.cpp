/*
 * Checks how spreadsheet rows turn into lower thirds: when the first row counts as a header, which
 * column feeds title, subtitle and style, and how a style cell finds its style's id. The tests
 * hand literal rows and a style list to RundownSheet::items. The first two pass the result through
 * plain, which leaves out the generated ids so that whole lists can be compared.
 */
#include <gtest/gtest.h>

#include "sheets/RundownSheet.h"

using tvx::LowerThird;
using tvx::LTStyle;
using tvx::RundownSheet;
using tvx::SheetRows;

namespace {

struct Item {
    QString title, subtitle;
    std::optional<QUuid> styleID;
    bool operator==(const Item &) const = default;
};

std::vector<Item> plain(const std::vector<LowerThird> &items)
{
    std::vector<Item> out;
    for (const auto &i : items)
        out.push_back({i.title, i.subtitle, i.styleID});
    return out;
}

void PrintTo(const Item &i, std::ostream *os)
{
    *os << "{" << i.title.toStdString() << " | " << i.subtitle.toStdString() << " | "
        << (i.styleID ? i.styleID->toString().toStdString() : "-") << "}";
}

} // namespace

TEST(RundownSheet, HeaderInAnyCaseAccentAndOrder)
{
    const auto styles = LTStyle::presets();
    // Style comes first and title last, so columns must be found by name and not by place. The
    // blank third row gives no item, while the last row has a role alone and still counts.
    const SheetRows rows = {{" ESTILO ", "Função", "título"},
                            {"", "Repórter", " Ana Souza "},
                            {"  ", "", "\t"},
                            {"nenhum", "Câmera", "Bruno"},
                            {"", "Só cargo", ""}};
    EXPECT_EQ(plain(RundownSheet::items(rows, styles)),
              (std::vector<Item>{{"Ana Souza", "Repórter", {}}, {"Bruno", "Câmera", {}}, {"", "Só cargo", {}}}));

    // "GC" alone names the title column; role and style are then absent.
    EXPECT_EQ(plain(RundownSheet::items({{"x", "gc"}, {"a", "Carla"}}, styles)),
              (std::vector<Item>{{"Carla", "", {}}}));
}

TEST(RundownSheet, WithoutHeaderEveryKeptRowIsAnItem)
{
    const std::vector<LTStyle> styles = LTStyle::presets();
    // A title line of free text hides the real header: both become items.
    const SheetRows rows = {{"Roteiro do culto"}, {"Nome", "Cargo"}, {}, {"Ana", "Pastora", "sem estilo"}};
    // The empty row yields nothing, and "sem estilo" leaves the id unset.
    EXPECT_EQ(plain(RundownSheet::items(rows, styles)),
              (std::vector<Item>{{"Roteiro do culto", "", {}}, {"Nome", "Cargo", {}}, {"Ana", "Pastora", {}}}));
    // A header with no rows under it gives an empty list, not an item titled "Nome".
    EXPECT_TRUE(RundownSheet::items({{"Nome", "Cargo"}}, styles).empty());
    EXPECT_TRUE(RundownSheet::items({{" "}, {}}, styles).empty());
}

TEST(RundownSheet, StyleByFoldedNameFirstOneWins)
{
    std::vector<LTStyle> styles = LTStyle::presets();
    LTStyle first, second;
    // Both names fold to "esporte agil", so the cell " esporte agil " matches two styles and the
    // one earlier in the list must win.
    first.name = "Esporte Ágil";
    second.name = "ESPORTE agil";
    styles.push_back(first);
    styles.push_back(second);
    const auto classic = std::find_if(styles.begin(), styles.end(), [](const LTStyle &s) { return s.name == "Clássico"; });
    ASSERT_NE(classic, styles.end());

    const auto items = RundownSheet::items({{"Ana", "A", "classico"}, {"Bia", "B", " esporte agil "}}, styles);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].styleID, classic->id);
    EXPECT_EQ(items[1].styleID, first.id);
    EXPECT_NE(items[0].id, items[1].id);
}
