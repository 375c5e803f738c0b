// An output over the application's own screen, as on the operator's desktop
// (this program also runs on a real X server): a frameless top-most window
// covering the screen, a question first, and Esc to leave it.
#include "core/ControllerFixture.h"
#include "controller/OutputsController.h"
#include "devices/OutputWindow.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTest>

using namespace tvx;

TEST(RealOutputWindow, CoversTheScreenOnTopAndEscLeavesIt)
{
    test::ControllerFixture f;
    AppController &c = f.start();
    QMainWindow main;
    main.resize(640, 400);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main, 60'000));
    ASSERT_FALSE(c.screen().displays().empty());
    ScreenSettings settings;
    settings.mode = ScreenMode::solid;
    settings.fillScreenName = c.screen().displays().front().id;
    c.screen().setSettings(settings);
    c.outputsController().startScreenOutput();
    EXPECT_EQ(f.confirmations, QStringList{QStringLiteral("Ligar a saída nesta tela?")});
    ASSERT_TRUE(c.screen().running());
    ASSERT_EQ(c.outputsController().screenOutput().windows().size(), 1u);
    OutputWindow *output = c.outputsController().screenOutput().windows()[0];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(output, 60'000));
    EXPECT_TRUE(output->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(output->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(output->isFullScreen());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_TRUE(QTest::qWaitFor([&] { return output->frameGeometry() == screen; }, 60'000))
        << "covers the screen, no frame";
    EXPECT_FALSE(output->hint().isEmpty());

    QTest::keyClick(&main, Qt::Key_Escape);
    EXPECT_FALSE(c.screen().running());
    EXPECT_EQ(c.screen().status(), QStringLiteral("Saída em tela parada."));
    EXPECT_TRUE(c.outputsController().screenOutput().windows().empty());
}
