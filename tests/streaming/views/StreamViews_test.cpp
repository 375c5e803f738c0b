// The stream dock, the switcher panel, the programme monitor on a real engine
// and the stream page, offscreen, against a controller on a private state file.
#include "../../core/ControllerFixture.h"
#include "controller/ControlController.h"
#include "controller/StreamController.h"
#include "PixelProbe.h"

#include "devices/FrameSlot.h"
#include "graphics/Frame.h"
#include "streaming/views/FrameMonitor.h"
#include "streaming/views/MiniChannelRow.h"
#include "streaming/views/MuteButton.h"
#include "streaming/views/StatusLamp.h"
#include "streaming/views/StreamDock.h"
#include "streaming/views/StreamPreview.h"
#include "streaming/views/SwitcherPanel.h"
#include "widgets/ElidedLabel.h"
#include "widgets/Tally.h"
#include "streaming/views/TileButton.h"
#include "streaming/StreamEngine.h"
#include "window/ContentView.h"
#include "window/Inspector.h"
#include "window/InspectorSection.h"
#include "window/LeftRail.h"
#include "window/ViewSettings.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "streaming/StreamLog.h"
#include "support/SmallDisk.h"
#include "../HeldOpening.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

using namespace tvx;
using namespace tvx::test;

namespace {

struct StreamViews : ::testing::Test, ControllerFixture {
    AppController *c = nullptr;
    QDateTime now = QDateTime(QDate(2026, 12, 14), QTime(20, 0), Qt::UTC);

    void SetUp() override
    {
        c = &start();
        StreamDock::clock = [this] { return now; };
        SwitcherPanel::clock = [this] { return now; };
    }
    void TearDown() override
    {
        StreamDock::clock = [] { return QDateTime::currentDateTimeUtc(); };
        SwitcherPanel::clock = [] { return QDateTime::currentDateTimeUtc(); };
    }

    // A small black programme recorded into `folder`, 16:9 only.
    StreamSettings blackRecording(const QString &folder) const
    {
        StreamSettings s = c->stream().settings();
        s.width = 320;
        s.height = 180;
        s.recordContainer = RecordContainer::mp4;
        s.recordHorizontal = true;
        s.recordVertical = false;
        VideoSource black;
        black.name = QStringLiteral("Tela preta");
        black.kind = VideoSourceKind::black;
        s.sources = {black};
        s.programID = black.id;
        s.recordFolder = folder;
        return s;
    }

    // REC pressed with `s`: the recording's files wait at their opening
    // until `held` lets them go.
    void startHeldRecording(const StreamSettings &s, HeldOpening &held)
    {
        c->stream().setSettings(s);
        c->streamEngine().setBeforeOpen(held.hook());
        c->streamController().startRecording();
        ASSERT_TRUE(held.waitEntered(1));
    }

    StreamDestination destination(const QString &name, bool enabled = true)
    {
        StreamDestination d;
        d.name = name;
        d.enabled = enabled;
        return d;
    }
    void setSources(const QStringList &names)
    {
        StreamSettings s = c->stream().settings();
        s.sources.clear();
        for (const QString &n : names) {
            VideoSource v;
            v.name = n;
            s.sources.push_back(v);
        }
        s.programID.reset();
        c->stream().setSettings(s);
    }
};

TEST_F(StreamViews, DockFollowsTheTransmissionState)
{
    StreamDock dock(c->streamController());
    struct Case {
        bool pipeline, live;
        StreamHealth health;
        StreamHealth lamp;
        QString title, subtitle, liveText;
    };
    const Case cases[] = {
        {false, false, StreamHealth::live, StreamHealth::off, "FORA DO AR", "Fontes desligadas", "INICIAR TRANSMISSÃO"},
        {true, false, StreamHealth::live, StreamHealth::ready, "PRONTO", "Fontes ligadas, fora do ar", "INICIAR TRANSMISSÃO"},
        {true, true, StreamHealth::warning, StreamHealth::warning, "NO AR 00:01:05", "Rede instável", "ENCERRAR"},
        {true, true, StreamHealth::failure, StreamHealth::failure, "NO AR 00:01:05", "Fora do ar", "ENCERRAR"},
        {true, true, StreamHealth::live, StreamHealth::live, "NO AR 00:01:05", "Tudo certo", "ENCERRAR"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.title.toStdString() + " " + k.subtitle.toStdString());
        c->streamMonitor().setHealth(k.health, k.subtitle);
        c->stream().setStartedAt(k.live ? std::optional(now.addSecs(-65)) : std::nullopt);
        c->stream().setPipelineOn(k.pipeline);
        c->stream().setLive(k.live);
        EXPECT_EQ(dock.lamp()->state(), k.lamp);
        EXPECT_EQ(dock.titleLabel()->text(), k.title);
        EXPECT_EQ(dock.subtitleLabel()->text(), k.subtitle);
        EXPECT_EQ(dock.liveButton()->text(), k.liveText);
        EXPECT_EQ(dock.liveButton()->isOn(), k.live);
        EXPECT_EQ(dock.liveButton()->tileStyle().tint, k.live ? Tally::onAir() : Tally::ready());
        EXPECT_EQ(dock.sourcesButton()->isOn(), k.pipeline);
        EXPECT_EQ(dock.titleLabel()->palette().color(QPalette::WindowText) == Tally::onAir(), k.live);
    }
}

// A chosen source that cannot open turns the ready lamp amber and is told in
// the dock; other stream texts show there too, without the warning.
TEST_F(StreamViews, DockTellsTheStreamMessageAndAFailedSourceIsNoGreenReady)
{
    StreamDock dock(c->streamController());
    dock.show();
    StreamSettings s = c->stream().settings();
    VideoSource card;
    card.name = QStringLiteral("Câmera SDI");
    card.kind = VideoSourceKind::decklink;
    card.deviceID = QStringLiteral("DeckLink Ausente");
    s.sources = {card};
    c->stream().setSettings(s);
    c->streamController().startStreamPipeline();
    ASSERT_FALSE(c->stream().sourceErrors().isEmpty());
    EXPECT_EQ(dock.lamp()->state(), StreamHealth::warning);
    EXPECT_EQ(dock.titleLabel()->text(), "PRONTO");
    EXPECT_TRUE(dock.messageLabel()->isVisible());
    EXPECT_TRUE(dock.messageLabel()->text().contains("\"DeckLink Ausente\" não encontrado"))
        << dock.messageLabel()->text().toStdString();
    EXPECT_EQ(dock.messageLabel()->palette().color(QPalette::WindowText), Tally::warning());
    // Later news (a recording started) does not hide the failure.
    c->stream().setMessage(QStringLiteral("Gravando em /gravacoes"));
    EXPECT_TRUE(dock.messageLabel()->text().contains("\"DeckLink Ausente\" não encontrado"));
    EXPECT_TRUE(dock.messageLabel()->text().endsWith("Gravando em /gravacoes"));
    // A device lost while in use is told as news and as a failure: once.
    const QString lost = QStringLiteral("Entrada de áudio desconectada (Microfone)");
    c->stream().setSourceErrors(QStringList(c->stream().sourceErrors()) << lost);
    c->stream().setMessage(lost);
    EXPECT_EQ(dock.messageLabel()->text().count(lost), 1) << dock.messageLabel()->text().toStdString();
    EXPECT_TRUE(dock.messageLabel()->text().contains("\"DeckLink Ausente\" não encontrado"));

    // The source dropped from the list: ready again, green.
    s.sources.clear();
    c->stream().setSettings(s);
    EXPECT_TRUE(c->stream().sourceErrors().isEmpty());
    EXPECT_EQ(dock.lamp()->state(), StreamHealth::ready);
    c->streamController().stopStreamPipeline();
    EXPECT_EQ(dock.lamp()->state(), StreamHealth::off);

    c->stream().setMessage(QStringLiteral("Gravação salva: culto.mp4"));
    EXPECT_EQ(dock.messageLabel()->text(), "Gravação salva: culto.mp4");
    EXPECT_NE(dock.messageLabel()->palette().color(QPalette::WindowText), Tally::warning());
    c->stream().setMessage(QString());
    EXPECT_FALSE(dock.messageLabel()->isVisible());
}

TEST_F(StreamViews, TheLiveTileReadsWholeInTheNarrowLeftColumn)
{
    // The page's left column is 320 wide: the dock's row leaves the live tile
    // about 164 points, less than its label needs at full size.
    StreamDock dock(c->streamController());
    dock.setFixedWidth(320);
    dock.show();
    QCoreApplication::processEvents();
    const TileButton *live = dock.liveButton();
    ASSERT_LT(live->width(), live->sizeHint().width()) << "the label would be cut at full size";
    const TileButton::LabelLayout label = live->labelLayout();
    EXPECT_EQ(label.text, QStringLiteral("INICIAR TRANSMISSÃO"));
    EXPECT_LT(label.font.pixelSize(), live->tileStyle().font.pixelSize());
    EXPECT_GE(label.font.pixelSize() * 4, live->tileStyle().font.pixelSize() * 3);
    EXPECT_LE(label.symbolSide + label.gap + QFontMetrics(label.font).horizontalAdvance(label.text), live->width() - 12);

    // A tile far too narrow for even the smallest font ends in an ellipsis.
    TileButton tiny({Tally::ready(), false, 32, live->tileStyle().font, 8});
    tiny.setText(QStringLiteral("INICIAR TRANSMISSÃO"));
    tiny.resize(90, 32);
    EXPECT_TRUE(tiny.labelLayout().text.endsWith(QChar(0x2026)));
}

TEST_F(StreamViews, RecAndLampBlinkEveryHalfSecond)
{
    StreamDock dock(c->streamController());
    c->stream().setRecordStartedAt(now.addSecs(-3));
    c->stream().setRecording(true);
    c->stream().setPipelineOn(true);
    c->stream().setLive(true);
    c->streamMonitor().setHealth(StreamHealth::warning, QStringLiteral("Rede instável"));
    dock.show();
    // From a whole second on, the phase alternates at each half second.
    now = QDateTime::fromMSecsSinceEpoch(QDateTime(QDate(2026, 12, 14), QTime(20, 0), Qt::UTC).toMSecsSinceEpoch());
    std::vector<bool> lit;
    for (int step = 0; step < 4; ++step) {
        dock.refreshHeader();
        const QColor dot = dock.recDot()->property("color").value<QColor>();
        EXPECT_EQ(dot.alphaF() > 0.5, dock.lamp()->lit());
        lit.push_back(dock.lamp()->lit());
        if (step == 0) {
            EXPECT_EQ(dock.recText()->text(), "REC 00:00:03");
        }
        now = now.addMSecs(500);
    }
    EXPECT_EQ(lit, (std::vector<bool>{true, false, true, false}));
    EXPECT_TRUE(dock.recIndicator()->isVisible());
    // Pictures the recording skipped are counted beside its time.
    c->streamMonitor().setRecordDropped(1043);
    dock.refreshHeader();
    EXPECT_TRUE(dock.recText()->text().endsWith(" · 1043 perdidas")) << dock.recText()->text().toStdString();
    c->stream().setRecording(false);
    EXPECT_FALSE(dock.recIndicator()->isVisible());
}

TEST_F(StreamViews, DestinationRowsOnlyWhileLive)
{
    StreamSettings s = c->stream().settings();
    s.destinations = {destination("YouTube"), destination("Desligado", false), destination("Facebook")};
    c->stream().setSettings(s);
    const QUuid yt = s.destinations[0].id, fb = s.destinations[2].id;
    StreamDock dock(c->streamController());
    dock.show();
    EXPECT_TRUE(dock.destinationRowIDs().empty());

    c->stream().setPipelineOn(true);
    c->stream().setLive(true);
    EXPECT_EQ(dock.destinationRowIDs(), (std::vector<QUuid>{yt, fb}));

    struct Case {
        DestLight light;
        QColor colour;
        bool reconnect;
    };
    const Case cases[] = {
        {DestLight::idle, Tally::off(), false},       {DestLight::connecting, Tally::warning(), false},
        {DestLight::live, Tally::onAir(), false},     {DestLight::warning, Tally::warning(), true},
        {DestLight::error, standardPurple(), true},
    };
    for (const Case &k : cases) {
        c->stream().setDestState({{yt, k.light}});
        c->stream().setDestStatus({{yt, QStringLiteral("Reconectando: tentativa 2")}});
        QWidget *row = dock.destinationRow(yt);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->findChild<QWidget *>("light")->property("color").value<QColor>(), k.colour) << int(k.light);
        EXPECT_EQ(row->findChild<QPushButton *>("reconnect")->isVisible(), k.reconnect) << int(k.light);
        EXPECT_EQ(row->toolTip(), "Reconectando: tentativa 2");
    }
    // A destination without a light reads as idle.
    EXPECT_EQ(dock.destinationRow(fb)->findChild<QWidget *>("light")->property("color").value<QColor>(), Tally::off());

    c->stream().setLive(false);
    EXPECT_TRUE(dock.destinationRowIDs().empty());
    EXPECT_FALSE(dock.destinationBlock()->isVisible());
}

TEST_F(StreamViews, QualityRowWhileBelowTarget)
{
    StreamDock dock(c->streamController());
    dock.show();
    c->streamMonitor().setVideoKbps(4200, 6000);
    EXPECT_FALSE(dock.qualityRow()->isVisible()); // not live
    c->stream().setPipelineOn(true);
    c->stream().setLive(true);
    EXPECT_TRUE(dock.qualityRow()->isVisible());
    EXPECT_EQ(dock.qualityText()->text(), "Qualidade: 4200 de 6000 kbps");
    EXPECT_TRUE(dock.raiseButton()->isVisible());
    // One press, one line in the stream log.
    StreamLog::flush();
    QFile log(StreamLog::fileURL());
    const qint64 before = log.open(QIODevice::ReadOnly) ? log.readAll().count("operador: subir qualidade") : 0;
    log.close();
    dock.raiseButton()->click();
    StreamLog::flush();
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("operador: subir qualidade"), before + 1);
    StreamSettings s = c->stream().settings();
    s.bitrateMode = BitrateMode::fixed;
    c->stream().setSettings(s);
    EXPECT_TRUE(dock.qualityRow()->isVisible());
    EXPECT_FALSE(dock.raiseButton()->isVisible());
    c->streamMonitor().setVideoKbps(6000, 6000);
    EXPECT_FALSE(dock.qualityRow()->isVisible());
}

TEST_F(StreamViews, StoppingFromTheDockAsksFirst)
{
    StreamDock dock(c->streamController());
    c->stream().setPipelineOn(true);
    c->stream().setLive(true);
    confirmAnswer = false;
    QTest::mouseClick(dock.liveButton(), Qt::LeftButton);
    EXPECT_EQ(confirmations, QStringList{"Encerrar a transmissão?"});
    EXPECT_TRUE(c->stream().live());
    // The sources tile asks too while live, and keeps them on when refused.
    QTest::mouseClick(dock.sourcesButton(), Qt::LeftButton);
    EXPECT_EQ(confirmations.size(), 2);
    EXPECT_TRUE(c->stream().pipelineOn());
    confirmAnswer = true;
    QTest::mouseClick(dock.liveButton(), Qt::LeftButton);
    EXPECT_FALSE(c->stream().live());
    EXPECT_EQ(dock.liveButton()->text(), "INICIAR TRANSMISSÃO");
}

TEST_F(StreamViews, MiniMixerWritesTheSettings)
{
    StreamSettings s = c->stream().settings();
    s.channels.clear();
    c->stream().setSettings(s);
    StreamDock dock(c->streamController());
    dock.show();
    EXPECT_TRUE(dock.channelRows().empty());
    EXPECT_TRUE(dock.noChannelsHint()->isVisible());

    AudioChannel mic;
    mic.name = QStringLiteral("Microfone do pastor");
    s.channels = {mic};
    c->stream().setSettings(s);
    ASSERT_EQ(dock.channelRows().size(), 1u);
    EXPECT_FALSE(dock.noChannelsHint()->isVisible());
    MiniChannelRow *row = dock.channelRows()[0];
    // Every step of a drag lands in the settings.
    for (int v : {-100, -150, -200})
        row->gain()->setValue(v);
    EXPECT_DOUBLE_EQ(c->stream().settings().channels[0].gainDB, -20.0);
    EXPECT_EQ(row->gain()->toolTip(), "-20.0 dB");
    QTest::mouseClick(row->mute()->tile(), Qt::LeftButton);
    EXPECT_TRUE(c->stream().settings().channels[0].muted);
    EXPECT_TRUE(row->mute()->isOn());

    dock.masterGain()->setValue(35);
    EXPECT_DOUBLE_EQ(c->stream().settings().masterDB, 3.5);
    QTest::mouseClick(dock.masterMute()->tile(), Qt::LeftButton);
    EXPECT_TRUE(c->stream().settings().masterMuted);

    // A row whose channel left shows empty and ignores its controls.
    MiniChannelRow orphan(c->streamController(), QUuid::createUuid());
    EXPECT_TRUE(orphan.nameLabel()->text().isEmpty());
    const StreamSettings before = c->stream().settings();
    orphan.gain()->setValue(-300);
    QTest::mouseClick(orphan.mute()->tile(), Qt::LeftButton);
    EXPECT_EQ(c->stream().settings().channels[0].gainDB, before.channels[0].gainDB);
    EXPECT_EQ(c->stream().settings().channels.size(), 1u);
}

TEST_F(StreamViews, SwitcherBusesAndFadeMenu)
{
    SwitcherPanel panel(c->streamController());
    panel.resize(320, 200);
    panel.show();
    // The default settings: one source, lit on the programme bus.
    ASSERT_EQ(panel.programTiles().size(), c->stream().settings().sources.size());
    EXPECT_TRUE(panel.programTiles()[0]->isOn());
    EXPECT_EQ(panel.fadeMenu()->text(), "Fusão 0.6 s");
    EXPECT_EQ(SwitcherPanel::fadeLabel(1.337), "Fusão 1.3 s");
    QStringList titles;
    for (QAction *a : panel.fadeMenu()->menu()->actions())
        titles << a->text();
    EXPECT_EQ(titles, (QStringList{"0.3 s", "0.5 s", "0.75 s", "1 s", "1.5 s", "2 s"}));
    panel.fadeMenu()->menu()->actions()[2]->trigger();
    EXPECT_DOUBLE_EQ(c->stream().settings().fadeSeconds, 0.75);
    EXPECT_EQ(panel.fadeMenu()->text(), "Fusão 0.75 s");

    setSources({"Câmera 1", "Câmera 2", "Telão"});
    ASSERT_EQ(panel.previewTiles().size(), 3u);
    EXPECT_TRUE(panel.programTiles()[0]->isOn()); // no programme chosen: the first
    EXPECT_EQ(panel.programTiles()[1]->toolTip(), "Corta direto para Câmera 2");
    EXPECT_EQ(panel.previewTiles()[2]->toolTip(), "Prepara Telão na prévia");

    QTest::mouseClick(panel.previewTiles()[2], Qt::LeftButton);
    EXPECT_EQ(c->streamController().previewSourceID(), c->stream().settings().sources[2].id);
    EXPECT_TRUE(panel.previewTiles()[2]->isOn());
    QTest::mouseClick(panel.programTiles()[1], Qt::LeftButton);
    EXPECT_EQ(c->stream().settings().programID, c->stream().settings().sources[1].id);
    EXPECT_TRUE(panel.programTiles()[1]->isOn());
    EXPECT_FALSE(panel.programTiles()[0]->isOn());
    EXPECT_FALSE(c->stream().transitionStartedAt()); // a programme tile always cuts
}

TEST_F(StreamViews, AutoFillGrowsWithTheFade)
{
    SwitcherPanel panel(c->streamController());
    panel.resize(320, 200);
    panel.show();
    StreamSettings s = c->stream().settings();
    s.fadeSeconds = 1.0;
    c->stream().setSettings(s);
    c->stream().setTransitionStartedAt(now);
    TileButton *autoTile = panel.autoButton();
    QImage image;
    int previous = -1;
    for (double at : {0.1, 0.4, 0.8}) {
        now = c->stream().transitionStartedAt()->addMSecs(qint64(at * 1000));
        panel.showProgress();
        EXPECT_NEAR(autoTile->underlay(), at, 1e-9);
        // Count the reddened columns along the tile's middle.
        image = renderOver(panel);
        const QPoint origin = autoTile->mapTo(&panel, QPoint(0, 0));
        int red = 0;
        for (int x = 2; x < autoTile->width() - 2; ++x) {
            const QColor px = image.pixelColor(origin + QPoint(x, 4));
            red += px.red() > px.green() + 60 ? 1 : 0;
        }
        EXPECT_GT(red, previous);
        EXPECT_NEAR(red, at * autoTile->width(), 6);
        previous = red;
    }
    // The ends of the fade, a fade of 0 s and a start in the future draw nothing.
    const std::pair<double, double> ends[] = {{0.0, 1.0}, {1.0, 1.0}, {0.5, 0.0}, {-0.5, 1.0}};
    for (const auto &[at, fade] : ends) {
        s.fadeSeconds = fade;
        c->stream().setSettings(s);
        now = c->stream().transitionStartedAt()->addMSecs(qint64(at * 1000));
        panel.showProgress();
        EXPECT_EQ(panel.progress(now) > 0 && panel.progress(now) < 1, false) << at << " " << fade;
    }
    c->stream().setTransitionStartedAt(std::nullopt);
    EXPECT_DOUBLE_EQ(panel.progress(now), 0);
}

// A flat picture whose red channel carries its number.
QImage numbered(int n)
{
    QImage image(320, 180, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(n * 5 % 256, 90, 30));
    return image;
}

int numberOnScreen(QWidget &w)
{
    const QColor px = w.grab().toImage().pixelColor(w.width() / 2, w.height() / 2);
    return int(std::lround(px.red() / 5.0));
}

TEST_F(StreamViews, ProgrammeMonitorShowsTheNewestEngineFrame)
{
    StreamEngine &engine = c->streamController().engine();
    StreamEngine::VideoConfig config;
    config.width = 320;
    config.height = 180;
    config.burnGraphics = false;
    engine.configure(config);
    auto slot = std::make_shared<FrameSlot>();
    engine.setProgram(slot, 0);
    engine.resetClock();

    FrameMonitor monitor(FrameMonitor::engineSource(engine), false);
    monitor.resize(160, 90);
    monitor.show();
    monitor.stop(); // looks by hand, between the engine's ticks
    int frame = 0;
    // One, two or three engine frames between looks: the screen always has the newest.
    for (int round = 0; round < 12; ++round) {
        for (int k = 0; k <= round % 3; ++k) {
            slot->set(numbered(++frame));
            engine.runVideoTick();
        }
        monitor.tick();
        QCoreApplication::processEvents();
        EXPECT_EQ(numberOnScreen(monitor), frame);
    }

    // The same on the monitor's own thread: it catches up with whatever the
    // engine made last and never goes back.
    monitor.start();
    int seen = frame;
    for (int round = 0; round < 10; ++round) {
        slot->set(numbered(++frame));
        engine.runVideoTick();
        QTRY_VERIFY_WITH_TIMEOUT(monitor.shownFrame() == engine.lastH(), 10000);
        QCoreApplication::processEvents();
        const int shown = numberOnScreen(monitor);
        EXPECT_GE(shown, seen);
        EXPECT_EQ(shown, frame);
        seen = shown;
    }
}

TEST_F(StreamViews, PreviewHoldsAMonitorOnlyWithSourcesOn)
{
    QStackedWidget pages;
    auto *other = new QWidget;
    auto *preview = new StreamPreview(c->streamController(), false);
    pages.addWidget(other);
    pages.addWidget(preview);
    pages.setCurrentWidget(preview);
    pages.resize(640, 400);
    pages.show();
    EXPECT_FALSE(preview->monitor());
    EXPECT_TRUE(preview->offText()->isVisible());
    EXPECT_EQ(preview->offText()->text(), "Fontes desligadas");

    c->stream().setPipelineOn(true);
    ASSERT_TRUE(preview->monitor());
    EXPECT_FALSE(preview->offText()->isVisible());
    EXPECT_TRUE(preview->monitor()->looking());
    EXPECT_NEAR(preview->frameRect().width() / preview->frameRect().height(), 16.0 / 9.0, 0.05);
    // Another page in front: the monitor stops looking at the engine.
    pages.setCurrentWidget(other);
    EXPECT_FALSE(preview->monitor()->looking());
    pages.setCurrentWidget(preview);
    EXPECT_TRUE(preview->monitor()->looking());

    // The outline: red while live.
    const QPoint edge(int(preview->frameRect().center().x()), int(preview->frameRect().top()));
    c->stream().setLive(true);
    const QColor live = preview->grab().toImage().pixelColor(edge);
    EXPECT_GT(live.red(), 200);
    EXPECT_LT(live.green(), 120);
    c->stream().setLive(false);
    const QColor idle = preview->grab().toImage().pixelColor(edge);
    EXPECT_LT(idle.red(), 200);

    c->stream().setPipelineOn(false);
    EXPECT_FALSE(preview->monitor());
}

// A recording that fails while running ends there: the dock's REC shows the
// failure and its reason, "Gravando em" and PARAR go, and the next recording
// starts clean.
TEST_F(StreamViews, AFailedRecordingEndsAtOnceAndTheDockTellsWhy)
{
    StreamDock dock(c->streamController());
    dock.show();
    const QString doomed = freshFolder(QStringLiteral("gravacao-perdida"));
    StreamSettings s = blackRecording(doomed);
    s.fps = 30;
    s.keyframeSeconds = 1;
    c->stream().setSettings(s);
    c->streamController().startRecording();
    ASSERT_TRUE(c->stream().recording());
    EXPECT_TRUE(dock.messageLabel()->text().contains("Gravando em"));
    EXPECT_EQ(dock.recordButton()->text(), "PARAR");
    const auto begun = [&] {
        const QFileInfoList files = QDir(doomed).entryInfoList(QDir::Files);
        return !files.isEmpty() && files.front().size() > 0;
    };
    ASSERT_TRUE(processEventsUntil(begun, 120000));
    ASSERT_TRUE(QDir(doomed).removeRecursively());
    ASSERT_TRUE(processEventsUntil([&] { return !c->stream().recording(); }, 120000));

    EXPECT_FALSE(c->streamEngine().recording()) << "what was written is finished";
    EXPECT_TRUE(c->stream().recordFailure().startsWith("A gravação parou: ")) << c->stream().recordFailure().toStdString();
    EXPECT_TRUE(dock.recText()->isVisible());
    EXPECT_EQ(dock.recText()->text(), "REC FALHOU");
    EXPECT_EQ(dock.recText()->parentWidget()->toolTip(), c->stream().recordFailure());
    EXPECT_EQ(dock.recordButton()->text(), "REC");
    EXPECT_FALSE(dock.messageLabel()->text().contains("Gravando em")) << dock.messageLabel()->text().toStdString();
    EXPECT_TRUE(dock.messageLabel()->text().contains(c->stream().recordFailure()));
    EXPECT_EQ(dock.messageLabel()->palette().color(QPalette::WindowText), Tally::warning());

    s.recordFolder = freshFolder(QStringLiteral("gravacao-nova"));
    c->stream().setSettings(s);
    c->streamController().startRecording();
    ASSERT_TRUE(c->stream().recording());
    EXPECT_TRUE(c->stream().recordFailure().isEmpty());
    ASSERT_TRUE(processEventsUntil([&] { return c->stream().recordStartedAt().has_value(); }, 120000));
    EXPECT_TRUE(dock.recText()->text().startsWith("REC 00:")) << dock.recText()->text().toStdString();
    EXPECT_FALSE(dock.messageLabel()->text().contains("A gravação parou"));
    // Stopped by hand: "Gravando em" goes at once, before the file is closed.
    c->streamController().stopRecording();
    EXPECT_FALSE(dock.messageLabel()->text().contains("Gravando em"));
    EXPECT_FALSE(dock.recText()->isVisible());
    c->streamEngine().finishRecordings({});
    c->streamController().stopStreamPipeline();
}

// Both versions lose their folder, while recording or as the recording is
// stopped: each file that failed has one line, naming it and what it kept,
// on the dock and the phone; nothing opens a box.
TEST_F(StreamViews, EachFailedVersionIsToldOnceOnItsOwnLine)
{
    for (const bool whileRecording : {true, false}) {
        SCOPED_TRACE(whileRecording ? "while recording" : "at the stop");
        const QString doomed = freshFolder(QStringLiteral("gravacao-dupla"));
        StreamSettings s = blackRecording(doomed);
        s.fps = 30;
        s.keyframeSeconds = 1;
        s.recordVertical = true;
        s.vertical.width = 180;
        s.vertical.height = 320;
        c->stream().setSettings(s);
        c->streamController().startRecording();
        ASSERT_TRUE(c->stream().recording());
        QFileInfoList files;
        const auto begun = [&] {
            files = QDir(doomed).entryInfoList(QDir::Files, QDir::Name);
            return files.size() == 2
                   && std::all_of(files.begin(), files.end(), [](const QFileInfo &f) { return f.size() > 0; });
        };
        ASSERT_TRUE(processEventsUntil(begun, 120000));
        ASSERT_TRUE(QDir(doomed).removeRecursively());
        if (whileRecording)
            ASSERT_TRUE(processEventsUntil([&] { return !c->stream().recording(); }, 120000));
        else
            c->streamController().stopRecording();
        ASSERT_TRUE(c->streamEngine().waitForRecordings(120000));
        // A file that fails while recording is told at once, and told again
        // with what it kept once closed: wait for both files' closing words.
        const auto bothTold = [&] {
            const QStringList told = c->stream().recordFailure().split('\n');
            return told.size() == 2 && std::all_of(told.begin(), told.end(), [](const QString &line) {
                       return line.endsWith("nada foi gravado") || line.endsWith(" gravados");
                   });
        };
        ASSERT_TRUE(processEventsUntil(bothTold, 120000)) << c->stream().recordFailure().toStdString();

        const QString told = c->stream().recordFailure();
        const QStringList lines = told.split('\n');
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(lines[i].startsWith("A gravação parou: ")) << lines[i].toStdString();
            EXPECT_EQ(told.count(files[i].fileName()), 1) << told.toStdString();
            EXPECT_TRUE(lines[i].endsWith("nada foi gravado") || lines[i].endsWith(" gravados"))
                << lines[i].toStdString();
        }
        EXPECT_FALSE(c->errorMessage().has_value()) << c->errorMessage().value_or("").toStdString();
        EXPECT_EQ(c->controlController().controlState().value("rec_failure").toString(), told);
        c->setErrorMessage(std::nullopt);
    }
    c->streamController().stopStreamPipeline();
}

// Until its first picture is in a file the recording counts nothing: the
// dock and the phone say it opens, then count from that picture.
TEST_F(StreamViews, TheRecordingCountsFromItsFirstPictureInAFile)
{
    StreamDock dock(c->streamController());
    dock.show();
    const QString folder = freshFolder(QStringLiteral("gravacao-contada"));
    HeldOpening held;
    ASSERT_NO_FATAL_FAILURE(startHeldRecording(blackRecording(folder), held));
    EXPECT_TRUE(c->stream().recording());
    EXPECT_FALSE(c->stream().recordStartedAt().has_value());
    EXPECT_EQ(dock.recText()->text(), "REC abrindo…");
    EXPECT_EQ(c->controlController().controlState().value("rec_time").toString(), "abrindo…");
    held.release();
    ASSERT_TRUE(processEventsUntil([&] { return c->stream().recordStartedAt().has_value(); }, 120000));
    EXPECT_TRUE(dock.recText()->text().startsWith("REC 00:")) << dock.recText()->text().toStdString();
    EXPECT_TRUE(c->controlController().controlState().value("rec_time").toString().startsWith("00:"));
    c->streamController().stopRecording();
    ASSERT_TRUE(c->streamEngine().waitForRecordings(120000));
    ASSERT_TRUE(processEventsUntil([&] { return c->stream().message().startsWith("Gravação salva: "); }, 120000));
    c->streamController().stopStreamPipeline();
}

// REC started (from the window or the phone) whose file then cannot open:
// the dock and the phone's state say why, the log has it, and no box opens.
TEST_F(StreamViews, ARecordingThatCannotOpenIsToldOnTheDockAndThePhone)
{
    StreamDock dock(c->streamController());
    dock.show();
    const QString folder = freshFolder(QStringLiteral("gravacao-sem-pasta"));
    HeldOpening held;
    ASSERT_NO_FATAL_FAILURE(startHeldRecording(blackRecording(folder), held));
    // The folder becomes a plain file before the files are made.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    held.release();
    ASSERT_TRUE(processEventsUntil([&] { return !c->stream().recording(); }, 120000));

    EXPECT_FALSE(c->errorMessage().has_value()) << c->errorMessage().value_or("").toStdString();
    const QString told = c->stream().recordFailure();
    EXPECT_TRUE(told.startsWith("Não foi possível gravar: ")) << told.toStdString();
    const QJsonObject state = c->controlController().controlState();
    EXPECT_EQ(state.value("rec").toBool(true), false);
    EXPECT_EQ(state.value("rec_failure").toString(), told);
    EXPECT_EQ(dock.recText()->text(), "REC FALHOU");
    StreamLog::flush();
    QFile log(StreamLog::fileURL());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(told));
    QFile::remove(folder);
    c->streamController().stopStreamPipeline();
}

// Holds the first encoder that reaches it, on that thread only, and lets its
// pictures through one at a time; the hook shares the state, so an encoder
// outliving the test waits on nothing freed.
class SteppedEncoder {
public:
    std::function<void(StreamEngine::Output)> hook() const
    {
        return [state = state_](StreamEngine::Output output) {
            if (output != StreamEngine::Output::recordH)
                return;
            std::unique_lock guard(state->lock);
            if (!state->armed || state->released)
                return;
            if (state->held == std::thread::id())
                state->held = std::this_thread::get_id();
            if (state->held != std::this_thread::get_id())
                return;
            ++state->entered;
            state->changed.notify_all();
            state->changed.wait(guard, [&] { return state->released || state->permits > 0; });
            if (!state->released)
                --state->permits;
        };
    }
    void arm() { change([](State &s) { s.armed = true; }); }
    void step() { change([](State &s) { ++s.permits; }); }
    void release() { change([](State &s) { s.released = true; }); }
    int entered() const
    {
        std::lock_guard guard(state_->lock);
        return state_->entered;
    }
    bool waitEntered(int count) const
    {
        std::unique_lock guard(state_->lock);
        return state_->changed.wait_for(guard, std::chrono::minutes(2), [&] { return state_->entered >= count; });
    }

private:
    struct State {
        std::mutex lock;
        std::condition_variable changed;
        std::thread::id held;
        bool armed = false;
        bool released = false;
        int permits = 0;
        int entered = 0;
    };
    void change(const std::function<void(State &)> &how)
    {
        std::lock_guard guard(state_->lock);
        how(*state_);
        state_->changed.notify_all();
    }
    const std::shared_ptr<State> state_ = std::make_shared<State>();
};

// REC pressed again after a failed recording answers at once, however long
// the failed recording's encoder takes to let go, and the new file plays.
TEST_F(StreamViews, RecAfterAFailureNeverWaitsForTheFailedRecording)
{
    const QString ffprobe = findProgram(QStringLiteral("ffprobe"));
    if (ffprobe.isEmpty())
        GTEST_SKIP() << "ffprobe is needed";
    SteppedEncoder encoder;
    c->streamEngine().setBeforeEncode(encoder.hook());
    const QString doomed = freshFolder(QStringLiteral("gravacao-falha"));
    StreamSettings s = blackRecording(doomed);
    s.fps = 30;
    s.keyframeSeconds = 1;
    c->stream().setSettings(s);
    c->streamController().startRecording();
    const auto begun = [](const QString &folder) {
        return [folder] {
            const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
            return !files.isEmpty() && files.front().size() > 0;
        };
    };
    ASSERT_TRUE(processEventsUntil(begun(doomed), 120000));

    // The encoder is held with a full queue behind it; it goes a picture at a
    // time until a keyframe finds the folder gone and the recording fails.
    encoder.arm();
    ASSERT_TRUE(encoder.waitEntered(1));
    ASSERT_TRUE(QDir(doomed).removeRecursively());
    // Each step waits for a picture queued behind the held one (and the
    // session's close a failure may have queued), so the encoder is held
    // again after it, also once the recording has failed.
    const auto queued = [&] {
        return !c->stream().recording()
               || c->streamEngine().outputStats(StreamEngine::Output::recordH).backlog >= 3;
    };
    int entered = 1;
    while (true) {
        ASSERT_TRUE(processEventsUntil(queued, 120000));
        if (!c->stream().recording())
            break;
        encoder.step();
        ASSERT_TRUE(encoder.waitEntered(++entered));
    }
    ASSERT_TRUE(c->stream().recordFailure().startsWith("A gravação parou: "));

    // The failed recording's encoder is still held: REC answers all the same.
    // Should it not, the watch lets the encoder go, so a hang ends as a failure.
    std::promise<void> answered;
    std::atomic<bool> gaveUp{false};
    std::thread watch([&, done = answered.get_future()] {
        if (done.wait_for(std::chrono::minutes(2)) == std::future_status::timeout) {
            gaveUp = true;
            encoder.release();
        }
    });
    const QString folder = freshFolder(QStringLiteral("gravacao-seguinte"));
    s.recordFolder = folder;
    c->stream().setSettings(s);
    c->streamController().startRecording();
    answered.set_value();
    watch.join();
    ASSERT_FALSE(gaveUp) << "REC waited for the failed recording to let go";
    EXPECT_TRUE(c->stream().recording());
    ASSERT_TRUE(processEventsUntil(begun(folder), 120000));
    EXPECT_TRUE(c->stream().recording());
    EXPECT_EQ(encoder.entered(), entered) << "the failed recording is still held";

    encoder.release();
    c->streamController().stopRecording();
    ASSERT_TRUE(c->streamEngine().waitForRecordings(120000));
    c->streamController().stopStreamPipeline();
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QProcess probe;
    probe.start(ffprobe, {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                          "stream=codec_name,nb_read_frames", "-of", "csv=p=0", files.front().filePath()});
    ASSERT_TRUE(probe.waitForFinished(120000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    const QStringList stream = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(',');
    ASSERT_EQ(stream.size(), 2) << stream.join(',').toStdString();
    EXPECT_EQ(stream[0], "h264");
    EXPECT_GT(stream[1].toInt(), 0);
}

// Starting a recording answers while its files open on the engine's opening
// thread: the dock shows it at once and a second tap stops it; files that
// cannot be made end the recording with the reason.
TEST_F(StreamViews, ARecordingAnswersAtOnceWhileItsFilesOpen)
{
    StreamDock dock(c->streamController());
    dock.show();
    const QString folder = freshFolder(QStringLiteral("gravacao-abrindo"));
    StreamSettings s = blackRecording(folder);
    s.recordVertical = true;
    s.vertical.width = 180;
    s.vertical.height = 320;
    HeldOpening held;
    ASSERT_NO_FATAL_FAILURE(startHeldRecording(s, held));
    EXPECT_TRUE(c->stream().recording());
    EXPECT_EQ(dock.recordButton()->text(), "PARAR");
    EXPECT_TRUE(dock.messageLabel()->text().contains("Gravando em"));
    c->streamController().stopRecording();
    EXPECT_FALSE(c->stream().recording());
    EXPECT_EQ(dock.recordButton()->text(), "REC");
    held.release();
    ASSERT_TRUE(c->streamEngine().waitForRecordings(120000));
    // Stopped before its files opened, it says so, as a short stop does.
    ASSERT_TRUE(processEventsUntil([&] { return c->stream().message().startsWith("Nada foi gravado"); }, 120000))
        << c->stream().message().toStdString();
    EXPECT_FALSE(c->stream().recording());
    EXPECT_FALSE(c->errorMessage().has_value()) << c->errorMessage().value_or("").toStdString();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "nothing was recorded";

    // A folder where no file can be made (read-only): the reason is told.
    SmallDisk disk;
    if (!disk.mounted() || ::mount(nullptr, QFile::encodeName(disk.folder()).constData(), nullptr,
                                   MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        c->streamController().stopStreamPipeline();
        GTEST_SKIP() << disk.why();
    }
    s.recordFolder = disk.folder();
    c->stream().setSettings(s);
    c->streamController().startRecording();
    EXPECT_TRUE(c->stream().recording());
    ASSERT_TRUE(processEventsUntil([&] { return !c->stream().recording(); }, 120000));
    EXPECT_FALSE(c->errorMessage().has_value());
    EXPECT_TRUE(c->stream().recordFailure().startsWith("Não foi possível gravar: "))
        << c->stream().recordFailure().toStdString();
    EXPECT_FALSE(dock.messageLabel()->text().contains("Gravando em"));
    EXPECT_EQ(dock.recordButton()->text(), "REC");
    EXPECT_FALSE(c->streamEngine().recording());
    c->streamController().stopStreamPipeline();
}

// Stopped before its first picture came (the engine's ticks stand still
// here): the operator stopped it, so no "Atenção" box, nothing in the
// state's error, no failure on the dock and no file; at most a status line.
TEST_F(StreamViews, ARecordingStoppedBeforeItsFirstPictureIsNoFailure)
{
    StreamDock dock(c->streamController());
    dock.show();
    const QString folder = freshFolder(QStringLiteral("gravacao-curta"));
    StreamSettings s = blackRecording(folder);
    s.recordVertical = true;
    s.vertical.width = 180;
    s.vertical.height = 320;
    c->stream().setSettings(s);
    c->streamController().startStreamPipeline();
    c->streamEngine().stopTimers();
    c->streamController().startRecording();
    ASSERT_TRUE(processEventsUntil([&] { return QDir(folder).entryList(QDir::Files).size() == 2; }, 120000));
    c->streamController().stopRecording();
    ASSERT_TRUE(c->streamEngine().waitForRecordings(120000));
    QCoreApplication::processEvents();

    EXPECT_FALSE(c->errorMessage().has_value()) << c->errorMessage().value_or("").toStdString();
    EXPECT_EQ(c->controlController().controlState().value("error").toString(), QString());
    EXPECT_TRUE(c->stream().recordFailure().isEmpty());
    EXPECT_EQ(dock.recordButton()->text(), "REC");
    EXPECT_FALSE(dock.messageLabel()->text().contains("salva")) << dock.messageLabel()->text().toStdString();
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty()) << "nothing was recorded";
    c->streamController().stopStreamPipeline();
}

// The text of a lost source goes once the source is back.
TEST_F(StreamViews, TheNewsOfALostSourceGoesWhenItIsBack)
{
    StreamDock dock(c->streamController());
    dock.show();
    c->streamController().startStreamPipeline();
    const QString lost = QStringLiteral("Entrada de áudio não encontrada (Microfone1)");
    c->stream().setSourceErrors({lost});
    c->stream().setMessage(lost);
    ASSERT_TRUE(dock.messageLabel()->text().contains(lost));
    c->streamController().refreshCaptureDevices(); // the device lists again: nothing fails any more
    EXPECT_TRUE(c->stream().sourceErrors().isEmpty());
    EXPECT_TRUE(c->stream().message().isEmpty());
    EXPECT_FALSE(dock.messageLabel()->isVisible());
    // Other news stays.
    c->stream().setMessage(QStringLiteral("Gravação salva: culto.mp4"));
    c->streamController().refreshCaptureDevices();
    EXPECT_EQ(c->stream().message(), "Gravação salva: culto.mp4");
    c->streamController().stopStreamPipeline();
}

TEST_F(StreamViews, RailSwitcherAndDockWithTheStreamSettingsInTheInspector)
{
    ViewSettings settings;
    ContentView content(*c, settings);
    settings.setPage(AppPage::stream);
    content.resize(1440, 860);
    content.show();
    LeftRail *rail = content.rail();
    EXPECT_TRUE(rail->dock()->isVisible());

    setSources({});
    EXPECT_FALSE(rail->switcher()->isVisible());
    setSources({"Câmera 1"});
    EXPECT_TRUE(rail->switcher()->isVisible());
    // The dock sits below the switcher, at the foot of the rail.
    EXPECT_GT(rail->dock()->y(), rail->switcher()->y());

    // The stream's settings are the page's inspector sections, each one
    // reachable in the narrowest window: its content scrolls, never cut off.
    Inspector *inspector = content.inspector(AppPage::stream);
    QStringList titles;
    for (InspectorSection *section : inspector->sections()) {
        titles << section->setup().title;
        section->setOpen(true);
        ASSERT_NE(section->content(), nullptr) << section->setup().key.toStdString();
    }
    EXPECT_EQ(titles, (QStringList{"Fontes de vídeo", "Destinos", "Vertical (Instagram)", "Qualidade e gravação"}));
    QCoreApplication::processEvents();
    auto *scroll = inspector->findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    const int hidden = scroll->widget()->width() - scroll->viewport()->width();
    if (hidden > 0) {
        EXPECT_TRUE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_GE(scroll->horizontalScrollBar()->maximum(), hidden);
    }
    // The page itself has no settings column any more.
    EXPECT_EQ(content.findChild<QTabWidget *>(), nullptr);
}

} // namespace
