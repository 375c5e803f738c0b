/*
 * Exercises the football controller's team actions (squad import, side swap, player edits, new
 * match, placements, crests) and checks the match they leave behind. The usual path is to copy the
 * current match, edit the copy, install it with setMatch, call a controller action and read the
 * match again. Import goes through a real workbook on disk, whose rows are built as XML text here.
 * Steps inside a test build on the state left by the earlier ones, so reordering them changes the
 * expected values.
 */
#include "sheets/fixtures/XlsxWriter.h"
#include "football/SportsState.h"
#include "graphics/ltops_support.h"

#include <gtest/gtest.h>

using namespace tvx;

namespace {

class Teams : public test::ControllerFixture {
protected:
    // Builds one worksheet row with its text held inline in the cells. The cell reference is a
    // single letter plus the row number, so the second cell of row 2 is B2; more than 26 cells
    // would run past Z.
    QByteArray row(int r, const QStringList &cells)
    {
        QByteArray xml = "<row r=\"" + QByteArray::number(r) + "\">";
        for (int i = 0; i < cells.size(); ++i)
            xml += "<c r=\"" + QByteArray(1, char('A' + i)) + QByteArray::number(r) +
                   "\" t=\"inlineStr\"><is><t>" + test::xlsx::escaped(cells[i]) + "</t></is></c>";
        return xml + "</row>";
    }
    // Starts from the controller's current match, so whatever is not set here keeps its value. The
    // two sides differ in name, squad, score and penalties, which makes a swap that misses one of
    // them show up.
    Match richMatch()
    {
        Match m = c->football().match();
        for (int i = 1; i <= 3; ++i) {
            Player p;
            p.number = i;
            p.name = QStringLiteral("Casa%1").arg(i);
            m.home.players.push_back(p);
        }
        m.home.name = "Azul";
        m.homeScore = 2;
        m.awayScore = 1;
        m.homePens = {true};
        MatchEvent own;
        own.kind = EventKind::ownGoal;
        own.side = Side::home;
        m.events.push_back(own);
        // Row 0 is a percent row and row 1 holds plain counts; swapping and resetting treat the
        // two differently.
        m.stats[0].home = 60;
        m.stats[0].away = 40;
        m.stats[1].home = 5;
        m.stats[1].away = 2;
        return m;
    }
};

} // namespace

TEST_F(Teams, SquadFromASpreadsheetMadeNow)
{
    const QString path = test::freshFolder("elenco") + "/elenco.xlsx";
    // The header names the columns. The rows below vary the spelling on purpose: lower-case
    // positions, "sim" and "s", "x" for the captain, and a number far above the shirt limit.
    QByteArray sheet = row(1, {"Nº", "Nome", "Posição", "Titular", "Capitão", "Amarelos"});
    sheet += row(2, {"1", "Goleiro Um", "gol", "sim", "", "0"});
    sheet += row(3, {"10", "Camisa Dez", "mei", "s", "x", "2"});
    sheet += row(4, {"123456", "Reserva", "ata", "não", "", "1"});
    ASSERT_TRUE(test::xlsx::writeWorkbook(path, sheet));

    // The coach and an event naming a player outside the new squad are set first, to show that an
    // import replaces the players and leaves the rest of the match alone.
    Match m = c->football().match();
    m.away.coach = "Fica";
    MatchEvent logged;
    logged.playerName = "Antigo";
    logged.playerNumber = 7;
    m.events.push_back(logged);
    c->football().setMatch(m);
    c->footballController().importSquad(Side::away, path);

    const Team &away = c->football().match().away;
    ASSERT_EQ(away.players.size(), 3u);
    EXPECT_EQ(away.players[0].name, "Goleiro Um");
    EXPECT_EQ(away.players[0].position, "GOL");
    EXPECT_TRUE(away.players[1].captain);
    EXPECT_EQ(away.players[1].yellowCards, 2);
    EXPECT_FALSE(away.players[2].starter);
    EXPECT_EQ(away.players[2].number, limits::shirt) << "a huge shirt number is clamped";
    EXPECT_EQ(away.coach, "Fica");
    EXPECT_EQ(c->football().match().events[0].playerName, "Antigo");
    EXPECT_EQ(away.fieldLayout().keeper->name, "Goleiro Um");

    // Failures keep the squad and tell the operator.
    const Match before = c->football().match();
    // A sheet with a header but no player rows counts as a failure, with its own message.
    const QString empty = test::freshFolder("vazio") + "/vazio.xlsx";
    ASSERT_TRUE(test::xlsx::writeWorkbook(empty, row(1, {"Nome"})));
    c->footballController().importSquad(Side::away, empty);
    EXPECT_EQ(c->errorMessage(), "Não encontrei jogadores na planilha (colunas: Número, Nome, Posição, "
                                 "Titular, Capitão, Amarelos).");
    // Cleared so that the next check can only pass on a message set by the import of the file that
    // was never written.
    c->setErrorMessage(std::nullopt);
    c->footballController().importSquad(Side::away, test::freshFolder("nada") + "/nada.xlsx");
    EXPECT_TRUE(c->errorMessage());
    EXPECT_EQ(c->football().match(), before);
}

TEST_F(Teams, SwappingSidesTwiceGivesTheSameMatch)
{
    const Match m = richMatch();
    c->football().setMatch(m);
    c->footballController().swapTeams();
    const Match &once = c->football().match();
    EXPECT_EQ(once.home.name, "Visitante");
    EXPECT_EQ(once.away.name, "Azul");
    EXPECT_EQ(once.homeScore, 1);
    EXPECT_EQ(once.awayScore, 2);
    EXPECT_EQ(once.awayPens, std::vector<bool>{true});
    EXPECT_EQ(once.events[0].side, Side::away);
    // The percent row's home value becomes its complement, 100 - 60 = 40, and the second swap
    // brings back 100 - 40 = 60. The count row simply trades 5 and 2.
    EXPECT_EQ(once.stats[0].home, 40);
    EXPECT_EQ(once.stats[0].away, 40) << "a percent row keeps its away value";
    EXPECT_EQ(once.stats[1].home, 2);
    EXPECT_EQ(once.stats[1].away, 5);
    c->footballController().swapTeams();
    EXPECT_EQ(c->football().match(), m);

    // Beyond 100 % too, and through a save.
    Match over = m;
    over.stats[0].home = 110;
    c->football().setMatch(over);
    c->footballController().swapTeams();
    EXPECT_EQ(Match::fromJson(c->football().match().toJson()).stats[0].home, -10);
    c->footballController().swapTeams();
    EXPECT_EQ(c->football().match(), over);
}

TEST_F(Teams, PlayersAndCaptains)
{
    const QUuid first = c->footballController().addPlayer(Side::home);
    ASSERT_EQ(c->football().match().home.players.size(), 1u);
    EXPECT_EQ(c->football().match().home.players[0].number, 1);
    EXPECT_EQ(c->football().match().home.players[0].name, "Jogador");
    EXPECT_TRUE(c->football().match().home.players[0].starter);
    EXPECT_EQ(c->football().match().home.players[0].id, first);

    // Ten copies of the first player make eleven starters, each given a new id because a copy
    // carries the original's. The numbers are 23, 7 and then 1s, so the expected 24 can come
    // neither from the last player nor from the squad size.
    Match m = c->football().match();
    m.home.players[0].number = 23;
    for (int i = 0; i < 10; ++i)
        m.home.players.push_back(m.home.players[0]), m.home.players.back().id = QUuid::createUuid(),
            m.home.players.back().number = i == 0 ? 7 : 1;
    c->football().setMatch(m);
    ASSERT_EQ(c->football().match().home.starters().size(), 11u);
    c->footballController().addPlayer(Side::home);
    EXPECT_EQ(c->football().match().home.players.back().number, 24) << "the highest plus one";
    EXPECT_FALSE(c->football().match().home.players.back().starter) << "eleven starters already";

    const QUuid second = c->football().match().home.players[1].id;
    c->footballController().setCaptain(Side::home, first, true);
    c->footballController().setCaptain(Side::home, second, true);
    int captains = 0;
    for (const Player &p : c->football().match().home.players)
        captains += p.captain;
    EXPECT_EQ(captains, 1);
    EXPECT_TRUE(c->football().match().home.player(second)->captain);
    // Passing false leaves the team without a captain even though the id given is not the
    // captain's.
    c->footballController().setCaptain(Side::home, first, false);
    EXPECT_FALSE(c->football().match().home.player(second)->captain);

    c->project().setDirty(false);
    c->footballController().removePlayer(Side::home, std::nullopt);
    EXPECT_FALSE(c->project().dirty()) << "no id: nothing assigned, no save";
    // An unknown id removes nobody, yet the match is still assigned and the project becomes dirty.
    c->footballController().removePlayer(Side::home, QUuid::createUuid());
    EXPECT_TRUE(c->project().dirty());
    c->footballController().removePlayer(Side::home, first);
    EXPECT_FALSE(c->football().match().home.player(first));
    EXPECT_EQ(c->football().match().home.players.size(), 11u);

    // Offsets 0 and 2 moved before the player at offset 4.
    const std::vector<Player> before = c->football().match().home.players;
    c->footballController().movePlayers(Side::home, {0, 2}, 4);
    const std::vector<Player> &after = c->football().match().home.players;
    EXPECT_EQ(after[0].id, before[1].id);
    EXPECT_EQ(after[1].id, before[3].id);
    EXPECT_EQ(after[2].id, before[0].id);
    EXPECT_EQ(after[3].id, before[2].id);
    EXPECT_EQ(after[4].id, before[4].id);
    // The squad size is a valid target and means the end of the list.
    c->footballController().movePlayers(Side::home, {0}, int(after.size()));
    EXPECT_EQ(c->football().match().home.players.back().id, before[1].id);
}

TEST_F(Teams, NewMatchKeepsTeamsAndPlacementsReset)
{
    Match m = richMatch();
    // One player is benched so that comparing the whole team also covers the starter choice.
    m.home.players[2].starter = false;
    m.clockRunning = true;
    m.clockStartedAt = QDateTime::currentDateTimeUtc();
    m.period = MatchPeriod::second;
    m.competition = "Copa";
    c->football().setMatch(m);
    c->footballController().newMatchKeepingTeams();
    const Match &n = c->football().match();
    EXPECT_EQ(n.homeScore, 0);
    EXPECT_TRUE(n.events.empty());
    EXPECT_TRUE(n.homePens.empty());
    EXPECT_EQ(n.period, MatchPeriod::preGame);
    EXPECT_FALSE(n.clockRunning);
    EXPECT_FALSE(n.clockStartedAt);
    EXPECT_EQ(n.home, m.home);
    EXPECT_EQ(n.competition, "Copa");
    // The percent row restarts with home at 50 and its stored away value untouched; the counts go
    // to zero.
    EXPECT_EQ(n.stats[0].home, 50);
    EXPECT_EQ(n.stats[0].away, 40);
    EXPECT_EQ(n.stats[1].home, 0);
    EXPECT_EQ(n.stats[1].away, 0);

    c->footballController().setPlacement(PlaceTarget::banner, {0.3, 0.2, 1.5});
    EXPECT_EQ(c->football().match().theme.placement(PlaceTarget::banner), (Placement{0.3, 0.2, 1.5}));
    // The placement must also reach the on-air state, which holds its own pointer to a match.
    EXPECT_EQ(onAir().part<SportsState>().match->theme.placement(PlaceTarget::banner), (Placement{0.3, 0.2, 1.5}));
    c->footballController().resetPlacement(PlaceTarget::banner);
    EXPECT_EQ(c->football().match().theme.placement(PlaceTarget::banner), (Placement{0.5, 0.78, 1.0}));

    c->imageChooser = [](const QString &) { return std::optional<QString>("/tmp/escudo.png"); };
    c->footballController().chooseCrest(Side::away);
    EXPECT_EQ(c->football().match().away.crestPath, "/tmp/escudo.png");
    // An empty result stands for a cancelled choice and must leave the crest unset.
    c->imageChooser = [](const QString &) { return std::optional<QString>(); };
    c->footballController().chooseCrest(Side::home);
    EXPECT_FALSE(c->football().match().home.crestPath);
}
