// The main window, its quit questions and its menus, driven as the operator
// drives them.
#include "audio/views/MasterStrip.h"
#include "audio/views/MixerTab.h"
#include "audio/views/MonitorStrip.h"
#include "church/WebPage.h"
#include "controller/AppController.h"
#include "controller/StreamController.h"
#include "core/ControllerFixture.h"
#include "core/show/SavedState.h"
#include "football/views/FootballCenterView.h"
#include "football/views/FootballLiveView.h"
#include "football/views/FootballTeamsView.h"
#include "football/views/PlayerRow.h"
#include "football/views/ScoreStepper.h"
#include "football/views/StatsControlBox.h"
#include "football/views/SubstitutionBox.h"
#include "graphics/renderer/EditTarget.h"
#include "graphics/views/ItemEditor.h"
#include "streaming/StreamLog.h"
#include "streaming/views/MuteButton.h"
#include "streaming/views/StreamDock.h"
#include "streaming/views/SwitcherPanel.h"
#include "streaming/views/TileButton.h"
#include "streaming/views/StreamLiveTab.h"
#include "support/MegabyteShow.h"
#include "support/TestSupport.h"
#include "widgets/ActionButton.h"
#include "widgets/ElidedButton.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ElidedLineEdit.h"
#include "widgets/NamePicker.h"
#include "widgets/PlainTextField.h"
#include "widgets/ShownText.h"
#include "widgets/WrappingCheckBox.h"
#include "window/AboutWindow.h"
#include "window/ContentView.h"
#include "window/EditBanner.h"
#include "window/GCOperationView.h"
#include "window/InspectorSection.h"
#include "window/LeftRail.h"
#include "window/MainMenus.h"
#include "window/MainWindow.h"
#include "window/MediaCopyDialog.h"
#include "window/PageBar.h"
#include "window/ProjectBar.h"
#include "window/SplashWindow.h"
#include "window/StreamOperationView.h"
#include "window/TavrixelApp.h"
#include "window/ViewSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <iostream>
#include <csignal>
#include <sys/time.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFile>
#include <QImage>
#include <QFileInfo>
#include <QHeaderView>
#include <QGroupBox>
#include <QLabel>
#include <QAbstractSpinBox>
#include <QAbstractSlider>
#include <QLineEdit>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QWindow>
#include <QPushButton>
#include <QSettings>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QHelpEvent>
#include <QTreeView>
#include <QTimer>
#include <QVariantAnimation>

using namespace tvx;

namespace {

// What a window, its size or its focus takes to settle on a machine busy on
// every core: the bound ends only a wait that failed.
constexpr int settle = 60'000;

// Answers the modal message boxes that come up, in turn, by clicking the
// button with the next title, and remembers what each one asked.
class ModalAnswers {
public:
    // Message boxes opened modally run an event loop of their own, and this timer keeps ticking
    // inside it. The object therefore has to exist before the call that opens the box, since that
    // call returns only after the answer.
    explicit ModalAnswers(QStringList answers) : answers_(std::move(answers))
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    // Entry i of texts and entry i of buttons belong to the same box, in the order the boxes came
    // up.
    QStringList texts;
    QList<QStringList> buttons;

private:
    // Handles at most one box per tick. It does nothing while no message box is modal, while the
    // box already answered is still closing, or once the answers are used up; a further question
    // then stays open, so the list must cover every question expected.
    void look()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box == last_ || answers_.isEmpty())
            return;
        // Held in a QPointer, which turns null when the box is deleted. A later box is therefore
        // taken as new even if it is allocated at the same address.
        last_ = box;
        texts << box->text();
        QStringList titles;
        for (QAbstractButton *button : box->buttons())
            titles << button->text();
        buttons << titles;
        // The answer is used up even if no button carries that title, in which case the box stays
        // open. Titles must match exactly, as in "Cancelar".
        const QString answer = answers_.takeFirst();
        for (QAbstractButton *button : box->buttons())
            if (button->text() == answer) {
                button->click();
                return;
            }
    }
    QStringList answers_;
    QPointer<QMessageBox> last_;
    QTimer timer_;
};

// Runs the whole application for a test: its state file lies in a fresh folder and the stored
// settings are cleared first, so a test starts from the defaults. The tests reach the parts
// through app, press keys and buttons, and read the controller or the widgets afterwards.
class Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests close the main window themselves. With Qt's default, closing the last window
        // would ask the application to quit and could end an event loop that a test still needs.
        QApplication::setQuitOnLastWindowClosed(false);
        QSettings().clear();
        AppController::Services services;
        services.stateFile = test::freshFolder(QStringLiteral("janela")) + QStringLiteral("/estado.json");
        statePath = services.stateFile;
        app = std::make_unique<TavrixelApp>(services);
        app->launch();
        // Waits until the window system has really shown the window; sizes, visible regions and
        // focus mean little before that.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window(), settle));
    }
    // Several tests have already called terminate when this runs, so a second call has to be
    // harmless.
    void TearDown() override { app->terminate(); }

    AppController &controller() { return *app->controller(); }
    MainWindow &window() { return *app->window(); }
    // Finds a menu command by the title it has now. Some titles change with the state ("Gravar"
    // becomes "Parar gravação"), so a lookup that succeeds also tells which state the menu shows.
    QAction *command(const QString &title) { return app->menus()->command(title); }
    ViewSettings &view() { return *app->viewSettings(); }

    // Opens every section the inspector shows, so that their fields count too.
    static void openVisibleSections(QWidget *inspector)
    {
        // findChildren also returns the sections of pages that are not shown, and the visibility
        // test leaves those closed. Opening builds a section's content, so the events are
        // processed before a caller looks inside.
        for (auto *section : inspector->findChildren<InspectorSection *>())
            if (section->isVisible())
                section->setOpen(true);
        QCoreApplication::processEvents();
    }
    // The page of Alt+(i + 1), with the inspector's sections open.
    void showPageOpen(QWidget *inspector, int i)
    {
        // The page index counts from 0 and the keys from 1: i = 3 gives Alt+4, the church page.
        // The key has to come before the sections are opened, because the inspector shows the
        // sections of the current page.
        QTest::keyClick(&window(), Qt::Key(Qt::Key_1 + i), Qt::AltModifier);
        QCoreApplication::processEvents();
        openVisibleSections(inspector);
    }

    // Held by pointer so that a test can end the application and start another one on the same
    // statePath, as when a show is opened again.
    std::unique_ptr<TavrixelApp> app;
    QString statePath;
};

TEST_F(Window, IsTitledAfterTheProjectAndNeverSmallerThanTheMinimum)
{
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tavrixel — Sem projeto"));
    // Setting the state is enough, no file has to exist: the title takes the file's name without
    // folder and extension, and the bullet stands for unsaved changes.
    controller().project().setUrl(QUrl::fromLocalFile(QStringLiteral("/shows/Final.tavrixel")));
    controller().project().setDirty(true);
    EXPECT_EQ(window().windowTitle(), QStringLiteral("Tavrixel — Final •"));
    EXPECT_EQ(window().minimumSize(), QSize(1440, 860));
    // 800 by 600 lies below the minimum in both directions, so Qt has to hold the window at 1440
    // by 860 or more.
    window().resize(800, 600);
    EXPECT_GE(window().width(), 1440);
    EXPECT_GE(window().height(), 860);
}

// The device lists are read once the window has painted its first picture,
// and still read, once, so the window and panel come up as before.
TEST(StartUp, TheWindowPaintsBeforeTheDeviceListsAreRead)
{
    QApplication::setQuitOnLastWindowClosed(false);
    QSettings().clear();
    AppController::Services services;
    services.stateFile = test::freshFolder(QStringLiteral("abertura")) + QStringLiteral("/estado.json");
    // Made here and not by the fixture, because the signal must be connected right after launch,
    // before the event loop first runs. The fixture waits for the window, and the lists could be
    // read during that wait.
    TavrixelApp app(services);
    app.launch();
    int listed = 0;
    bool paintedFirst = false;
    // Notes at the moment of the reading whether the window was exposed. Asking after the wait
    // would prove nothing, since the window is up by then in either order.
    QObject::connect(&app.controller()->streamController(), &StreamController::devicesRefreshed, [&] {
        ++listed;
        paintedFirst = app.window()->windowHandle()->isExposed();
    });
    EXPECT_TRUE(app.window()->isVisible());
    EXPECT_EQ(app.window()->windowTitle(), QStringLiteral("Tavrixel — Sem projeto"));
    EXPECT_EQ(app.controller()->webSource().status(), QStringLiteral("Nenhuma página carregada"))
        << "the application hands the controller the browser's page";
    EXPECT_TRUE(SplashWindow::isShown());
    ASSERT_TRUE(test::processEventsUntil([&] { return listed > 0; }));
    EXPECT_TRUE(paintedFirst);
    // Asks for the end of the start-up once more, after the lists have been read. The count has to
    // stay at 1, so the reading happens once however often this is called.
    app.controller()->finishStartup();
    QCoreApplication::processEvents();
    EXPECT_EQ(listed, 1);
    app.terminate();
}

TEST_F(Window, ErrorMessageIsShownAsAttentionAndClearedWhenDismissed)
{
    // The alert is driven by the controller's message: setting it brings the box up, and the Ok
    // button empties it again, which the last check reads from the controller and not from the
    // box.
    controller().setErrorMessage(QStringLiteral("Não consegui abrir show.tavrixel."));
    QMessageBox *alert = window().errorAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Atenção"));
    EXPECT_EQ(alert->informativeText(), QStringLiteral("Não consegui abrir show.tavrixel."));
    alert->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(controller().errorMessage().has_value());
}

// A warning that comes on air (the recording's disk is full) holds nothing:
// the window behind it still takes the operator's clicks.
TEST_F(Window, AnAlertOnAirLeavesTheWindowWorking)
{
    controller().stream().setLive(true);
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), settle));
    controller().setErrorMessage(QStringLiteral("A gravação parou: culto.mov — disco cheio"));
    QMessageBox *alert = window().errorAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert, settle));
    // No modal widget while the alert is visible: this is what lets clicks through to the window
    // behind it.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // A click on a page's button, as the system hands it to the window behind.
    PageButton *church = nullptr;
    for (PageButton *b : window().findChildren<PageButton *>())
        if (b->text() == QStringLiteral("Igreja · Eventos"))
            church = b;
    ASSERT_NE(church, nullptr);
    // Sent to the native window at the mapped point, so that Qt finds the widget under it as it
    // does for a real click. A modal box would block an event on this path.
    QTest::mouseClick(window().windowHandle(), Qt::LeftButton, {},
                      church->mapTo(&window(), church->rect().center()));
    EXPECT_EQ(view().pageRaw(), QStringLiteral("church"));
    EXPECT_TRUE(alert->isVisible());
    alert->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(controller().errorMessage().has_value());
    controller().stream().setLive(false);
}

TEST_F(Window, QuitWhileLiveAsksAndCancellingKeepsTheWindow)
{
    controller().stream().setLive(true);
    {
        // The braces end this helper before the next one is made, so a single poller watches the
        // boxes at a time. close() returns false when the window refuses, which is how the
        // cancelled quit is seen.
        ModalAnswers answer({QStringLiteral("Cancelar")});
        EXPECT_FALSE(window().close());
        EXPECT_EQ(answer.texts, QStringList{QStringLiteral("Sair com a transmissão/gravação em andamento?")});
        // value(0) gives an empty list when no box came up, so a missing question shows as a
        // failed comparison and not as an index out of range.
        EXPECT_EQ(answer.buttons.value(0), (QStringList{QStringLiteral("Sim"), QStringLiteral("Cancelar")}));
    }
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(controller().stream().live()) << "refusing stops nothing";

    ModalAnswers yes({QStringLiteral("Sim")});
    EXPECT_TRUE(window().close());
    EXPECT_EQ(yes.texts.size(), 1);
}

TEST_F(Window, QuitWhileRecordingWithAnUnsavedProjectAsksBothInTurn)
{
    controller().stream().setRecording(true);
    controller().project().setUrl(QUrl::fromLocalFile(QStringLiteral("/shows/Culto.tavrixel")));
    controller().project().setDirty(true);
    // The answers are given in the order the questions must come: first the one about the stream
    // and recording, then the one about saving. Cancelling the second has to keep the window even
    // though the first was accepted.
    ModalAnswers answers({QStringLiteral("Sim"), QStringLiteral("Cancelar")});
    EXPECT_FALSE(window().close());
    EXPECT_TRUE(window().isVisible());
    // The size is asserted because the lines below index into the list.
    ASSERT_EQ(answers.texts.size(), 2);
    EXPECT_EQ(answers.texts[0], QStringLiteral("Sair com a transmissão/gravação em andamento?"));
    EXPECT_EQ(answers.texts[1], QStringLiteral("Salvar as alterações em \"Culto\"?"));
    EXPECT_EQ(answers.buttons[1],
              (QStringList{QStringLiteral("Salvar"), QStringLiteral("Não salvar"), QStringLiteral("Cancelar")}));
}

TEST_F(Window, QuitWithNothingOnAirAndNoProjectAsksNothingAndSavesTheState)
{
    controller().layers().setCrawlText(QStringLiteral("até a próxima"));
    // An answer lies ready although no question is expected. If one did come up it would be
    // cancelled and recorded, so the test would fail at once and not hang on an open box.
    ModalAnswers none({QStringLiteral("Cancelar")});
    EXPECT_TRUE(window().close());
    EXPECT_TRUE(none.texts.isEmpty());
    // The state is written by the shut-down, so the file is read after terminate. A file that
    // cannot be decoded counts as an empty state, and the crawl text then fails to match.
    app->terminate();
    QFile file(statePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(SavedState::decode(file.readAll()).value_or(SavedState{}).crawlText, QStringLiteral("até a próxima"));
}

// The X server gone, Qt's exit runs the shut-down with the window still up:
// what could not be written goes to the log, never into a box on a display
// that is no more.
TEST_F(Window, ALostDisplayOpensNoBoxForWhatCouldNotBeWritten)
{
    // Counts the message in the log after flushing it, so lines still waiting to be written are
    // included. The log may already hold such lines from elsewhere, which is why the test compares
    // a count before and after.
    const auto told = [] {
        StreamLog::flush();
        QFile log(StreamLog::fileURL());
        return log.open(QIODevice::ReadOnly) ? log.readAll().count("ao sair: Não foi possível salvar") : 0;
    };
    // Read before the shut-down, so that the check below is for exactly one new line, whatever the
    // log held already.
    const qsizetype before = told();
    // A folder in the state file's place: the last write fails.
    ASSERT_TRUE(QDir().mkpath(statePath + QStringLiteral("/ocupado")));
    // The argument tells the shut-down that the display is gone. The failed save then has to be
    // reported in the log, and no alert box may be made.
    app->terminate(true);
    EXPECT_EQ(window().errorAlert(), nullptr) << "a box came up with the display gone";
    EXPECT_EQ(told(), before + 1) << "the log does not say what was lost";
}

// A logout or a service stop sends SIGTERM, Ctrl+C in a terminal SIGINT:
// nobody answers questions then, so the app ends and writes the state even
// while recording with unsaved project changes, or with a question open.
TEST_F(Window, TerminationSignalsEndTheAppWithoutQuestionsAndSaveTheState)
{
    // Installs the handling of the signals before the first one is raised; without it SIGTERM and
    // SIGINT would end the test process itself.
    TavrixelApp::quitOnTerminationSignals();
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        // Sets up what would bring both quit questions: a recording under way and an open project
        // with unsaved changes. No answering helper is present, so a question would keep the loop
        // running until the guard ends it.
        controller().stream().setRecording(true);
        controller().project().setUrl(QUrl::fromLocalFile(QStringLiteral("/shows/Culto.tavrixel")));
        controller().project().setDirty(true);
        // The signal's own number serves as the crawl text, so the state file read at the end
        // tells which round wrote last. The loop ends with SIGINT, hence the text expected there.
        controller().layers().setCrawlText(QString::number(signal));
        // Posted as a timer so that the signal comes while exec is running; raised before it,
        // there would be no loop to leave.
        QTimer::singleShot(0, [signal] { ::raise(signal); });
        QTimer guard; // only a failure waits for it
        guard.setSingleShot(true);
        // Leaves with 1, so that a loop the signal failed to end is told apart from the expected
        // exit with 0.
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(60000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
    }
    QTimer::singleShot(0, [] { ::raise(SIGTERM); });
    // Closing the window opens a question in a nested loop with nobody to answer it. The
    // termination has to get out of that loop as well, and the exec below still returns 0.
    QTimer::singleShot(0, [this] { window().close(); }); // a question comes up, then the signal
    EXPECT_EQ(QCoreApplication::exec(), 0);
    app->terminate();
    QFile file(statePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(SavedState::decode(file.readAll()).value_or(SavedState{}).crawlText, QString::number(SIGINT));
}

// Titles are UTF-8 literals, so they are converted with fromUtf8 before a lookup; read as Latin-1,
// accented titles would not be found.
struct Shortcut {
    const char *title;
    QKeyCombination keys;
};

TEST_F(Window, GraphicsMenuHoldsEveryCommandWithItsShortcutEnabledOnceItsOperationExists)
{
    const Qt::Modifiers C = Qt::CTRL, CS = Qt::CTRL | Qt::SHIFT, CA = Qt::CTRL | Qt::ALT;
    // The rows stand in menu order. The loop below compares row i with the i-th action that is not
    // a separator, so moving a command in the menu means moving its row here too.
    const std::vector<Shortcut> table{
        {"Colocar GC no ar (TAKE)", C | Qt::Key_Enter}, {"Tirar GC", CS | Qt::Key_Enter},
        {"Letreiro no ar / tirar", C | Qt::Key_1}, {"Logo no ar / tirar", C | Qt::Key_2},
        {"Relógio no ar / tirar", C | Qt::Key_3}, {"Placar de futebol no ar / tirar", C | Qt::Key_4},
        {"Iniciar / pausar relógio de jogo", C | Qt::Key_5}, {"Tirar painel e banner de futebol", C | Qt::Key_6},
        {"Mídia no ar / tirar", C | Qt::Key_7}, {"Patrocínio no ar / tirar", C | Qt::Key_8},
        {"Tela em L no ar / tirar", C | Qt::Key_9}, {"Pausar / continuar mídia", CS | Qt::Key_P},
        {"Letras (Holyrics) no ar / tirar", CA | Qt::Key_L}, {"Fonte web no ar / tirar", CA | Qt::Key_B},
        {"Versículo no ar / tirar", CA | Qt::Key_V}, {"Próximo versículo", CA | Qt::Key_Right},
        {"Versículo anterior", CA | Qt::Key_Left}, {"Ofertas no ar / tirar", CA | Qt::Key_O},
        {"Contagem regressiva no ar / tirar", CA | Qt::Key_C}, {"Avisos no ar / tirar", CA | Qt::Key_A},
        {"Iniciar transmissão (NO AR)", CS | Qt::Key_L}, {"Gravar", CS | Qt::Key_R},
        {"Limpar tudo", C | Qt::Key_Backspace}, {"Iniciar / parar saída SDI", CS | Qt::Key_O},
        {"Iniciar / parar saída em tela (HDMI)", CS | Qt::Key_T},
    };
    QMenu *menu = nullptr;
    for (QAction *top : window().menuBar()->actions())
        if (top->text() == QStringLiteral("Grafismos"))
            menu = top->menu();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    int dividers = 0;
    // The comma expression collects the title and then yields 0, which gives both arms of the
    // conditional an integer type; the value itself is thrown away.
    for (QAction *a : menu->actions())
        a->isSeparator() ? ++dividers : (titles << a->text(), 0);
    EXPECT_EQ(titles.size(), 25);
    EXPECT_EQ(dividers, 7);
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].title);
        QAction *action = command(QString::fromUtf8(table[i].title));
        ASSERT_NE(action, nullptr);
        // value gives an empty string past the end, so a menu shorter than the table fails the
        // comparison without going out of range.
        EXPECT_EQ(titles.value(int(i)), action->text());
        EXPECT_EQ(action->shortcut(), QKeySequence(table[i].keys));
        EXPECT_TRUE(action->isEnabled());
    }
    // The main Enter key and the one on the number pad are different keys in Qt. The pad's is the
    // displayed shortcut in the table, and the main one has to be among the action's further
    // shortcuts.
    EXPECT_TRUE(command(QStringLiteral("Colocar GC no ar (TAKE)"))->shortcuts().contains(QKeySequence(C | Qt::Key_Return)));

    // Ctrl+Enter takes the selected rundown item.
    ASSERT_TRUE(controller().lowerThirds().selection().has_value());
    // The id is copied before the key is pressed, since taking an item on air may move the
    // selection to another row.
    const QUuid selected = *controller().lowerThirds().selection();
    // Shortcuts reach the active window only (a real X server has its say).
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), settle));
    QTest::keyClick(&window(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(controller().lowerThirds().onAirID(), selected);
}

// Each enabled command, chosen from the menu, runs its operation: the state
// it changes (or the question or message only that operation gives) is seen.
struct Press {
    // One command, what to prepare and how to tell that it ran. before may be an empty function,
    // which the loop checks before calling; ran is asked straight after the trigger, so it must
    // see a change that happens within the call.
    const char *title;
    std::function<void(AppController &)> before;
    std::function<bool(AppController &)> ran;
};

TEST_F(Window, EveryEnabledGraphicsCommandRunsItsOperation)
{
    // Two verses are needed: next has to move from the first to the second, and previous has to
    // come back.
    ChurchSettings church = controller().church().settings();
    church.verses = {Verse{QUuid::createUuid(), "Jo 3:16", "Porque Deus amou"}, Verse{QUuid::createUuid(), "Jo 3:17", "Porque"}};
    controller().church().setSettings(church);
    // Compares the id on air with the id of the verse at that index, so the outcome does not
    // depend on the verse texts, one of which begins like the other.
    auto verseOn = [](AppController &c, int index) {
        return c.church().verseOnID() == c.church().settings().verses[size_t(index)].id;
    };
    auto error = [](AppController &c, const char *text) {
        return c.errorMessage().value_or(QString()) == QString::fromUtf8(text);
    };
    // The rows share one controller and run in this order, some building on the one before:
    // pausing needs the media put on air above it, and the verse rows go from verse 0 to 1 and
    // back to 0. A row moved or taken out can make its neighbours fail.
    const std::vector<Press> table{
        {"Placar de futebol no ar / tirar", {}, [](AppController &c) { return c.football().scorebugOn(); }},
        {"Iniciar / pausar relógio de jogo", {}, [](AppController &c) { return c.football().match().clockRunning; }},
        {"Tirar painel e banner de futebol",
         [](AppController &c) { c.football().setSportsPanelOn(SportsPanel::stats); },
         [](AppController &c) { return !c.football().sportsPanelOn().has_value(); }},
        {"Mídia no ar / tirar",
         [](AppController &c) {
             // A real picture is written, because the command must find a file it can show. The
             // item's kind is set to image to go with it.
             MediaSettings m = c.media().settings();
             MediaItem still;
             still.path = QDir(test::freshFolder("menu-media")).filePath("foto.png");
             QImage(32, 18, QImage::Format_RGB32).save(still.path);
             still.kind = MediaKind::image;
             m.playlist = {still};
             c.media().setSettings(m);
         },
         [](AppController &c) { return c.media().onAir(); }},
        {"Pausar / continuar mídia", {}, [](AppController &c) { return c.media().paused(); }},
        {"Patrocínio no ar / tirar", {}, [](AppController &c) { return c.media().sponsorsOn(); }},
        {"Tela em L no ar / tirar", {}, [](AppController &c) { return c.media().lframeOn(); }},
        {"Letras (Holyrics) no ar / tirar", {}, [](AppController &c) { return c.church().lyricsOn(); }},
        {"Fonte web no ar / tirar", {}, [](AppController &c) { return c.church().webOn(); }},
        {"Versículo no ar / tirar", {}, [=](AppController &c) { return verseOn(c, 0); }},
        {"Próximo versículo", {}, [=](AppController &c) { return verseOn(c, 1); }},
        {"Versículo anterior", {}, [=](AppController &c) { return verseOn(c, 0); }},
        {"Ofertas no ar / tirar", {}, [](AppController &c) { return c.church().offeringOn(); }},
        {"Contagem regressiva no ar / tirar", {}, [](AppController &c) { return c.church().countdownOn(); }},
        {"Avisos no ar / tirar", {}, [](AppController &c) { return c.church().announceOn(); }},
        {"Iniciar transmissão (NO AR)",
         [](AppController &c) {
             // With no destination left the command has to stop at its message, so the test proves
             // that the operation ran without starting a stream. The recording row does the same
             // with both formats switched off.
             StreamSettings s = c.stream().settings();
             s.destinations.clear();
             c.stream().setSettings(s);
         },
         [=](AppController &c) { return error(c, "Ligue pelo menos um destino na aba Destinos."); }},
        {"Gravar",
         [](AppController &c) {
             StreamSettings s = c.stream().settings();
             s.recordHorizontal = s.recordVertical = false;
             c.stream().setSettings(s);
         },
         [=](AppController &c) {
             return error(c, "Escolha gravar a versão horizontal e/ou a vertical (aba Qualidade).");
         }},
    };
    for (const Press &press : table) {
        SCOPED_TRACE(press.title);
        // The message is emptied before each press; otherwise the text left by an earlier command
        // could be taken for the result of this one.
        controller().setErrorMessage(std::nullopt);
        if (press.before)
            press.before(controller());
        QAction *action = command(QString::fromUtf8(press.title));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        EXPECT_TRUE(press.ran(controller()));
    }
    controller().setErrorMessage(std::nullopt);
    // While live and recording the two commands read as stops and stop, the
    // stream after asking.
    controller().stream().setRecording(true);
    // The lookup uses the stop title, so it succeeds only if the menu followed the recording
    // state. No question comes here, while ending the stream below asks one.
    command(QStringLiteral("Parar gravação"))->trigger();
    EXPECT_FALSE(controller().stream().recording());
    controller().stream().setLive(true);
    // Has to exist before the trigger, which blocks in the question until this helper has clicked
    // "Sim".
    ModalAnswers yes({QStringLiteral("Sim")});
    command(QStringLiteral("Encerrar transmissão…"))->trigger();
    EXPECT_EQ(yes.texts, QStringList{QStringLiteral("Encerrar a transmissão?")});
    EXPECT_FALSE(controller().stream().live());
}

// Every text a file dialog shows (labels, buttons, choices, column titles,
// tooltips) once it is up, then the dialog is cancelled.
QStringList fileDialogTexts(const std::function<void()> &open)
{
    QStringList texts;
    // Posted before open() is called, because open() blocks in the dialog until it closes. The
    // lambda then runs inside the dialog's own loop; its references stay valid, as this function
    // is still waiting in open().
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // Without a dialog nothing is collected and the list comes back empty, which the caller
        // reports as a failure.
        if (!dialog)
            return;
        QCoreApplication::processEvents();
        texts << dialog->windowTitle();
        for (QLabel *l : dialog->findChildren<QLabel *>())
            texts << l->text() << l->toolTip();
        for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>())
            texts << b->text() << b->toolTip();
        for (QComboBox *box : dialog->findChildren<QComboBox *>())
            for (int i = 0; i < box->count(); ++i)
                texts << box->itemText(i);
        // A header may have no model yet, so the model is tested in the loop condition before its
        // columns are counted.
        for (QHeaderView *header : dialog->findChildren<QHeaderView *>())
            for (int i = 0; header->model() && i < header->model()->columnCount(); ++i)
                texts << header->model()->headerData(i, Qt::Horizontal).toString();
        for (QAction *a : dialog->findChildren<QAction *>())
            texts << a->text();
        // What the listing says of each entry (its type: a folder, a file).
        for (QTreeView *view : dialog->findChildren<QTreeView *>()) {
            // The file list is filled in the background, so its rows come some time after the
            // dialog is shown. The wait is for more than one row, and its result is dropped: a
            // list that stays shorter is read as it stands.
            QAbstractItemModel *model = view->model();
            (void)QTest::qWaitFor([&] { return model->rowCount(view->rootIndex()) > 1; }, settle);
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
                for (int column = 0; column < model->columnCount(view->rootIndex()); ++column)
                    texts << model->index(row, column, view->rootIndex()).data().toString();
        }
        // Ends the dialog's loop, which is what lets open() return. Rejecting means that nothing
        // is opened or saved.
        dialog->reject();
    });
    open();
    // Many buttons and labels have no text or no tooltip. Dropping the empty strings keeps the
    // list readable in a failure message and leaves it empty when nothing was found.
    texts.removeAll(QString());
    return texts;
}

// Qt's file dialogs speak Portuguese: folder pickers and file pickers alike.
TEST_F(Window, FileDialogsShowNoEnglish)
{
    // Compared with a whole text and not searched for inside it: "Name" is caught, while a
    // Portuguese sentence that happens to contain one of these words is not.
    static const QStringList english{"Folder", "Directory", "Look in", "File name", "Files of type", "Cancel", "Choose",
                                     "Open", "Save", "Name", "Size", "Type", "Kind", "Date Modified", "Back", "Forward",
                                     "Parent Directory", "Create New Folder", "List View", "Detail View", "Rename",
                                     "Delete", "Show hidden files", "New Folder", "Files", "Recent Places", "Computer",
                                     "File", "Drive", "Shortcut", "Unknown"};
    const QString here = test::freshFolder(QStringLiteral("dialogo"));
    // A folder and a file without an extension side by side, so the type column has to name both
    // kinds of entry.
    QDir(here).mkpath(QStringLiteral("Culto de domingo"));
    QFile note(here + QStringLiteral("/roteiro"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.close();
    // The static calls are used because they are blocking and make their own dialog, so the test
    // sees the same kind of dialog that such a call gives the operator.
    const std::vector<std::pair<const char *, std::function<void()>>> dialogs{
        {"pasta", [&] { QFileDialog::getExistingDirectory(nullptr, QStringLiteral("Pasta das gravações"), here); }},
        {"arquivo", [&] { QFileDialog::getOpenFileName(nullptr, QStringLiteral("Abrir projeto do Tavrixel"), here); }},
        {"salvar", [&] { QFileDialog::getSaveFileName(nullptr, QStringLiteral("Salvar"), here); }},
    };
    for (const auto &[name, open] : dialogs) {
        SCOPED_TRACE(name);
        const QStringList texts = fileDialogTexts(open);
        ASSERT_FALSE(texts.isEmpty()) << "no dialog came up";
        for (const QString &text : texts) {
            QString plain = text;
            // Takes out the mnemonic marks and the colons, so a label written as "&Look in:" is
            // compared as "Look in".
            plain.remove(QLatin1Char('&')).remove(QLatin1Char(':'));
            EXPECT_FALSE(english.contains(plain.trimmed())) << text.toStdString() << " in " << texts.join(" | ").toStdString();
        }
    }
}

// A bare desktop has no icon theme: every button that shows only a symbol
// still draws one, on every page, because the symbols are the app's own.
TEST_F(Window, IconOnlyButtonsDrawTheirSymbolWithoutADesktopTheme)
{
    // Empties the search paths and names a theme that does not exist, both for the theme and for
    // its fallback. A button that relied on the desktop's icons would now have nothing to draw.
    QIcon::setThemeSearchPaths({});
    QIcon::setFallbackSearchPaths({});
    QIcon::setThemeName(QStringLiteral("nenhum"));
    QIcon::setFallbackThemeName(QStringLiteral("nenhum"));
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), settle));
    int seen = 0;
    for (int page = 0; page < 7; ++page) {
        QTest::keyClick(&window(), Qt::Key(Qt::Key_1 + page), Qt::AltModifier);
        QCoreApplication::processEvents();
        for (QAbstractButton *b : window().findChildren<QAbstractButton *>()) {
            const QString kind = QString::fromLatin1(b->metaObject()->className());
            // The class name is compared exactly, so subclasses, which may paint themselves, are
            // left out. Of the plain buttons, those visible and without a text are looked at,
            // since there the symbol is all the operator has.
            if (!b->isVisible() || !b->text().trimmed().isEmpty() || (kind != "QToolButton" && kind != "QPushButton"))
                continue;
            // Buttons that carry labels of their own, and Qt's arrows (a tab
            // bar's scrollers), show no icon.
            auto *tool = qobject_cast<QToolButton *>(b);
            if (b->layout() || (tool && tool->arrowType() != Qt::NoArrow))
                continue;
            ++seen;
            // One pixel that is not fully transparent is enough. An icon that could not be found
            // gives a null or empty picture, whose loops find nothing.
            const QImage drawn = b->icon().pixmap(16, 16).toImage();
            bool painted = false;
            for (int y = 0; y < drawn.height() && !painted; ++y)
                for (int x = 0; x < drawn.width() && !painted; ++x)
                    painted = qAlpha(drawn.pixel(x, y)) > 0;
            EXPECT_TRUE(painted) << "page " << page << ": " << b->toolTip().toStdString() << " in "
                                 << b->parentWidget()->metaObject()->className();
        }
    }
    // Guards the test against passing with nothing examined, for instance if the buttons changed
    // their class.
    EXPECT_GT(seen, 3);
    QIcon::setThemeName(QString());
}

// Saved when TVX_SHOTS_DIR names a folder: the whole screen when there is
// one (a real X server), else the window.
void shootScreen(QWidget &window, const QString &name)
{
    const QString dir = qEnvironmentVariable("TVX_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QTest::qWait(400); // a few preview frames and a meter pass
    // grab() draws one widget's own content. The outside program takes the root window of the X
    // server, so alerts and pop-ups over the main window are in the picture too.
    const QString import = test::findProgram(QStringLiteral("import"));
    if (QGuiApplication::platformName() == QStringLiteral("xcb") && !import.isEmpty())
        EXPECT_EQ(QProcess::execute(import, {QStringLiteral("-window"), QStringLiteral("root"), dir + "/" + name}), 0);
    else
        EXPECT_TRUE(window.grab().save(dir + "/" + name));
}

// The visible region is what remains after the parents have clipped the widget, so it equals the
// full rectangle just when no part is cut off. A null widget counts as not shown, which lets
// callers pass the result of a search directly.
bool wholeOnScreen(const QWidget *w) { return w && w->isVisible() && w->visibleRegion() == QRegion(w->rect()); }

// At the window's own size, with a show running (live, recording, one source
// failed), the audio desk shows every strip whole, the note of the signal
// whole before, and the dock tells the failure.
TEST_F(Window, AtTheDefaultSizeTheAudioDeskIsWholeWithAShowRunning)
{
    // One source that needs no device and one whose device is not there, three channels on a
    // microphone that is absent too, and a destination on this machine: enough for a show to run
    // while one source reports a failure, with no hardware or network.
    StreamSettings s = controller().stream().settings();
    VideoSource black;
    black.name = QStringLiteral("Tela preta");
    black.kind = VideoSourceKind::black;
    VideoSource card;
    card.name = QStringLiteral("Câmera SDI");
    card.kind = VideoSourceKind::decklink;
    card.deviceID = QStringLiteral("DeckLink Ausente");
    s.sources = {black, card};
    s.channels.clear();
    for (const char *name : {"Locutor", "Convidado", "Mesa"}) {
        AudioChannel ch;
        ch.name = QString::fromUtf8(name);
        ch.deviceID = QStringLiteral("microfone-ausente");
        s.channels.push_back(ch);
    }
    StreamDestination local = StreamDestination::make(StreamPlatform::custom);
    local.name = QStringLiteral("Servidor local");
    local.url = QStringLiteral("rtmp://127.0.0.1:%1/live").arg(test::freeLoopbackPort());
    local.enabled = true;
    s.destinations = {local};
    s.recordFolder = test::freshFolder(QStringLiteral("gravacoes-janela"));
    controller().stream().setSettings(s);
    // The key is given separately, by the destination's id, after the settings that contain that
    // destination have been stored.
    controller().streamController().setStreamKey(local.id, QStringLiteral("chave"));
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), settle));

    QTest::keyClick(&window(), Qt::Key_5, Qt::AltModifier);
    QCoreApplication::processEvents();
    QLabel *note = nullptr;
    for (QLabel *l : window().findChildren<QLabel *>())
        if (l->isVisible() && l->text().startsWith(QStringLiteral("Sinal desligado")))
            note = l;
    ASSERT_NE(note, nullptr);
    // A label narrower than its size hint cuts its text, while the region check that follows tells
    // whether a parent hides part of it. Both are needed for the note to be readable.
    EXPECT_GE(note->width(), note->sizeHint().width()) << "the note is not cut";
    EXPECT_TRUE(wholeOnScreen(note));
    shootScreen(window(), QStringLiteral("audio-sinal-desligado.png"));

    // The pipeline comes first, then recording, then the stream. The asserts after it make sure
    // that the state the test is named for was really reached before the layout is judged.
    controller().streamController().startStreamPipeline();
    controller().streamController().startRecording();
    controller().streamController().goLive();
    ASSERT_TRUE(controller().stream().live());
    ASSERT_TRUE(controller().stream().recording());
    ASSERT_FALSE(controller().stream().sourceErrors().isEmpty());
    QCoreApplication::processEvents();
    // The stream page holds a desk of its own, kept alive while hidden.
    const auto shownOne = [this](auto *none) {
        // The parameter is a typed null pointer that carries nothing but the type to look for. It
        // is also the result when no such strip is visible, and wholeOnScreen then answers false.
        for (auto *strip : window().findChildren<std::remove_pointer_t<decltype(none)> *>())
            if (strip->isVisible())
                return strip;
        return none;
    };
    EXPECT_TRUE(wholeOnScreen(shownOne(static_cast<MasterStrip *>(nullptr))));
    EXPECT_TRUE(wholeOnScreen(shownOne(static_cast<MonitorStrip *>(nullptr))));
    shootScreen(window(), QStringLiteral("audio-no-ar-gravando-fonte-falhou.png"));

    QTest::keyClick(&window(), Qt::Key_1, Qt::AltModifier);
    QCoreApplication::processEvents();
    shootScreen(window(), QStringLiteral("gc-no-ar-gravando-fonte-falhou.png"));

    QTest::keyClick(&window(), Qt::Key_6, Qt::AltModifier);
    QCoreApplication::processEvents();
    StreamDock *dock = nullptr;
    // More than one dock may exist among the pages, so the visible one is picked; the others would
    // report positions that mean nothing.
    for (StreamDock *d : window().findChildren<StreamDock *>())
        if (d->isVisible())
            dock = d;
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->messageLabel()->text().contains(QStringLiteral("\"DeckLink Ausente\" não encontrado")));
    // The live card is at the foot of the rail, which scrolls in a short window.
    window().findChild<LeftRail *>()->scroll()->ensureWidgetVisible(dock->messageLabel());
    QCoreApplication::processEvents();
    EXPECT_TRUE(wholeOnScreen(dock->messageLabel()));
    shootScreen(window(), QStringLiteral("transmissao-no-ar-gravando-fonte-falhou.png"));

    // Stops in the reverse order of the start: stream, recording, pipeline.
    controller().streamController().stopLive(false);
    controller().streamController().stopRecording();
    controller().streamController().stopStreamPipeline();
}

// Live while the computer is overloaded, recording into a long folder: the
// dock's status line is cut with "…" and whole in its tooltip, never clipped
// nor running into the on-air title or the news below, at both sizes with
// the settings panel open.
TEST_F(Window, TheDocksLiveStatusLineIsCutWithAnEllipsisAndClearOfItsNeighbours)
{
    const QString slow = QStringLiteral("Transmitindo, mas o computador está lento: 1 de 30 quadros/s");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // 276 seconds ago, so the card shows a running time of 4 min 36 s and its title has a
    // realistic width.
    controller().stream().setStartedAt(now.addSecs(-276));
    controller().stream().setLive(true);
    controller().stream().setRecordStartedAt(now.addSecs(-276));
    controller().stream().setRecording(true);
    controller().streamMonitor().setRecordDropped(1234);
    // The health text is set directly, so the line has its long form without the computer having
    // to be slow.
    controller().streamMonitor().setHealth(StreamHealth::warning, slow);
    controller().stream().setMessage(QStringLiteral("Gravando em /home/operador/Vídeos/Tavrixel/Culto de domingo à "
                                                    "noite com a banda convidada"));
    view().setShowInspector(true);
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), settle));
    QTest::keyClick(&window(), Qt::Key_2, Qt::AltModifier);
    for (const QSize size : {QSize(1440, 860), QSize(1920, 1080)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window().resize(size);
        // The window system may grant a new size later than the call, so the test waits for it;
        // measuring before that would judge the old layout.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window().size() == size; }, settle));
        QCoreApplication::processEvents();
        StreamDock *dock = nullptr;
        for (StreamDock *d : window().findChildren<StreamDock *>())
            if (d->isVisible())
                dock = d;
        ASSERT_NE(dock, nullptr);
        window().findChild<LeftRail *>()->scroll()->ensureWidgetVisible(dock->subtitleLabel());
        QCoreApplication::processEvents();
        QLabel *line = dock->subtitleLabel();
        EXPECT_EQ(line->text(), slow);
        EXPECT_EQ(line->toolTip(), slow) << "whole in its tooltip";
        // heightForWidth gives the height the text needs at the present width. A label lower than
        // that loses part of a line.
        EXPECT_GE(line->height(), line->heightForWidth(line->width())) << "no line clipped";
        auto *elided = qobject_cast<ElidedLabel *>(line);
        ASSERT_NE(elided, nullptr);
        const QStringList shown = elided->shownText().split(u'\n');
        EXPECT_LE(shown.size(), 2);
        for (const QString &l : shown)
            EXPECT_LE(line->fontMetrics().horizontalAdvance(l), line->contentsRect().width()) << l.toStdString();
        // Joining the shown lines with blanks gives back the original text if it was merely
        // wrapped. If it does not, something was left out, and the last line has to say so with an
        // ellipsis.
        if (shown.join(u' ') != slow)
            EXPECT_TRUE(shown.last().endsWith(QStringLiteral("…"))) << shown.join(" | ").toStdString();
        // Labels may sit in different parents, so their rectangles are first brought into the
        // dock's coordinates; only then does an intersection mean an overlap.
        const auto place = [dock](QWidget *w) { return QRect(w->mapTo(dock, QPoint()), w->size()); };
        for (QWidget *other : {static_cast<QWidget *>(dock->titleLabel()), static_cast<QWidget *>(dock->messageLabel()),
                               dock->recIndicator()})
            EXPECT_FALSE(place(line).intersects(place(other))) << other->metaObject()->className();
        EXPECT_TRUE(wholeOnScreen(line));
        EXPECT_TRUE(wholeOnScreen(dock->messageLabel()));
        shootScreen(window(), QStringLiteral("%1x%2-no-ar-computador-lento.png").arg(size.width()).arg(size.height()));
    }
    controller().stream().setRecording(false);
    controller().stream().setLive(false);
}

// From ready to recording into a long folder to live with the computer
// overloaded, under a long project name: at the window's own size and up,
// with the settings panel open and closed, the rail never scrolls, the
// master fader is whole in view, the live card keeps the height it had
// before the recording, and each of its lines is cut with "…" and whole in
// its tooltip, clear of its neighbours.
TEST_F(Window, TheLiveCardStaysWholeWithoutScrollingWhileRecordingAndLive)
{
    const QString folder = QStringLiteral("Gravando em /home/operador/Vídeos/Tavrixel/Culto de domingo à noite com a "
                                          "banda convidada");
    const QString slow = QStringLiteral("Transmitindo, mas o computador está lento: 1 de 30 quadros/s");
    // The file name is long so that the project bar at the top of the rail has to cope with it
    // too, since its height takes room from the live card below.
    controller().project().setUrl(QUrl::fromLocalFile(
        test::freshFolder(QStringLiteral("projeto-longo"))
        + QStringLiteral("/Culto de domingo à noite com a banda convidada e o coral jovem.tavrixel")));
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    QTest::keyClick(&window(), Qt::Key_7, Qt::AltModifier);
    auto *rail = window().findChild<LeftRail *>();
    ASSERT_NE(rail, nullptr);
    StreamDock *dock = rail->dock();
    QWidget *viewport = rail->scroll()->viewport();
    // Rectangles in the viewport's coordinates, so being inside its rect means visible without
    // scrolling, and two of them can be compared with each other.
    const auto inView = [viewport](QWidget *w) { return QRect(w->mapTo(viewport, QPoint()), w->size()); };
    // Checks the rail in one state. steadyHeight is the height the card must have; a negative
    // value means that the height is free, used for the state on air, where further rows belong to
    // the card.
    const auto expectWhole = [&](const char *state, int steadyHeight) {
        SCOPED_TRACE(state);
        // The card's rows come and go through a few rounds of layout.
        test::processEventsUntil([&] { return steadyHeight < 0 || dock->height() == steadyHeight; }, settle);
        QCoreApplication::processEvents();
        EXPECT_FALSE(rail->scroll()->verticalScrollBar()->isVisible());
        for (QWidget *w : {static_cast<QWidget *>(dock->masterGain()), static_cast<QWidget *>(dock->masterMute())})
            EXPECT_TRUE(viewport->rect().contains(inView(w)) && wholeOnScreen(w)) << "the master fader in view";
        if (steadyHeight >= 0)
            EXPECT_EQ(dock->height(), steadyHeight) << "the card keeps its height";
        // Title and status line are always part of the card. The message and the recording mark
        // count only while visible, since a hidden widget keeps an old rectangle that could seem
        // to overlap.
        std::vector<QWidget *> lines{dock->titleLabel(), dock->subtitleLabel()};
        if (dock->messageLabel()->isVisible())
            lines.push_back(dock->messageLabel());
        if (dock->recIndicator()->isVisible())
            lines.push_back(dock->recIndicator());
        // k starts after i, so each pair is compared once and no line with itself: three lines
        // give the pairs 0-1, 0-2 and 1-2.
        for (size_t i = 0; i < lines.size(); ++i)
            for (size_t k = i + 1; k < lines.size(); ++k)
                EXPECT_FALSE(inView(lines[i]).intersects(inView(lines[k]))) << i << " and " << k;
        for (QLabel *line : {static_cast<QLabel *>(dock->subtitleLabel()), static_cast<QLabel *>(dock->messageLabel())}) {
            if (!line->isVisible())
                continue;
            EXPECT_EQ(line->toolTip(), line->text()) << "whole in its tooltip";
            EXPECT_GE(line->height(), line->heightForWidth(line->width())) << "no line clipped";
            EXPECT_TRUE(wholeOnScreen(line));
            auto *elided = qobject_cast<ElidedLabel *>(line);
            EXPECT_NE(elided, nullptr) << line->text().toStdString() << " is cut with \"…\"";
            if (!elided)
                continue;
            const QStringList shown = elided->shownText().split(u'\n');
            for (const QString &l : shown)
                EXPECT_LE(line->fontMetrics().horizontalAdvance(l), line->contentsRect().width()) << l.toStdString();
            if (shown.join(u' ') != line->text())
                EXPECT_TRUE(shown.last().endsWith(QStringLiteral("…"))) << shown.join(" | ").toStdString();
        }
        // The rail's blocks, top to bottom, each whole in view and none over the next.
        QRect above;
        // The list must keep the order from top to bottom, as the check of one block against the
        // previous one rests on it. Blocks not shown in this state are skipped and leave above
        // unchanged.
        for (QWidget *block : {static_cast<QWidget *>(rail->projectBar()), rail->preview(),
                               static_cast<QWidget *>(rail->sdiTile()), static_cast<QWidget *>(rail->switcher()),
                               static_cast<QWidget *>(dock)}) {
            if (!block->isVisible())
                continue;
            EXPECT_TRUE(viewport->rect().contains(inView(block))) << block->metaObject()->className();
            // bottom() is the last row inside a rectangle: a block at 0 with height 50 ends at 49,
            // and the next may start at 50. Before the first block above is a null rectangle with
            // bottom -1, so a top of 0 passes.
            EXPECT_GE(inView(block).top(), above.bottom()) << block->metaObject()->className();
            above = inView(block);
        }
        for (QAbstractButton *b : rail->findChildren<QAbstractButton *>())
            if (b->isVisible())
                EXPECT_GE(b->height(), b->minimumSizeHint().height()) << b->text().toStdString();
    };
    // Three sizes, with and without the settings panel, make six rounds on the same window. Each
    // round puts the stream state back at its end, so the next one starts from the same ready
    // state.
    for (const bool inspector : {true, false})
        for (const QSize size : {QSize(1440, 860), QSize(1440, 900), QSize(1920, 1080)}) {
            SCOPED_TRACE(QStringLiteral("%1x%2%3")
                             .arg(size.width())
                             .arg(size.height())
                             .arg(inspector ? " com ajustes" : "")
                             .toStdString());
            view().setShowInspector(inspector);
            window().resize(size);
            ASSERT_TRUE(QTest::qWaitFor([&] { return window().size() == size; }, settle));
            // Clears the message left by the round before; with it the card would be measured in a
            // state that is not the plain ready one.
            controller().stream().setMessage({});
            controller().stream().setPipelineOn(true);
            QCoreApplication::processEvents();
            // Measured anew for each size and panel state. The recording state and the state after
            // the show are both held to this height, so the controls below the card's texts do not
            // move under the operator's hand.
            const int steady = dock->height();
            expectWhole("pronto", steady);

            const QDateTime now = QDateTime::currentDateTimeUtc();
            controller().stream().setRecordStartedAt(now.addSecs(-14));
            controller().stream().setRecording(true);
            controller().streamMonitor().setRecordDropped(5);
            controller().stream().setMessage(folder);
            expectWhole("gravando", steady);
            EXPECT_EQ(dock->messageLabel()->toolTip(), folder);
            shootScreen(window(), QStringLiteral("%1x%2%3-gravando.png")
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(inspector ? "-ajustes" : ""));

            controller().stream().setStartedAt(now.addSecs(-276));
            controller().stream().setLive(true);
            controller().streamMonitor().setHealth(StreamHealth::warning, slow);
            controller().streamMonitor().setVideoKbps(2500, 6000);
            QCoreApplication::processEvents();
            // These asserts make sure the additional rows of the live state are present. Without
            // them the check on air could pass on a card that shows less than it should.
            ASSERT_TRUE(dock->qualityRow()->isVisible());
            ASSERT_FALSE(dock->destinationRowIDs().empty());
            expectWhole("no ar gravando", -1);
            EXPECT_EQ(dock->subtitleLabel()->toolTip(), slow);
            shootScreen(window(), QStringLiteral("%1x%2%3-no-ar-gravando.png")
                                      .arg(size.width())
                                      .arg(size.height())
                                      .arg(inspector ? "-ajustes" : ""));

            // Everything is switched off and the card has to come back to its first height, which
            // shows that the rows of the live state do not leave space behind.
            controller().stream().setRecording(false);
            controller().stream().setLive(false);
            controller().stream().setPipelineOn(false);
            expectWhole("fora do ar", steady);
        }
}

TEST_F(Window, LowerThirdButtonsShowTheKeysOfTheirMenuCommands)
{
    auto *page = window().findChild<GCOperationView *>();
    ASSERT_NE(page, nullptr);
    const std::vector<std::pair<QString, QString>> pairs{{"TAKE", "Colocar GC no ar (TAKE)"},
                                                         {"TIRAR", "Tirar GC"},
                                                         {"Letreiro", "Letreiro no ar / tirar"},
                                                         {"Logo", "Logo no ar / tirar"},
                                                         {"Relógio", "Relógio no ar / tirar"}};
    for (const auto &[button, menu] : pairs) {
        SCOPED_TRACE(button.toStdString());
        // The expected key is read from the menu command itself, so a changed shortcut needs no
        // change here; the button only has to show the same one.
        const QString keys = command(menu)->shortcut().toString(QKeySequence::NativeText);
        EXPECT_TRUE(page->button(button)->look().subtitle.startsWith(keys)) << keys.toStdString();
    }
    // One text is spelled out in full. Any text starts with an empty string, so the loop alone
    // would also pass if the commands had no shortcuts.
    EXPECT_EQ(page->button("TAKE")->look().subtitle, "Ctrl+Enter  coloca no ar");
}

TEST_F(Window, ProjectCommandsFollowTheOpenProjectAndTheRecentList)
{
    QAction *reveal = command(QStringLiteral("Mostrar projeto na pasta"));
    // "Abrir recente" is an action that carries a submenu; the entries live in that menu, while
    // its enabled state tells whether there is anything to open.
    QMenu *recent = command(QStringLiteral("Abrir recente"))->menu();
    ASSERT_NE(reveal, nullptr);
    EXPECT_FALSE(reveal->isEnabled());
    EXPECT_FALSE(recent->isEnabled());

    // Paths are enough here, the files do not exist: the list shows the file names without folder
    // and extension, in the order given.
    controller().project().setRecentProjects({QStringLiteral("/shows/Culto de domingo.tavrixel"), QStringLiteral("/x/Final.tavrixel")});
    controller().project().setUrl(QUrl::fromLocalFile(QStringLiteral("/shows/Culto de domingo.tavrixel")));
    EXPECT_TRUE(reveal->isEnabled());
    EXPECT_TRUE(recent->isEnabled());
    // Sends the signal a menu gives before opening, which is when the recent list is filled in.
    emit recent->aboutToShow();
    QStringList titles;
    for (QAction *item : recent->actions())
        titles << item->text();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Culto de domingo"), QStringLiteral("Final")}));

    // Ctrl+S with no project open asks for a file, as "Salvar projeto como…" does.
    controller().project().setUrl(QUrl());
    bool asked = false;
    QTimer poll;
    // Runs inside the loop of the save dialog, which blocks the trigger below; hence it is started
    // first. Rejecting the panel stands for an operator who cancels, and the project must then
    // still have no file.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *panel = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            asked = true;
            panel->reject();
        }
    });
    poll.start(5);
    command(QStringLiteral("Salvar projeto"))->trigger();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(controller().project().url().isEmpty());
}

TEST_F(Window, LiveAndRecordTitlesFollowTheirState)
{
    controller().stream().setLive(true);
    controller().stream().setRecording(true);
    // The lookup itself is the check: the stop titles are found only while the menu shows them,
    // and the start titles only after the state has gone back.
    EXPECT_NE(command(QStringLiteral("Encerrar transmissão…")), nullptr);
    EXPECT_NE(command(QStringLiteral("Parar gravação")), nullptr);
    controller().stream().setLive(false);
    controller().stream().setRecording(false);
    EXPECT_NE(command(QStringLiteral("Iniciar transmissão (NO AR)")), nullptr);
    EXPECT_NE(command(QStringLiteral("Gravar")), nullptr);
}

TEST_F(Window, InspectorCommandFlipsTheStoredSettingAndItsTitle)
{
    // The pointer is kept for the rest of the test, because after the trigger the action no longer
    // answers to this title.
    QAction *hide = command(QStringLiteral("Ocultar painel de configuração"));
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I));
    hide->trigger();
    EXPECT_FALSE(view().showInspector());
    EXPECT_EQ(hide->text(), QStringLiteral("Mostrar painel de configuração"));
    // Moves the slide to its time of 180 ms at once, so the test does not wait for the animation.
    // The panel is expected to be hidden once it has slid out, not at the moment of the command.
    window().findChild<ContentView *>()->inspectorSlide()->setCurrentTime(180); // slid out
    EXPECT_FALSE(window().findChild<QWidget *>(QStringLiteral("inspector"))->isVisible());
    hide->trigger();
    EXPECT_TRUE(view().showInspector());
    EXPECT_EQ(hide->text(), QStringLiteral("Ocultar painel de configuração"));
}

TEST_F(Window, RemoteControlCommandOpensItsSettingsAndShowsTheInspector)
{
    // Hides the panel first, so that its being visible at the end is the work of the remote
    // control command and not the state it started with.
    command(QStringLiteral("Ocultar painel de configuração"))->trigger();
    command(QStringLiteral("Controle pelo celular e PIN…"))->trigger();
    EXPECT_EQ(view().pageRaw(), QStringLiteral("settings"));
    EXPECT_TRUE(view().value(QStringLiteral("inspetor.cfg.controle")).toBool());
    EXPECT_TRUE(view().showInspector());
    EXPECT_TRUE(window().findChild<QWidget *>(QStringLiteral("inspector"))->isVisible());
}

TEST_F(Window, PageKeysAreAltWithADigit)
{
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), settle));
    // The digits follow the order of the pages: 4 is the church page and 1 the graphics page.
    // Going back to 1 proves a change in both directions.
    QTest::keyClick(&window(), Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(view().pageRaw(), QStringLiteral("church"));
    QTest::keyClick(&window(), Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(view().pageRaw(), QStringLiteral("gc"));
}

TEST_F(Window, AboutChosenTwiceShowsOneWindow)
{
    command(QStringLiteral("Sobre o Tavrixel"))->trigger();
    command(QStringLiteral("Sobre o Tavrixel"))->trigger();
    int shown = 0;
    // Counts visible top-level windows by title, so a second window would be found even if the
    // shared one stayed single.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Sobre o Tavrixel"))
            ++shown;
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(AboutWindow::shared().size(), QSize(540, 420));
    // The window is shared by the whole process, so it is closed here and not left open for the
    // next test.
    AboutWindow::shared().close();
}

} // namespace

namespace {

TEST_F(Window, EveryMenuCommandShowsItsShortcutWhereverTheMenuOpens)
{
    // Some desktops ask Qt to hide shortcuts in menus not opened from the bar.
    QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, true);
    int withKeys = 0;
    for (QAction *top : window().menuBar()->actions())
        for (QAction *a : top->menu()->actions()) {
            // Separators and commands without a key have nothing to show, so they are neither
            // checked nor counted.
            if (a->isSeparator() || a->shortcut().isEmpty())
                continue;
            ++withKeys;
            EXPECT_TRUE(a->isShortcutVisibleInContextMenu()) << a->text().toStdString();
        }
    // A lower limit for the number of commands looked at, so the loop cannot pass because the
    // menus came back nearly empty.
    EXPECT_GE(withKeys, 31);
    // The attribute belongs to the whole application, so it is put back for the tests that follow.
    QCoreApplication::setAttribute(Qt::AA_DontShowShortcutsInContextMenus, false);
}

// With the cursor in a text field, the keys the field edits with edit the
// text; the menu commands on those keys do not run. Other commands still do.
TEST_F(Window, EditingKeysInATextFieldEditTheTextAndLeaveTheAirAlone)
{
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), settle));
    ItemEditor *editor = nullptr;
    // The predicate also stores the editor it finds, so the pointer is filled as soon as a visible
    // one exists. The assert after it covers the case where the wait ran out.
    QTest::qWaitFor([&] {
        for (ItemEditor *e : window().findChildren<ItemEditor *>())
            if (e->isVisible())
                editor = e;
        return editor != nullptr;
    }, settle);
    ASSERT_NE(editor, nullptr);
    QLineEdit *title = editor->titleField();
    // The crawl is switched on as an indicator: Ctrl+1 would toggle it off and Ctrl+Backspace
    // would clear everything, so its staying on shows that neither command got the key.
    controller().lowerThirdsController().toggleCrawl();
    ASSERT_TRUE(controller().layers().crawlOn());
    title->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->hasFocus(); }, settle));
    // Gives the keys a text to work on, with the cursor at its end, so the deleting keys have
    // something to delete.
    title->setText(QStringLiteral("Maria Souza"));
    title->setCursorPosition(title->text().size());

    struct Key {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    for (const Key &k : {Key{"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier},
                         Key{"Ctrl+1", Qt::Key_1, Qt::ControlModifier},
                         Key{"Ctrl+A", Qt::Key_A, Qt::ControlModifier},
                         Key{"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier},
                         Key{"Ctrl+Shift+Left", Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier},
                         Key{"Ctrl+Delete", Qt::Key_Delete, Qt::ControlModifier},
                         Key{"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier}}) {
        SCOPED_TRACE(k.what);
        QTest::keyClick(title, k.key, k.mods);
        EXPECT_TRUE(controller().layers().crawlOn()) << "no layer command ran";
    }
    // Ctrl+Backspace deletes the last word.
    title->setText(QStringLiteral("Maria Souza"));
    // End puts the cursor after the last word, whatever the keys before left behind. The word goes
    // and the blank in front of it stays, so the key was used by the field and did not just
    // vanish.
    QTest::keyClick(title, Qt::Key_End);
    QTest::keyClick(title, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(title->text(), QStringLiteral("Maria "));
    EXPECT_TRUE(controller().layers().crawlOn());

    // The crawl text editor (in its settings section) is a field too.
    window().findChild<InspectorSection *>(QStringLiteral("inspetor.gc.letreiro"))->setOpen(true);
    // Searched for after its section has been opened, because the content of a closed section is
    // built at its first opening.
    auto *crawlText = window().findChild<QPlainTextEdit *>();
    ASSERT_NE(crawlText, nullptr);
    crawlText->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return crawlText->hasFocus(); }, settle));
    QTest::keyClick(crawlText, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_TRUE(controller().layers().crawlOn());

    // A command on other keys still works from a field: Ctrl+Enter takes.
    title->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return title->hasFocus(); }, settle));
    ASSERT_TRUE(controller().lowerThirds().selection().has_value());
    // Copied before the key, since a take may change the selection; the id on air is then compared
    // with the one that was selected when the key went down.
    const QUuid selected = *controller().lowerThirds().selection();
    QTest::keyClick(title, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(controller().lowerThirds().onAirID(), selected);
    // Outside a field Ctrl+Backspace is "Limpar tudo" again.
    window().setFocus();
    // The focus goes to a widget that edits no text, and the test waits until it has it. The same
    // key as above now has to reach the menu command, which is seen by the crawl going off.
    QWidget *plain = window().centralWidget();
    plain->setFocusPolicy(Qt::StrongFocus);
    plain->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return plain->hasFocus(); }, settle));
    QTest::keyClick(plain, Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_FALSE(controller().layers().crawlOn());
}

// "abertura.mov": a readable picture (an unreadable one is reported in a
// dialog of its own), padded so that copying it takes a while; its path,
// or empty when it could not be written.
QString slowToCopyMedia()
{
    // The content decides, not the ending: the file begins with a complete small PNG, and the
    // zeros after it lie beyond the end of the picture. 24 << 20 is 25,165,824 bytes, which the
    // progress dialog has to show as 25,2 MB. The file is closed when this function ends, so the
    // path it returns is ready to be copied.
    QFile video(test::freshFolder(QStringLiteral("fontes")) + QStringLiteral("/abertura.mov"));
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    if (!video.open(QIODevice::WriteOnly) || !picture.save(&video, "PNG")
        || video.write(QByteArray(24 << 20, '\0')) != (24 << 20))
        return {};
    return video.fileName();
}

// A long media copy shows its file, bytes and progress, and "Cancelar" stops
// the save; the window keeps handling events meanwhile.
TEST_F(Window, MediaCopyShowsItsProgressAndCancelarStopsTheSave)
{
    MediaCopyDialog *dialog = window().mediaCopyDialog();
    ASSERT_NE(dialog, nullptr);
    // Shows the dialog without the usual delay, so that even a quick copy is seen.
    dialog->setShowAfter(0);
    const QString video = slowToCopyMedia();
    ASSERT_FALSE(video.isEmpty());
    // The file comes into the project as its logo, which makes it one of the media that a save has
    // to copy.
    controller().layers().setLogoPath(video);

    struct Seen {
        QString file, bytes;
        int permille;
    };
    std::vector<Seen> seen;
    bool cancelOnFirstReport = false;
    // Looks at the dialog on each change of the project state. Reports before the dialog is
    // visible or before a file is named are left out, so every entry in seen describes a copy
    // under way.
    QObject::connect(&controller().project(), &ProjectState::changed, dialog, [&] {
        const auto copy = controller().projectController().mediaCopyUnderWay();
        if (!dialog->isVisible() || !copy || copy->file.isEmpty())
            return;
        seen.push_back({dialog->fileText(), dialog->bytesText(), dialog->permille()});
        // Clicks inside a report, so the cancel comes while the copy is running. The button is
        // tested first, as it may already have been pressed in an earlier report.
        if (cancelOnFirstReport && dialog->cancelButton()->isEnabled())
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    });

    const QString project = test::freshFolder(QStringLiteral("salvar")) + QStringLiteral("/Culto.tavrixel");
    ASSERT_TRUE(test::saveProject(controller(), QUrl::fromLocalFile(project)));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().file, QStringLiteral("Arquivo: abertura.mov"));
    // The number before "de" depends on how far the copy was at the first report, so just the end
    // of the text is compared, with the decimal comma of Brazilian Portuguese.
    EXPECT_TRUE(seen.front().bytes.endsWith(QStringLiteral("de 25,2 MB copiados"))) << seen.front().bytes.toStdString();
    EXPECT_EQ(seen.back().permille, 1000);
    EXPECT_FALSE(dialog->isVisible());

    seen.clear();
    // The second save goes to another project file, so the media have to be copied again and there
    // is a copy to cancel.
    cancelOnFirstReport = true;
    const QString other = test::freshFolder(QStringLiteral("salvar")) + QStringLiteral("/Outro.tavrixel");
    EXPECT_FALSE(test::saveProject(controller(), QUrl::fromLocalFile(other)));
    EXPECT_FALSE(seen.empty());
    EXPECT_FALSE(dialog->isVisible());
    // A cancelled save leaves nothing behind: neither the project file nor the folder for its
    // media, and the open project is still the one saved before.
    EXPECT_FALSE(QFileInfo::exists(other));
    EXPECT_FALSE(QFileInfo::exists(ProjectFile::mediaFolder(other)));
    EXPECT_EQ(controller().errorMessage(), QStringLiteral("O projeto não foi salvo: a cópia das mídias foi cancelada."));
    EXPECT_EQ(controller().project().url(), QUrl::fromLocalFile(project));
}

// "Salvar" at quit starts the media copy; the quit waits for it, is refused
// while it runs, and goes on by itself once the project is saved.
TEST_F(Window, QuitWithUnsavedMediaGoesOnOnceTheCopyHasSavedTheProject)
{
    const QString video = slowToCopyMedia();
    ASSERT_FALSE(video.isEmpty());
    const QString project = test::freshFolder(QStringLiteral("sair")) + QStringLiteral("/Culto.tavrixel");
    controller().project().setUrl(QUrl::fromLocalFile(project));
    controller().layers().setLogoPath(video);
    controller().stream().setLive(true);
    // Choosing the logo has to have marked the project as changed; without that the quit would not
    // ask about saving and nothing would be copied.
    ASSERT_TRUE(controller().project().dirty());

    // Three answers for two expected questions. The last one is a spare: if the second close or
    // the quit that goes on by itself asked again, the box would be answered and the comparison of
    // texts below would show it.
    ModalAnswers answers({QStringLiteral("Sim"), QStringLiteral("Salvar"), QStringLiteral("Sim")});
    EXPECT_FALSE(window().close());
    ASSERT_TRUE(controller().projectController().mediaCopyUnderWay());
    // A second attempt while the copy runs is refused without a question; the operator is told in
    // the status line.
    EXPECT_FALSE(window().close());
    EXPECT_EQ(controller().sdi().status(), QStringLiteral("Aguarde: as mídias do projeto ainda estão sendo copiadas."));
    EXPECT_TRUE(window().isVisible());

    // No further close is called here. The window has to disappear because the saved project lets
    // the waiting quit go on, and the bound is longer because a whole copy lies in between.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window().isVisible(); }, 120000));
    EXPECT_EQ(answers.texts, (QStringList{QStringLiteral("Sair com a transmissão/gravação em andamento?"),
                                          QStringLiteral("Salvar as alterações em \"Culto\"?")}));
    EXPECT_TRUE(QFileInfo::exists(project));
    EXPECT_FALSE(controller().project().dirty());
}

// Qt's file list dates its entries with the desktop's locale (English or C
// here): the dialogs show them Brazilian all the same, in folder and file
// pickers alike, and the desktop's numbers stay as they are.
TEST_F(Window, FileDialogDatesAreBrazilianWhateverTheDesktopLocale)
{
    const QString here = test::freshFolder(QStringLiteral("datas"));
    QFile note(here + QStringLiteral("/roteiro.txt"));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    // Day 14 cannot be read as a month and hour 23 is not the same in a twelve-hour clock, so the
    // Brazilian form cannot agree with an English one by chance.
    const QDateTime stamp(QDate(2026, 12, 14), QTime(23, 19));
    // The time is set on the open file, after which nothing more is written to it, so it stays as
    // the modification time.
    ASSERT_TRUE(note.setFileTime(stamp, QFileDevice::FileModificationTime));
    note.close();
    QDir(here).mkpath(QStringLiteral("Culto"));
    // A folder cannot be opened as a QFile, so its time is set with the system call, given once
    // for the access and once for the modification time.
    const timeval times[2] = {{static_cast<time_t>(stamp.toSecsSinceEpoch()), 0},
                              {static_cast<time_t>(stamp.toSecsSinceEpoch()), 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(here + QStringLiteral("/Culto")).constData(), times), 0);
    // The expected text is made by Qt from the Brazilian locale itself, so the test does not
    // depend on the exact form that the installed Qt uses for short dates.
    const QString brazilian = QLocale(QLocale::Portuguese, QLocale::Brazil).toString(stamp, QLocale::ShortFormat);
    for (const auto &[name, mode] : {std::pair{"arquivo", QFileDialog::ExistingFile}, {"pasta", QFileDialog::Directory}}) {
        SCOPED_TRACE(name);
        QFileDialog dialog(nullptr, QStringLiteral("Abrir"), here);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setFileMode(mode);
        dialog.setViewMode(QFileDialog::Detail);
        // open() shows the dialog and returns at once, unlike exec, so the test can go on and
        // search the list.
        dialog.open();
        auto *view = dialog.findChild<QTreeView *>();
        ASSERT_NE(view, nullptr);
        const QString entry = mode == QFileDialog::Directory ? QStringLiteral("Culto") : QStringLiteral("roteiro.txt");
        QString shown;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            // Runs again until the entry has appeared, as the folder is read in the background.
            // The name stands in column 0 and the modification date in column 3 of Qt's file list.
            const QAbstractItemModel *list = view->model();
            for (int row = 0; row < list->rowCount(view->rootIndex()); ++row)
                if (list->index(row, 0, view->rootIndex()).data().toString() == entry)
                    shown = list->index(row, 3, view->rootIndex()).data().toString();
            return !shown.isEmpty();
        }, settle));
        EXPECT_EQ(shown, brazilian);
        dialog.reject();
    }
    // The other side of the rule: the dates are changed for the dialogs alone, so numbers read and
    // written through the system or C locale keep their decimal point.
    EXPECT_EQ(QLocale::system().decimalPoint(), QStringLiteral("."));
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

TEST_F(Window, QtsOwnDialogsAndButtonsSpeakPortuguese)
{
    QFileDialog dialog(&window(), QStringLiteral("Abrir projeto do Tavrixel"));
    // Keeps Qt from handing over to the desktop's own dialog, whose labels could not be found as
    // child widgets.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList texts;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text().remove('&');
    for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        texts << button->text().remove('&') << button->toolTip();
    for (QHeaderView *header : dialog.findChildren<QHeaderView *>())
        for (int column = 0; header->model() && column < header->model()->columnCount(); ++column)
            texts << header->model()->headerData(column, header->orientation()).toString();
    // Here the colons are kept and the mnemonic marks were removed above, so "Look in:" is
    // compared with its colon.
    for (const char *english : {"Look in:", "File name:", "Files of type:", "Cancel", "Open", "Back", "Forward",
                                "Parent Directory", "Create New Folder", "List View", "Detail View", "Name",
                                "Size", "Type", "Date Modified"})
        EXPECT_FALSE(texts.contains(QString::fromLatin1(english))) << english << " | " << texts.join('|').toStdString();
    // At least one translated button has to be there; a list without texts would pass the loop
    // above.
    EXPECT_TRUE(texts.contains(QStringLiteral("Cancelar"))) << texts.join('|').toStdString();
    EXPECT_EQ(QLocale().language(), QLocale::Portuguese);
}

} // namespace

namespace {

// Words of Qt's own English that must never reach the operator.
bool looksEnglish(const QString &text)
{
    static const QStringList words{"the", "and", "Cancel", "Open", "Save", "File", "Settings", "Error", "Loading",
                                   "Add", "Delete", "Edit", "Start", "Stop", "Close", "Help", "Yes",
                                   "Name", "Unknown", "Warning", "Apply", "Select", "Browse", "Output", "Input",
                                   "Sources", "Destinations", "Quality", "Recording", "Streaming", "Untitled"};
    // Splits at everything that is not a letter of some alphabet, so accented letters stay inside
    // their word. "Open…" gives the word "Open" and is caught, while "Editar" is a word of its own
    // and does not count as "Edit". The comparison keeps upper and lower case apart.
    const QStringList tokens = text.split(QRegularExpression(QStringLiteral("[^\\p{L}]+")), Qt::SkipEmptyParts);
    for (const QString &t : tokens)
        if (words.contains(t))
            return true;
    return false;
}

// Whether the operator can see all of `w`: inside the window, or inside a
// scroll area that scrolls to it; and never squeezed below its own minimum.
QString cutOff(QWidget *w, QWidget *window)
{
    // One pixel is allowed for rounding. Scroll areas are left out, as they may be smaller than
    // their content. An empty result means that nothing is wrong; otherwise the text is the reason
    // for a failure message.
    if (w->width() < w->minimumSizeHint().width() - 1 && !qobject_cast<QAbstractScrollArea *>(w))
        return QStringLiteral("squeezed %1 < %2").arg(w->width()).arg(w->minimumSizeHint().width());
    const QRect inWindow(w->mapTo(window, QPoint()), w->size());
    if (window->rect().contains(inWindow))
        return {};
    // Climbs through the parents looking for the viewport of a scroll area. A widget below one can
    // be brought into view even if its rectangle now lies outside the window.
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(up->parentWidget()); scroll && up == scroll->viewport())
            return {}; // scrolled into view when needed
    return QStringLiteral("outside the window");
}

TEST_F(Window, EveryPageByKeyAndButtonAtBothSizesWithNothingCutOffAndNoEnglish)
{
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), settle));
    // In the order of the keys Alt+1 to Alt+7: entry i is the page that Alt+(i + 1) must open. The
    // same words name the page widgets and their buttons.
    const char *raws[] = {"gc", "football", "media", "church", "audio", "stream", "settings"};
    for (const QSize size : {QSize(1440, 900), QSize(1920, 1080)}) {
        window().resize(size);
        QCoreApplication::processEvents();
        for (int i = 0; i < 7; ++i) {
            const QString raw = QString::fromLatin1(raws[i]);
            SCOPED_TRACE((raw + QStringLiteral(" %1x%2").arg(size.width()).arg(size.height())).toStdString());
            // Starts each round from the graphics page, so on the following pages the key really
            // has to change something.
            view().setValue(QStringLiteral("tvx.page"), QStringLiteral("gc"));
            QTest::keyClick(&window(), Qt::Key(Qt::Key_1 + i), Qt::AltModifier);
            EXPECT_EQ(view().pageRaw(), raw);
            auto *button = window().findChild<QAbstractButton *>(QStringLiteral("pageButton.") + raw);
            ASSERT_NE(button, nullptr);
            // Goes on to the next page, and from the last one round to the first by the remainder
            // of 7, so the click on the button has to bring the page back by itself.
            QTest::keyClick(&window(), Qt::Key(Qt::Key_1 + (i + 1) % 7), Qt::AltModifier);
            button->click();
            EXPECT_EQ(view().pageRaw(), raw);
            QCoreApplication::processEvents();
            auto *page = window().findChild<QWidget *>(QStringLiteral("page.") + raw);
            ASSERT_NE(page, nullptr);
            EXPECT_TRUE(page->isVisible());
            for (QWidget *w : window().centralWidget()->findChildren<QWidget *>()) {
                if (!w->isVisible())
                    continue;
                const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w) ||
                                     qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w);
                // A spin box's own field is sized by the box.
                if (!control || qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
                    continue;
                // Collects what a control can tell the operator, including choices that are not
                // selected now and the hint of an empty field, since English could hide in either.
                QStringList texts{w->toolTip()};
                if (auto *b = qobject_cast<QAbstractButton *>(w))
                    texts << b->text();
                if (auto *l = qobject_cast<QLabel *>(w))
                    texts << l->text();
                if (auto *e = qobject_cast<QLineEdit *>(w))
                    texts << e->placeholderText();
                if (auto *box = qobject_cast<QComboBox *>(w))
                    for (int k = 0; k < box->count(); ++k)
                        texts << box->itemText(k);
                for (const QString &t : texts)
                    EXPECT_FALSE(looksEnglish(t)) << t.toStdString();
                // The reason comes back as text, so the failure names both the control and what is
                // wrong with it.
                const QString why = cutOff(w, window().centralWidget());
                EXPECT_TRUE(why.isEmpty()) << w->metaObject()->className() << " \"" << texts.join(" | ").toStdString()
                                           << "\": " << why.toStdString();
            }
            shootScreen(window(), QStringLiteral("%1x%2-%3.png").arg(size.width()).arg(size.height()).arg(raw));
        }
    }
}

} // namespace

namespace {

// A squad whose names run long, as typed by hand: the live desk keeps every
// control inside its column at the window's own size with the inspector
// open, and at full HD. The pickers cut a long name and tell it whole in
// their list and tooltip.
TEST_F(Window, FootballDeskWithLongNamesKeepsEveryControlInItsColumnAtBothSizes)
{
    const QString longName = QStringLiteral("Maximiliano Guilherme de Alcântara Albuquerque Nascimento Júnior");
    Match m = controller().football().match();
    for (Team *team : {&m.home, &m.away})
        for (int i = 0; i < 14; ++i) {
            // Fourteen players per team: indexes 0 to 10 start and 11 to 13 are on the bench.
            // Every third name is a very long one and the others are merely long, with a number
            // that tells them apart.
            Player p;
            p.number = i + 1;
            p.name = i % 3 == 0 ? longName : QStringLiteral("Bartolomeu Fernandes de Oliveira Castro %1").arg(i);
            p.starter = i < 11;
            team->players.push_back(p);
        }
    controller().football().setMatch(m);
    // Taken from the controller after setMatch, so the id is the one the match now holds. Indexing
    // is safe to read here because the squad was filled just above.
    const Player scorer = controller().football().match().home.players[0];
    controller().footballController().addGoal(Side::home, scorer.id, EventKind::goal);
    controller().footballController().addCard(Side::home, scorer.id, true);
    // The team is read again after the goal and the card. The change takes a starter, index 3, out
    // for a player from the bench, index 12.
    const Team home = controller().football().match().home;
    controller().footballController().addSubstitutions(Side::home, {{home.players[3].id, home.players[12].id}});
    controller().footballController().addPenalty(Side::home, false);
    // The events above may have put panels on air or raised a message. Both are cleared, so that
    // no alert covers the desk or holds the keyboard when the page key is pressed.
    controller().footballController().hideSportsOverlays();
    controller().setErrorMessage(std::nullopt);

    view().setShowInspector(true);
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), settle));
    QTest::keyClick(&window(), Qt::Key_2, Qt::AltModifier);
    QCoreApplication::processEvents();
    auto *desk = window().findChild<FootballLiveView *>();
    ASSERT_NE(desk, nullptr);
    ASSERT_TRUE(window().findChild<QWidget *>(QStringLiteral("inspector"))->isVisible());
    QScrollArea *column = nullptr;
    // Climbs from the desk until a scroll area is met: the column whose width the controls have to
    // keep to.
    for (QWidget *up = desk->parentWidget(); up && !column; up = up->parentWidget())
        column = qobject_cast<QScrollArea *>(up);
    ASSERT_NE(column, nullptr);

    for (const QSize size : {QSize(1440, 860), QSize(1920, 1080)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window().resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window().size() == size; }, settle));
        QCoreApplication::processEvents();
        // The viewport's width is the limit, not the area's, as a vertical scroll bar takes its
        // part from the area.
        const int right = column->viewport()->width();
        EXPECT_LE(column->widget()->width(), right) << "the desk is wider than its column";
        QStringList seen;
        for (QWidget *w : desk->findChildren<QWidget *>()) {
            if (!w->isVisible() || !(qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w)))
                continue;
            auto *b = qobject_cast<QAbstractButton *>(w);
            const QString what = QString::fromLatin1(w->metaObject()->className()) + " \"" +
                                 (b ? b->text() + "|" + b->toolTip() : w->toolTip()) + "\"";
            seen << (b ? b->text() + b->toolTip() : QString());
            const int x = w->mapTo(column->viewport(), QPoint()).x();
            EXPECT_GE(x, 0) << what.toStdString();
            EXPECT_LE(x + w->width(), right) << what.toStdString() << " is cut off";
            EXPECT_GE(w->width(), w->minimumSizeHint().width() - 1) << what.toStdString() << " is squeezed";
        }
        // These texts belong to the cards, the substitutions, the penalties and the log of events.
        // Finding them shows that those parts were on the desk while its widths were checked.
        for (const char *named : {"Vermelho", "Os dois", "Todos", "Perdeu", "Desfazer última cobrança",
                                  "Mostrar de novo no ar", "Apagar lance (gols voltam o placar)"})
            EXPECT_TRUE(seen.join('|').contains(QString::fromUtf8(named))) << named;
        shootScreen(window(), QStringLiteral("%1x%2-futebol-nomes-longos.png").arg(size.width()).arg(size.height()));
    }

    // The goal picker and the substitution pickers cut the name, and tell it whole.
    window().resize(1440, 860);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().width() == 1440; }, settle));
    auto *picker = qobject_cast<NamePicker *>(desk->playerPicker());
    ASSERT_NE(picker, nullptr);
    desk->setPlayerID(scorer.id);
    EXPECT_TRUE(picker->currentText().endsWith(longName));
    EXPECT_LE(picker->fontMetrics().horizontalAdvance(picker->shownText()), picker->width());
    // Sets the width directly, past the layout. No events are processed before the checks that
    // follow, so the layout does not widen the picker again in between.
    picker->resize(160, picker->height());  // as narrow as a squeezed column makes it
    EXPECT_TRUE(picker->shownText().endsWith(QStringLiteral("…"))) << picker->shownText().toStdString();
    EXPECT_LE(picker->fontMetrics().horizontalAdvance(picker->shownText()), picker->width());
    // The tooltip is asked for by sending the event a resting mouse would cause, so a tooltip
    // filled in at that moment is seen too.
    QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), picker->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(picker, &hover);
    EXPECT_EQ(picker->toolTip(), picker->currentText());
    QToolTip::hideText();
    EXPECT_EQ(picker->itemData(picker->currentIndex(), Qt::ToolTipRole).toString(), picker->currentText());
    const QList<NamePicker *> subs = desk->substitutionBox()->findChildren<NamePicker *>();
    EXPECT_EQ(subs.size(), 6);
    picker->showPopup();
    QAbstractItemView *list = picker->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, settle));
    // The list may be wider than the picker. sizeHintForColumn is the room that the widest entry
    // asks for, so the names are readable in the list even when the closed picker cuts them.
    EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0)) << "the list shows each name whole";
    picker->hidePopup();

    // The squads: a long position or name is cut with "…" and told whole in its tooltip.
    m = controller().football().match();
    // The position is stored in the match before the squads tab is opened, so the row is shown
    // with the long text.
    m.home.players[1].position = QStringLiteral("Lateral-direito");
    controller().football().setMatch(m);
    auto *center = window().findChild<FootballCenterView *>();
    ASSERT_NE(center, nullptr);
    center->setTab(1);
    QCoreApplication::processEvents();
    // The squads view is there once its tab has been shown, so it is asked for after setTab and
    // the events.
    ASSERT_NE(center->teamsView(), nullptr);
    QStringList positions;
    for (PlayerRow *row : center->teamsView()->findChildren<PlayerRow *>()) {
        for (QLineEdit *field : {row->position(), row->name()}) {
            if (!field->isVisible() || field->text().isEmpty())
                continue;
            auto *cut = qobject_cast<ElidedLineEdit *>(field);
            ASSERT_NE(cut, nullptr);
            const QString shown = cut->shownText();
            if (field == row->position())
                positions << shown;
            // Either whole or visibly cut: the ellipsis tells the operator that there is more, and
            // the tooltip holds the rest.
            EXPECT_TRUE(shown == field->text() || shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
            EXPECT_LE(field->fontMetrics().horizontalAdvance(shown), field->width()) << shown.toStdString();
            EXPECT_EQ(field->toolTip(), field->text());
        }
    }
    // At least one position must really have been cut, or the checks above would have seen short
    // texts only.
    EXPECT_TRUE(positions.join('|').contains(QStringLiteral("…"))) << positions.join('|').toStdString();
    shootScreen(window(), QStringLiteral("1440x860-futebol-elenco.png"));
    center->setTab(0);
}

} // namespace

namespace {

// Whether the screen shows `w` itself where it stands, not a window over it
// (only a real X server composes the screen).
bool inFront(QWidget *w)
{
    // For a top-level widget the geometry is in screen coordinates, so the function is meant for
    // windows and dialogs, not for controls inside them.
    const QRect at = w->geometry();
    const QImage seen = w->screen()->grabWindow(0, at.x(), at.y(), at.width(), at.height()).toImage().convertToFormat(QImage::Format_RGB32);
    // Both pictures are brought to the same format without transparency, so that equal colours
    // give equal pixel values. Different sizes count as not in front, and the loops below then
    // need no bounds of their own.
    const QImage own = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (seen.size() != own.size())
        return false;
    qint64 same = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            same += seen.pixel(x, y) == own.pixel(x, y);
    // Nine tenths of the pixels have to agree, which leaves room for a cursor or a changing
    // detail. For a box of 400 by 200 that is 72,000 of 80,000. The products are 64-bit.
    return same * 10 >= qint64(own.width()) * own.height() * 9;
}

// A message ready before the window is on screen (the state file's repairs)
// comes up in front of it with the keyboard, as any dialog does; once it is
// closed the window has the keyboard again: a page key works without a click.
TEST(Dialogs, AStartUpAlertIsInFrontWithTheKeyboardAndGivesItBackWhenClosed)
{
    QApplication::setQuitOnLastWindowClosed(false);
    QSettings().clear();
    AppController::Services services;
    services.stateFile = test::freshFolder(QStringLiteral("janela-alerta")) + QStringLiteral("/estado.json");
    QFile state(services.stateFile);
    ASSERT_TRUE(state.open(QIODevice::WriteOnly));
    // A word where the state expects a number: reading this file makes the application repair it
    // and report that, so a message is waiting before the window is shown.
    state.write(R"({"crawlSpeed": "muito"})");
    state.close();
    TavrixelApp app(services);
    app.launch();
    MainWindow &window = *app.window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, settle));
    QMessageBox *alert = window.errorAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(alert, settle));
    // The transient parent tells the window manager that the alert belongs to the main window and
    // is to be kept above it.
    EXPECT_EQ(alert->windowHandle()->transientParent(), window.windowHandle());
    EXPECT_TRUE(QTest::qWaitForWindowActive(alert, settle));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == alert->windowHandle(); }, settle))
        << (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->title().toStdString() : "nenhuma");
    // The pixels of the screen can be compared only where a real X server puts the windows
    // together; on other platforms the focus checks above have to do.
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        EXPECT_TRUE(QTest::qWaitFor([&] { return inFront(alert); }, settle)) << "the alert is under the window";

    alert->button(QMessageBox::Ok)->click();
    // Checked in two steps: the window is active again, and the application's focus window is the
    // main window. The page key after it is the practical proof.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window, settle));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, settle));
    // With no widget named, the key goes where the keyboard is.
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_4, Qt::AltModifier);
    EXPECT_EQ(app.viewSettings()->pageRaw(), QStringLiteral("church"));

    // A question asked later (any dialog) is in front too, and gives the keyboard back.
    bool asked = false;
    // Posted before confirm is called, which blocks until the box is closed. If the box is
    // missing, the assert leaves just this lambda and asked stays false for the check after the
    // call.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowHandle()->transientParent(), window.windowHandle());
        asked = QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == box->windowHandle(); }, settle);
        // The last button closes the box, whatever its title, and ends the blocking call below.
        box->buttons().constLast()->click();
    });
    app.controller()->confirm(QStringLiteral("Encerrar a transmissão?"), QString());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }, settle));
    QTest::keyClick(static_cast<QWidget *>(nullptr), Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(app.viewSettings()->pageRaw(), QStringLiteral("gc"));
    app.terminate();
}

// Where a scroll area holding `w` hides part of it sideways with no scroll
// bar to bring it into view; empty when none does.
QString cutSideways(QWidget *w)
{
    // Looks at every scroll area around the widget, not only the nearest. One whose horizontal bar
    // is visible is passed over, because the operator can scroll there. Example: a control at 600
    // with width 120 in a viewport of 700 ends at 720, past 701, and is reported.
    for (QWidget *up = w->parentWidget(); up; up = up->parentWidget()) {
        auto *scroll = qobject_cast<QAbstractScrollArea *>(up->parentWidget());
        if (!scroll || up != scroll->viewport() || scroll->horizontalScrollBar()->isVisible())
            continue;
        const int x = w->mapTo(up, QPoint()).x();
        if (x < 0 || x + w->width() > up->width() + 1)
            return QStringLiteral("cut by its column at %1..%2 of %3").arg(x).arg(x + w->width()).arg(up->width());
    }
    return {};
}

// What under `root` the operator cannot see whole, as lines for a failure:
// a control squeezed, out of the window or cut by its column, a button's or
// a line's text cut without "…" and its tooltip, a wrapped text losing lines,
// a scroll area that scrolls sideways with no scroll bar.
QStringList cutOffUnder(QWidget *root, QWidget *window)
{
    // Collects all problems before returning, so one run shows the whole picture of a page.
    // Callers compare the joined text with an empty string, which prints the list when it is not
    // empty.
    QStringList problems;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        // A maximum above 0 means that the content is wider than the area; without a visible bar
        // the operator has no way to reach the rest.
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(w);
            scroll && scroll->horizontalScrollBar()->maximum() > 0 && !scroll->horizontalScrollBar()->isVisible())
            problems << QStringLiteral("%1 scrolls sideways with no scroll bar").arg(w->metaObject()->className());
        // Leaves out parts that belong to another control: scroll bars, which are sliders to Qt,
        // and the inner line fields of spin boxes and pop-ups, which their owners size.
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLabel *>(w) ||
                             qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
                             (qobject_cast<QAbstractSlider *>(w) && !qobject_cast<QScrollBar *>(w)) ||
                             (qobject_cast<QLineEdit *>(w) && !qobject_cast<QAbstractSpinBox *>(w->parentWidget()) &&
                              !qobject_cast<QComboBox *>(w->parentWidget()));
        if (!control)
            continue;
        const QString what = QStringLiteral("%1 \"%2\"").arg(
            QString::fromLatin1(w->metaObject()->className()),
            qobject_cast<QAbstractButton *>(w) ? qobject_cast<QAbstractButton *>(w)->text()
            : qobject_cast<QLabel *>(w)        ? qobject_cast<QLabel *>(w)->text().left(40)
                                               : w->toolTip().left(40));
        // The two checks complete each other: cutOff forgives whatever lies in a scroll area, and
        // cutSideways then looks at those areas.
        for (const QString &why : {cutOff(w, window), cutSideways(w)})
            if (!why.isEmpty())
                problems << QStringLiteral("%1: %2").arg(what, why);
        if (auto *wrapping = qobject_cast<WrappingCheckBox *>(w))
            if (wrapping->heightForWidth(wrapping->width()) > wrapping->height() + 1)
                problems << QStringLiteral("%1 loses lines").arg(what);
        // A cut text is accepted on two conditions: the shown part ends with an ellipsis, and the
        // tooltip holds the whole text. The tiles and the line fields further down are held to the
        // same rule.
        if (auto *cut = qobject_cast<ElidedButton *>(w)) {
            if (cut->shownText() != cut->text() && (!cut->shownText().endsWith(u'…') || cut->toolTip() != cut->text()))
                problems << QStringLiteral("%1 cut without \"…\" and its tooltip").arg(what);
        } else if (auto *tile = qobject_cast<TileButton *>(w)) {
            const QString shown = tile->labelLayout().text;
            if (shown != tile->text() && (!shown.endsWith(u'…') || tile->toolTip() != tile->text()))
                problems << QStringLiteral("%1 cut without \"…\" and its tooltip").arg(what);
        } else if (auto *b = qobject_cast<QAbstractButton *>(w);
                   b && !qobject_cast<WrappingCheckBox *>(w) && b->width() < b->sizeHint().width() - 1) {
            // Reached for plain buttons, which do not shorten their text themselves: narrower than
            // the size hint means that part of the text is lost. One pixel is allowed for
            // rounding.
            problems << QStringLiteral("%1 squeezed %2 < %3").arg(what).arg(b->width()).arg(b->sizeHint().width());
        }
        if (auto *l = qobject_cast<QLabel *>(w); l && l->wordWrap() && l->heightForWidth(l->width()) > l->height() + 1)
            problems << QStringLiteral("%1 loses lines").arg(what);
        if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap() && !l->text().isEmpty()) {
            if (auto *cut = qobject_cast<ElidedLabel *>(l)) {
                // A tooltip may tell more than the line (a card's whole text);
                // a text on more lines is wrapped, not cut.
                const QString shown = cut->shownText();
                // Line breaks from wrapping are turned back into blanks before the comparison, and
                // simplified does the same with blanks in the original. The tooltip needs to begin
                // with the text up to tooltipRoom characters, since the label bounds what it puts
                // there.
                if (QString(shown).replace(u'\n', u' ') != l->text().simplified()
                    && (!shown.endsWith(u'…') || !l->toolTip().startsWith(l->text().left(ElidedLabel::tooltipRoom))))
                    problems << QStringLiteral("%1 cut without \"…\" and its tooltip").arg(what);
            } else if (l->width() < l->sizeHint().width() - 1 && !(l->text().endsWith(u'…') && !l->toolTip().isEmpty())) {
                problems << QStringLiteral("%1 cut %2 < %3").arg(what).arg(l->width()).arg(l->sizeHint().width());
            }
        }
        if (auto *box = qobject_cast<QComboBox *>(w); box && !box->isEditable() && !box->currentText().isEmpty()) {
            if (auto *names = qobject_cast<NamePicker *>(box)) {
                // The picker is tested for its ellipsis alone, as its tooltip may be filled in
                // only when the mouse rests on it.
                if (names->shownText() != box->currentText() && !names->shownText().endsWith(u'…'))
                    problems << QStringLiteral("%1 cut without \"…\"").arg(what);
            } else {
                // An ordinary pop-up draws its text in the part the style leaves beside the arrow,
                // so that rectangle is asked of the style; the widget's full width would let a cut
                // text through.
                QStyleOptionComboBox option;
                option.initFrom(box);
                const QRect field =
                    box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
                if (box->fontMetrics().horizontalAdvance(box->currentText()) > field.width() - 2)
                    problems << QStringLiteral("QComboBox \"%1\" cut").arg(box->currentText());
            }
        }
        // A field with the cursor in it is passed over, because it shows the part around the
        // cursor and not the shortened text.
        if (auto *e = qobject_cast<QLineEdit *>(w); e && !e->hasFocus() && !e->text().isEmpty()) {
            if (auto *cut = qobject_cast<ElidedLineEdit *>(e)) {
                if (cut->shownText() != e->text() && (!cut->shownText().endsWith(u'…') || e->toolTip() != e->text()))
                    problems << QStringLiteral("%1 cut without \"…\" and its tooltip").arg(what);
            } else if (e->fontMetrics().horizontalAdvance(e->text()) > e->contentsRect().width() - 8) {
                problems << QStringLiteral("QLineEdit \"%1\" cut").arg(e->text());
            }
        }
    }
    return problems;
}

// The edit banner over the church preview, the stream page's audio card and
// a long refusal of a destination, at the window's own size and at 1920: all
// whole, no horizontal scrolling, and the card's button opens the audio page.
TEST_F(Window, EditBannerAudioCardAndALongRefusalAreWholeAtBothSizes)
{
    StreamSettings s = controller().stream().settings();
    StreamDestination refused = StreamDestination::make(StreamPlatform::custom);
    refused.name = QStringLiteral("Servidor da igreja");
    refused.enabled = true;
    s.destinations = {refused};
    controller().stream().setSettings(s);
    const QString refusal = QStringLiteral("Servidor recusou: Acesso negado — confira a chave da transmissão, o "
                                           "endereço do servidor e se a conta pode transmitir ao vivo agora");
    // The refusal is set directly as the destination's status, so the long text appears without a
    // server that refuses anything.
    controller().stream().setDestStatus({{refused.id, refusal}});
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), settle));
    QWidget *central = window().centralWidget();
    for (const QSize size : {QSize(1440, 860), QSize(1920, 1050)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window().resize(size);
        test::processEventsUntil([&] { return window().size() == size; }, settle);
        QTest::keyClick(&window(), Qt::Key_4, Qt::AltModifier);
        // Starts editing the countdown's place, which is what brings the banner up; the church
        // page has been opened just before, so the banner to be found is the one over its preview.
        controller().lowerThirdsController().beginEdit(EditTarget::countdown);
        QCoreApplication::processEvents();
        EditBanner *banner = nullptr;
        for (EditBanner *b : window().findChildren<EditBanner *>())
            if (b->isVisible())
                banner = b;
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(banner->text(), "Editando: Contagem regressiva");
        EXPECT_TRUE(central->rect().contains(QRect(banner->mapTo(central, QPoint()), banner->size())));
        EXPECT_EQ(cutOffUnder(banner, central).join(" · ").toStdString(), "");
        for (const char *title : {"Testar animação", "Cancelar", "Aplicar no ar"})
            EXPECT_TRUE(wholeOnScreen(banner->button(QString::fromUtf8(title)))) << title;
        shootScreen(window(), QStringLiteral("%1x%2-edicao.png").arg(size.width()).arg(size.height()));
        // The edit ends before the page changes, so the second round begins it anew at the other
        // size.
        controller().lowerThirdsController().cancelEdit();

        QTest::keyClick(&window(), Qt::Key_6, Qt::AltModifier);
        QCoreApplication::processEvents();
        auto *page = window().findChild<StreamOperationView *>();
        ASSERT_NE(page, nullptr);
        // The range of the scroll bar is tested and not its visibility: a maximum of 0 means that
        // the content is no wider than the page, whether or not a bar would be shown.
        EXPECT_EQ(page->scroll()->horizontalScrollBar()->maximum(), 0) << "the page never scrolls sideways";
        EXPECT_EQ(cutOffUnder(page, central).join(" · ").toStdString(), "");
        // The audio card follows the live control without a gap.
        const int liveEnd = page->live()->mapTo(page, QPoint()).y() + page->live()->height();
        // The free band between the two cards: a live control at 100 with height 200 ends at 300,
        // so a mixer card starting at 312 gives 12. Both positions are taken in the page's
        // coordinates.
        const int below = page->mixer()->mapTo(page, QPoint()).y() - liveEnd;
        EXPECT_LT(below, 80) << "an empty band above the audio card";
        // The quality section's wrapped help keeps every line.
        for (InspectorSection *section : window().findChildren<InspectorSection *>())
            if (section->isVisible() && section->setup().title == QStringLiteral("Qualidade e gravação")) {
                // A section is checked after opening and a turn of the event loop, because its
                // content is built and laid out at that point.
                section->setOpen(true);
                QCoreApplication::processEvents();
                EXPECT_EQ(cutOffUnder(section, central).join(" · ").toStdString(), "");
            }
        // The page may be longer than the window, so the audio card is scrolled into view before
        // it is asked whether it is whole on screen.
        page->scroll()->ensureWidgetVisible(page->mixer()->openAudio());
        QCoreApplication::processEvents();
        EXPECT_TRUE(wholeOnScreen(page->mixer()->openAudio()));
        EXPECT_TRUE(wholeOnScreen(page->mixer()->note()));
        shootScreen(window(), QStringLiteral("%1x%2-transmissao-recusada.png").arg(size.width()).arg(size.height()));
    }
    auto *page = window().findChild<StreamOperationView *>();
    QTest::mouseClick(page->mixer()->openAudio(), Qt::LeftButton);
    EXPECT_EQ(view().pageRaw(), "audio");
    EXPECT_TRUE(window().findChild<QWidget *>(QStringLiteral("page.audio"))->isVisible());
}

// The window on a desktop whose text is Qt's own size (0) or the points
// given: a desktop's 10 or 11 pt text widens every control against Qt's 9.
class WindowAtDesktopText : public Window, public ::testing::WithParamInterface<double> {
protected:
    // The larger font is set before the base SetUp, as the windows made there take their sizes
    // from the application's font. A parameter of 0 leaves the desktop's own size.
    void SetUp() override
    {
        desktop_ = QApplication::font();
        if (GetParam() > 0) {
            QFont larger = desktop_;
            larger.setPointSizeF(GetParam());
            QApplication::setFont(larger);
        }
        Window::SetUp();
    }
    void TearDown() override
    {
        // The reverse order of SetUp: first the application is shut down, then the font is put
        // back, so the next test does not start with the larger text.
        Window::TearDown();
        QApplication::setFont(desktop_);
    }

private:
    QFont desktop_;
};

// A class of its own so that its tests form a suite of their own with their own parameter values,
// while the font handling is inherited.
class FootballPage : public WindowAtDesktopText {};

// The Futebol page with a match typed in full (the clubs' official names, an
// abbreviation as long as a name, long player names, a log and a shoot-out),
// at the window's own size with the settings panel open and at full HD: on
// each tab, the clock stopped and running, each team of the squads, every
// control of the page and of its panel is whole, inside its column, and
// nothing scrolls sideways; a text cut shows "…" and is whole in its tooltip.
TEST_P(FootballPage, IsWholeOnEveryTabAtBothSizesWithThePanelOpen)
{
    Match m = controller().football().match();
    m.home.name = QStringLiteral("Associação Atlética Ponte Preta de Campinas");
    m.away.name = QStringLiteral("Sociedade Esportiva, Recreativa e Cultural União dos Operários de Caxias do Sul");
    // An abbreviation from an older show file: the name typed whole, with no space to break it,
    // longer than the field now takes.
    const QString longShort = QStringLiteral("ASSOCIAÇÃOATLÉTICAPONTEPRETADECAMPINAS");
    // One club has the overlong abbreviation and the other a usual one of six letters, so the same
    // view has to show a cut text beside a whole one.
    m.home.short_ = longShort;
    m.away.short_ = QStringLiteral("CAXIAS");
    for (Team *team : {&m.home, &m.away})
        for (int i = 0; i < 14; ++i) {
            Player p;
            p.number = i + 1;
            p.name = QStringLiteral("Maximiliano Guilherme de Alcântara Albuquerque %1").arg(i + 1);
            p.position = i % 2 ? QStringLiteral("Lateral-direito") : QStringLiteral("Volante");
            p.starter = i < 11;
            team->players.push_back(p);
        }
    controller().football().setMatch(m);
    FootballController &football = controller().footballController();
    const Team home = controller().football().match().home;
    football.addGoal(Side::home, home.players[9].id, EventKind::goal);
    football.addCard(Side::away, controller().football().match().away.players[4].id, false);
    football.addSubstitutions(Side::home, {{home.players[3].id, home.players[12].id}});
    // Ten kicks for one team, seven scored and three missed, make a long shoot-out row at the foot
    // of the desk.
    for (bool scored : {true, false, true, true, false, true, true, false, true, true})
        football.addPenalty(Side::home, scored);
    // A player is picked for each side by id, so the parts of the page that show a chosen player
    // have long names in them.
    controller().football().setPickedPlayer({{Side::home, controller().football().match().home.players[6].id},
                                             {Side::away, controller().football().match().away.players[6].id}});
    football.hideSportsOverlays();
    controller().setErrorMessage(std::nullopt);

    view().setShowInspector(true);
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    QTest::keyClick(&window(), Qt::Key_2, Qt::AltModifier);
    auto *center = window().findChild<FootballCenterView *>();
    ASSERT_NE(center, nullptr);
    QWidget *page = window().findChild<QWidget *>(QStringLiteral("page.football"));
    ASSERT_NE(page, nullptr);
    QWidget *central = window().centralWidget();
    for (const QSize size : {QSize(1440, 860), QSize(1920, 1080)}) {
        window().resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window().size() == size; }, settle));
        // One view of the page: the tab, whether the match clock runs and which team the squads
        // show. The clock matters on tab 0 and the side on tab 1, so four combinations cover both.
        struct Look {
            int tab;
            bool running;
            Side side;
        };
        for (const auto &[tab, running, side] : {Look{0, false, Side::home}, Look{0, true, Side::home},
                                                 Look{1, false, Side::home}, Look{1, false, Side::away}}) {
            SCOPED_TRACE(QStringLiteral("%1x%2 tab %3%4%5 text %6 pt")
                             .arg(size.width()).arg(size.height()).arg(tab)
                             .arg(running ? " running" : "").arg(side == Side::away ? " away" : "")
                             .arg(QApplication::font().pointSizeF()).toStdString());
            center->setTab(tab);
            if (tab == 1) {
                ASSERT_NE(center->teamsView(), nullptr);
                center->teamsView()->setSide(side);
            }
            // The controller offers a toggle and no setter, so it is called only when the state
            // differs from the wanted one; an unconditional call would turn the second and the
            // third look round.
            if (controller().football().match().clockRunning != running)
                football.toggleMatchClock();
            QCoreApplication::processEvents();
            QWidget *inspector = window().findChild<QWidget *>(QStringLiteral("inspector"));
            ASSERT_NE(inspector, nullptr);
            ASSERT_TRUE(inspector->isVisible());
            // Done in every look, since sections may have appeared with the tab. The events
            // processed inside it also lay out the page before it is judged.
            openVisibleSections(inspector);
            EXPECT_EQ(cutOffUnder(page, central).join("\n").toStdString(), "");
            EXPECT_EQ(cutOffUnder(inspector, central).join("\n").toStdString(), "");
            // Covers lists and other scroll areas inside the page and the panel as well, whichever
            // control widened them. Hidden ones are left out because their ranges may be out of
            // date.
            for (QWidget *root : {page, inspector})
                for (auto *scroll : root->findChildren<QAbstractScrollArea *>())
                    if (scroll->isVisible())
                        EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0)
                            << scroll->metaObject()->className() << " scrolls sideways";
            if (tab == 1 && side == Side::home) {
                // Typed in, the field shows what it takes of the text; the scorebug's room.
                QLineEdit *abbrev = nullptr;
                // Found by its placeholder, since the field has no other name to go by. The view
                // shows the home team here, the one with the long abbreviation.
                for (QLineEdit *e : center->teamsView()->findChildren<QLineEdit *>())
                    if (e->placeholderText() == QStringLiteral("Sigla"))
                        abbrev = e;
                auto *cut = qobject_cast<ElidedLineEdit *>(abbrev);
                EXPECT_NE(cut, nullptr) << "the abbreviation is cut with \"…\"";
                if (cut) {
                    EXPECT_TRUE(cut->shownText().endsWith(u'…')) << cut->shownText().toStdString();
                    cut->setFocus();
                    ASSERT_TRUE(QTest::qWaitFor([&] { return cut->hasFocus(); }, settle));
                    // With the keyboard in it the field shows plain text without the ellipsis, and
                    // no more of it than its room: the first room() characters of the
                    // abbreviation.
                    EXPECT_EQ(cut->shownText(), longShort.left(cut->room()));
                    // Gives the keyboard back, so that the field shows its shortened form again in
                    // later looks.
                    cut->clearFocus();
                }
            }
            const QString shot = QStringLiteral("%1x%2-%3pt-futebol-")
                                     .arg(size.width()).arg(size.height()).arg(QApplication::font().pointSizeF());
            shootScreen(window(), shot + QStringLiteral("%1%2%3.png")
                                      .arg(tab == 0 ? "ao-vivo" : "elenco")
                                      .arg(running ? "-rodando" : "")
                                      .arg(side == Side::away ? "-visitante" : ""));
            if (tab == 0) {
                FootballLiveView *desk = center->liveView();
                ASSERT_NE(desk, nullptr);
                EXPECT_EQ(desk->startButton()->text(), running ? "Pausar" : "Iniciar");
                // The abbreviations on the score badges and over the statistics: the usual
                // one whole, the long one cut with "…", neither over its neighbour.
                QList<QLabel *> badges;
                for (ScoreStepper *stepper : desk->findChildren<ScoreStepper *>())
                    badges << stepper->badge();
                QList<QLabel *> headers;
                for (QLabel *l : desk->statsBox()->findChildren<QLabel *>())
                    if (l->text() == longShort || l->text() == QStringLiteral("CAXIAS"))
                        headers << l;
                // Two badges and two headers are asserted because the pairs below are built by
                // index.
                ASSERT_EQ(badges.size(), 2);
                ASSERT_EQ(headers.size(), 2);
                // The badges are compared through their parents, so the whole stepper around each
                // counts; the headers are compared themselves. All rectangles are in the central
                // widget's coordinates, as their parents differ.
                for (const auto &[one, other] : {std::pair{badges[0]->parentWidget(), badges[1]->parentWidget()},
                                                 std::pair<QWidget *, QWidget *>{headers[0], headers[1]}})
                    EXPECT_FALSE(QRect(one->mapTo(central, QPoint()), one->size())
                                     .intersects(QRect(other->mapTo(central, QPoint()), other->size())))
                        << one->metaObject()->className() << " overlaps its neighbour";
                for (QLabel *l : badges + headers) {
                    auto *cut = qobject_cast<ElidedLabel *>(l);
                    EXPECT_NE(cut, nullptr) << l->text().toStdString() << " is cut with \"…\"";
                    if (!cut)
                        continue;
                    if (l->text() == longShort) {
                        // The long one may be whole where there is room, else it must end with an
                        // ellipsis; the tooltip has it whole in both cases. The usual one must not
                        // be shortened at either size.
                        EXPECT_TRUE(cut->shownText() == longShort || cut->shownText().endsWith(u'…'))
                            << cut->shownText().toStdString();
                        EXPECT_EQ(l->toolTip(), longShort);
                    } else {
                        EXPECT_EQ(cut->shownText(), QStringLiteral("CAXIAS"));
                    }
                    EXPECT_LE(l->fontMetrics().horizontalAdvance(cut->shownText()), l->contentsRect().width());
                }
                // The log and the shoot-out at the foot of the desk.
                QScrollArea *column = nullptr;
                for (QWidget *up = desk->parentWidget(); up && !column; up = up->parentWidget())
                    column = qobject_cast<QScrollArea *>(up);
                ASSERT_NE(column, nullptr);
                // The end of the column is reached by setting the bar to its maximum, so the
                // picture shows the log and the shoot-out. The bar goes back to 0 afterwards, so
                // the next look starts at the top.
                column->verticalScrollBar()->setValue(column->verticalScrollBar()->maximum());
                QCoreApplication::processEvents();
                if (!running)
                    shootScreen(window(), shot + QStringLiteral("ao-vivo-lances.png"));
                column->verticalScrollBar()->setValue(0);
            }
        }
    }
    center->setTab(0);
}

// Runs the suite twice: with the desktop's own text size, given as 0, and with text of 11 points.
INSTANTIATE_TEST_SUITE_P(DesktopText, FootballPage, ::testing::Values(0.0, 11.0));

} // namespace


namespace {

// What under a scroll area asks for more width than it shows, for a failure:
// going down the stacks, the innermost widgets whose minimum passes the room
// their column leaves them.
QString widestIn(QAbstractScrollArea *scroll)
{
    // Used to name the culprit in a failure. Item views and other scroll areas without one inner
    // widget have no stack to go down, so they are just called a list.
    auto *area = qobject_cast<QScrollArea *>(scroll);
    if (!area || !area->widget())
        return QStringLiteral("a list");
    // The smallest width a layout grants a widget: the larger of its set minimum and what its
    // content asks for.
    const auto least = [](QWidget *w) { return std::max(w->minimumWidth(), w->minimumSizeHint().width()); };
    QStringList found;
    // Goes down from a widget with the room it has. Say w needs 520, its widest child 500 and the
    // room is 480: 20 go to margins, so 460 are left for the children, and the child that needs
    // 500 is followed with 460. It ends where no single child is too wide.
    std::function<void(QWidget *, int)> descend = [&](QWidget *w, int room) {
        QList<QWidget *> shown;
        int widest = 0;
        for (QWidget *c : w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (c->isVisibleTo(w) && !c->isWindow()) {
                shown << c;
                widest = std::max(widest, least(c));
            }
        // A stack adds its margins around its widest child; a row is the culprit itself.
        const int inner = room - (least(w) - widest);
        QList<QWidget *> wide;
        for (QWidget *c : shown)
            if (least(c) > inner)
                wide << c;
        auto *box = qobject_cast<QBoxLayout *>(w->layout());
        const bool row = box && (box->direction() == QBoxLayout::LeftToRight || box->direction() == QBoxLayout::RightToLeft);
        // In a horizontal row the widths of the children add up, so none of them need be too wide
        // alone. The row itself is then named, and the search stops there.
        if (wide.isEmpty() || row) {
            auto *b = qobject_cast<QAbstractButton *>(w);
            auto *l = qobject_cast<QLabel *>(w);
            found << QStringLiteral("%1 \"%2\" in %3 (minimum %4 in %5)")
                         .arg(QString::fromLatin1(w->metaObject()->className()),
                              (b ? b->text() : l ? l->text() : w->objectName()).left(60),
                              QString::fromLatin1(w->parentWidget()->metaObject()->className()))
                         .arg(least(w)).arg(room);
            return;
        }
        for (QWidget *c : wide)
            descend(c, inner);
    };
    // Starts with the inner widget and the viewport's width, the room that the content has to fit
    // into without scrolling sideways.
    descend(area->widget(), scroll->viewport()->width());
    return found.join(QStringLiteral("; "));
}

// A text as an operator pastes it by mistake: names and words, then a run
// with no blank to break at.
QString pastedText()
{
    // The first part can wrap at its blanks; the second is one run eight times over and cannot. A
    // control that copes with the one may still be widened by the other.
    return QStringLiteral("Associação Beneficente Evangélica Assembleia de Deus Ministério Madureira ")
           + QStringLiteral("https://www.exemplo.com.br/transmissao/").repeated(8);
}

// Every text field of every page and of the settings panel, each list with
// an entry chosen so that its editor shows, a long text pasted into each;
// then the show opened again and its first lower third taken on air: at the
// window's own size with the panel open and at full HD, on every page and on
// both football tabs, no panel or page column scrolls sideways and no
// control is wider than its column; a text cut shows "…".
TEST_P(WindowAtDesktopText, ALongTextInEveryFieldWidensNoColumnAtBothSizes)
{
    StreamController &stream = controller().streamController();
    // A destination is added so that the stream page has a destination with fields to fill; the
    // sponsor below does the same for the list on the media page.
    stream.addDestination(StreamPlatform::youtube);
    MediaSettings media = controller().media().settings();
    media.sponsors << QStringLiteral("/srv/logos/") + QStringLiteral("patrocinador-oficial-").repeated(5)
                          + QStringLiteral("2026.png");
    controller().media().setSettings(media);
    view().setShowInspector(true);
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), settle));
    QWidget *central = window().centralWidget();
    QWidget *inspector = window().findChild<QWidget *>(QStringLiteral("inspector"));
    ASSERT_NE(inspector, nullptr);
    const char *raws[] = {"gc", "football", "media", "church", "audio", "stream", "settings"};
    // A typed null pointer: the view is found once the football page is shown, and found again
    // after the application has been restarted.
    auto *football = static_cast<FootballCenterView *>(nullptr);

    // Each page shown, its sections open, a row chosen in each list, and
    // every field filled; what a field writes refreshes others (the style's
    // name in "Editando", a source's in the Holyrics picker, the clubs'
    // names on the desk), so the filling goes on until nothing is left.
    const auto showPage = [&](int i) { showPageOpen(inspector, i); };
    // Remembers which fields have had their text. A later round then finds the ones that appeared
    // meanwhile and leaves the finished ones alone.
    QSet<QWidget *> filled;
    const auto fillVisible = [&] {
        // Three rounds, because choosing a row or filling a field can bring up an editor or build
        // a field anew, which the next round then fills.
        for (int round = 0; round < 3; ++round) {
            // Chooses the first row where none is chosen yet, so that the editor of that list is
            // shown. A choice already made is kept.
            for (QWidget *root : {central, inspector})
                for (auto *list : root->findChildren<QAbstractItemView *>())
                    if (list->isVisible() && list->model() && list->model()->rowCount() > 0
                        && !list->currentIndex().isValid())
                        list->setCurrentIndex(list->model()->index(0, 0));
            QCoreApplication::processEvents();
            for (QWidget *root : {central, inspector}) {
                for (auto *line : root->findChildren<QLineEdit *>()) {
                    // A web page's address would be loaded; of the plain
                    // fields (numbers, keys, times) only the names.
                    if (!line->isVisible() || filled.contains(line) || line->placeholderText().startsWith("http")
                        || (!qobject_cast<ElidedLineEdit *>(line) && line->placeholderText() != QStringLiteral("Nome")))
                        continue;
                    filled.insert(line);
                    // Selecting and inserting goes the way of a paste: insert validates its
                    // result, so the field's own limits apply, which a test of pasted text has to
                    // include.
                    line->selectAll();
                    line->insert(pastedText());
                }
                for (auto *text : root->findChildren<PlainTextField *>()) {
                    if (!text->isVisible() || filled.contains(text) || text->isReadOnly())
                        continue;
                    filled.insert(text);
                    text->selectAll();
                    // Fields of several lines get twenty times as much, enough to fill them far
                    // beyond their height.
                    text->insertPlainText(pastedText().repeated(20));
                }
            }
            QCoreApplication::processEvents();
        }
    };
    for (int i = 0; i < 7; ++i) {
        showPage(i);
        if (QString::fromLatin1(raws[i]) == QStringLiteral("football")) {
            football = window().findChild<FootballCenterView *>();
            ASSERT_NE(football, nullptr);
            // The squads come first and the live desk last, so the desk is filled after the names
            // on the squads tab have changed, and the page is left on its first tab.
            for (int tab : {1, 0}) {
                football->setTab(tab);
                QCoreApplication::processEvents();
                fillVisible();
            }
            continue;
        }
        fillVisible();
    }
    // A lower limit, so that the layout checks do not pass because hardly any field was found.
    EXPECT_GT(filled.size(), 50) << "fields found and filled";
    EXPECT_TRUE(controller().football().match().home.name.startsWith(QStringLiteral("Associação")))
        << "the clubs' names were pasted";

    // As the show opens the next day: a control sized as it is first shown
    // (a pop-up) meets the long names at once.
    app->terminate();
    AppController::Services services;
    services.stateFile = statePath;
    app = std::make_unique<TavrixelApp>(services);
    app->launch();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window(), settle));
    EXPECT_TRUE(controller().football().match().home.name.startsWith(QStringLiteral("Associação")));
    // The long name and role on air too, in the label under the editor.
    controller().lowerThirds().setSelection(controller().lowerThirds().rundown().front().id);
    controller().lowerThirdsController().takeLowerThird();
    controller().setErrorMessage(std::nullopt);
    view().setShowInspector(true);
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window(), settle));
    // The earlier pointers belonged to the window of the application that was ended, so both are
    // looked up again before they are used.
    central = window().centralWidget();
    inspector = window().findChild<QWidget *>(QStringLiteral("inspector"));
    ASSERT_NE(inspector, nullptr);

    for (const QSize size : {QSize(1440, 860), QSize(1920, 1080)}) {
        window().resize(size);
        ASSERT_TRUE(QTest::qWaitFor([&] { return window().size() == size; }, settle));
        for (int i = 0; i < 7; ++i) {
            showPage(i);
            const QString raw = QString::fromLatin1(raws[i]);
            // The football page is looked at on both tabs. The other pages have none, which -1
            // stands for; it skips the tab change and keeps the tab out of the names below.
            for (int tab : raw == QStringLiteral("football") ? std::vector{0, 1} : std::vector{-1}) {
                if (tab >= 0) {
                    football = window().findChild<FootballCenterView *>();
                    ASSERT_NE(football, nullptr);
                    football->setTab(tab);
                    QCoreApplication::processEvents();
                }
                SCOPED_TRACE(QStringLiteral("%1%2 %3x%4").arg(raw, tab > 0 ? QStringLiteral(" elenco") : QString())
                                 .arg(size.width()).arg(size.height()).toStdString());
                QWidget *page = window().findChild<QWidget *>(QStringLiteral("page.") + raw);
                ASSERT_NE(page, nullptr);
                for (QWidget *root : {page, inspector}) {
                    // The message calls widestIn, so a failure tells not only which area scrolls
                    // but also which widget asks for the width.
                    for (auto *scroll : root->findChildren<QAbstractScrollArea *>())
                        if (scroll->isVisible())
                            EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0)
                                << scroll->metaObject()->className() << " scrolls sideways, widened by "
                                << widestIn(scroll).toStdString();
                    EXPECT_EQ(cutOffUnder(root, central).join("\n").toStdString(), "");
                }
                shootScreen(window(), QStringLiteral("%1x%2-%3pt-textos-longos-%4%5.png")
                                          .arg(size.width()).arg(size.height())
                                          .arg(QApplication::font().pointSizeF()).arg(raw)
                                          .arg(tab > 0 ? QStringLiteral("-elenco") : QString()));
            }
        }
    }
    window().findChild<FootballCenterView *>()->setTab(0);
}

// The base suite gets its own run at both text sizes; the instantiation above covers the tests of
// FootballPage alone.
INSTANTIATE_TEST_SUITE_P(DesktopText, WindowAtDesktopText, ::testing::Values(0.0, 11.0));

} // namespace

namespace {

// What of a show's text `w` was handed past what it can show: a label's or
// a button's text, a tooltip, a pop-up's names and a list's entries past a
// line; a field's text past its room. The kit's cut label keeps its whole
// text and measures only what a line can show.
QStringList handedTooMuch(QWidget *w)
{
    QStringList found;
    // Reports the class, the object name, the kind of text and its length, but not the text
    // itself, which may be a megabyte long.
    const auto over = [&](const char *what, qsizetype size, qsizetype bound) {
        if (size > bound)
            found << QStringLiteral("%1 \"%2\" %3: %4 characters").arg(
                QString::fromLatin1(w->metaObject()->className()), w->objectName(), QString::fromLatin1(what))
                .arg(size);
    };
    over("tooltip", w->toolTip().size(), shown::room);
    if (auto *l = qobject_cast<QLabel *>(w); l && !qobject_cast<ElidedLabel *>(w))
        over("text", l->text().size(), shown::room);
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        over("text", b->text().size(), shown::room);
    if (auto *e = qobject_cast<QLineEdit *>(w))
        over("text", e->text().size(), shown::room);
    // Qt counts the separator that ends the last paragraph too, so an empty document has a count
    // of 1; taking 1 off gives the characters of the text. Its limit is the larger room for fields
    // of several lines.
    if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        over("text", e->document()->characterCount() - 1, TextRoom::text);
    if (auto *box = qobject_cast<QComboBox *>(w))
        for (int i = 0; i < box->count(); ++i)
            over("entry", box->itemText(i).size(), shown::room);
    // Looks at no more than 50 rows and 8 columns, which bounds the work on a long list. Shown
    // text and tooltip are both measured, as a view takes either from the model.
    if (auto *list = qobject_cast<QAbstractItemView *>(w); list && list->model()) {
        QAbstractItemModel *model = list->model();
        for (int row = 0; row < std::min(model->rowCount(), 50); ++row)
            for (int column = 0; column < std::min(model->columnCount(), 8); ++column)
                for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)})
                    over("entry", model->index(row, column).data(role).toString().size(), shown::room);
    }
    return found;
}

} // namespace

// A show whose texts are a megabyte each, read from its state file, as a
// file edited elsewhere brings them: on every page and both football tabs,
// with a row chosen in each list, no widget is handed more of a text than
// it can show. Handed a whole book, a field, list or label measured and laid
// it all out: the window answered nothing for seconds at start, on opening
// the football page and on going live.
TEST_F(Window, AShowOfMegabyteTextsHandsNoWidgetMoreThanItShows)
{
    SavedState show;
    // The show is prepared in memory here and written as a state file below, so it comes in the
    // way a file made elsewhere does.
    test::fillWithMegabytes(show, 2);
    // The shut-down writes the state file, so it has to come before the test writes its own; the
    // other way round the prepared show would be overwritten.
    app->terminate();
    {
        // The braces close the file before the application starts, so the whole text is on disk
        // when it is read.
        QFile file(statePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(show.encodeCompact());
    }
    AppController::Services services;
    services.stateFile = statePath;
    app = std::make_unique<TavrixelApp>(services);
    app->launch();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window(), settle));
    // The texts must reach the controller uncut: the limit belongs to what the widgets are handed,
    // and if loading shortened the show the checks below would prove nothing.
    ASSERT_GT(controller().football().match().home.name.size(), 1'000'000) << "the show keeps its texts whole";
    view().setShowInspector(true);
    QWidget *inspector = window().findChild<QWidget *>(QStringLiteral("inspector"));
    ASSERT_NE(inspector, nullptr);
    QStringList found;
    // Chooses a row in the visible lists, so their editors fill, then measures the widgets of the
    // window. Hidden ones are measured too, because a text handed to a page in the background
    // costs the same time.
    const auto look = [&] {
        for (QWidget *root : {window().centralWidget(), inspector}) {
            for (auto *list : root->findChildren<QAbstractItemView *>())
                if (list->isVisible() && list->model() && list->model()->rowCount() > 0
                    && !list->currentIndex().isValid())
                    list->setCurrentIndex(list->model()->index(0, 0));
        }
        QCoreApplication::processEvents();
        for (QWidget *w : window().findChildren<QWidget *>())
            found << handedTooMuch(w);
    };
    for (int i = 0; i < 7; ++i) {
        showPageOpen(inspector, i);
        // The view exists while other pages are shown as well, so its visibility tells whether
        // this is the football page. The squads are looked at first, and the look at the end of
        // the round then covers the live desk.
        if (auto *football = window().findChild<FootballCenterView *>(); football && football->isVisible()) {
            football->setTab(1);
            QCoreApplication::processEvents();
            look();
            football->setTab(0);
            QCoreApplication::processEvents();
        }
        look();
    }
    // Widgets are measured again on each page, so the same line can turn up many times; each is
    // told once in the failure.
    found.removeDuplicates();
    EXPECT_EQ(found.join(QStringLiteral("\n")).toStdString(), "");
}
