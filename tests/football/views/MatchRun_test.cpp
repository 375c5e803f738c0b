/*
 * Plays a short match in a second process, kills that process and checks that a fresh controller
 * restores the match from the state file. The test program starts itself again with two
 * environment variables set, and these make the copy play the match instead of the test. The copy
 * reports each step on standard output, then idles until the parent has seen the goal in the file
 * and kills it. Parent and copy share only that output, the sheet and the state file.
 */
#include "football/views/FootballLiveView.h"
#include "football/views/FootballTeamsView.h"
#include "football/views/SubstitutionBox.h"
#include "sheets/fixtures/XlsxWriter.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "support/TestSupport.h"

#include "controller/AppController.h"
#include "core/show/SavedState.h"
#include "football/SportsState.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSettings>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

using namespace tvx;

namespace {

// How long a test waits for what happens eventually, however busy the machine.
constexpr int kEventually = 120000;

// Writes one row with the text inside each cell. The column letter is 'A' plus the index, so the
// second cell of row 3 is B3; this works for up to 26 cells.
QByteArray sheetRow(int r, const QStringList &cells)
{
    QByteArray xml = "<row r=\"" + QByteArray::number(r) + "\">";
    for (int i = 0; i < cells.size(); ++i)
        xml += "<c r=\"" + QByteArray(1, char('A' + i)) + QByteArray::number(r) + "\" t=\"inlineStr\"><is><t>" +
               test::xlsx::escaped(cells[i]) + "</t></is></c>";
    return xml + "</row>";
}

// Matches the whole caption, and returns null if no button has it.
QAbstractButton *buttonOf(QWidget *root, const QString &text)
{
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// What the renderer draws must be the controller's match at every step.
bool onAirHoldsTheMatch(AppController &c)
{
    const auto shown = c.renderer()->snapshot().part<SportsState>().match;
    return shown && *shown == c.football().match();
}

// The operator's short match, on real timers and the real state file, told
// step by step on standard output; it waits to be killed after the goal.
[[noreturn]] void runMatch(const QString &stateFile, const QString &sheet)
{
    QSettings().setValue("control.enabled", false);
    AppController::Services services;
    services.stateFile = stateFile;
    // Questions are answered with yes, and below the sheet's path is handed over directly, because
    // nobody is there to close a dialog.
    services.confirm = [](const QString &, const QString &) { return true; };
    AppController c(services);
    c.footballController().playSound = [](const QString &, double) { return std::optional<QString>(); };
    c.footballController().sheetChooser = [sheet] { return std::optional<QString>(sheet); };
    // A step that is not on air gets extra words in its line, so it no longer equals the name the
    // parent expects. std::endl flushes each line, since text held in a buffer would not reach the
    // parent's pipe.
    const auto step = [&c](const char *name) {
        std::cout << "passo " << (onAirHoldsTheMatch(c) ? "" : "FORA DO AR ") << name << std::endl;
    };
    {
        FootballTeamsView teams(c.footballController());
        teams.importSquad();
        step("elenco");
    }
    FootballLiveView desk(c.footballController(), pageServices(c));
    desk.startButton()->click();
    buttonOf(&desk, "Amarelo")->click();
    step("cartao");
    SubstitutionBox *subs = desk.substitutionBox();
    // Index 0 is the empty choice, so 1 is the first player on the bench, Atleta 12. No one is
    // chosen to go off, which is still a valid substitution.
    subs->inPicker(0)->setCurrentIndex(1);
    subs->registerButton()->click();
    step("substituicao");
    desk.periodPicker()->setCurrentIndex(2);
    // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the signal is
    // sent by hand. Index 2 is the interval.
    emit desk.periodPicker()->activated(2);
    step("intervalo");
    desk.startButton()->click();
    buttonOf(&desk, "⚽︎ GOL")->click();
    step("gol");
    // Events must keep running here, because the save of the goal still depends on timers.
    for (;;)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

TEST(MatchRun, ASquadFromASheetAndAMatchOutliveAKill)
{
    // The variable is set only for the copy. runMatch does not return, so the copy cannot go on to
    // start another copy.
    const QString stateFile = qEnvironmentVariable("TVX_FB_STATE");
    if (!stateFile.isEmpty())
        runMatch(stateFile, qEnvironmentVariable("TVX_FB_SHEET"));
    // Run once, on the real X server of its xvfb entry, as the operator's desktop would.
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == "offscreen")
        GTEST_SKIP() << "runs under xvfb";

    const QString folder = test::freshFolder("partida");
    const QString sheet = folder + "/elenco.xlsx";
    QByteArray rows = sheetRow(1, {"Número", "Nome", "Posição", "Titular"});
    // Player i goes in row i + 1, below the header. Numbers 1 to 11 start, which leaves 12, 13 and
    // 14 on the bench.
    for (int i = 1; i <= 14; ++i)
        rows += sheetRow(i + 1, {QString::number(i), QString("Atleta %1").arg(i), i == 1 ? "gol" : "mei",
                                 i <= 11 ? "s" : "n"});
    ASSERT_TRUE(test::xlsx::writeWorkbook(sheet, rows));

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TVX_FB_STATE", folder + "/estado.json");
    env.insert("TVX_FB_SHEET", sheet);
    run.setProcessEnvironment(env);
    // Errors from the copy go straight to this test's own error output, while its standard output
    // stays readable for the steps.
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=MatchRun.*"});
    QByteArray told;
    // Output arrives in pieces, so it is gathered until the goal's full line is there. The wait
    // also ends if the copy stops early, and what it said is then shown.
    ASSERT_TRUE(test::processEventsUntil([&] {
        run.waitForReadyRead(50);
        told += run.readAllStandardOutput();
        return told.contains("passo gol\n") || run.state() == QProcess::NotRunning;
    }, kEventually)) << told.toStdString();
    QStringList steps;
    // gtest's own lines are in the same output, so only those beginning with "passo " count; the
    // prefix is six characters long.
    for (const QString &line : QString::fromUtf8(told).split('\n'))
        if (line.startsWith("passo "))
            steps << line.mid(6);
    EXPECT_EQ(steps, (QStringList{"elenco", "cartao", "substituicao", "intervalo", "gol"})) << told.toStdString();
    // As soon as the goal is saved, the operator's machine goes down.
    ASSERT_TRUE(test::processEventsUntil([&] {
        // The file may not exist or decode yet; either case just means another try until the score
        // in it is 1.
        QFile file(folder + "/estado.json");
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const auto saved = SavedState::decode(file.readAll());
        return saved && saved->match.homeScore == 1;
    }, kEventually)) << "the goal reaches the state file";
    ::kill(pid_t(run.processId()), SIGKILL);
    // SIGKILL gives the copy no chance to save on the way out, so what is restored was written
    // during play. Waiting for its end ensures that it is gone before the file is opened again.
    ASSERT_TRUE(run.waitForFinished(kEventually));

    QSettings().setValue("control.enabled", false);
    AppController::Services services;
    services.stateFile = folder + "/estado.json";
    AppController again(services);
    const Match &m = again.football().match();
    ASSERT_EQ(m.home.players.size(), 14u);
    EXPECT_EQ(m.home.players[0].name, "Atleta 1");
    EXPECT_EQ(m.homeScore, 1) << "the goal is there";
    // The match keeps events oldest first: card, substitution, goal.
    ASSERT_EQ(m.events.size(), 3u);
    EXPECT_EQ(m.events[0].kind, EventKind::yellow);
    EXPECT_EQ(m.events[1].kind, EventKind::substitution);
    EXPECT_EQ(m.events[1].playerName, "Atleta 12");
    EXPECT_EQ(m.events[2].kind, EventKind::goal);
    // The clock was started again after the interval, so the restored period is the second half.
    EXPECT_EQ(m.period, MatchPeriod::second);
    EXPECT_TRUE(m.home.players[11].starter) << "the substitute starts";
    EXPECT_TRUE(onAirHoldsTheMatch(again));
}
