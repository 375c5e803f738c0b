// The control settings view: what it stores, what it shows of the server,
// the port it sends the operator to; and the shortcut list against the menus.
#include "controller/ControlController.h"
#include "core/ControllerFixture.h"
#include "remote/ControlServer.h"
#include "remote/views/ControlSettingsView.h"
#include "remote/views/ShortcutList.h"
#include "window/MainMenus.h"
#include "window/ViewSettings.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

namespace {

// Each test gets its own controller and a shown view over it. The address list and the browser are
// replaced by lambdas, so the text does not depend on this machine's interfaces and a clicked link
// lands in `opened`.
struct View : ::testing::Test {
    ControllerFixture f;
    AppController *c = nullptr;
    std::unique_ptr<ControlSettingsView> view;
    std::vector<QUrl> opened;

    void SetUp() override
    {
        // Written before the controller starts, so every test begins with the switch off and
        // decides itself when the server opens.
        QSettings().setValue(QStringLiteral("control.enabled"), false);
        c = &f.start();
        view = std::make_unique<ControlSettingsView>(c->controlController());
        view->addresses = [] { return QStringList{}; };
        view->openBrowser = [this](const QUrl &url) { opened.push_back(url); };
        view->show();
    }
    void TearDown() override
    {
        // The view was built on the control controller inside `f`, so it goes while that still
        // stands. The keys are removed because QSettings outlives the test and the next one would
        // read them.
        view.reset();
        for (const char *key : {"control.enabled", "control.port", "control.pin"})
            QSettings().remove(QLatin1String(key));
    }
    // Reads through a fresh QSettings, so it gives what was stored and not what the widget holds.
    QVariant stored(const char *key) { return QSettings().value(QLatin1String(key)); }
};

} // namespace

TEST(ControlSettings, DrawnPinsAlwaysHaveFourDigits)
{
    // Both ends of the range and two numbers that need padding: 7 must come out as "0007", with
    // its zeros, since a PIN is text.
    const std::vector<std::pair<quint32, QString>> cases{{0, "0000"}, {7, "0007"}, {999, "0999"}, {9999, "9999"}};
    for (const auto &[number, text] : cases)
        EXPECT_EQ(ControlSettingsView::drawPin(number), text);
}

TEST_F(View, PinFieldStoresAsTypedAndBlanksCountAsNoPin)
{
    struct Case {
        QString typed;
        bool warned;
    };
    // Three blanks are stored as three blanks and still warn; " 0420 " keeps its outer blanks in
    // the store and does not.
    for (const Case &k : std::vector<Case>{{"", true}, {"   ", true}, {"12", false}, {" 0420 ", false}}) {
        SCOPED_TRACE(k.typed.toStdString());
        QSignalSpy published(c, &AppController::changed);
        // Select all and Backspace clear what the round before left, so the field ends up holding
        // this case's text alone.
        view->pinField()->setFocus();
        view->pinField()->selectAll();
        QTest::keyClick(view->pinField(), Qt::Key_Backspace);
        for (QChar ch : k.typed)
            QTest::sendKeyEvent(QTest::Click, view->pinField(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        EXPECT_EQ(stored("control.pin").toString(), k.typed);
        EXPECT_EQ(view->pinNote()->text().startsWith(QStringLiteral("⚠ Sem PIN")), k.warned);
        // In the first case the field is already empty, Backspace changes nothing and no signal is
        // due; the others type at least one character and must publish.
        EXPECT_EQ(published.isEmpty(), k.typed.isEmpty()) << "the inspector's summary follows every change";
    }
    QSignalSpy published(c, &AppController::changed);
    view->drawButton()->click();
    EXPECT_FALSE(published.isEmpty());
    EXPECT_TRUE(QRegularExpression("^[0-9]{4}$").match(stored("control.pin").toString()).hasMatch());
    EXPECT_EQ(view->pinField()->text(), stored("control.pin").toString());
}

TEST_F(View, PortFieldKeepsTheStoredPortForAnythingButAWholeNumber)
{
    QSettings().setValue(QStringLiteral("control.port"), 9000);
    for (const QString &typed : {QStringLiteral("abc"), QStringLiteral("90.5"), QStringLiteral("9001")}) {
        // Typing over a full selection replaces it; without this the digits would be added to the
        // text of the round before.
        view->portField()->setFocus();
        view->portField()->selectAll();
        QTest::keyClicks(view->portField(), typed);
    }
    EXPECT_EQ(stored("control.port").toInt(), 9001);
}

TEST_F(View, TheSwitchRestartsTheServerEachTime)
{
    // The calls traced so far are taken and dropped, so the count at the end covers the three
    // clicks alone.
    calltrace::take();
    view->enabledSwitch()->click();
    EXPECT_EQ(stored("control.enabled").toBool(), true);
    EXPECT_EQ(view->statusText()->text(), QStringLiteral("Abrindo…"));
    view->enabledSwitch()->click();
    EXPECT_EQ(view->statusText()->text(), QStringLiteral("Desligado"));
    view->enabledSwitch()->click();
    EXPECT_EQ(view->statusText()->text(), QStringLiteral("Abrindo…"));
    // On, off, on: three clicks and three cancels, so turning the switch on cancels too, and not
    // only turning it off.
    EXPECT_EQ(calltrace::take().count(QStringLiteral("controlServer.cancel")), 3);
}

TEST_F(View, AddressLinesAndTheBrowserUseThePortListenedOn)
{
    // Stored out of range: the server listens on the clamped port, and the view says that one.
    QSettings().setValue(QStringLiteral("control.port"), 80);
    EXPECT_FALSE(view->browserButton()->isEnabled());
    // The port went into the store without passing through the view, so it has to be told to read
    // again; 80 is then shown as 1024.
    view->refresh();
    EXPECT_EQ(view->companionLines()->text(), QStringLiteral("Mesmo computador: 127.0.0.1 · porta 1024"));

    view->addresses = [] { return QStringList{"192.168.0.10  (eth0)", "10.1.1.2  (wlan0)"}; };
    // A port free a moment ago can be taken by another program before the
    // server binds it; the view is then right to say so, and we try another.
    quint16 port = 0;
    for (int attempt = 0; attempt < 12 && !c->control().ok(); ++attempt) {
        port = freeLoopbackPort();
        QSettings().setValue(QStringLiteral("control.port"), port);
        // The click turns the switch on. In later rounds it is on already and another click would
        // turn it off, so the server is restarted to take up the new port.
        if (attempt == 0)
            view->enabledSwitch()->click();
        else
            c->controlController().restartControl();
        // Right after the click the status is still "Abrindo…"; the outcome can only be judged
        // once the fixture has been moved on.
        f.advance(0.3);
        // Two outcomes are accepted, listening or a port that did not open. Any other status fails
        // here instead of being tried again.
        ASSERT_TRUE(c->control().ok() || c->control().status().startsWith(QStringLiteral("Não abriu a porta")))
            << c->control().status().toStdString();
    }
    if (!c->control().ok())
        GTEST_SKIP() << "every port tried was taken on this machine: " << c->control().status().toStdString();
    // Showing the view again must bring its lines up to date by itself, with no call to refresh().
    view->hide();
    view->show();
    EXPECT_EQ(view->companionLines()->text(),
              QStringLiteral("Mesmo computador: 127.0.0.1 · porta %1\nOutro micro: 192.168.0.10  (eth0)\n"
                             "Outro micro: 10.1.1.2  (wlan0)")
                  .arg(port));
    EXPECT_EQ(view->statusText()->text(), QStringLiteral("Ouvindo na porta %1").arg(port));
    // The stored port changes as the operator types; the browser still goes where the server is.
    QSettings().setValue(QStringLiteral("control.port"), 5555);
    ASSERT_TRUE(view->browserButton()->isEnabled());
    view->browserButton()->click();
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))});
}

// Each key shown is parsed into a sequence and looked up among the shortcuts of the actions that
// the menus put in a bare window.
TEST(ShortcutList, EveryKeyShownIsBoundInTheMenus)
{
    ControllerFixture f;
    AppController &c = f.start();
    QMainWindow window;
    ViewSettings settings;
    MainMenus menus(window, c, settings, [] {});
    QList<QKeySequence> bound;
    for (QAction *action : window.findChildren<QAction *>())
        bound += action->shortcuts();

    const auto rows = ShortcutList::mainShortcuts();
    ShortcutList list(rows);
    EXPECT_EQ(list.items(), rows);
    for (const auto &[label, keys] : rows) {
        if (label == QStringLiteral("Páginas"))
            continue;  // the page bar binds them
        // A row can hold several keys. The separators count only with a blank on each side, so a
        // "/" that is itself part of a key is not split.
        for (QString key : keys.split(QRegularExpression(" [·/] "))) {
            // QKeySequence parses key names, so the arrow signs become "Right" and "Left". Qt also
            // holds Enter and Return as two different keys, hence the second replacement. `key` is
            // a copy because replace() edits in place.
            key.replace(u'→', QStringLiteral("Right")).replace(u'←', QStringLiteral("Left"));
            const QKeySequence sequence(key.replace(QStringLiteral("Enter"), QStringLiteral("Return")));
            EXPECT_TRUE(bound.contains(sequence)) << label.toStdString() << ": " << key.toStdString();
        }
    }
}
