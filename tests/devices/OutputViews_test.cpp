// The SDI and screen output settings views, driven as the operator drives
// them; they show whatever the controller holds.
#include "SimulatedDeckLinkSupport.h"
#include "core/ControllerFixture.h"
#include "devices/views/BlackmagicOutputView.h"
#include "devices/views/ScreenOutputView.h"
#include "widgets/ColorRow.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace tvx;
using Spec = dlb::SimulatedOutputDriver::DeviceSetup;

namespace {

// Lists the entry texts in picker order, so one comparison checks the entries, their order and
// their number, the dash included.
QStringList options(QComboBox *picker)
{
    QStringList list;
    for (int i = 0; i < picker->count(); ++i)
        list << picker->itemText(i);
    return list;
}

// Selects an entry by its text as a user would. setCurrentIndex alone never emits activated, which
// Qt keeps for user choices, so the signal is sent by hand after the index is set.
void choose(QComboBox *picker, const QString &text)
{
    const int index = picker->findText(text);
    // findText gives -1 for a text that is not in the list. The assertion then leaves this helper,
    // but not the test that called it.
    ASSERT_GE(index, 0) << text.toStdString();
    picker->setCurrentIndex(index);
    emit picker->activated(index);
}

} // namespace

TEST(BlackmagicOutputView, WithoutDevicesOnlyDashesAndNoKeyingLine)
{
    // The driver is taken away before the controller starts and the view is built, so both begin
    // without one.
    dlb::setDriver(nullptr);
    test::ControllerFixture f;
    AppController &c = f.start();
    BlackmagicOutputView view(c.outputsController());
    EXPECT_EQ(options(view.devicePicker()), QStringList{QStringLiteral("—")});
    EXPECT_EQ(options(view.formatPicker()), QStringList{QStringLiteral("—")});
    // The view itself is never shown, so isVisible would be false for all its children. isHidden
    // tells whether the line was hidden on purpose.
    EXPECT_TRUE(view.keyingLine()->isHidden());
    EXPECT_TRUE(view.counterLine()->isHidden());
    // The keying choices do not depend on a device: all three are listed even when the device
    // picker holds just the dash.
    EXPECT_EQ(options(view.keyPicker()),
              (QStringList{QStringLiteral("Externo — Fill (SDI A) + Key (SDI B)"),
                           QStringLiteral("Interno — sobre a entrada SDI"), QStringLiteral("Só Fill (sem keyer)")}));
    EXPECT_EQ(view.statusLine()->text(),
              QStringLiteral("Driver Desktop Video não encontrado (só necessário para Blackmagic)."));
}

TEST(BlackmagicOutputView, PickersWriteTheControllerAndLockWhileRunning)
{
    // The second device is a copy of a standard one with a new name. Its keying line below reads
    // "não" twice, against "sim" twice for the first device.
    Spec plain = dlb::SimulatedOutputDriver::standardDevices()[1];
    plain.displayName = "Sem keyer";
    test::SimulatedDeckLink sim({dlb::SimulatedOutputDriver::standardDevices()[0], plain});
    test::ControllerFixture f;
    AppController &c = f.start();
    BlackmagicOutputView view(c.outputsController());
    EXPECT_EQ(options(view.devicePicker()),
              (QStringList{QStringLiteral("—"), QStringLiteral("DeckLink Duo (simulado)"), QStringLiteral("Sem keyer")}));
    EXPECT_EQ(view.formatPicker()->currentText(), QStringLiteral("1080i59.94"));
    EXPECT_EQ(view.keyingLine()->text(), QStringLiteral("Key externo: sim · Key interno: sim"));

    choose(view.formatPicker(), QStringLiteral("720p50"));
    // The controller holds the mode as its four-character code, not as the label or the row in the
    // picker.
    EXPECT_EQ(c.sdi().modeID(), dlb::fourcc("hp50"));
    choose(view.devicePicker(), QStringLiteral("Sem keyer"));
    // The dash takes row 0, so picker rows run one ahead of device indexes: "Sem keyer" is row 2
    // but device 1.
    EXPECT_EQ(c.sdi().deviceIndex(), 1);
    EXPECT_EQ(view.keyingLine()->text(), QStringLiteral("Key externo: não · Key interno: não"));
    choose(view.keyPicker(), QStringLiteral("Só Fill (sem keyer)"));
    EXPECT_EQ(c.sdi().keyMode(), KeyMode::fillOnly);
    // A click flips the toggle, so the false that follows also shows that the setting was on
    // before.
    view.premultipliedToggle()->click();
    EXPECT_FALSE(c.sdi().premultiplied());
    choose(view.devicePicker(), QStringLiteral("—"));
    // The dash is stored as no value at all, so it can't be mistaken for device 0.
    EXPECT_EQ(c.sdi().deviceIndex(), std::nullopt);
    EXPECT_TRUE(view.keyingLine()->isHidden());
    // The dash has just cleared the device, so one is chosen again before the output is started
    // below.
    choose(view.devicePicker(), QStringLiteral("DeckLink Duo (simulado)"));

    EXPECT_EQ(view.mainButton()->text(), QStringLiteral("Iniciar saída"));
    view.mainButton()->click();
    ASSERT_TRUE(c.sdi().running());
    EXPECT_EQ(view.mainButton()->text(), QStringLiteral("Parar saída"));
    // While the output runs, the device, format and keying choices and the refresh button are
    // locked. The premultiplied toggle is the exception and stays usable.
    for (QWidget *w : std::initializer_list<QWidget *>{view.devicePicker(), view.formatPicker(), view.keyPicker(),
                                                        view.refreshButton()})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(view.premultipliedToggle()->isEnabled());
    EXPECT_FALSE(view.counterLine()->isHidden());
    EXPECT_FALSE(view.counterLine()->property("trouble").toBool()) << "secondary colour";
    // The counters are written straight to the controller's state, without touching the view, so
    // the line has to follow the state by itself. One late frame is enough to turn "trouble" on,
    // even with none lost.
    c.sdi().setBufferedFrames(4);
    c.sdi().setLateFrames(1);
    EXPECT_EQ(view.counterLine()->text(), QStringLiteral("Buffer: 4 quadros · Atrasados: 1 · Perdidos: 0"));
    EXPECT_TRUE(view.counterLine()->property("trouble").toBool()) << "orange";
    view.mainButton()->click();
    EXPECT_FALSE(c.sdi().running());
    EXPECT_EQ(view.statusLine()->text(), QStringLiteral("Saída parada."));
}

TEST(ScreenOutputView, RowsFollowTheContentAndTheMode)
{
    test::ControllerFixture f;
    AppController &c = f.start();
    ScreenOutputView view(c.outputsController());
    // The first two cases carry a graphics mode along with other content, to show that the mode
    // then has no effect. For graphics, fillKey brings the key row and solid brings the background
    // and opaque rows, never both.
    const struct {
        ScreenContent content;
        ScreenMode mode;
        bool modeRow, keyRow, solidRows, resolutionRow;
        QString fillLabel;
    } cases[] = {
        {ScreenContent::program, ScreenMode::fillKey, false, false, false, false, QStringLiteral("Tela de saída")},
        {ScreenContent::multiview, ScreenMode::solid, false, false, false, false, QStringLiteral("Tela de saída")},
        {ScreenContent::graphics, ScreenMode::fillKey, true, true, false, true, QStringLiteral("Tela do Fill")},
        {ScreenContent::graphics, ScreenMode::solid, true, false, true, true, QStringLiteral("Tela de saída")},
    };
    for (const auto &k : cases) {
        // The settings are copied, changed in two fields and written back, so the other fields
        // keep their values. The view already exists and must rearrange its rows on each change.
        ScreenSettings s = c.screen().settings();
        s.content = k.content;
        s.mode = k.mode;
        c.screen().setSettings(s);
        EXPECT_EQ(view.rowShown(view.modePicker()), k.modeRow);
        EXPECT_EQ(view.rowShown(view.keyPicker()), k.keyRow);
        EXPECT_EQ(view.rowShown(view.backgroundRow()), k.solidRows);
        EXPECT_EQ(view.rowShown(view.opaqueSwitch()), k.solidRows);
        EXPECT_EQ(view.rowShown(view.resolutionPicker()), k.resolutionRow);
        EXPECT_EQ(view.fillLabel()->text(), k.fillLabel);
        EXPECT_EQ(view.help()->text(), ScreenOutputView::helpText(s));
    }
    // The settings are still those of the last case, graphics over a solid colour, with the
    // background this test never changed.
    EXPECT_TRUE(view.help()->text().startsWith(QStringLiteral("Preto: use Luma Key")));
}

TEST(ScreenOutputView, ScreenSizeAndColourChoicesWriteTheSettings)
{
    test::ControllerFixture f;
    AppController &c = f.start();
    // Replaces the list found at start, so the labels below don't depend on the screens of the
    // machine.
    c.screen().setDisplays({DisplayInfo{"A", "Monitor", "Monitor", 1920, 1080, false},
                   DisplayInfo{"B", "Telão", "Telão", 3840, 2160, false}});
    ScreenOutputView view(c.outputsController());
    EXPECT_EQ(options(view.fillPicker()),
              (QStringList{QStringLiteral("—"), QStringLiteral("Monitor — 1920×1080"), QStringLiteral("Telão — 3840×2160")}))
        << "no main display, no suffix";
    EXPECT_EQ(ScreenOutputView::displayLabel(DisplayInfo{"M", "Monitor", "Monitor", 1920, 1080, true}),
              QStringLiteral("Monitor — 1920×1080 (principal)"));
    choose(view.fillPicker(), QStringLiteral("Telão — 3840×2160"));
    // What is stored is the display's id, "B", not the label the operator picked.
    EXPECT_EQ(c.screen().settings().fillScreenName, QStringLiteral("B"));
    choose(view.fillPicker(), QStringLiteral("—"));
    EXPECT_EQ(c.screen().settings().fillScreenName, std::nullopt);

    // In the second size the width and height belong to different entries. 1280 × 1080 shows the
    // entry with height 1080, although its width is 1920.
    const struct {
        int width, height;
        QString label;
    } sizes[] = {{1280, 720, QStringLiteral("1280 × 720 (HD)")}, {1280, 1080, QStringLiteral("1920 × 1080 (Full HD)")}};
    for (const auto &k : sizes) {
        ScreenSettings s = c.screen().settings();
        s.width = k.width;
        s.height = k.height;
        c.screen().setSettings(s);
        EXPECT_EQ(view.resolutionPicker()->currentText(), k.label);
        // If showing an entry wrote it back, the width of the second case would become 1920 here.
        EXPECT_EQ(c.screen().settings().width, k.width) << "showing never writes";
    }
    // Taken after the loop, whose setSettings calls are not part of the count checked below.
    const int before = c.saveGeneration();
    choose(view.resolutionPicker(), QStringLiteral("3840 × 2160 (4K)"));
    EXPECT_EQ(c.screen().settings().width, 3840);
    EXPECT_EQ(c.screen().settings().height, 2160);
    EXPECT_EQ(c.saveGeneration(), before + 2) << "width, then height";

    view.presetButtons()[1]->click();
    EXPECT_EQ(c.screen().settings().background, (RGBA{0, 0.69, 0.25, 1}));
    // The rate buttons act as one group: choosing the second writes 50 and leaves the third
    // unchecked.
    view.rateButtons()[1]->click();
    EXPECT_EQ(c.screen().settings().fps, 50);
    EXPECT_TRUE(view.rateButtons()[1]->isChecked());
    EXPECT_FALSE(view.rateButtons()[2]->isChecked());
}

TEST(ScreenOutputView, RunningOutputLocksTheSettings)
{
    test::ControllerFixture f;
    AppController &c = f.start();
    ScreenOutputView view(c.outputsController());
    EXPECT_EQ(view.mainButton()->text(), QStringLiteral("Iniciar saída em tela"));
    // Sets just the state; no output is started and no window opens. The locked controls and the
    // button's text and tint must therefore come from the state.
    c.screen().setRunning(true);
    c.screen().setStatus(QStringLiteral("No ar em X: Multiview."));
    // isEnabled is also false for a widget inside a disabled parent, so the checks hold whether a
    // control is locked itself or through its block.
    EXPECT_FALSE(view.settingsBlock()->isEnabled());
    EXPECT_FALSE(view.contentPicker()->isEnabled());
    EXPECT_FALSE(view.backgroundRow()->isEnabled());
    EXPECT_TRUE(view.refreshButton()->isEnabled());
    EXPECT_EQ(view.mainButton()->text(), QStringLiteral("Parar saída em tela"));
    EXPECT_EQ(view.mainButton()->property("tint").toString(), QStringLiteral("red"));
    EXPECT_EQ(view.statusLine()->text(), QStringLiteral("No ar em X: Multiview."));
}

// A connected screen whose resolution changes is listed again with its new
// size. Needs an X server whose screen can change size
// (scripts/x-resizable-run, which ctest uses for this test).
TEST(ScreenOutputView, AScreenWhoseResolutionChangesUpdatesItsLabel)
{
    // Skipped unless asked for, because the test changes the size of the real screen it runs on.
    if (qEnvironmentVariableIsEmpty("TVX_RESIZABLE_X"))
        GTEST_SKIP() << "needs an X server whose screen can change size (scripts/x-resizable-run)";
    // Waits for xrandr to finish. A missing program or a crash gives a negative result, which
    // counts as failure like any non-zero exit code.
    const auto resize = [](const char *size) { return QProcess::execute(QStringLiteral("xrandr"), {"-s", size}) == 0; };
    // Sets a known size before the controller starts, whatever size an earlier run left.
    ASSERT_TRUE(resize("1920x1080"));
    test::ControllerFixture f;
    AppController &c = f.start();
    ScreenOutputView view(c.outputsController());
    ASSERT_EQ(c.screen().displays().size(), 1u);
    const QString name = c.screen().displays().front().name;
    // Reads the picker anew on each call, so it can be polled while the list changes. The suffix
    // is expected because the single screen is the main one.
    const auto shows = [&](const QString &size) {
        return options(view.fillPicker()).contains(name + QStringLiteral(" — ") + size + QStringLiteral(" (principal)"));
    };
    // qWaitFor keeps handling events while it waits, which the screen change needs to reach the
    // application and the view.
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(QStringLiteral("1920×1080")); }));
    ASSERT_TRUE(resize("1280x720"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(QStringLiteral("1280×720")); }))
        << options(view.fillPicker()).join(QStringLiteral(" | ")).toStdString();
    // The new size must replace the old entry, not stand beside it.
    EXPECT_FALSE(shows(QStringLiteral("1920×1080")));
    EXPECT_EQ(c.screen().displays().front().width, 1280);
}
