/*
 * Feeds rows of text cells to the squad importer and compares the players it returns. The
 * importer's choices run from a header row that names the columns, through fixed columns, to a
 * bare list of names. Players are first cut down to a small comparable struct, so a test's
 * expected list spells out just what a sheet can set.
 */
#include <gtest/gtest.h>

#include "football/SquadSheet.h"

using tvx::SheetRows;
using tvx::SquadSheet;

namespace {

struct P {
    qint64 number;
    QString name, position;
    bool starter, captain;
    qint64 yellow;
    bool operator==(const P &) const = default;
};

// Copies only the compared fields, in the member order of P, because the aggregate is filled by
// position.
std::vector<P> plain(const std::vector<tvx::Player> &players)
{
    std::vector<P> out;
    for (const auto &p : players)
        out.push_back({p.number, p.name, p.position, p.starter, p.captain, p.yellowCards});
    return out;
}

// gtest finds this by argument type and uses it to print a readable player when a comparison
// fails.
void PrintTo(const P &p, std::ostream *os)
{
    *os << "{" << p.number << " " << p.name.toStdString() << " " << p.position.toStdString() << " s" << p.starter
        << " c" << p.captain << " y" << p.yellow << "}";
}

} // namespace

TEST(SquadSheet, HeaderMapsEveryColumn)
{
    // The columns stand in reverse order, so only the header can place them. Numbers are read out
    // of untidy cells: "Nº 1" gives 1, "10a" gives 10 and "7,0" gives 7. The row with 99 has no
    // name and yields no player, while the repeated 10 is kept.
    const SheetRows rows = {{"Amarelos", "Capitão", "Titular", "Posição", "Nome", "Nº"},
                            {"1", "C", "Sim", "gol", "Ana", "Nº 1"},
                            {"", "", "não", "zag", "Bia", "10.0"},
                            {"2", "", "Titular", "ata", "Carla", "10a"},
                            {"", "x", "X", "", "Dani", "7,0"},
                            {"", "", "S", "", "", "99"}};
    EXPECT_EQ(plain(SquadSheet::players(rows)), (std::vector<P>{{1, "Ana", "GOL", true, true, 1},
                                                                {10, "Bia", "ZAG", false, false, 0},
                                                                {10, "Carla", "ATA", true, false, 2},
                                                                {7, "Dani", "", true, true, 0}}));
}

TEST(SquadSheet, EmptyStarterCellsMakeTheFirstElevenStart)
{
    SheetRows rows = {{"Jogador", "Titular"}};
    for (int i = 1; i <= 13; ++i)
        rows.push_back({QString("J%1").arg(i), i == 12 ? "sim" : ""});
    const auto players = SquadSheet::players(rows);
    ASSERT_EQ(players.size(), 13u);
    // Index 11 is J12, whose cell says "sim"; J1 to J11 start by their place alone, which makes
    // twelve starters.
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(players[i].starter, i < 11 || i == 11) << i;
    EXPECT_FALSE(players[12].starter);
    EXPECT_EQ(players[0].number, 0);
}

TEST(SquadSheet, WithoutHeaderFixedColumnsOrAListOfNames)
{
    // Bia's row ends after the name: the empty number reads as 0, and with no starter cell she
    // starts as one of the first eleven.
    EXPECT_EQ(plain(SquadSheet::players({{"9", "Ana", "ata", "n"}, {"", "Bia"}})),
              (std::vector<P>{{9, "Ana", "ATA", false, false, 0}, {0, "Bia", "", true, false, 0}}));
    EXPECT_EQ(plain(SquadSheet::players({{"Ana"}, {"Bia", "extra"}})),
              (std::vector<P>{{0, "Ana", "", true, false, 0}, {0, "Bia", "", true, false, 0}}));
    // A one-column list of numbers has no names at all.
    EXPECT_TRUE(SquadSheet::players({{"10"}, {"11"}}).empty());
    EXPECT_TRUE(SquadSheet::players({}).empty());
}
