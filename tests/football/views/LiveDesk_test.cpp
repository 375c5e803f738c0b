/*
 * Drives the live match page as an operator would, clicking buttons and choosing from lists, and
 * checks both the stored match and what the page shows. A widget's action goes through the
 * football controller into the match, and the page redraws from there, so some tests change the
 * match directly and expect the widgets to follow. Time is moved by hand, which makes clock
 * readings exact. Buttons are mostly found by their captions, so rewording a caption breaks the
 * tests that click it.
 */
#include "football/views/desk_support.h"

#include "football/views/FootballLiveView.h"
#include "football/views/ScoreStepper.h"
#include "football/views/SoundRow.h"
#include "football/views/StatsControlBox.h"
#include "football/views/SubstitutionBox.h"
#include "football/SportsState.h"
#include "widgets/LabeledSlider.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace tvx;

namespace {

class Desk : public test::DeskFixture {
protected:
    void SetUp() override
    {
        // The base setup runs first because the squads and the desk are built on the controller it
        // prepares. The squads go in before the desk, so its player lists are filled from the
        // start.
        DeskFixture::SetUp();
        squads();
        desk = std::make_unique<FootballLiveView>(c->footballController(), pageServices(*c));
    }
    void TearDown() override
    {
        // The desk holds on to the controller it was built with, so it goes before the base
        // fixture takes its own things down.
        desk.reset();
        DeskFixture::TearDown();
    }
    QString clock() const { return desk->clockText()->text(); }

    std::unique_ptr<FootballLiveView> desk;
};

} // namespace

TEST_F(Desk, AGoalRaisesTheScoreAndTopsTheLog)
{
    Match m = match();
    m.theme.goalStyle = GoalAnimStyle::off;  // the banner at once
    c->football().setMatch(m);
    click(desk.get(), "⚽︎ GOL");
    EXPECT_EQ(match().homeScore, 1);
    // A log line is the minute, a bar and the text. With no minute yet the part before the bar is
    // empty, hence the leading "|".
    EXPECT_EQ(desk->logLines(), QStringList{"|Gol MAN"}) << "no player, no dash; pre-game has no minute";
    EXPECT_TRUE(c->football().sportsBannerOn());

    // A player of the away side, a card after it: newest on top.
    click(desk.get(), "Verde");
    EXPECT_EQ(desk->side(), Side::away);
    // The picker is set by the player's id, the data behind each entry, so the choice does not
    // depend on the order of the list.
    chooseData(desk->playerPicker(), QVariant::fromValue(player(Side::away, 9).id));
    EXPECT_EQ(desk->playerPicker()->currentText(), "9  Fora9");
    click(desk.get(), "Amarelo");
    const QStringList lines = desk->logLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], "|Cartão amarelo VIS — Fora9");
    EXPECT_EQ(lines[1], "|Gol MAN");

    // Switching sides forgets the player.
    click(desk.get(), "Azul");
    EXPECT_FALSE(desk->playerID());
    EXPECT_EQ(desk->playerPicker()->currentText(), "— sem nome —");
    // Entry 0 is the choice without a name, which is why shirt 12 sits at index 12.
    EXPECT_EQ(desk->playerPicker()->itemText(12), "12  Casa12  (reserva)");

    // With automatic banners off a goal changes the score only.
    click(desk.get(), "Mostrar o banner no ar ao registrar");
    EXPECT_FALSE(c->football().autoShowEvents());
    // The banner raised by the earlier events is taken down first; otherwise the last check could
    // not tell an old banner from a new one.
    c->footballController().hideBanner();
    click(desk.get(), "Contra");
    // The side was switched back to home above, so home's own goal gives the away side its first
    // point.
    EXPECT_EQ(match().awayScore, 1) << "an own goal counts for the other side";
    EXPECT_FALSE(c->football().sportsBannerOn());
}

TEST_F(Desk, DeletingAGoalFromTheLogLowersTheScore)
{
    c->footballController().addGoal(Side::home, player(Side::home, 10).id, EventKind::goal);
    c->footballController().addCard(Side::home, player(Side::home, 4).id, false);
    ASSERT_EQ(match().homeScore, 1);
    const auto rows = desk->eventLog()->findChildren<QWidget *>("logRow");
    ASSERT_EQ(rows.size(), 2);
    // The goal's row is the lower one; its trash acts once the click is over.
    QWidget *goalRow = nullptr;
    // The row is picked by its text, not its place, so the test deletes the goal even if the order
    // of child widgets changes.
    for (QWidget *r : rows)
        if (r->findChild<QLabel *>("line")->text().startsWith("Gol"))
            goalRow = r;
    ASSERT_TRUE(goalRow);
    goalRow->findChild<QPushButton *>("trash")->click();
    ASSERT_TRUE(test::processEventsUntil([&] { return match().events.size() == 1; }));
    EXPECT_EQ(match().homeScore, 0);
    // The card survives the deletion: only the goal's own event and its point are taken back.
    EXPECT_EQ(desk->logLines(), QStringList{"|Cartão amarelo MAN — Casa4"});

    // A substitution reads both pairs; one without a player going off ends in the arrow.
    c->footballController().addSubstitutions(Side::away, {{player(Side::away, 3).id, player(Side::away, 12).id},
                                     {std::nullopt, player(Side::away, 13).id}});
    // Each pair is passed as the player going off and then the one coming on, but the log prints
    // them the other way round: 3 off and 12 on reads "Fora12 ↔ Fora3".
    EXPECT_EQ(desk->logLines().front(), "|Sub. VIS: Fora12 ↔ Fora3, Fora13 ↔ ");
}

TEST_F(Desk, MatchClock)
{
    QPushButton *start = desk->startButton();
    EXPECT_EQ(start->text(), "Iniciar");
    start->click();
    EXPECT_EQ(match().period, MatchPeriod::first);
    EXPECT_EQ(desk->periodPicker()->currentText(), "1º tempo") << "the picker follows the clock's start";
    EXPECT_EQ(start->text(), "Pausar");
    EXPECT_EQ(start->property("tint").value<QColor>(), fbcolor::orange);

    // The clock is running, so moving the wall time 30 s forward is all it takes to get 00:30; the
    // test never waits.
    wall = wall.addSecs(30);
    c->football().setMatch(match());  // any redraw reads the clock again
    EXPECT_EQ(clock(), "00:30");
    click(desk.get(), "−1 min");
    EXPECT_EQ(clock(), "00:00") << "never before the start of the period";
    // One minute back from 00:30 would be −30 s. Getting 00:10 here, and not 00:00 again, shows
    // that the stored time was held at zero and not just its display.
    click(desk.get(), "+10 s");
    EXPECT_EQ(clock(), "00:10");

    // "Intervalo" stops the clock and zeroes it and the added time.
    desk->stoppage()->setValue(3);
    EXPECT_EQ(match().stoppage, 3);
    test::DeskFixture::choose(desk->periodPicker(), "Intervalo");
    EXPECT_EQ(match().period, MatchPeriod::halftime);
    EXPECT_FALSE(match().clockRunning);
    EXPECT_EQ(start->text(), "Iniciar");
    EXPECT_EQ(start->property("tint").value<QColor>(), fbcolor::green);
    EXPECT_EQ(desk->stoppage()->value(), 0);
    EXPECT_EQ(clock(), "00:00");
    // Starting from the interval moves on to the second half by itself, as the first start moved
    // from pre-game to the first half.
    start->click();
    EXPECT_EQ(desk->periodPicker()->currentText(), "2º tempo");

    // Typed added time stays inside 0 to 30.
    desk->stoppage()->setValue(99);
    // The spin box is set from code here, so the bound is checked on the value that reaches the
    // match, not just on what the box accepts by typing.
    EXPECT_EQ(match().stoppage, 30);
    desk->stoppage()->setValue(-4);
    EXPECT_EQ(match().stoppage, 0);
}

TEST_F(Desk, TheClockTicksOnlyWhileRunningAndInView)
{
    desk->show();
    EXPECT_FALSE(desk->clockTicking()) << "a stopped clock redraws only on changes";
    c->footballController().toggleMatchClock();
    EXPECT_TRUE(desk->clockTicking());
    desk->hide();
    EXPECT_FALSE(desk->clockTicking()) << "a hidden page does no periodic work";
    // Time passes while the page is hidden. The 75 s must still count, because the reading comes
    // from the wall time and not from adding up ticks.
    wall = wall.addSecs(75);
    desk->show();
    EXPECT_TRUE(desk->clockTicking());
    EXPECT_EQ(clock(), "01:15") << "shown again, the time since the start at once";
}

TEST_F(Desk, Substitutions)
{
    SubstitutionBox *box = desk->substitutionBox();
    EXPECT_FALSE(box->registerButton()->isEnabled());
    // Row 1 with "Sai" only, row 2 complete: only row 2 counts.
    test::DeskFixture::chooseData(box->outPicker(0), QVariant::fromValue(player(Side::home, 2).id));
    // The button needs at least one row with a player coming on; the choice in row 1 stays in
    // place to show that it is skipped later.
    EXPECT_FALSE(box->registerButton()->isEnabled()) << "a player going off alone is no substitution";
    test::DeskFixture::chooseData(box->outPicker(1), QVariant::fromValue(player(Side::home, 7).id));
    test::DeskFixture::chooseData(box->inPicker(1), QVariant::fromValue(player(Side::home, 12).id));
    ASSERT_TRUE(box->registerButton()->isEnabled());
    box->registerButton()->click();

    ASSERT_EQ(match().events.size(), 1u);
    const MatchEvent &e = match().events[0];
    EXPECT_EQ(e.kind, EventKind::substitution);
    EXPECT_EQ(e.playerName, "Casa12");
    EXPECT_EQ(e.outName, "Casa7");
    // The single complete pair fills the event's own player and outgoing names, which leaves the
    // list of further pairs empty.
    EXPECT_TRUE(e.extraSubs.empty());
    // Number 2 was chosen to go off without a replacement, so he must still be a starter after the
    // registration.
    EXPECT_TRUE(player(Side::home, 2).starter);
    // Registering clears all three rows, including the incomplete first one, so a second click
    // cannot repeat the same change.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(box->outPicker(i)->currentText(), "—");
        EXPECT_EQ(box->inPicker(i)->currentText(), "—");
    }
    EXPECT_GE(box->outPicker(0)->findText("12  Casa12"), 0) << "who came on can go off";
    // The reverse holds too: the player who went off is offered for coming on, so both lists are
    // rebuilt from the changed squad.
    EXPECT_GE(box->inPicker(0)->findText("7  Casa7"), 0);

    // A side change clears every choice.
    test::DeskFixture::chooseData(box->inPicker(2), QVariant::fromValue(player(Side::home, 13).id));
    click(box, "Verde");
    EXPECT_EQ(box->inPicker(2)->currentText(), "—");
    EXPECT_FALSE(box->registerButton()->isEnabled());
}

TEST_F(Desk, Statistics)
{
    StatsControlBox *box = desk->statsBox();
    // This is a copy, so its id stays usable for finding the row while the match is replaced
    // several times below.
    const StatLine possession = match().stats[0];
    ASSERT_TRUE(possession.isPercent);
    Match m = match();
    m.stats[0].home = 57;
    m.stats[0].away = 12;  // never shown
    c->football().setMatch(m);
    // The away share is worked out as 100 − 57 = 43; the stored 12 plays no part.
    EXPECT_EQ(box->shownValues(possession.id), (QStringList{"57%", "43%"}));
    m.stats[0].home = 120;
    c->football().setMatch(m);
    // A home value of 120 is shown as it stands, but 100 − 120 would be negative, so the away
    // share stops at 0%.
    EXPECT_EQ(box->shownValues(possession.id), (QStringList{"120%", "0%"}));

    // The slider writes whole shares; the stored away value stays.
    box->row(possession.id)->findChild<QSlider *>()->setValue(62);
    EXPECT_EQ(match().stats[0].home, 62);
    EXPECT_EQ(match().stats[0].away, 12);
    // The write goes straight to the row's binding, since the slider could not deliver a half or a
    // value far out of range.
    box->percent(possession.id).write(62.5);
    EXPECT_EQ(match().stats[0].home, 63) << "halves away from zero";
    box->percent(possession.id).write(1e300);
    EXPECT_EQ(match().stats[0].home, 100) << "a share stays a share";

    // Counters stop at 0; the check box only hides the row on air.
    const StatLine shots = match().stats[1];
    QWidget *row = box->row(shots.id);
    QList<QPushButton *> plus = row->findChildren<QPushButton *>("plus");
    QList<QPushButton *> minus = row->findChildren<QPushButton *>("minus");
    ASSERT_EQ(plus.size(), 2);
    // Index 0 is the home counter and index 1 the away one. The home minus is pressed at 0 and
    // must change nothing, while two away presses give 2.
    minus[0]->click();
    plus[1]->click();
    plus[1]->click();
    EXPECT_EQ(match().stats[1].home, 0);
    EXPECT_EQ(match().stats[1].away, 2);
    EXPECT_EQ(box->shownValues(shots.id), (QStringList{"0", "2"}));
    click(box, shots.label);
    EXPECT_FALSE(match().stats[1].enabled);
    ASSERT_TRUE(box->row(shots.id)) << "an unchecked statistic keeps its row";

    click(box, "Zerar estatísticas");
    // The reset puts the percentage at an even 50 and the counters at 0, not everything at zero.
    EXPECT_EQ(box->shownValues(possession.id), (QStringList{"50%", "50%"}));
    EXPECT_EQ(match().stats[1].away, 0);
    EXPECT_FALSE(match().stats[1].enabled) << "the reset leaves the check boxes";

    // A statistic that is gone reads as the defaults and takes no writes.
    const QUuid gone = QUuid::createUuid();
    EXPECT_EQ(box->percent(gone)(), 50);
    EXPECT_FALSE(box->enabled(gone)());
    // Comparing the whole match catches a write that lands on some other statistic as well as one
    // that adds a new entry.
    const Match before = match();
    box->enabled(gone).write(true);
    EXPECT_EQ(match(), before);
}

TEST_F(Desk, GraphicsAndTicker)
{
    QPushButton *intro = desk->panelButton(SportsPanel::intro);
    QPushButton *lineup = desk->panelButton(SportsPanel::lineupHome);
    // The red tint is how a panel button shows that its panel is on air.
    const auto red = [](QPushButton *b) { return b->property("tint").value<QColor>() == fbcolor::red; };
    EXPECT_FALSE(red(intro));
    intro->click();
    EXPECT_TRUE(red(intro));
    lineup->click();
    // Panels replace one another: showing the line-up turns the introduction off without a click
    // on its own button.
    EXPECT_FALSE(red(intro));
    EXPECT_TRUE(red(lineup));
    // A second click on the panel that is showing takes it off, leaving no panel on air.
    lineup->click();
    EXPECT_FALSE(red(lineup));
    EXPECT_FALSE(c->football().sportsPanelOn());

    click(desk.get(), "placar  Ctrl+4 no ar");
    click(desk.get(), "escalação no rodapé no ar");
    EXPECT_TRUE(c->football().lineupTickerOn());
    click(desk.get(), "Reservas");
    EXPECT_EQ(match().tickerContent, TickerContent::reserves);
    // The segments are read from the on-air state, not the match, because a stored choice alone
    // would not prove that the running ticker was rebuilt.
    EXPECT_TRUE(onAir().part<SportsState>().tickerSegments.back().text.startsWith("RESERVAS")) << "the running ticker follows";
    click(desk.get(), "Tirar painel, banner e animação  Ctrl+6");
    // The clearing button takes the line-up ticker down as well, although its caption does not
    // list it.
    EXPECT_FALSE(c->football().lineupTickerOn());
    EXPECT_TRUE(c->football().scorebugOn());
    EXPECT_TRUE(button(desk.get(), "Tirar placar  Ctrl+4")) << "the scorebug stays";
}

TEST_F(Desk, ShootOut)
{
    for (const char *text : {"Converteu", "Perdeu", "Converteu"})
        button(desk.get(), text)->click();  // the first of each is the home row's
    // A converted kick draws ● and a missed one ✕, in the order taken.
    EXPECT_EQ(desk->penaltyMarks(Side::home)->text(), "● ✕ ●");
    EXPECT_EQ(desk->penaltyMarks(Side::away)->text(), "");
    // The away side has taken no kick, so this also covers undoing on an empty list.
    c->footballController().undoPenalty(Side::away);
    EXPECT_EQ(match().homePens.size(), 3u) << "undo takes back only its own side's kick";
    click(desk.get(), "Zerar pênaltis");
    EXPECT_EQ(desk->penaltyMarks(Side::home)->text(), "");
}

TEST_F(Desk, BannerTimeStoresWhatItShows)
{
    LabeledSlider *time = desk->bannerTime();
    time->slider()->setValue(200);  // 0.4 s of the slider's travel
    // A reading of 0.4 s rounds to 0 on screen, and the rounded value is what must be stored.
    EXPECT_EQ(time->valueText(), "0 s");
    EXPECT_EQ(match().theme.bannerSeconds, 0) << "0 s on screen is 0 s stored: the banner stays";
    // The travel covers 20 s, and 63/200 of that is 6.3 s. The multiplication must come first: in
    // whole numbers 63 / 200 is 0.
    time->slider()->setValue(LabeledSlider::steps * 63 / 200);  // 6.3 s
    EXPECT_EQ(match().theme.bannerSeconds, 6);
    EXPECT_EQ(time->valueText(), "6 s");
}

TEST_F(Desk, JinglesAndGoalAnimation)
{
    SoundRow *goal = desk->goalSoundRow();
    // With no sound chosen there is nothing to play or clear, so one button is disabled and the
    // other hidden.
    EXPECT_EQ(goal->name(), "nenhuma");
    EXPECT_FALSE(goal->playButton()->isEnabled());
    EXPECT_TRUE(goal->clearButton()->isHidden());

    // Replacing the chooser returns a path at once, where a file dialog would hold up the test.
    c->footballController().soundChooser = [](const QString &) { return std::optional<QString>("/sons/gol-quebrada.mp3"); };
    goal->chooseButton()->click();
    EXPECT_EQ(match().theme.goalSoundPath, "/sons/gol-quebrada.mp3");
    EXPECT_EQ(goal->name(), "gol-quebrada.mp3");
    EXPECT_TRUE(goal->playButton()->isEnabled());
    EXPECT_FALSE(goal->clearButton()->isHidden());

    // A sting that cannot play says so; the goal still counts and the match goes on.
    click(desk.get(), "⚽︎ GOL");
    EXPECT_EQ(match().homeScore, 1);
    ASSERT_TRUE(c->errorMessage());
    EXPECT_TRUE(c->errorMessage()->startsWith("Não consegui tocar ")) << c->errorMessage()->toStdString();
    EXPECT_EQ(goal->name(), "gol-quebrada.mp3") << "the row keeps the path";
    goal->clearButton()->click();
    // Clearing leaves no path at all, which is different from an empty one.
    EXPECT_FALSE(match().theme.goalSoundPath);

    QPushButton *test = button<QPushButton>(desk.get(), "Testar");
    click(desk.get(), "Desligada");
    EXPECT_FALSE(test->isEnabled());
    click(desk.get(), "No placar");
    c->footballController().toggleScorebug();
    // The scorebug has to be off before the trial run, or finding it on afterwards would prove
    // nothing.
    ASSERT_FALSE(c->football().scorebugOn());
    test->click();
    EXPECT_TRUE(c->football().scorebugOn()) << "the scorebug style plays inside the scorebug";
    // The trial plays the animation without scoring: the one goal is still the one clicked above.
    EXPECT_EQ(match().homeScore, 1);
}

TEST_F(Desk, ChangesFromElsewhereShowAtOnce)
{
    // As the remote control would: operations and picks, no desk involved.
    c->footballController().addGoal(Side::away, player(Side::away, 9).id, EventKind::penaltyGoal);
    // The score is looked for among the texts of all labels on the page, so the test does not
    // depend on where the label sits.
    const auto scores = desk->findChildren<QLabel *>();
    QStringList texts;
    for (QLabel *l : scores)
        texts << l->text();
    EXPECT_TRUE(texts.contains("1")) << "the away score";
    EXPECT_EQ(desk->logLines().front(), "|Gol de pênalti VIS — Fora9");

    EXPECT_TRUE(desk->remoteLine()->isHidden());
    c->football().setPickedPlayer({{Side::away, player(Side::away, 5).id}});
    EXPECT_FALSE(desk->remoteLine()->isHidden());
    // The line joins the side's abbreviation, the shirt number and the name, and shows only while
    // there is a pick.
    EXPECT_EQ(desk->remoteLine()->text(), "No controle: VIS 5  Fora5");
    c->football().setPickedPlayer({{Side::away, player(Side::away, 5).id}, {Side::home, QUuid::createUuid()}});
    EXPECT_EQ(desk->remoteLine()->text(), "No controle: VIS 5  Fora5") << "a player not in the squad is left out";

    Match m = match();
    m.home.short_ = "fla";
    m.homePens = {true, false};
    c->football().setMatch(m);
    EXPECT_EQ(desk->penaltyMarks(Side::home)->text(), "● ✕");
    texts.clear();
    for (QLabel *l : desk->findChildren<QLabel *>())
        texts << l->text();
    EXPECT_TRUE(texts.contains("FLA")) << "abbreviations are shown upper-cased";
    // Upper case belongs to the display alone; the match keeps the abbreviation as typed.
    EXPECT_EQ(match().home.short_, "fla");
}

// The score's ± buttons correct one side by hand: no event, no sound, never
// below zero; the scorebug marks a changed score as new and an unchanged one not.
TEST_F(Desk, ScoreStepperButtonsCorrectTheirOwnSideAndStopAtZero)
{
    // The steppers are built directly on the controller, outside the desk, one for each side.
    ScoreStepper home(c->footballController(), Side::home);
    ScoreStepper away(c->footballController(), Side::away);
    // Reads the moment the side's score last changed, as held in the on-air state that the
    // scorebug draws from.
    const auto scoreAt = [this](Side side) {
        const SportsState s = onAir().part<SportsState>();
        return side == Side::home ? s.homeScoreAt : s.awayScoreAt;
    };
    for (Side side : {Side::home, Side::away}) {
        SCOPED_TRACE(side == Side::home ? "casa" : "visitante");
        ScoreStepper &stepper = side == Side::home ? home : away;
        const Side other = side == Side::home ? Side::away : Side::home;
        const qint64 otherBefore = match().score(other);
        const double markedBefore = scoreAt(side);

        QTest::mouseClick(stepper.minus(), Qt::LeftButton);
        EXPECT_EQ(match().score(side), 0) << "never below zero";
        EXPECT_EQ(scoreAt(side), markedBefore) << "an unchanged score is not marked new";

        // Time moves on before the presses so that the new mark differs from the one noted above.
        advance(1);
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(stepper.plus(), Qt::LeftButton);
        EXPECT_EQ(match().score(side), 3);
        EXPECT_EQ(stepper.score()->text(), "3");
        EXPECT_DOUBLE_EQ(scoreAt(side), now()) << "the scorebug marks the corrected score";
        QTest::mouseClick(stepper.minus(), Qt::LeftButton);
        EXPECT_EQ(match().score(side), 2);
        // In the second round the other side is home, which already stands at 2, so this is more
        // than a comparison of zeros.
        EXPECT_EQ(match().score(other), otherBefore) << "the other side is untouched";
    }
    EXPECT_TRUE(match().events.empty()) << "a hand correction logs nothing";
    EXPECT_TRUE(played.isEmpty()) << "and plays nothing";

    Match m = match();
    // The score is set to its upper limit in one go, and one more press must leave it there.
    m.homeScore = limits::score;
    c->football().setMatch(m);
    QTest::mouseClick(home.plus(), Qt::LeftButton);
    EXPECT_EQ(match().homeScore, limits::score);
}
