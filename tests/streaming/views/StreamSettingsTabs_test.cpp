// The destinations, quality and sources tabs, offscreen, against a controller
// on a private state file.
#include "../../core/ControllerFixture.h"
#include "controller/StreamController.h"
#include "../../support/WheelInput.h"

#include "streaming/views/DestinationBox.h"
#include "streaming/views/DestinationsTab.h"
#include "streaming/views/QualityTab.h"
#include "streaming/views/Stepper.h"
#include "streaming/views/StreamSourcesTab.h"
#include "streaming/views/VerticalTab.h"
#include "widgets/ColorRow.h"
#include "widgets/LabeledSlider.h"
#include "streaming/StreamKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include "streaming/monitor/RecordingFiles.h"
#include "widgets/ElidedLabel.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

namespace {

// Tests for four settings tabs over one running controller. Most set the state, act on a widget
// and read the settings back, or do the reverse to see the tab follow a change made elsewhere.
class StreamSettingsTabs : public ::testing::Test, public ControllerFixture {
protected:
    void SetUp() override
    {
        start();
        advance(1); // the start-up save
    }
    AppController &c() { return *controller; }

    // Adds a destination by copying the settings, changing the copy and setting it back, so the
    // views hear of it as they would of an edit by the operator.
    StreamDestination &addDestination(StreamPlatform platform)
    {
        StreamSettings s = c().stream().settings();
        s.destinations.push_back(StreamDestination::make(platform));
        c().stream().setSettings(s);
        // The reference points into the list held by the settings, so it may not outlive the next
        // change to them. Callers take the id at once.
        return const_cast<StreamDestination &>(c().stream().settings().destinations.back());
    }
    void clearDestinations()
    {
        StreamSettings s = c().stream().settings();
        s.destinations.clear();
        c().stream().setSettings(s);
    }
    // A file that can't be opened reads as empty text.
    QByteArray fileText(const QString &path)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // The colour is read from the palette, so nothing has to be drawn.
    static QColor textColour(QLabel *label) { return label->palette().color(QPalette::WindowText); }
};

// ---- destinations ---------------------------------------------------------

TEST_F(StreamSettingsTabs, TypedKeysGoOnlyToThePrivateKeyFileAndShowAsDots)
{
    clearDestinations();
    // The id is copied here because adding the second destination replaces the list.
    const QUuid first = addDestination(StreamPlatform::youtube).id;
    const QUuid second = addDestination(StreamPlatform::twitch).id;
    auto tab = std::make_unique<DestinationsTab>(c().streamController());
    DestinationBox *box = tab->box(first);
    ASSERT_TRUE(box);

    QTest::keyClicks(box->key(), QStringLiteral("xyzzy-segredo-42"));
    // The key is stored as it is typed; the field needs neither Enter nor a loss of focus.
    EXPECT_EQ(c().streamController().streamKey(first), "xyzzy-segredo-42");
    EXPECT_TRUE(fileText(StreamKeys::url()).contains("xyzzy-segredo-42"));
    // Qt reports the owner's rights a second time as those of the current user, so these four
    // flags together mean mode 0600.
    EXPECT_EQ(QFile::permissions(StreamKeys::url()), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Masked: the field shows bullets, never the key.
    EXPECT_EQ(box->key()->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(box->key()->displayText().contains("segredo"));

    advance(2); // the state file is written
    // Proves that the state file was written. Without it the next check would pass on empty text.
    EXPECT_GT(writes(), 0);
    EXPECT_FALSE(fileText(statePath).contains("xyzzy"));

    // "Mostrar" shows this key only; the other stays masked.
    box->reveal()->click();
    EXPECT_EQ(box->key()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(box->key()->displayText(), "xyzzy-segredo-42");
    // Each box has its own reveal state.
    EXPECT_EQ(tab->box(second)->key()->echoMode(), QLineEdit::Password);
    box->reveal()->click();
    EXPECT_EQ(box->key()->echoMode(), QLineEdit::Password);
    // Left revealed on purpose, so that a masked field in the new tab shows the state was not
    // carried over.
    box->reveal()->click();

    // A new tab forgets what was shown.
    tab = std::make_unique<DestinationsTab>(c().streamController());
    // The old tab is gone and its box pointer with it, so the box is looked up again in the new
    // tab.
    EXPECT_EQ(tab->box(first)->key()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(tab->box(first)->key()->text(), "xyzzy-segredo-42");

    // Clearing the field clears the key in the file too.
    tab->box(first)->key()->selectAll();
    // Deletes the whole selection with one key press.
    QTest::keyClick(tab->box(first)->key(), Qt::Key_Backspace);
    EXPECT_EQ(c().streamController().streamKey(first), "");
    // The check covers the file as well as the controller, so a stale key can't stay on disk
    // unnoticed.
    EXPECT_FALSE(fileText(StreamKeys::url()).contains("xyzzy"));
}

TEST_F(StreamSettingsTabs, PlatformChangeKeepsWhatTheOperatorTyped)
{
    // One change of platform and what must be left afterwards. The name is replaced when it still
    // equals the old platform's label, the address when it is empty or still the old default, and
    // the format in any case. "Culto" with its own server keeps both, while an untouched YouTube
    // becomes "Facebook" with Facebook's address.
    struct Case {
        StreamPlatform from;
        const char *name; // nullptr: the new destination's own
        const char *url;  // nullptr: the platform's default address
        StreamPlatform to;
        const char *wantName;
        QString wantUrl;
        StreamFormat wantFormat;
    };
    const QString fb = StreamDestination::defaultUrl(StreamPlatform::facebook);
    const QString yt = StreamDestination::defaultUrl(StreamPlatform::youtube);
    // Instagram has no default address, so moving there from an untouched YouTube leaves the
    // address empty.
    const Case cases[] = {
        {StreamPlatform::youtube, nullptr, nullptr, StreamPlatform::facebook, "Facebook", fb, StreamFormat::horizontal},
        {StreamPlatform::youtube, nullptr, nullptr, StreamPlatform::instagram, "Instagram", "", StreamFormat::vertical},
        {StreamPlatform::youtube, "Culto", "rtmp://meu.servidor/live", StreamPlatform::twitch, "Culto",
         "rtmp://meu.servidor/live", StreamFormat::horizontal},
        {StreamPlatform::instagram, nullptr, "rtmps://ig/live", StreamPlatform::youtube, "YouTube", "rtmps://ig/live",
         StreamFormat::horizontal},
        // A new custom destination is named "Servidor RTMP", which is not the label.
        {StreamPlatform::custom, nullptr, "", StreamPlatform::youtube, "Servidor RTMP", yt, StreamFormat::horizontal},
        // The same platform again still fills an empty address and resets the format.
        {StreamPlatform::youtube, nullptr, "", StreamPlatform::youtube, "YouTube", yt, StreamFormat::horizontal},
    };
    for (const Case &k : cases) {
        clearDestinations();
        StreamDestination &d = addDestination(k.from);
        // Taken before setSettings below, after which d may no longer be used.
        const QUuid id = d.id;
        StreamSettings s = c().stream().settings();
        if (k.name)
            s.destinations[0].name = k.name;
        // An empty string is not nullptr: it overwrites the default address with nothing, which is
        // how the cases for filling an empty address begin.
        if (k.url)
            s.destinations[0].url = k.url;
        // Starts from the format opposite to the old platform's own. From YouTube to YouTube that
        // is vertical, so the horizontal wanted there shows that the format was really reset.
        s.destinations[0].format = k.from == StreamPlatform::instagram ? StreamFormat::horizontal : StreamFormat::vertical;
        c().stream().setSettings(s);
        DestinationsTab::changePlatform(c().streamController(), id, k.to);
        const StreamDestination &got = c().stream().settings().destinations[0];
        EXPECT_EQ(got.platform, k.to) << k.wantName;
        EXPECT_EQ(got.name, k.wantName);
        EXPECT_EQ(got.url, k.wantUrl) << k.wantName;
        EXPECT_EQ(got.format, k.wantFormat) << k.wantName;
    }
    // An id that matches no destination is ignored, and the YouTube one left by the last case
    // stays as it was.
    DestinationsTab::changePlatform(c().streamController(), QUuid::createUuid(), StreamPlatform::twitch); // nothing to change
    EXPECT_EQ(c().stream().settings().destinations[0].platform, StreamPlatform::youtube);

    // Through the picker of the box.
    DestinationsTab tab(c().streamController());
    QComboBox *platform = tab.box(c().stream().settings().destinations[0].id)->platform();
    // The signal is emitted by hand because Qt sends activated() for a user's choice and not for
    // setCurrentIndex().
    emit platform->activated(platform->findText("Facebook"));
    EXPECT_EQ(c().stream().settings().destinations[0].name, "Facebook");
    // Emitting the signal doesn't move the combo box itself, so this text shows that the box was
    // refreshed from the settings.
    EXPECT_EQ(platform->currentText(), "Facebook");
}

TEST_F(StreamSettingsTabs, BoxesFollowTheListTheSwitchesAndTheLights)
{
    clearDestinations();
    DestinationsTab tab(c().streamController());
    EXPECT_EQ(tab.boxCount(), 0);
    EXPECT_TRUE(tab.uploadLine()->text().contains("é de 0.0 Mbps. Deixe uma folga de pelo menos 30% na internet."));

    QMenu *menu = tab.addButton()->menu();
    // Must hold before the entries are picked by position below.
    ASSERT_EQ(menu->actions().size(), 5);
    EXPECT_EQ(menu->actions()[4]->text(), "Personalizado (RTMP)");
    menu->actions()[0]->trigger();
    ASSERT_EQ(tab.boxCount(), 1);
    // A copy, because its id is still needed after the settings have changed.
    const StreamDestination d = c().stream().settings().destinations[0];
    DestinationBox *box = tab.box(d.id);
    EXPECT_EQ(box->name()->text(), "YouTube");
    EXPECT_EQ(box->url()->text(), StreamDestination::defaultUrl(StreamPlatform::youtube));
    // The figure was 0.0 with no destination and rises as soon as one is switched on.
    EXPECT_TRUE(tab.uploadLine()->text().contains("é de 6.2 Mbps"));

    // The cursor stands at the end of the text, so the typing is added to "YouTube".
    QTest::keyClicks(box->name(), " 2");
    EXPECT_EQ(c().stream().settings().destinations[0].name, "YouTube 2");
    // Entry 1 of the format picker is the vertical one.
    emit box->format()->activated(1);
    EXPECT_EQ(c().stream().settings().destinations[0].format, StreamFormat::vertical);

    box->enabled()->click();
    EXPECT_FALSE(c().stream().settings().destinations[0].enabled);
    // A destination that is switched off needs no upload.
    EXPECT_TRUE(tab.uploadLine()->text().contains("é de 0.0 Mbps"));

    // The status line: only with a text, red only for an error light.
    EXPECT_TRUE(box->status()->isHidden());
    c().stream().setDestStatus({{d.id, QStringLiteral("Reconectando: tempo esgotado")}});
    // A warning shows the text but not in red; the same text turns red when the light changes to
    // error.
    c().stream().setDestState({{d.id, DestLight::warning}});
    EXPECT_FALSE(box->status()->isHidden());
    EXPECT_EQ(box->status()->text(), "Reconectando: tempo esgotado");
    EXPECT_NE(textColour(box->status()), QColor(220, 38, 38));
    c().stream().setDestState({{d.id, DestLight::error}});
    EXPECT_EQ(textColour(box->status()), QColor(220, 38, 38));

    // Removing asks nothing.
    box->remove()->click();
    EXPECT_TRUE(c().stream().settings().destinations.empty());
    EXPECT_EQ(tab.boxCount(), 0);
    EXPECT_TRUE(confirmations.isEmpty());
}

// ---- quality --------------------------------------------------------------

TEST_F(StreamSettingsTabs, PickedResolutionSetsTheBitrateByItsRule)
{
    // The starting height and bitrate, the picked text, and the size and bitrate that must follow.
    struct Case {
        qint64 height, kbps;
        const char *pick;
        qint64 wantWidth, wantHeight, wantKbps;
    };
    // Going up to 2160 lifts the bitrate to at least 20000: 6000 becomes 20000 and 30000 stays.
    // Coming down to 1080, a rate above 12000 drops to 6000, so 12000 stays and 12001 does not.
    // 20000 at 2160 falls to 3500 for 720, but 6000 at 1080 is kept. Stray separators are skipped,
    // so "x1280xx720x" still reads as 1280 by 720, while "axb" and an empty text change nothing.
    const Case cases[] = {
        {1080, 6000, "3840x2160", 3840, 2160, 20000},  {1080, 30000, "3840x2160", 3840, 2160, 30000},
        {2160, 20000, "1920x1080", 1920, 1080, 6000},  {2160, 20000, "1280x720", 1280, 720, 3500},
        {2160, 12000, "1920x1080", 1920, 1080, 12000}, {2160, 12001, "1920x1080", 1920, 1080, 6000},
        {1080, 6000, "x1280xx720x", 1280, 720, 6000},  {1080, 6000, "1920x1080x3", 1920, 1080, 6000},
        {1080, 6000, "axb", 1920, 1080, 6000},         {1080, 6000, "", 1920, 1080, 6000},
    };
    for (const Case &k : cases) {
        StreamSettings s = c().stream().settings();
        // The width is set along with the height, so a pick that changes nothing leaves a proper
        // 1920 × 1080.
        s.width = k.height == 2160 ? 3840 : 1920;
        s.height = k.height;
        s.videoKbps = k.kbps;
        c().stream().setSettings(s);
        QualityTab::pickResolution(c().streamController(), k.pick);
        EXPECT_EQ(c().stream().settings().width, k.wantWidth) << k.pick;
        EXPECT_EQ(c().stream().settings().height, k.wantHeight) << k.pick;
        EXPECT_EQ(c().stream().settings().videoKbps, k.wantKbps) << k.pick << " from " << k.kbps;
    }

    // Through the picker; an unknown stored size selects nothing.
    QualityTab tab(c().streamController());
    // Entry 0 is 3840 × 2160, as the height checked next shows.
    emit tab.resolution()->activated(0);
    EXPECT_EQ(c().stream().settings().height, 2160);
    EXPECT_EQ(tab.resolution()->currentIndex(), 0);
    StreamSettings odd = c().stream().settings();
    // 1000 × 1000 matches no entry. Index -1 leaves the picker blank instead of showing a size
    // that isn't in use.
    odd.width = 1000;
    odd.height = 1000;
    c().stream().setSettings(odd);
    EXPECT_EQ(tab.resolution()->currentIndex(), -1);
}

TEST_F(StreamSettingsTabs, SteppersKeepToTheirRangesAndSteps)
{
    QualityTab tab(c().streamController());
    StreamSettings s = c().stream().settings();
    // The height decides the size of a bitrate step: 500 at 1080 and 2000 at 2160.
    s.height = 1080;
    s.videoKbps = 2000;
    s.keyframeSeconds = 4;
    c().stream().setSettings(s);
    tab.videoKbps()->stepDown();
    EXPECT_EQ(c().stream().settings().videoKbps, 1500);
    // Already at the lower limit of 1500, so a further step changes nothing, and the down button
    // is disabled.
    tab.videoKbps()->stepDown();
    EXPECT_EQ(c().stream().settings().videoKbps, 1500);
    EXPECT_FALSE(tab.videoKbps()->downButton()->isEnabled());
    tab.videoKbps()->upButton()->click();
    EXPECT_EQ(c().stream().settings().videoKbps, 2000);
    EXPECT_EQ(tab.videoKbps()->label()->text(), "Vídeo: 2000 kbps");

    // The pick raises the bitrate from 2000 to 20000, and one step of 2000 then gives 22000.
    QualityTab::pickResolution(c().streamController(), "3840x2160");
    tab.videoKbps()->stepUp();
    EXPECT_EQ(c().stream().settings().videoKbps, 22000);
    s = c().stream().settings();
    // A full step would give 52500; the value stops at the upper limit of 51000.
    s.videoKbps = 50500;
    c().stream().setSettings(s);
    tab.videoKbps()->stepUp();
    EXPECT_EQ(c().stream().settings().videoKbps, 51000);

    // 4 seconds is the longest interval, so stepping up has no effect.
    tab.keyframe()->stepUp();
    EXPECT_EQ(c().stream().settings().keyframeSeconds, 4);
    // From 4 the value goes to 3, 2 and 1; the last two steps find it at its limit.
    for (int i = 0; i < 5; ++i)
        tab.keyframe()->stepDown();
    EXPECT_EQ(c().stream().settings().keyframeSeconds, 1);
    EXPECT_EQ(tab.keyframe()->label()->text(), "Quadro-chave a cada 1 s");
}

TEST_F(StreamSettingsTabs, WhatARunningStreamOrRecordingUsesIsLockedWithAReason)
{
    QualityTab tab(c().streamController());
    // A locked control is disabled and also gives its reason in the tooltip; either one alone is
    // not enough.
    auto locked = [](QWidget *w) { return !w->isEnabled() && !w->toolTip().isEmpty(); };
    // The bitrate mode has to stay usable throughout. A widget inside a disabled parent reports
    // itself as disabled too, so it can't be placed within the locked video group.
    QWidget *connection = tab.bitrateMode();
    EXPECT_FALSE(locked(tab.videoGroup()));
    EXPECT_FALSE(locked(tab.recordGroup()));
    EXPECT_TRUE(tab.audio()->isEnabled());

    c().stream().setLive(true);
    EXPECT_TRUE(locked(tab.videoGroup()));
    EXPECT_TRUE(tab.videoGroup()->toolTip().contains("transmissão"));
    EXPECT_TRUE(locked(tab.audio()));
    // A live stream does not use the recording settings, so they stay open.
    EXPECT_FALSE(locked(tab.recordGroup()));
    EXPECT_TRUE(connection->isEnabled());

    // The stream is ended first, so that the reason shown next comes from the recording alone.
    c().stream().setLive(false);
    c().stream().setRecording(true);
    EXPECT_TRUE(locked(tab.videoGroup()));
    EXPECT_TRUE(tab.videoGroup()->toolTip().contains("gravação"));
    EXPECT_TRUE(locked(tab.recordGroup()));
    EXPECT_TRUE(connection->isEnabled());

    c().stream().setRecording(false);
    EXPECT_TRUE(tab.videoGroup()->isEnabled());
    // The reason has to go together with the lock.
    EXPECT_TRUE(tab.videoGroup()->toolTip().isEmpty());
    EXPECT_TRUE(tab.recordGroup()->isEnabled());
}

TEST_F(StreamSettingsTabs, ModeHelpFolderAndWheel)
{
    QualityTab tab(c().streamController());
    // Kept to show that the help text changes with the mode.
    const QString stable = tab.modeHelp()->text();
    emit tab.bitrateMode()->activated(2);
    EXPECT_EQ(c().stream().settings().bitrateMode, BitrateMode::fixed);
    EXPECT_TRUE(tab.modeHelp()->text().startsWith("Nunca muda a qualidade."));
    EXPECT_NE(stable, tab.modeHelp()->text());

    // The row names the folder a recording started now writes to.
    const QString real = RecordingFiles::make(c().stream().settings(), QDateTime::currentDateTime()).folder;
    EXPECT_EQ(real, QStandardPaths::writableLocation(QStandardPaths::MoviesLocation) + "/Tavrixel");
    QString shown = tab.folder()->fullText();
    // The row may shorten the home folder to "~". mid(1) drops that one character and keeps the
    // slash, so "~/a/b" becomes the home path followed by "/a/b".
    if (shown.startsWith("~/"))
        shown = QDir::homePath() + shown.mid(1);
    EXPECT_EQ(shown, real) << tab.folder()->fullText().toStdString();
    EXPECT_EQ(tab.folder()->toolTip(), real) << "where the files go";
    const QString chosen = freshFolder("gravacoes");
    // Answers in place of the folder dialog. It refers to the local variable chosen, so it may be
    // called only during this test.
    c().streamController().folderChooser = [&](const QString &) { return chosen; };
    tab.chooseFolder()->click();
    EXPECT_EQ(tab.folder()->fullText(), chosen);

    // The wheel over an unfocused picker leaves the frame rate alone.
    tab.show();
    // A copy of the number, so that it keeps the value from before the wheel turns.
    const qint64 fps = c().stream().settings().fps;
    // Both directions are tried, because at either end of the list one of them could not move the
    // picker anyway.
    wheelOver(tab.fps(), -1);
    wheelOver(tab.fps(), 1);
    EXPECT_EQ(c().stream().settings().fps, fps);
}

// ---- sources --------------------------------------------------------------

QStringList menuTexts(QMenu *menu)
{
    // Menu sections are separators with a text in Qt and keep their title here; a plain dividing
    // line is listed as a dash.
    QStringList out;
    for (QAction *a : menu->actions())
        out << (a->isSeparator() && a->text().isEmpty() ? QStringLiteral("—") : a->text());
    return out;
}

TEST_F(StreamSettingsTabs, AddMenuAndNdiHelpFollowTheDeviceLists)
{
    StreamSourcesTab tab(c().streamController(), c().church());
    // With no devices listed the menu has no camera or Blackmagic heading, while the NDI heading
    // stays and explains why nothing is under it.
    c().stream().setNdiAvailable(false);
    EXPECT_EQ(menuTexts(tab.addMenu()), (QStringList{"NDI (rede)", "NDI não instalado neste computador (instale o NDI Tools)",
                                                     "—", "Só grafismo (fundo preto)"}));
    EXPECT_TRUE(tab.ndiHelp()->text().startsWith("Para receber NDI, instale o NDI Tools (gratuito, "));

    c().stream().setNdiAvailable(true);
    EXPECT_EQ(tab.addMenu()->actions()[1]->text(), "Nenhuma fonte NDI na rede ainda");
    // The line is a notice and must not be clickable.
    EXPECT_FALSE(tab.addMenu()->actions()[1]->isEnabled());
    EXPECT_TRUE(tab.ndiHelp()->text().startsWith("Fontes vistas agora: nenhuma. No Holyrics"));

    using K = CaptureDeviceInfo::Kind;
    // Each device has an id and a name to show: the menu and the help list "A", not "PC (A)".
    c().stream().setNdiSources({{"PC (A)", "A", K::ndi}, {"PC (B)", "B", K::ndi}});
    c().stream().setVideoDevices({{"usb-1", "Webcam", K::video}});
    c().stream().setDeckLinkInputs({{"decklink:Mini", "DeckLink Mini", K::decklink}});
    EXPECT_EQ(menuTexts(tab.addMenu()), (QStringList{"Câmeras e USB", "Webcam", "Blackmagic (SDI/HDMI)", "DeckLink Mini",
                                                     "NDI (rede)", "A", "B", "—", "Só grafismo (fundo preto)"}));
    EXPECT_TRUE(tab.ndiHelp()->text().startsWith("Fontes vistas agora: A, B. No Holyrics, ligue a saída NDI"));

    // Compared with the count afterwards, since the start-up settings may already hold sources.
    const size_t before = c().stream().settings().sources.size();
    // Entry 0 is the heading "Câmeras e USB", so entry 1 is the webcam.
    tab.addMenu()->actions()[1]->trigger();
    ASSERT_EQ(c().stream().settings().sources.size(), before + 1);
    // The source keeps the device's id and not its displayed name.
    EXPECT_EQ(c().stream().settings().sources.back().deviceID, "usb-1");
    EXPECT_EQ(tab.rowCount(), int(before + 1));
}

TEST_F(StreamSettingsTabs, SourceRowsSayWhatEachSourceIs)
{
    StreamSettings s = c().stream().settings();
    s.sources.clear();
    // Builds a source, adds a copy to the list and returns its id, which the copy shares. The
    // order of the calls below sets the positions used later.
    auto source = [&](VideoSourceKind kind, const QString &device) {
        VideoSource v;
        v.kind = kind;
        v.deviceID = device;
        s.sources.push_back(v);
        return v.id;
    };
    const QUuid cam = source(VideoSourceKind::capture, "usb-1");
    const QUuid gone = source(VideoSourceKind::capture, "usb-9");
    const QUuid sdi = source(VideoSourceKind::decklink, "DeckLink Mini");
    const QUuid ndi = source(VideoSourceKind::ndi, "PC (Câmera 2)");
    const QUuid black = source(VideoSourceKind::black, "");
    c().stream().setSettings(s);
    // Lists usb-1 alone, so the row for usb-9 has to say that the device is disconnected. The rows
    // for Blackmagic and NDI take their text from the stored device, as neither list is filled
    // here.
    c().stream().setVideoDevices({{"usb-1", "Webcam", CaptureDeviceInfo::Kind::video}});
    StreamSourcesTab tab(c().streamController(), c().church());

    const std::pair<QUuid, const char *> details[] = {
        {cam, "Webcam"}, {gone, "Desconectado"}, {sdi, "Blackmagic: DeckLink Mini"},
        {ndi, "NDI: PC (Câmera 2)"}, {black, "Preto + grafismos"},
    };
    for (const auto &[id, text] : details)
        EXPECT_EQ(tab.row(id)->findChild<QLabel *>("detalhe")->toolTip(), text);

    // Every keystroke is written (and pushed, and saved).
    QSignalSpy pushes(&c().stream(), &StreamState::changed);
    QLineEdit *name = tab.row(gone)->findChild<QLineEdit *>();
    // With the old name selected, the first letter typed replaces it.
    name->selectAll();
    QTest::keyClicks(name, "Palco");
    EXPECT_EQ(c().stream().settings().sources[1].name, "Palco");
    // "Palco" has five letters, and each gives at least one change.
    EXPECT_GE(pushes.count(), 5);

    tab.row(gone)->findChild<QToolButton *>()->click();
    EXPECT_EQ(c().stream().settings().sources.size(), 4u);
    EXPECT_EQ(tab.rowCount(), 4);
    // Looking up a removed source gives a null row.
    EXPECT_FALSE(tab.row(gone));
}

TEST_F(StreamSettingsTabs, HolyricsWarningOnlyWhileASourceIsChosenAndPollingIsOff)
{
    StreamSourcesTab tab(c().streamController(), c().church());
    // A copy, so that the ids and names can still be compared after a rename and a removal.
    const auto sources = c().stream().settings().sources;
    ASSERT_FALSE(sources.empty());
    QComboBox *pick = tab.holyricsSource();
    // One entry more than there are sources, for "Desligado" at the top; source 0 is therefore
    // entry 1.
    ASSERT_EQ(pick->count(), int(sources.size()) + 1);
    EXPECT_EQ(pick->currentText(), "Desligado");
    EXPECT_TRUE(tab.holyricsWarning()->isHidden());

    emit pick->activated(1);
    EXPECT_EQ(c().stream().settings().holyricsVideoSourceID, sources[0].id);
    EXPECT_FALSE(tab.holyricsWarning()->isHidden());
    c().church().setHolyricsRunning(true);
    EXPECT_TRUE(tab.holyricsWarning()->isHidden());
    // Switched off again, because the checks after the removal need the warning's other condition
    // to be met.
    c().church().setHolyricsRunning(false);

    // Renaming shows in the picker at once.
    QLineEdit *name = tab.row(sources[0].id)->findChild<QLineEdit *>();
    QTest::keyClicks(name, "!");
    // The copied name is still the old one, so the typed "!" is added to it here.
    EXPECT_EQ(pick->itemText(1), sources[0].name + "!");

    // The chosen source removed: nothing selected, still counted as chosen.
    c().streamController().removeVideoSource(sources[0].id);
    // The setting still holds the id of the removed source. The picker has no entry for it, and
    // the warning stays because a source is still chosen.
    EXPECT_EQ(pick->currentIndex(), -1);
    EXPECT_FALSE(tab.holyricsWarning()->isHidden());

    emit pick->activated(0);
    // "Desligado" clears the stored id, which ends the warning too.
    EXPECT_FALSE(c().stream().settings().holyricsVideoSourceID);
    EXPECT_TRUE(tab.holyricsWarning()->isHidden());

    tab.burnGraphics()->click();
    // Compares the setting with the box after the click, so the test holds whichever way the
    // option starts.
    EXPECT_EQ(c().stream().settings().burnGraphics, tab.burnGraphics()->isChecked());
    QTest::keyClicks(tab.ndiAddresses(), "10.0.0.5");
    EXPECT_EQ(c().stream().settings().ndiExtraIPs, "10.0.0.5");
}

// ---- vertical -------------------------------------------------------------

TEST_F(StreamSettingsTabs, VerticalControlsWriteTheVerticalSettings)
{
    VerticalTab tab(c().streamController());
    // A reference into the live settings, so it shows each change made below. The test relies on
    // setSettings keeping the same object in place.
    const VerticalSettings &v = c().stream().settings().vertical;

    // Picture rows: the file name, or "Nenhuma" with nothing to take away.
    EXPECT_EQ(tab.backgroundName()->text(), "Nenhuma");
    EXPECT_FALSE(tab.clearBackground()->isEnabled());
    // Answers in place of the file dialog, with a path that has a folder and a space in it.
    c().imageChooser = [](const QString &) { return std::optional<QString>("/artes/fundo culto.png"); };
    tab.chooseBackground()->click();
    EXPECT_EQ(v.bgImagePath.value_or(""), "/artes/fundo culto.png");
    // The row shows the file name without its folder.
    EXPECT_EQ(tab.backgroundName()->text(), "fundo culto.png");
    EXPECT_TRUE(tab.clearBackground()->isEnabled());
    tab.clearBackground()->click();
    EXPECT_FALSE(v.bgImagePath);
    EXPECT_EQ(tab.backgroundName()->text(), "Nenhuma");
    EXPECT_FALSE(tab.clearBackground()->isEnabled());
    EXPECT_EQ(tab.overlayName()->text(), "Nenhuma");

    tab.background()->pick(QColor(255, 0, 0, 128));
    EXPECT_NEAR(v.bgColor.r, 1.0, 1e-3);
    // An alpha of 128 out of 255 is stored as about 0.502; the tolerance leaves room for rounding
    // in the colour row.
    EXPECT_NEAR(v.bgColor.a, 128 / 255.0, 1e-2);

    // A quarter of the slider's steps gives 0.25, as the position runs from 0 to 1.
    tab.position()->slider()->setValue(LabeledSlider::steps / 4);
    EXPECT_NEAR(v.videoY, 0.25, 1e-3);
    tab.button("Centro")->click();
    EXPECT_EQ(v.videoY, 0.5);
    tab.button("Em cima")->click();
    EXPECT_EQ(v.videoY, 0.3);
    tab.scale()->slider()->setValue(LabeledSlider::steps);
    // The last step of the scale slider is the largest scale, 3.2.
    EXPECT_NEAR(v.videoScale, 3.2, 1e-9);
    tab.button("Largura total")->click();
    EXPECT_EQ(v.videoScale, 1.0);
    // Full width sets the scale and leaves the position where "Em cima" put it.
    EXPECT_EQ(v.videoY, 0.3);

    // Filling the height: the same scale for the small sizes as for the full ones.
    StreamSettings s = c().stream().settings();
    s.width = 1280;
    s.height = 720;
    s.vertical.width = 720;
    s.vertical.height = 1280;
    c().stream().setSettings(s);
    tab.button("Tela cheia (corta as laterais)")->click();
    // At scale 1 the picture fills the width: 1280 × 720 fitted into 720 is 405 high. Filling 1280
    // takes 1280 / 405, about 3.16, which is below the slider's limit of 3.2.
    EXPECT_NEAR(v.videoScale, (1280.0 / 720) * (1280.0 / 720), 1e-12);
    EXPECT_EQ(v.videoY, 0.5);
    EXPECT_EQ(tab.scale()->valueText(), "3.16×");
    s = c().stream().settings();
    // With a width of 0 no scale can be worked out, so the button must leave both the scale and
    // the position alone.
    s.vertical.width = 0;
    s.vertical.videoScale = 1.5;
    s.vertical.videoY = 0.2;
    c().stream().setSettings(s);
    tab.button("Tela cheia (corta as laterais)")->click();
    EXPECT_EQ(v.videoScale, 1.5);
    EXPECT_EQ(v.videoY, 0.2);

    tab.previewAlwaysOn()->click();
    EXPECT_TRUE(c().stream().showVerticalPreview());
}

TEST_F(StreamSettingsTabs, VerticalSizeAndBitrate)
{
    VerticalTab tab(c().streamController());
    const VerticalSettings &v = c().stream().settings().vertical;
    // Entry 1 is the smaller size, 720 × 1280.
    emit tab.size()->activated(1);
    EXPECT_EQ(v.width, 720);
    EXPECT_EQ(v.height, 1280);
    EXPECT_EQ(tab.size()->currentText(), "720 × 1280");

    StreamSettings s = c().stream().settings();
    s.vertical.width = 1000;
    s.vertical.height = 1000;
    // Above the range of the stepper. The label shows the stored value as it is, and nothing
    // corrects it until a step is made.
    s.vertical.videoKbps = 12000;
    c().stream().setSettings(s);
    EXPECT_EQ(tab.size()->currentIndex(), -1);
    EXPECT_EQ(tab.videoKbps()->label()->text(), "Vídeo: 12000 kbps");
    // Stepping up from 12000 brings the value down to the upper limit of 9000, where the second
    // step leaves it.
    tab.videoKbps()->stepUp();
    EXPECT_EQ(v.videoKbps, 9000);
    tab.videoKbps()->stepUp();
    EXPECT_EQ(v.videoKbps, 9000);
    s = c().stream().settings();
    // Between 1500 and the next step, so stepping down has to stop at the limit and not go below
    // it.
    s.vertical.videoKbps = 1800;
    c().stream().setSettings(s);
    tab.videoKbps()->stepDown();
    tab.videoKbps()->stepDown();
    EXPECT_EQ(v.videoKbps, 1500);

    // While live only the size and the bitrate are locked.
    c().stream().setLive(true);
    EXPECT_FALSE(tab.size()->isEnabled());
    EXPECT_FALSE(tab.videoKbps()->isEnabled());
    EXPECT_FALSE(tab.size()->toolTip().isEmpty());
    // The position and its buttons can still be changed on air.
    EXPECT_TRUE(tab.position()->isEnabled());
    EXPECT_TRUE(tab.button("Centro")->isEnabled());
    c().stream().setLive(false);
    EXPECT_TRUE(tab.size()->isEnabled());
}

} // namespace
