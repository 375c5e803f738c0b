/*
 * Exercises the squad page: counting starters, adding, removing and reordering players, importing
 * a spreadsheet and editing rows and team fields. Input goes in through the widgets, and the
 * outcome is read from the controller's match or, for the drag test, from the state file. The
 * fixture swaps in a controller whose confirmation question is answered by `answer` and logged in
 * `asked`, so a test sets the answer before the click that asks. The view is built last, on that
 * new controller.
 */
#include "football/views/desk_support.h"

#include "football/views/FootballCenterView.h"
#include "football/views/FootballTeamsView.h"
#include "football/views/PlayerRow.h"
#include "sheets/fixtures/XlsxWriter.h"
#include "widgets/CutNotice.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace tvx;

namespace {

class Squads : public test::DeskFixture {
protected:
    void SetUp() override
    {
        DeskFixture::SetUp();
        // The same controller, asking through us.
        c.reset();
        // The clock and sound hooks that DeskFixture::SetUp installed went with the old
        // controller, so tests here cannot rely on `wall` or `played` unless they set the hooks
        // again.
        AppController::Services services;
        services.scheduler = &scheduler;
        services.clock = &clock;
        services.stateFile = stateFile;
        services.confirm = [this](const QString &, const QString &message) {
            asked << message;
            return answer;
        };
        c = std::make_unique<AppController>(services);
        // Exactly eleven a side, all starting, which is why an added player gets number 12 and
        // sits on the bench.
        squads(11);
        view = std::make_unique<FootballTeamsView>(c->footballController());
    }
    void TearDown() override
    {
        view.reset();
        DeskFixture::TearDown();
    }
    // Builds a one-sheet workbook with text cells only; `name` serves for both the folder and the
    // file.
    QString sheet(const QString &name, const QList<QStringList> &rows)
    {
        QByteArray xml;
        for (int r = 0; r < rows.size(); ++r) {
            xml += "<row r=\"" + QByteArray::number(r + 1) + "\">";
            // Rows count from 1 and columns are one letter from A, so the second cell of the first
            // row is B1. A row can have at most 26 cells.
            for (int i = 0; i < rows[r].size(); ++i)
                xml += "<c r=\"" + QByteArray(1, char('A' + i)) + QByteArray::number(r + 1) +
                       "\" t=\"inlineStr\"><is><t>" + test::xlsx::escaped(rows[r][i]) + "</t></is></c>";
            xml += "</row>";
        }
        const QString path = test::freshFolder(name) + "/" + name + ".xlsx";
        EXPECT_TRUE(test::xlsx::writeWorkbook(path, xml));
        return path;
    }
    std::vector<QString> names(Side side) const
    {
        std::vector<QString> out;
        for (const Player &p : match().team(side).players)
            out.push_back(p.name);
        return out;
    }
    // The match as the state file holds it, read by a new controller.
    Match saved()
    {
        // Pending changes must be on disk before the second controller reads the file.
        EXPECT_TRUE(c->flushSave());
        AppController::Services services;
        services.scheduler = &scheduler;
        services.clock = &clock;
        services.stateFile = stateFile;
        QSettings().setValue("control.enabled", false);
        // The controller is a temporary that dies with this statement, so the match is returned by
        // value.
        return AppController(services).football().match();
    }

    bool answer = true;
    QStringList asked;
    std::unique_ptr<FootballTeamsView> view;
};

} // namespace

TEST_F(Squads, StartersCountTurnsOrangeAwayFromEleven)
{
    struct Case {
        int starters;
        bool warning;
    };
    // The squad stays at 14, so 10 starters must read as 10 and 4 with the warning on; too many
    // starters warn just like too few.
    for (const Case &k : {Case{11, false}, Case{10, true}, Case{12, true}, Case{0, true}}) {
        Match m = match();
        m.home.players.clear();
        for (int i = 0; i < 14; ++i) {
            Player p;
            p.number = i + 1;
            p.starter = i < k.starters;
            m.home.players.push_back(p);
        }
        c->football().setMatch(m);
        EXPECT_EQ(view->countText()->text(), QString("Titulares: %1 · Reservas: %2").arg(k.starters).arg(14 - k.starters));
        EXPECT_EQ(view->countText()->property("warning").toBool(), k.warning) << k.starters;
    }
}

TEST_F(Squads, AddRemoveAndSelection)
{
    EXPECT_FALSE(view->selectedPlayer());
    EXPECT_FALSE(view->removeButton()->isEnabled());
    view->addButton()->click();
    // This refers into the live squad, so it is used only until the next change to the match.
    const Player &added = match().home.players.back();
    EXPECT_EQ(added.name, "Jogador");
    EXPECT_EQ(added.number, 12);
    EXPECT_FALSE(added.starter) << "eleven already start";
    EXPECT_EQ(view->selectedPlayer(), added.id);
    EXPECT_TRUE(view->removeButton()->isEnabled());

    // Another team clears the selection; coming back does not restore it.
    click(view.get(), "Visitante");
    EXPECT_FALSE(view->selectedPlayer());
    // Still eleven: the new player went to the home side alone.
    EXPECT_EQ(view->squad()->count(), 11);
    click(view.get(), "Mandante");
    EXPECT_FALSE(view->selectedPlayer());

    view->setSelectedPlayer(match().home.players[3].id);
    view->removeButton()->click();
    EXPECT_EQ(match().home.players.size(), 11u);
    EXPECT_FALSE(view->selectedPlayer());
    EXPECT_FALSE(view->removeButton()->isEnabled());
}

TEST_F(Squads, DraggingAPlayerReachesTheSavedState)
{
    const std::vector<QString> before = names(Side::home);
    // What a drop of the third row at the top does to the list.
    ASSERT_TRUE(view->squad()->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
    // The move reaches the match through the event loop, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(test::processEventsUntil([&] { return names(Side::home)[0] == before[2]; }));
    EXPECT_EQ(names(Side::home)[1], before[0]);
    EXPECT_EQ(view->row(0)->id(), match().home.players[0].id) << "the list shows the new order";
    // And one moved down past two others.
    ASSERT_TRUE(view->squad()->model()->moveRow(QModelIndex(), 0, QModelIndex(), 3));
    // The target row is counted before the moved one is taken out, so 0 to 3 lands at index 2.
    // That undoes the first move: 2,0,1 becomes 0,1,2.
    ASSERT_TRUE(test::processEventsUntil([&] { return names(Side::home)[2] == before[2]; }));
    EXPECT_EQ(names(Side::home)[0], before[0]);
    EXPECT_EQ(saved().home.players, match().home.players);
}

TEST_F(Squads, ImportAsksOverASquadAndSaysHowManyCame)
{
    const QString good = sheet("bom", {{"Número", "Nome", "Posição", "Titular"},
                                       {"1", "Goleiro", "gol", "s"},
                                       {"9", "Centroavante", "ata", "s"},
                                       {"20", "Banco", "mei", "n"}});
    c->footballController().sheetChooser = [&] { return std::optional<QString>(good); };
    const Match before = match();
    answer = false;
    view->importButton()->click();
    // One question, and it must mention the size of the squad already there.
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("11")) << asked[0].toStdString();
    EXPECT_EQ(match(), before) << "declined: nothing changes";
    EXPECT_TRUE(view->importNotice()->isHidden());

    answer = true;
    view->importButton()->click();
    EXPECT_EQ(names(Side::home), (std::vector<QString>{"Goleiro", "Centroavante", "Banco"}));
    EXPECT_FALSE(view->importNotice()->isHidden());
    EXPECT_EQ(view->importNotice()->text(), "3 jogadores importados da planilha.");

    // A corrupt file shows the reader's error and keeps the squad.
    const QString broken = test::freshFolder("ruim") + "/ruim.xlsx";
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Begins with the signature of a zip archive, the container an xlsx uses, but no archive
    // follows.
    f.write("PK\x03\x04 isto não é uma planilha");
    f.close();
    c->footballController().sheetChooser = [&] { return std::optional<QString>(broken); };
    const Match imported = match();
    view->importButton()->click();
    ASSERT_TRUE(c->errorMessage());
    EXPECT_EQ(match(), imported);

    // An empty squad is filled without a question.
    asked.clear();
    c->footballController().sheetChooser = [&] { return std::optional<QString>(good); };
    click(view.get(), "Visitante");
    // The page now shows the away team, so that is the squad emptied here and filled by the
    // import.
    Match m = match();
    m.away.players.clear();
    c->football().setMatch(m);
    view->importButton()->click();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(names(Side::away).size(), 3u);
}

TEST_F(Squads, PlayerRowNumbersAreReadAndKeptInRange)
{
    PlayerRow *row = view->row(0);
    ASSERT_TRUE(row);
    const QUuid id = row->id();
    // Looks the player up by id on each call, so no pointer into the squad is held across an edit.
    const auto number = [&] { return match().home.player(id)->number; };
    const auto cards = [&] { return match().home.player(id)->yellowCards; };
    // The cases run in order on one player: "abc" keeps the 7 of the case before it, and the
    // twenty-digit number, too big for qint64, keeps the 10.
    struct Case {
        QString typed;
        qint64 number;  // stored afterwards
    };
    // Letters change nothing; what a saved file could not hold is kept at its bound.
    for (const Case &k : {Case{"7", 7}, Case{"abc", 7}, Case{"-3", 0}, Case{"123456", limits::shirt}, Case{"10", 10},
                          Case{"99999999999999999999", 10}}) {
        // setText does not emit textEdited, which Qt reserves for user edits, so the signal is
        // sent by hand.
        row->number()->setText(k.typed);
        emit row->number()->textEdited(k.typed);
        EXPECT_EQ(number(), k.number) << k.typed.toStdString();
    }
    row->yellowCards()->setText("2000000");
    emit row->yellowCards()->textEdited("2000000");
    EXPECT_EQ(cards(), limits::count);

    // Typed names write on every letter; other rows and the other team stay.
    const Team away = match().away;
    for (const QString &typed : {"A", "An", "Ana"}) {
        row->name()->setText(typed);
        emit row->name()->textEdited(typed);
        EXPECT_EQ(match().home.player(id)->name, typed);
    }
    EXPECT_EQ(match().away, away);

    // One captain per team.
    view->row(1)->captain()->click();
    // Row 1 was ticked just before; ticking this row must clear the other player's mark and also
    // untick the box on screen.
    row->captain()->click();
    EXPECT_TRUE(match().home.player(id)->captain);
    EXPECT_FALSE(match().home.players[1].captain);
    EXPECT_FALSE(view->row(1)->captain()->isChecked());
    row->captain()->click();
    EXPECT_FALSE(match().home.player(id)->captain) << "unticking leaves none";

    // A row whose player is gone shows the defaults and changes nothing.
    PlayerRow orphan(c->footballController(), Side::home, QUuid::createUuid());
    // The random id matches nobody in the squad, so the row falls back to number 0 and a ticked
    // starter box.
    EXPECT_EQ(orphan.number()->text(), "0");
    EXPECT_TRUE(orphan.starter()->isChecked());
    const Match before = match();
    emit orphan.name()->textEdited("Fantasma");
    EXPECT_EQ(match(), before);
}

TEST_F(Squads, TeamFieldsAndTheRememberedTab)
{
    QLineEdit *abbrev = nullptr;
    // The field is found by its placeholder; if several shared it, the last one would be taken.
    for (QLineEdit *e : view->findChildren<QLineEdit *>())
        if (e->placeholderText() == "Sigla")
            abbrev = e;
    ASSERT_TRUE(abbrev);
    emit abbrev->textEdited("fla");
    EXPECT_EQ(match().home.short_, "fla") << "stored as typed";
    // A paste past what the scorebug shows is cut there, and the field says so.
    abbrev->selectAll();
    // With all the text selected, insert() replaces "fla" instead of adding to it, so what remains
    // of the 500 letters is exactly shortRoom of them.
    abbrev->insert(QString(500, u'W'));
    EXPECT_EQ(match().home.short_, QString(Team::shortRoom, u'W'));
    const CutNotice *notice = CutNotice::over(abbrev->window());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text(), CutNotice::message(Team::shortRoom));
    emit abbrev->textEdited("fla");

    EXPECT_EQ(view->crestName()->text(), "Sem escudo");
    EXPECT_TRUE(view->removeCrestButton()->isHidden());
    c->imageChooser = [](const QString &) { return std::optional<QString>("/escudos/azul.png"); };
    click(view.get(), "Escolher escudo…");
    // Only the file name is shown, not its folder. The test creates no such image.
    EXPECT_EQ(view->crestName()->text(), "azul.png");
    view->removeCrestButton()->click();
    EXPECT_FALSE(match().home.crestPath);

    // The page remembers its tab; the squads start afresh each time.
    QSettings().remove(FootballCenterView::tabKey);
    // With the remembered tab removed, the page opens on the live tab, index 0.
    FootballCenterView page(c->footballController(), pageServices(*c));
    EXPECT_TRUE(page.liveView());
    page.setTab(1);
    ASSERT_TRUE(page.teamsView());
    EXPECT_FALSE(page.liveView()) << "a tab not shown is discarded";
    page.teamsView()->setSide(Side::away);
    page.setTab(0);
    page.setTab(1);
    // Leaving the tab destroyed the view that was set to away; the new one starts at home.
    EXPECT_EQ(page.teamsView()->side(), Side::home);
    EXPECT_EQ(QSettings().value(FootballCenterView::tabKey).toInt(), 1);
}
