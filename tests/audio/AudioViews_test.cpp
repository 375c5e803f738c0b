// The audio page's views, offscreen, against a controller on a private state file.
#include "core/ControllerFixture.h"
#include "controller/StreamController.h"

#include "AudioTestSupport.h"
#include "audio/MonitorOutput.h"
#include "audio/views/AddAudioChannelMenu.h"
#include "audio/views/AudioMixerView.h"
#include "audio/views/AudioSettingsSections.h"
#include "audio/views/ChannelInputForm.h"
#include "audio/views/ChannelStrip.h"
#include "audio/views/DBReadout.h"
#include "audio/views/MasterStrip.h"
#include "audio/views/MasterMeterRow.h"
#include "audio/views/MeterBar.h"
#include "audio/views/MixerTab.h"
#include "audio/views/MonitorStrip.h"
#include "audio/views/VerticalFader.h"
#include "streaming/monitor/StreamMonitor.h"
#include "streaming/StreamEngine.h"
#include "window/AudioPage.h"
#include "widgets/ElidedLineEdit.h"
#include "widgets/WheelGuard.h"
#include "support/WheelInput.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace tvx;
using namespace tvx::test;

namespace {

// Runs each audio view against a real controller from ControllerFixture, with the fader's clock
// replaced by a number the test sets. A view is checked from three sides: what it shows, what the
// stored settings hold, and what the engine's mixer does to a tone.
class AudioViews : public ::testing::Test, public ControllerFixture {
protected:
    void SetUp() override
    {
        // The controller has to exist before the clock is advanced, and the start-up save has to
        // be out of the way before a test reads writes(), or it would be counted as the test's own
        // write.
        start();
        advance(1); // the start-up save
        // The clock is static, shared by all faders, and reads this fixture's now, so double-click
        // timing depends on the test's steps and not on the speed of the machine.
        VerticalFader::clock = [this] { return now; };
    }
    void TearDown() override
    {
        // The lambda set in SetUp captures this. Replacing it here keeps a later fader from
        // reading a fixture that has been destroyed.
        VerticalFader::clock = [] { return 0.0; };
    }

    // Appends through setSettings, as the views do, so the controller and mixer learn of the
    // channel. The reference points into the stored settings, and a later setSettings may replace
    // that vector: take the id at once, as the callers do, and don't hold on to the reference.
    AudioChannel &addChannel(const QString &name, const QString &deviceID = QStringLiteral("mic"))
    {
        StreamSettings s = controller->stream().settings();
        AudioChannel ch;
        ch.name = name;
        ch.deviceID = deviceID;
        s.channels.push_back(ch);
        controller->stream().setSettings(s);
        return const_cast<AudioChannel &>(controller->stream().settings().channels.back());
    }

    // The programme's level for a 0.5 tone on `deviceID`, after enough blocks to settle.
    double mixerGain(const QString &deviceID)
    {
        // This is the engine's own mixer, so the result includes live changes that have not
        // reached the settings.
        AudioMixer &m = controller->streamController().engine().mixer();
        AudioBlock out;
        for (int b = 0; b < 12; ++b) {
            // Starting each block at b * 480 keeps the sine continuous across blocks. At 1000 Hz a
            // cycle is 48 samples, so a block holds ten whole cycles and contains the exact crest,
            // which makes its peak the true amplitude.
            const auto s = sine(1000, 0.5f, 480, 48000, b * 480);
            m.push(deviceID, {s, s});
            out = m.pull(480);
        }
        // Just the last pull is measured, and just its left side, so a channel under test should
        // be centred. At -13.3 dB the peak is about 0.108, and dividing by the tone's 0.5 gives
        // the gain, 0.216.
        float peak = 0;
        for (float v : out.left)
            peak = std::max(peak, std::fabs(v));
        return peak / 0.5;
    }

    // In seconds. Tests move it forward by hand between clicks.
    double now = 100;
};

// Pointer events at exact (fractional) heights on the fader's centre line.
void send(QWidget *w, QEvent::Type type, double y, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The height stays a double all the way, since knob positions fall between pixels: 0 dB sits
    // at about 50.6 on a 200 point fader.
    const QPointF at(w->width() / 2.0, y);
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, {});
    QCoreApplication::sendEvent(w, &e);
}
// Qt tells the button that caused an event from the buttons held after it. A press has left in
// both, a move has no causing button but left still held, and a release has left as the cause with
// nothing held. A move without the held button would not look like a drag.
void press(QWidget *w, double y) { send(w, QEvent::MouseButtonPress, y, Qt::LeftButton, Qt::LeftButton); }
void moveTo(QWidget *w, double y) { send(w, QEvent::MouseMove, y, Qt::NoButton, Qt::LeftButton); }
void release(QWidget *w, double y) { send(w, QEvent::MouseButtonRelease, y, Qt::LeftButton, Qt::NoButton); }

} // namespace

TEST(VerticalFaderMath, TaperAndSnapOnA200PointFader)
{
    // The scale runs from 12 dB at the top to -60 dB at the bottom but is not linear in dB: a
    // straight line would put 0 dB at 33.3, not 50.6, so the upper part gets more travel.
    EXPECT_NEAR(VerticalFader::knobY(0, -60, 12, 200), 50.6, 0.1);
    EXPECT_NEAR(VerticalFader::knobY(-80, -60, 12, 200), 200, 1e-9) << "below the range sits at the bottom";
    struct Case {
        double y, db;
    };
    // Height 50 lies 0.6 above the 0 dB knob position and still gives exactly 0.0, which is the
    // snap. Height 100, halfway down, gives -13.3 where a linear scale would give -24. Height 260
    // is past the bottom and stays at -60.
    for (const Case c : {Case{50, 0.0}, Case{100, -13.3}, Case{0, 12.0}, Case{200, -60.0}, Case{260, -60.0}})
        EXPECT_DOUBLE_EQ(VerticalFader::valueAt(c.y, -60, 12, 200), c.db) << c.y;
    // Zero carries a plus sign, and the text is not limited to the fader's range: -80 is written
    // as it is although the fader ends at -60.
    for (const auto &[db, text] : {std::pair{0.0, "+0.0 dB"}, std::pair{-12.5, "-12.5 dB"}, std::pair{6.0, "+6.0 dB"},
                                   std::pair{-80.0, "-80.0 dB"}})
        EXPECT_EQ(DBReadout::format(db), QString::fromUtf8(text));
}

TEST(MeterBarTest, LevelToLitShare)
{
    // The samples fit a scale linear in dB from -60 to 0. Level 0.0316 is -30 dB, so (-30 + 60) /
    // 60 = 0.5, and 0.1 is -20 dB, so 2/3. Below -60 dB the share is 0, above full scale it stays
    // at 1, and NaN lights nothing.
    for (const auto &[level, share] : {std::pair{0.0f, 0.0}, std::pair{0.00001f, 0.0}, std::pair{1.0f, 1.0},
                                       std::pair{2.0f, 1.0}, std::pair{0.0316f, 0.5}, std::pair{0.1f, 2.0 / 3},
                                       std::pair{std::nanf(""), 0.0}})
        EXPECT_NEAR(MeterBar::fraction(level), share, 0.001) << level;

    // Drawn: at −30 dBFS the lit part covers the lower half of the bar.
    MeterBar bar(true);
    bar.resize(6, 200);
    bar.setLevel(0.0316f);
    QImage img(bar.size(), QImage::Format_ARGB32_Premultiplied);
    // The image starts uninitialised, so it is filled with white, which has no saturation and
    // cannot be counted as lit.
    img.fill(Qt::white);
    bar.render(&img);
    int lit = 0;
    for (int y = 0; y < 200; ++y)
        if (QColor(img.pixel(3, y)).saturation() > 60) // the track is grey, the lit part coloured
            ++lit;
    // Half of 200 rows, with two rows of slack for how the edge is drawn.
    EXPECT_NEAR(lit, 100, 2);
}

// A drag moves the running mixer in 0.1 dB steps and writes the settings once.
TEST_F(AudioViews, FaderDragChangesTheMixerLiveAndCommitsOnce)
{
    const QUuid id = addChannel(QStringLiteral("Mic 1")).id;
    // Lets the save caused by adding the channel happen now, so that it is not counted among the
    // writes of the drag.
    advance(1);
    ChannelStrip strip(controller->audioController(), id);
    // Fixes the travel at 200 points, the height used for the knobY calls and for the expected
    // -13.3 dB at height 100. The assertion below stops the test if the layout gives the fader
    // another height.
    strip.setFaderHeight(200);
    strip.resize(112, 400);
    strip.show();
    QWidget *fader = strip.fader();
    ASSERT_EQ(fader->height(), 200);
    const int writesBefore = writes();
    QSignalSpy applied(&controller->stream(), &StreamState::changed);

    // Pressing exactly on the knob at 0 dB starts the drag without a jump. Ten moves follow, from
    // 55 to 100, and the readout is collected after each.
    press(fader, VerticalFader::knobY(0, -60, 12, 200));
    QStringList readouts;
    for (double y = 55; y <= 100; y += 5) {
        moveTo(fader, y);
        readouts << strip.readout()->text();
    }
    // Mid-drag: the mixer follows, the settings do not.
    EXPECT_EQ(strip.readout()->text(), QStringLiteral("-13.3 dB"));
    // The gain heard is 10^(-13.3/20), about 0.216, while the stored gain is still 0.0 and no
    // change signal has been sent. The live path to the mixer is therefore separate from the
    // stored settings.
    EXPECT_NEAR(mixerGain(QStringLiteral("mic")), std::pow(10, -13.3 / 20), 0.002);
    EXPECT_EQ(controller->stream().settings().channels.back().gainDB, 0.0);
    EXPECT_EQ(applied.count(), 0);
    for (const QString &t : readouts) {
        // Takes the number before the space, so "-13.3 dB" gives -13.3. Ten times that has to be a
        // whole number, with a small tolerance because tenths are not exact in binary.
        const double v = t.section(QLatin1Char(' '), 0, 0).toDouble();
        EXPECT_NEAR(v * 10, std::round(v * 10), 1e-9) << "0.1 dB steps: " << t.toStdString();
    }

    release(fader, 100);
    // The release commits the value to the settings; the state file is written once time has moved
    // on, so the write count and the file are read after this step.
    advance(1);
    EXPECT_DOUBLE_EQ(controller->stream().settings().channels.back().gainDB, -13.3);
    EXPECT_EQ(applied.count(), 1) << "one application of the settings per drag";
    EXPECT_EQ(writes() - writesBefore, 1) << "one state-file write per drag";
    EXPECT_EQ(stateOnDisk().stream.channels.back().gainDB, -13.3);
    EXPECT_EQ(strip.readout()->text(), QStringLiteral("-13.3 dB"));
}

// The pan is stored by every way of moving it, not only a drag; the wheel
// moves it only with focus.
TEST_F(AudioViews, PanIsStoredOnAClickTheKeysAndAFocusedWheel)
{
    // A plain QSlider takes the wheel without having focus. The guard covers the whole application
    // and is installed before the cases run, as the last one expects an unfocused wheel to change
    // nothing.
    WheelGuard::guardApplication();
    const QUuid id = addChannel(QStringLiteral("Mic 1")).id;
    ChannelStrip strip(controller->audioController(), id);
    strip.setFaderHeight(200);
    strip.resize(112, 400);
    strip.show();
    strip.activateWindow(); // focus is real only in the active window
    ASSERT_TRUE(QTest::qWaitForWindowActive(&strip, 60'000));
    QSlider *pan = strip.pan();
    // Reads the settings afresh on each call, because every way of moving the pan may have
    // replaced them.
    auto stored = [&] { return controller->stream().settings().channels.back().pan; };
    auto centre = [&] {
        StreamSettings s = controller->stream().settings();
        s.channels.back().pan = 0;
        controller->stream().setSettings(s);
        // Focus left over from the previous case would let the wheel through in the case that must
        // not move the pan.
        pan->clearFocus();
    };
    struct Case {
        const char *way;
        std::function<void()> act;
        bool moves;
    };
    const Case cases[] = {
        {"click on the track, right of the handle",
         [&] { QTest::mouseClick(pan, Qt::LeftButton, {}, QPoint(pan->width() - 3, pan->height() / 2)); }, true},
        {"right arrow with focus",
         [&] {
             pan->setFocus();
             QTest::keyClick(pan, Qt::Key_Right);
         },
         true},
        {"wheel with focus",
         [&] {
             pan->setFocus();
             test::wheelOver(pan, 1);
         },
         true},
        {"wheel without focus", [&] { test::wheelOver(pan, 1); }, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.way);
        centre();
        k.act();
        // Comparing with exactly 0 is sound here because centre() has just stored a literal 0.
        EXPECT_EQ(stored() != 0, k.moves) << stored();
        // The slider counts in hundredths, so 50 on the handle is a pan of 0.5. In the case
        // without movement this also shows that the handle followed the reset to 0.
        EXPECT_NEAR(stored(), pan->value() / 100.0, 1e-9) << "the handle shows what is stored";
    }
}

TEST_F(AudioViews, DoubleClickGivesZeroDecibels)
{
    struct Case {
        const char *what;
        double gap;
        double expected;
    };
    // The two gaps lie on either side of the double-click limit. The slower pair counts as two
    // single clicks and has to leave the gain at -20.
    for (const Case c : {Case{"two clicks in 0.2 s", 0.2, 0.0}, Case{"two clicks 0.4 s apart", 0.4, -20.0}}) {
        StreamSettings s = controller->stream().settings();
        AudioChannel ch;
        ch.deviceID = QStringLiteral("mic");
        ch.gainDB = -20;
        // Replaces the whole list, so each case starts with one channel at -20 dB. The local ch
        // keeps the id with which the strip is then built.
        s.channels = {ch};
        controller->stream().setSettings(s);
        ChannelStrip strip(controller->audioController(), ch.id);
        strip.setFaderHeight(200);
        strip.resize(112, 400);
        // Both clicks land on the knob itself, so a click alone moves nothing and a change to 0 dB
        // can come only from the double click.
        const double y = VerticalFader::knobY(-20, -60, 12, 200);
        // The first click comes at the current time and the second after the gap. Plain presses
        // are sent, never Qt's own double-click event, so the fader has to recognise the pair from
        // its clock.
        for (double gap : {0.0, c.gap}) {
            now += gap;
            press(strip.fader(), y);
            release(strip.fader(), y);
        }
        EXPECT_DOUBLE_EQ(controller->stream().settings().channels.front().gainDB, c.expected) << c.what;
        EXPECT_NEAR(mixerGain(QStringLiteral("mic")), std::pow(10, c.expected / 20), 0.002) << c.what;
        // Puts the next case's first click far from this case's last one, so the two cannot pair
        // up.
        now += 10;
    }
}

// Cut with "…" where the strip ends, whole in its tooltip; a pasted line
// break or tab becomes a space in the stored name.
TEST_F(AudioViews, ANameWiderThanTheStripShowsItsBeginningCutAndAPasteStaysOnOneLine)
{
    const QUuid id = addChannel(QStringLiteral("Sine source at 440 Hz")).id;
    ChannelStrip strip(controller->audioController(), id);
    strip.show();
    auto *name = strip.findChild<ElidedLineEdit *>();
    ASSERT_NE(name, nullptr);

    StreamSettings s = controller->stream().settings();
    // The rename goes through the settings and not the field, so the strip has to pick it up from
    // the state's change.
    s.channels.back().name = QStringLiteral("Microfone do púlpito");
    controller->stream().setSettings(s);
    EXPECT_EQ(name->text(), QStringLiteral("Microfone do púlpito")) << "renamed in the inspector";
    const QString shown = name->shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Micro")) && shown.endsWith(QStringLiteral("…"))) << shown.toStdString();
    EXPECT_LE(name->fontMetrics().horizontalAdvance(shown), name->width());
    EXPECT_EQ(name->toolTip(), name->text());

    // With everything selected the paste replaces the whole name. The "\r\n" pair becomes a single
    // space, not two, and the tab another. The result is stored at once, without Enter or loss of
    // focus.
    name->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("Violão\r\nda\tbanda"));
    name->paste();
    EXPECT_EQ(controller->stream().settings().channels.back().name, QStringLiteral("Violão da banda"));
}

TEST_F(AudioViews, HeadphoneFaderIsHeardAtOnceAndWrittenOnce)
{
    MonitorStrip phones(controller->audioController());
    phones.setFaderHeight(200);
    phones.resize(100, 400);
    QWidget *fader = phones.fader();
    const int writesBefore = writes();
    // The same drag as on a channel strip, from 0 dB to -13.3 dB. The output's volume is a linear
    // factor, about 0.216, and follows during the drag, while monitorDB changes only on release.
    press(fader, VerticalFader::knobY(0, -60, 12, 200));
    moveTo(fader, 100);
    EXPECT_NEAR(controller->monitorOutput().volume(), std::pow(10, -13.3 / 20), 1e-6);
    EXPECT_EQ(controller->stream().settings().monitorDB, 0.0);
    release(fader, 100);
    advance(1);
    EXPECT_DOUBLE_EQ(controller->stream().settings().monitorDB, -13.3);
    EXPECT_EQ(writes() - writesBefore, 1);
}

// Only NDI: the note shows and the NDI items still follow; every item adds its channel.
TEST_F(AudioViews, AddChannelMenuListsEverySourceInOrder)
{
    auto texts = [&] {
        QMenu menu;
        AddAudioChannelMenu::fill(&menu, controller->audioController());
        QStringList list;
        // A separator that carries text is a heading and is listed by its text; a bare one is
        // listed as a dash. This lets one list check both the grouping and the order.
        for (QAction *a : menu.actions())
            list << (a->isSeparator() && a->text().isEmpty() ? QStringLiteral("—") : a->text());
        return list;
    };
    controller->stream().setAudioDevices({});
    controller->stream().setDeckLinkInputs({});
    controller->stream().setNdiSources({{QStringLiteral("ndi:PALCO-PC (Câmera 2)"), QStringLiteral("PALCO-PC (Câmera 2)"),
                                CaptureDeviceInfo::Kind::ndi}});
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("Sons do próprio Tavrixel"), QStringLiteral("Mídia do Tavrixel (player de vídeo)"),
                                    QStringLiteral("Vinhetas do Tavrixel (gol, abertura)"), QStringLiteral("—"),
                                    QStringLiteral("Nenhuma entrada de áudio encontrada"), QStringLiteral("—"),
                                    QStringLiteral("PALCO-PC (Câmera 2) (áudio NDI)")}));

    controller->stream().setAudioDevices({{QStringLiteral("usb-mesa"), QStringLiteral("Mesa X32"), CaptureDeviceInfo::Kind::audio}});
    controller->stream().setDeckLinkInputs({{QStringLiteral("decklink:SDI 1"), QStringLiteral("SDI 1"), CaptureDeviceInfo::Kind::decklink}});
    const QStringList all = texts();
    EXPECT_EQ(all, (QStringList{QStringLiteral("Sons do próprio Tavrixel"), QStringLiteral("Mídia do Tavrixel (player de vídeo)"),
                                QStringLiteral("Vinhetas do Tavrixel (gol, abertura)"), QStringLiteral("—"),
                                QStringLiteral("Mesa X32"), QStringLiteral("—"), QStringLiteral("SDI 1 (áudio SDI/HDMI)"),
                                QStringLiteral("—"), QStringLiteral("PALCO-PC (Câmera 2) (áudio NDI)")}));

    QMenu menu;
    AddAudioChannelMenu::fill(&menu, controller->audioController());
    StreamSettings s = controller->stream().settings();
    s.channels.clear();
    controller->stream().setSettings(s);
    // Headings and the "nothing found" note are not choices, so separators and disabled entries
    // are passed over. Triggering the rest in menu order has to append channels in that same
    // order.
    for (QAction *a : menu.actions())
        if (!a->isSeparator() && a->isEnabled())
            a->trigger();
    // Index 0 is the heading, so the player is at index 1.
    menu.actions().at(1)->trigger(); // the media player's sound a second time
    struct Added {
        QString name, deviceID;
    };
    // The names are shorter than the menu texts: the remark in brackets is dropped, and an NDI
    // source "PALCO-PC (Câmera 2)" keeps just the part in brackets. The deviceID stays complete,
    // as it is what identifies the source.
    const std::vector<Added> expected{{QStringLiteral("Mídia do Tavrixel"), QStringLiteral("media:player")},
                                      {QStringLiteral("Vinhetas do Tavrixel"), QStringLiteral("media:vinhetas")},
                                      {QStringLiteral("Mesa X32"), QStringLiteral("usb-mesa")},
                                      {QStringLiteral("SDI 1"), QStringLiteral("decklink:SDI 1")},
                                      {QStringLiteral("Câmera 2"), QStringLiteral("ndi:PALCO-PC (Câmera 2)")},
                                      {QStringLiteral("Mídia do Tavrixel"), QStringLiteral("media:player")}};
    const auto &channels = controller->stream().settings().channels;
    ASSERT_EQ(channels.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(channels[i].name, expected[i].name);
        EXPECT_EQ(channels[i].deviceID, expected[i].deviceID);
    }
    // The same source may be added twice; the two channels differ by id, which is what strips and
    // meters go by.
    EXPECT_NE(channels.front().id, channels.back().id);
}

// A device that went away keeps its place as "Desconectado" and the stored choice stays.
TEST_F(AudioViews, VanishedDevicesShowDisconnectedAndKeepTheChoice)
{
    controller->stream().setAudioDevices({{QStringLiteral("usb-mesa"), QStringLiteral("Mesa X32"), CaptureDeviceInfo::Kind::audio}});
    controller->stream().setNdiSources({});
    const QUuid gone = addChannel(QStringLiteral("Mic"), QStringLiteral("usb-antigo")).id;
    const QUuid ndi = addChannel(QStringLiteral("Palco"), QStringLiteral("ndi:PALCO-PC (Câmera 2)")).id;
    const auto entries = ChannelInputForm::inputEntries(controller->audioController(), gone);
    ASSERT_FALSE(entries.empty());
    // The missing device comes first and carries the stored id as its value, so the picker can
    // show it as selected without changing the choice.
    EXPECT_EQ(entries.front(), std::pair(QStringLiteral("Desconectado"), QStringLiteral("usb-antigo")));
    // An NDI source that is not listed is still shown by name, which can be read from its id after
    // "ndi:", and not as disconnected.
    EXPECT_EQ(ChannelInputForm::inputEntries(controller->audioController(), ndi).back(),
              std::pair(QStringLiteral("PALCO-PC (Câmera 2) (NDI)"), QStringLiteral("ndi:PALCO-PC (Câmera 2)")));

    ChannelInputForm form(controller->audioController(), gone, false);
    EXPECT_EQ(form.picker()->currentText(), QStringLiteral("Desconectado"));
    EXPECT_EQ(form.stepperTitle()->text(), QStringLiteral("Canal inicial: 1 de 2"));

    // The headphones: a chosen output that is not listed.
    StreamSettings s = controller->stream().settings();
    s.monitorDeviceUID = QStringLiteral("fones-usb");
    controller->stream().setSettings(s);
    controller->audio().setOutputs({{QStringLiteral("alto-falantes"), QStringLiteral("Alto-falantes")}});
    MonitorSettings settings(controller->audioController());
    EXPECT_EQ(settings.picker()->currentText(), QStringLiteral("Desconectado"));
    EXPECT_EQ(MonitorStrip::statusText(controller->audioController()), QStringLiteral("Desconectado"));
    EXPECT_EQ(controller->stream().settings().monitorDeviceUID, QStringLiteral("fones-usb")) << "the choice is kept";

    // The device returns while the settings view is open. The picker has to follow the new list by
    // itself, with the stored choice never having been touched.
    controller->audio().setOutputs({{QStringLiteral("fones-usb"), QStringLiteral("Fones USB")}});
    EXPECT_EQ(settings.picker()->currentText(), QStringLiteral("Fones USB"));
    EXPECT_EQ(MonitorStrip::statusText(controller->audioController()), QStringLiteral("ouvindo o master"));
}

TEST_F(AudioViews, HeadphoneStatusLine)
{
    StreamSettings s = controller->stream().settings();
    s.channels.clear();
    for (const char *name : {"A", "B", "C"}) {
        AudioChannel ch;
        ch.name = QString::fromUtf8(name);
        s.channels.push_back(ch);
    }
    controller->audio().setOutputs({{QStringLiteral("fones"), QStringLiteral("Fones")}});
    struct Case {
        std::optional<QString> device;
        std::vector<bool> pfl;
        QString text;
    };
    const Case cases[] = {
        {std::nullopt, {false, false, false}, QStringLiteral("sem saída")},
        {std::nullopt, {true, false, false}, QStringLiteral("sem saída")},
        {QStringLiteral("fones"), {false, false, false}, QStringLiteral("ouvindo o master")},
        {QStringLiteral("fones"), {true, false, true}, QStringLiteral("PFL: A, C")},
    };
    // Without an output the line says so even if a channel has PFL. With one, the PFL channels are
    // named in mixer order, and the master is reported when there are none.
    for (const Case &c : cases) {
        s.monitorDeviceUID = c.device;
        for (size_t i = 0; i < 3; ++i)
            s.channels[i].pfl = c.pfl[i];
        controller->stream().setSettings(s);
        EXPECT_EQ(MonitorStrip::statusText(controller->audioController()), c.text);
    }

    // "Desligar todos os PFL" shows only while a channel has PFL, and clears them all.
    MonitorSettings settings(controller->audioController());
    // isVisible() is false for a child of a hidden window, so the view must be shown first. The
    // last case above left A and C in PFL, which is why the button starts out visible.
    settings.show();
    EXPECT_TRUE(settings.clearPfl()->isVisible());
    settings.clearPfl()->click();
    for (const AudioChannel &ch : controller->stream().settings().channels)
        EXPECT_FALSE(ch.pfl);
    EXPECT_FALSE(settings.clearPfl()->isVisible());
}

// The audio page with four strips (one muted, one in PFL, one delayed); saved
// as a picture when TVX_SCREENSHOT_DIR names a folder.
TEST_F(AudioViews, AudioPageWithFourStrips)
{
    StreamSettings s = controller->stream().settings();
    s.channels.clear();
    const char *names[] = {"Locutor", "Convidado", "Mesa", "Vinhetas do Tavrixel"};
    for (int i = 0; i < 4; ++i) {
        AudioChannel ch;
        ch.name = QString::fromUtf8(names[i]);
        ch.deviceID = i == 3 ? QStringLiteral("media:vinhetas") : QStringLiteral("mic");
        ch.muted = i == 0;
        ch.pfl = i == 1;
        ch.delayMs = i == 2 ? 120 : 0;
        ch.gainDB = -6.0 * i;
        s.channels.push_back(ch);
    }
    s.monitorDeviceUID = QStringLiteral("fones");
    controller->audio().setOutputs({{QStringLiteral("fones"), QStringLiteral("Fones")}});
    controller->stream().setSettings(s);
    // With the pipeline running, the page is expected to hide its note about the signal being off.
    controller->streamController().startStreamPipeline();
    QMap<QUuid, MeterLevel> levels;
    const float peaks[] = {0.0f, 0.3f, 0.0316f, 0.8f};
    // Levels are matched to strips by channel id, not by position. The right side is set to 0.8 of
    // the left so that the two meters differ.
    for (int i = 0; i < 4; ++i)
        levels.insert(s.channels[size_t(i)].id, {peaks[i], peaks[i] * 0.8f});
    controller->streamMonitor().setMeters(levels, {0.5f, 0.45f});
    controller->streamMonitor().setLimiterGR(-3.2);

    AudioPage page(controller->audioController());
    page.resize(1280, 640);
    page.show();
    // Lets the pending layout and paint events run before the strips are inspected.
    QCoreApplication::processEvents();
    MixerStrips *strips = page.mixer()->strips();
    const auto shown = strips->channelStrips();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_FALSE(strips->emptyPanel()->isVisible());
    EXPECT_FALSE(page.mixer()->signalOffNote()->isVisible());
    // The button shows the delay when there is one and the general label "Entrada" otherwise.
    EXPECT_EQ(shown[2]->settingsButton()->text(), QStringLiteral("120 ms"));
    EXPECT_EQ(shown[0]->settingsButton()->text(), QStringLiteral("Entrada"));
    EXPECT_EQ(shown[1]->fill().red(), 255) << "the PFL strip is amber";
    EXPECT_EQ(strips->phones()->status()->text(), QStringLiteral("PFL: Convidado"));
    EXPECT_EQ(shown[3]->source()->text(), QStringLiteral("Vinhetas do Tavrixel (gol, abertura)"));

    const QImage picture = page.grab().toImage();
    // The grab is as large as the page only at a device pixel ratio of 1; on a scaled display it
    // would have more pixels.
    EXPECT_EQ(picture.size(), QSize(1280, 640));
    if (const QString dir = qEnvironmentVariable("TVX_SCREENSHOT_DIR"); !dir.isEmpty())
        picture.save(dir + QStringLiteral("/pagina-audio.png"));
}

TEST_F(AudioViews, FaderHeightFollowsTheOfferedHeight)
{
    // The values fit the offered height less 200 for the rest of the strip, with a floor of 150:
    // 500 gives 300, 350 gives 150, and 300 would give 100 but is held at 150.
    for (const auto &[offered, height] : {std::pair{300, 150}, std::pair{350, 150}, std::pair{500, 300}})
        EXPECT_EQ(MixerStrips::faderHeightFor(offered), height) << offered;

    StreamSettings s = controller->stream().settings();
    s.channels.clear();
    controller->stream().setSettings(s);
    MixerStrips strips(controller->audioController());
    strips.resize(900, 500);
    strips.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(strips.emptyPanel()->isVisible());
    // At 500 offered the fader gets 300, and the empty panel is 120 taller than that.
    EXPECT_EQ(strips.emptyPanel()->height(), 420);
    EXPECT_EQ(strips.master()->fader()->height(), 300);
}

// The stream page's audio card: the master level, left above right, as the
// monitor reports it, and the way to the audio page.
TEST_F(AudioViews, MixerTabShowsTheMasterAndAsksForTheAudioPage)
{
    MixerTab tab(controller->streamMonitor());
    // The levels are set after the tab is built, so it has to follow the monitor's updates. Left
    // and right differ so that swapped sides would fail.
    controller->streamMonitor().setMeters({}, {0.5f, 0.25f});
    EXPECT_FLOAT_EQ(tab.meters()->left()->level(), 0.5f);
    EXPECT_FLOAT_EQ(tab.meters()->right()->level(), 0.25f);
    EXPECT_EQ(tab.note()->text(), "O mixer completo (canais, PFL, atraso e limitador) fica na aba Áudio.");
    // The tab does not need to know the audio page: a click sends one signal, and switching pages
    // is left to whoever listens.
    QSignalSpy wanted(&tab, &MixerTab::audioPageWanted);
    EXPECT_EQ(tab.openAudio()->text(), "Abrir aba Áudio");
    tab.openAudio()->click();
    EXPECT_EQ(wanted.count(), 1);
}
