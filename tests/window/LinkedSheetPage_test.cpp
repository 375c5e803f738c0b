// The lower-third page in the real window: a spreadsheet linked from the
// "Planilha" menu, a row taken on air by the mouse, the file saved again with
// a new role, and the rundown exported. Also runs under xvfb-run (see
// CMakeLists.txt); TVX_SHOTS_DIR, when set, receives pictures of the page.
#include "controller/AppController.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "support/TestSupport.h"
#include "widgets/ActionButton.h"
#include "window/GCOperationView.h"
#include "window/MainWindow.h"
#include "window/TavrixelApp.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QSettings>
#include <QTest>

using namespace tvx;

namespace {

// Truncates and rewrites in place, so a second call on the same path acts as a save from a
// spreadsheet program. The destructor closes the file, so the whole text is written by the time
// this returns.
void writeSheet(const QString &path, const QString &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

// Matches the label exactly, ellipsis included, and gives nullptr when no entry has it.
QAction *entry(QMenu *menu, const QString &text)
{
    // Emitted by hand so that slots preparing the entries run without the menu opening on screen.
    emit menu->aboutToShow();
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Without TVX_SHOTS_DIR it returns before the wait, so an ordinary run loses no time here.
void shoot(QWidget &window, const QString &name)
{
    const QString dir = qEnvironmentVariable("TVX_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QTest::qWait(300); // a few preview frames
    EXPECT_TRUE(window.grab().save(dir + "/" + name));
}

// Launches a fresh application for each test, with its settings cleared and its state file in a
// new folder, so nothing saved earlier shows up in the rundown.
class LinkedSheetPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setQuitOnLastWindowClosed(false);
        // Settings are cleared and the control server is switched off before the launch, so the
        // application starts with both already in effect.
        QSettings().clear();
        QSettings().setValue("control.enabled", false);
        folder = test::freshFolder(QStringLiteral("planilha-janela"));
        AppController::Services services;
        services.stateFile = folder + QStringLiteral("/estado.json");
        app = std::make_unique<TavrixelApp>(services);
        app->launch();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(app->window(), 60'000));
        app->window()->resize(1720, 960);
        // The window owns the page; this pointer is good only while the application lives.
        page = app->window()->findChild<GCOperationView *>();
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override { app->terminate(); }

    AppController &c() { return *app->controller(); }
    // Takes a new snapshot on each call, which lets the waits below poll it for a change.
    GraphicsState onAir() { return c().renderer()->snapshot(); }

    QString folder;
    std::unique_ptr<TavrixelApp> app;
    GCOperationView *page = nullptr;
};

TEST_F(LinkedSheetPage, ARewrittenRoleReachesTheAirAndTheRundownExports)
{
    const QString sheet = folder + QStringLiteral("/convidados.csv");
    const QString style = c().lowerThirds().styles().front().name;
    // Only the second row names a style; the empty third fields of the others must come back as
    // empty quoted fields in the export.
    writeSheet(sheet, "Nome;Cargo;Estilo\nAna Lima;Pastora;\nBruno Reis;Diretor de louvor;" + style +
                          "\nCarla Dias;Apresentadora;\n");
    // Answers in place of a file dialog. The path is captured by value because the controller
    // keeps the function.
    c().lowerThirdsController().sheetChooser = [sheet] { return std::optional<QString>(sheet); };
    entry(page->sheetMenu(), QStringLiteral("Vincular planilha (substitui e atualiza sozinho)…"))->trigger();
    ASSERT_EQ(c().lowerThirds().linkedSheetPath(), sheet);
    // Four lines give three items: the heading is not one.
    ASSERT_EQ(c().lowerThirds().rundown().size(), 3u);
    EXPECT_EQ(page->footer()->toolTip(), "convidados.csv");

    QListView *list = page->list();
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
    // list. Model row 1 is the second item, Bruno Reis.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    ASSERT_EQ(c().lowerThirds().selection(), c().lowerThirds().rundown()[1].id);
    QTest::mouseClick(page->button("TAKE"), Qt::LeftButton);
    // Bounds a machine busy on every core keeps to; each wait ends at its event.
    ASSERT_TRUE(QTest::qWaitFor([&] { return onAir().lowerTitle == "Bruno Reis"; }, 60'000));
    EXPECT_EQ(onAir().lowerSubtitle, "Diretor de louvor");
    EXPECT_TRUE(page->button("TIRAR")->lit());

    writeSheet(sheet, "Nome;Cargo;Estilo\nAna Lima;Pastora;\nBruno Reis;Coordenador de mídia;" + style +
                          "\nCarla Dias;Apresentadora;\n");
    // A save within the same second as the link still counts as newer.
    QFile file(sheet);
    // ReadWrite keeps the text just written, where WriteOnly alone would empty it; the file has to
    // be open for its time to be set.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(2), QFileDevice::FileModificationTime));
    file.close();
    // TAKE is not pressed again: the new role must reach the air through the link alone.
    EXPECT_TRUE(QTest::qWaitFor([&] { return onAir().lowerSubtitle == "Coordenador de mídia"; }, 60'000))
        << onAir().lowerSubtitle.toStdString();
    EXPECT_EQ(c().lowerThirdsController().onAirItem()->title, "Bruno Reis");
    shoot(*app->window(), "gc-planilha-vinculada-no-ar.png");

    const QString exported = folder + QStringLiteral("/roteiro-gc.csv");
    c().lowerThirdsController().exportChooser = [exported] { return std::optional<QString>(exported); };
    entry(page->sheetMenu(), QStringLiteral("Exportar roteiro (.csv)…"))->trigger();
    QFile written(exported);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The role expected is the rewritten one, so the export follows the reloaded rundown. The
    // heading is unquoted, every field below it is quoted, and no line break ends the file.
    EXPECT_EQ(QString::fromUtf8(written.readAll()),
              "Nome;Cargo;Estilo\n\"Ana Lima\";\"Pastora\";\"\"\n\"Bruno Reis\";\"Coordenador de mídia\";\"" + style +
                  "\"\n\"Carla Dias\";\"Apresentadora\";\"\"");

    // The link goes before the rundown is emptied, since a linked sheet updates the rundown by
    // itself.
    entry(page->sheetMenu(), QStringLiteral("Desvincular planilha"))->trigger();
    c().lowerThirdsController().outLowerThird();
    c().lowerThirds().setRundown({});
    c().lowerThirds().setSelection(std::nullopt);
    EXPECT_EQ(page->list()->model()->rowCount(), 0);
    shoot(*app->window(), "gc-roteiro-vazio.png");
}

} // namespace
