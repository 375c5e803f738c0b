/*
 * Drives a complete AppController through its stream and audio controllers and checks what an
 * operator would meet: the source on air, error texts, log lines, stored keys and the saved state.
 * A test takes a copy of the settings, edits it and hands it back with setSettings; nothing
 * applies before that call. Timed behaviour is stepped with the fixture's advance, whereas the
 * tests that need real pictures or disk writes from the engine poll with the event loop turning.
 */
#include "AppControllerTestAccess.h"
#include "../../core/ControllerFixture.h"
#include "../HeldOpening.h"

#include "controller/AudioController.h"
#include "controller/StreamController.h"
#include "streaming/StreamEngine.h"
#include "streaming/StreamKeys.h"
#include "streaming/StreamLog.h"

#include "core/Json.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

namespace tvx {
namespace {

using test::ControllerFixture;

struct LiveControlTest : ::testing::Test, ControllerFixture {
    // Borrowed from the fixture, which hands it out by reference, so nothing here deletes it.
    // SetUp fills it before each test body runs, which is why the tests use it without a null
    // check.
    AppController *c = nullptr;
    void SetUp() override { c = &start(); }

    CaptureDeviceInfo device(const QString &id, const QString &name, CaptureDeviceInfo::Kind kind)
    {
        return CaptureDeviceInfo{id, name, kind};
    }
    // Builds on the current settings and returns a changed copy; the caller has to pass it to
    // setSettings. Names count from 1, so sources[0] is "Fonte 1". The ids come from VideoSource
    // itself, and the tests tell sources apart by them.
    StreamSettings withSources(int count)
    {
        StreamSettings s = c->stream().settings();
        s.sources.clear();
        for (int i = 0; i < count; ++i) {
            VideoSource v;
            v.name = QStringLiteral("Fonte %1").arg(i + 1);
            s.sources.push_back(v);
        }
        // The empty case is tested first because front() on an empty vector is undefined. With
        // sources, the first one is on air and no preview is chosen.
        s.programID = s.sources.empty() ? std::nullopt : std::optional(s.sources.front().id);
        s.previewID.reset();
        return s;
    }
    // The one destination of `s`, on a port where nobody answers.
    static StreamDestination refusingDestination(StreamSettings &s)
    {
        // The returned copy shares its id with the entry placed in the settings, so the caller can
        // use it for the stream key and to ask the engine about its publisher. Destinations
        // already in the settings are replaced.
        StreamDestination d = StreamDestination::make(StreamPlatform::custom);
        d.name = "Servidor";
        d.url = "rtmp://127.0.0.1:9/live";
        s.destinations = {d};
        return d;
    }
    // However long a busy machine takes, with the event loop turning.
    static bool eventually(const std::function<bool()> &done)
    {
        QElapsedTimer waited;
        waited.start();
        // The condition is tried before the clock, so one that already holds returns without
        // turning the event loop. The limit is two minutes; the short sleep in each pass leaves
        // the processor to the other threads.
        while (!done() && waited.elapsed() < 120000) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        // Asked once more, so a condition that came true during the last pass still counts after
        // the time ran out.
        return done();
    }
    QString streamLogText()
    {
        // The text is read back from the file, so lines still waiting to be written have to reach
        // it first.
        StreamLog::flush();
        QFile f(StreamLog::fileURL());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
};

TEST_F(LiveControlTest, SourcesFromDevices)
{
    // Starts from an empty list, so the indexes below match the order of the four additions.
    c->stream().setSettings(withSources(0));
    c->streamController().addVideoSource(std::nullopt);
    c->streamController().addVideoSource(device("ndi:CASA (Câmera 2)", "CASA (Câmera 2)", CaptureDeviceInfo::Kind::ndi));
    c->streamController().addVideoSource(device("decklink:DeckLink Mini", "DeckLink Mini", CaptureDeviceInfo::Kind::decklink));
    c->streamController().addVideoSource(device("usb-123", "Webcam", CaptureDeviceInfo::Kind::video));
    // A copy, not a reference: its ids are still needed after the removals below have changed the
    // controller's list.
    const auto src = c->stream().settings().sources;
    ASSERT_EQ(src.size(), 4u);
    EXPECT_EQ(src[0].name, "Só grafismo");
    EXPECT_EQ(src[0].kind, VideoSourceKind::black);
    // An NDI source is named by the part in parentheses, while its deviceID keeps the full name
    // and loses just the "ndi:" prefix. A plain device such as "usb-123" keeps its id unchanged.
    EXPECT_EQ(src[1].name, "Câmera 2");
    EXPECT_EQ(src[1].deviceID, "CASA (Câmera 2)");
    EXPECT_EQ(src[2].kind, VideoSourceKind::decklink);
    EXPECT_EQ(src[2].deviceID, "DeckLink Mini");
    EXPECT_EQ(src[3].deviceID, "usb-123");
    EXPECT_EQ(c->stream().settings().programID, src[0].id);  // the first one went on air, later ones did not

    // Passed straight from the controller's own list, which the call replaces.
    c->streamController().removeVideoSource(c->stream().settings().sources.front().id);
    // Removing the source on air puts the new first one on air, rather than leaving the id of a
    // source that is gone.
    EXPECT_EQ(c->stream().settings().programID, src[1].id);
    while (!c->stream().settings().sources.empty())
        c->streamController().removeVideoSource(c->stream().settings().sources.front().id);
    EXPECT_FALSE(c->stream().settings().programID);
}

TEST_F(LiveControlTest, NdiShortNames)
{
    // The short name runs from the first opening parenthesis to the last closing one, so "PC (a)
    // (b)" gives "a) (b". When that leaves nothing or just blanks, or the closing one comes first,
    // the whole name is kept.
    const std::pair<const char *, const char *> cases[] = {
        {"CASA (Câmera 2)", "Câmera 2"},     {"PC (a) (b)", "a) (b"},  {"Sem parênteses", "Sem parênteses"},
        {"Vazio ()", "Vazio ()"},             {"Brancos ( \t )", "Brancos ( \t )"},
        {"Trocado )(", "Trocado )("},
    };
    for (const auto &[name, shortName] : cases)
        EXPECT_EQ(StreamController::ndiShortName(name), shortName) << name;
}

TEST_F(LiveControlTest, ChannelsAndTheirInputNames)
{
    StreamSettings s = c->stream().settings();
    s.channels.clear();
    c->stream().setSettings(s);
    c->audioController().addInternalAudio(AudioController::internalAudio()[0].id, AudioController::internalAudio()[0].name);
    c->audioController().addAudioChannel(device("decklink:Quad 1", "Quad 1", CaptureDeviceInfo::Kind::decklink));
    c->audioController().addAudioChannel(device("ndi:CASA (Mesa)", "CASA (Mesa)", CaptureDeviceInfo::Kind::ndi));
    c->audioController().addAudioChannel(device("mic-1", "Microfone", CaptureDeviceInfo::Kind::audio));
    // The same device a second time is meant to give a second channel: five additions make five
    // channels, and the last two share a deviceID.
    c->audioController().addAudioChannel(device("mic-1", "Microfone", CaptureDeviceInfo::Kind::audio));
    const auto ch = c->stream().settings().channels;
    ASSERT_EQ(ch.size(), 5u);
    EXPECT_EQ(ch[0].name, "Mídia do Tavrixel");
    // Audio channels keep the "decklink:" or "ndi:" prefix in deviceID, unlike the video sources,
    // where it is cut off.
    EXPECT_EQ(ch[1].deviceID, "decklink:Quad 1");
    EXPECT_EQ(ch[2].name, "Mesa");
    EXPECT_EQ(ch[2].deviceID, "ndi:CASA (Mesa)");
    EXPECT_EQ(ch[3].deviceID, ch[4].deviceID);

    // The prefixed ids get their names before this test supplies a device list. A plain id is
    // looked up in that list instead: "mic-1" is found once the list is set, and "mic-2", which is
    // not in it, reads as disconnected.
    EXPECT_EQ(c->audioController().audioDeviceName("media:player"), "Mídia do Tavrixel (player de vídeo)");
    EXPECT_EQ(c->audioController().audioDeviceName("decklink:Quad 1"), "Quad 1 (SDI/HDMI)");
    EXPECT_EQ(c->audioController().audioDeviceName("ndi:CASA (Mesa)"), "CASA (Mesa) (NDI)");
    c->stream().setAudioDevices({device("mic-1", "Microfone", CaptureDeviceInfo::Kind::audio)});
    EXPECT_EQ(c->audioController().audioDeviceName("mic-1"), "Microfone");
    EXPECT_EQ(c->audioController().audioDeviceName("mic-2"), "Desconectado");
}

TEST_F(LiveControlTest, PreviewNeverShowsTheProgramme)
{
    c->stream().setSettings(withSources(1));
    // The single source is on air, so there is nothing left to preview and the answer is empty.
    EXPECT_FALSE(c->streamController().previewSourceID());
    c->streamController().swapPreview(TransitionKind::cut);  // nothing to swap with
    EXPECT_EQ(c->stream().settings().programID, c->stream().settings().sources[0].id);

    c->stream().setSettings(withSources(3));
    const auto src = c->stream().settings().sources;
    c->streamController().selectPreview(src[0].id);  // the programme itself
    // Choosing the source on air falls back to the first one that is not, here src[1]. An id that
    // no source has ends the same way below.
    EXPECT_EQ(c->streamController().previewSourceID(), src[1].id);
    c->streamController().selectPreview(src[2].id);
    EXPECT_EQ(c->streamController().previewSourceID(), src[2].id);
    c->streamController().selectPreview(QUuid::createUuid());  // stale
    EXPECT_EQ(c->streamController().previewSourceID(), src[1].id);

    c->streamController().selectPreview(src[2].id);
    c->streamController().swapPreview(TransitionKind::fade);  // AUTO
    // The ids change places as soon as the swap is called, without waiting for the fade to run:
    // src[2] goes on air and src[0] becomes the preview.
    EXPECT_EQ(c->stream().settings().programID, src[2].id);
    EXPECT_EQ(c->streamController().previewSourceID(), src[0].id);
}

TEST_F(LiveControlTest, FadeProgressClearsAfterTheLastTake)
{
    StreamSettings s = withSources(3);
    s.fadeSeconds = 1.0;
    c->stream().setSettings(s);
    const auto src = c->stream().settings().sources;
    c->streamController().takeSource(src[1].id, TransitionKind::fade);
    const auto first = c->stream().transitionStartedAt();
    ASSERT_TRUE(first);
    advance(0.5);
    c->streamController().takeSource(src[2].id, TransitionKind::fade);
    // The second fade starts at 0.5 s and lasts until 1.5 s. At 1.15 s the first fade's own second
    // is over, so an ending left from the first take would already have cleared the progress of
    // the second.
    advance(0.65);  // 1.15 s after the first take: the second fade still runs
    EXPECT_TRUE(c->stream().transitionStartedAt());
    // Now 1.65 s after the first take, past the end of the second fade.
    advance(0.5);
    EXPECT_FALSE(c->stream().transitionStartedAt());
    EXPECT_EQ(c->stream().settings().programID, src[2].id);

    s = c->stream().settings();
    s.fadeSeconds = 0;
    c->stream().setSettings(s);
    c->streamController().takeSource(src[0].id, TransitionKind::fade);  // a fade of no length is a cut
    EXPECT_FALSE(c->stream().transitionStartedAt());
    // An id that no source has leaves the programme as it was.
    c->streamController().takeSource(QUuid::createUuid());
    EXPECT_EQ(c->stream().settings().programID, src[0].id);
}

TEST_F(LiveControlTest, HolyricsVideoSwitchesAndReturns)
{
    StreamSettings s = withSources(3);
    // Copied before the settings are applied; the checks below rely on setSettings keeping these
    // ids.
    const auto src = s.sources;
    s.holyricsVideoSourceID = src[2].id;
    c->stream().setSettings(s);

    // The first argument is the kind shown before, the second the kind shown now. Video following
    // video is no change, so nothing switches; a change from another kind to video takes the
    // chosen source.
    c->streamController().holyricsVideoSwitch("video", "video");
    EXPECT_EQ(c->stream().settings().programID, src[0].id);
    c->streamController().holyricsVideoSwitch("image", "video");
    EXPECT_EQ(c->stream().settings().programID, src[2].id);
    // Leaving the video goes back to the source that was on air when it began, here src[0], and
    // logs its name.
    c->streamController().holyricsVideoSwitch("video", "image");
    EXPECT_EQ(c->stream().settings().programID, src[0].id);
    EXPECT_TRUE(streamLogText().contains("Vídeo do Holyrics terminou: voltou para Fonte 1"));

    // The operator took another source meanwhile: nothing switches back.
    c->streamController().holyricsVideoSwitch("image", "video");
    c->streamController().takeSource(src[1].id, TransitionKind::cut);
    c->streamController().holyricsVideoSwitch("video", "audio");
    EXPECT_EQ(c->stream().settings().programID, src[1].id);
    // The remembered source is dropped even when no return takes place, so a later video cannot
    // bring back an old one.
    EXPECT_FALSE(AppControllerTestAccess::holyricsReturnSourceID(*c));
}

TEST_F(LiveControlTest, GoingLiveChecksTheDestinationsFirst)
{
    StreamSettings s = c->stream().settings();
    for (auto &d : s.destinations)
        d.enabled = false;
    c->stream().setSettings(s);
    c->streamController().goLive();
    EXPECT_EQ(c->errorMessage().value_or(""), "Ligue pelo menos um destino na aba Destinos.");
    EXPECT_FALSE(c->stream().live());
    // The attempt is logged with its settings even though it was refused.
    EXPECT_TRUE(streamLogText().contains("goLive — 1920x1080@30 6000 kbps, qualidade estável, sinal desligado — v"));

    // Cleared so that the message of the first refusal cannot stand in for the second.
    c->setErrorMessage(std::nullopt);
    s.destinations.clear();
    StreamDestination good = StreamDestination::make(StreamPlatform::custom);
    good.name = "Servidor";
    good.url = "rtmp://127.0.0.1/live";
    StreamDestination bad = StreamDestination::make(StreamPlatform::custom);
    bad.name = "Sem endereço";
    bad.url = "";
    s.destinations = {good, bad};
    c->stream().setSettings(s);
    c->streamController().setStreamKey(good.id, "chave-secreta");
    // Both destinations have a key, so the missing address is the sole reason for the refusal. One
    // incomplete destination holds back the complete one too, and the pipeline is not started.
    c->streamController().setStreamKey(bad.id, "outra-chave");
    c->streamController().goLive();
    EXPECT_EQ(c->errorMessage().value_or(""), "Confira o endereço e a chave de: Sem endereço.");
    EXPECT_FALSE(c->stream().live());
    EXPECT_FALSE(c->stream().pipelineOn());
}

// With the sources off, going live connects once the programme has its first
// picture: no time passes on the controller's clock here. A stop before that
// picture connects nothing.
TEST_F(LiveControlTest, GoingLiveConnectsOnTheFirstPictureNotAfterAWait)
{
    StreamSettings s = c->stream().settings();
    const StreamDestination d = refusingDestination(s);
    c->stream().setSettings(s);
    c->streamController().setStreamKey(d.id, "chave");
    StreamEngine &engine = c->streamController().engine();

    c->streamController().goLive();
    // A publisher exists from the moment connecting begins, so this holds although nobody answers
    // on that port.
    EXPECT_TRUE(eventually([&] { return engine.hasPublisher(d.id); }));

    // Turns the sources off again, so the second attempt also has to wait for a first picture.
    c->streamController().stopStreamPipeline();
    ASSERT_FALSE(c->stream().live());
    c->streamController().goLive();
    ASSERT_TRUE(c->stream().pipelineOn());
    c->streamController().stopLive(false);
    const qint64 before = engine.renderedFrames();
    // Waits for at least two pictures beyond the count, so a first picture has certainly come
    // since the stop. With a count of 0 it waits for 2.
    ASSERT_TRUE(eventually([&] { return engine.renderedFrames() > before + 1; }));
    // A connection set off by those pictures may still be queued in the event loop; it has to get
    // its turn before its absence means anything.
    QCoreApplication::processEvents();
    EXPECT_FALSE(engine.hasPublisher(d.id));
}

// Quitting while live, with the recording still reaching a slow disk: the
// event loop turns while it finishes, and the watch of the destinations once
// found the publishers the quit had stopped and started them again, back on
// air after the operator had left.
TEST_F(LiveControlTest, AQuitWhileTheRecordingFinishesNeverGoesBackOnAir)
{
    StreamSettings s = c->stream().settings();
    const StreamDestination d = refusingDestination(s);
    s.width = 320;
    s.height = 180;
    s.videoKbps = 400;
    s.recordFolder = test::freshFolder(QStringLiteral("gravacao-ao-sair"));
    s.recordContainer = RecordContainer::mp4;
    c->stream().setSettings(s);
    c->streamController().setStreamKey(d.id, "chave");
    StreamEngine &engine = c->streamController().engine();
    test::HeldOpening disk;
    // Open at first, so the recording can start and write normally; the disk is held later, once
    // live and recording are both running.
    disk.release();
    engine.setBeforeWrite(disk.hook());
    c->streamController().goLive();
    ASSERT_TRUE(eventually([&] { return engine.hasPublisher(d.id); }));
    c->streamController().startRecording();
    ASSERT_TRUE(disk.waitEntered(10)) << "the recording writes";
    c->stream().setStartedAt(c->wallDate().addSecs(-60)); // live for a while
    disk.hold();
    // Counted after the hold. Counted before it, a write that slipped through in between would
    // satisfy the wait below with no writer actually held.
    const int written = disk.entered();
    ASSERT_TRUE(eventually([&] { return disk.entered() > written; })) << "the writer waits for the disk";

    int turns = 0;
    c->shutdown([&](int) {
        // The event loop's turns while the file is finished: the watch's
        // passes come due, then the disk answers.
        if (++turns == 1) {
            // The clock moves while the disk is still held, so the watch's passes fall due with
            // the recording unfinished. Shutdown has not returned at this point, so the disk has
            // to be released from inside this callback.
            advance(3);
            disk.release();
        }
    });

    EXPECT_GE(turns, 1) << "the quit did not wait for the recording";
    EXPECT_FALSE(engine.hasPublisher(d.id)) << "a publisher runs after the quit";
    // The log also shows a publisher that was started again and stopped before the check above
    // could see it.
    EXPECT_FALSE(streamLogText().contains(QStringLiteral("religando"))) << streamLogText().toStdString();
}

TEST_F(LiveControlTest, UploadNeededCountsEnabledDestinations)
{
    StreamSettings s = c->stream().settings();
    s.videoKbps = 6000;
    s.audioKbps = 160;
    s.vertical.videoKbps = 3500;
    StreamDestination h = StreamDestination::make(StreamPlatform::youtube);
    StreamDestination v = StreamDestination::make(StreamPlatform::instagram);
    StreamDestination off = StreamDestination::make(StreamPlatform::twitch);
    v.format = StreamFormat::vertical;
    off.enabled = false;
    s.destinations = {h, v, off};
    c->stream().setSettings(s);
    // Horizontal 6000 + 160 and vertical 3500 + 160 make 9820 kbps, or 9.82 Mbps. Each enabled
    // destination adds its own video and audio; the disabled one adds nothing.
    EXPECT_NEAR(c->streamController().uploadNeededMbps(), 9.82, 1e-9);
    s.destinations.clear();
    c->stream().setSettings(s);
    EXPECT_EQ(c->streamController().uploadNeededMbps(), 0.0);
}

TEST_F(LiveControlTest, RemovingADestinationForgetsItsKey)
{
    StreamSettings s = c->stream().settings();
    StreamDestination d = StreamDestination::make(StreamPlatform::custom);
    s.destinations = {d};
    c->stream().setSettings(s);
    c->streamController().setStreamKey(d.id, "abc-123-segredo");
    EXPECT_EQ(c->streamController().streamKey(d.id), "abc-123-segredo");
    c->streamController().removeDestination(d.id);
    EXPECT_TRUE(c->stream().settings().destinations.empty());
    EXPECT_EQ(c->streamController().streamKey(d.id), "");
    // An empty answer from the controller does not prove the key has left the disk, so the file
    // itself is searched for its text.
    QFile keys(StreamKeys::url());
    ASSERT_TRUE(keys.open(QIODevice::ReadOnly));
    EXPECT_FALSE(keys.readAll().contains("abc-123-segredo"));
}

TEST_F(LiveControlTest, AClearedKeyIsStoredEmptyAndTheViewsAreTold)
{
    // Belongs to no destination: keys are stored by id alone.
    const QUuid id = QUuid::createUuid();
    c->streamController().setStreamKey(id, "abc-123-segredo");
    // Set up after the first key is stored, so the one signal counted comes from the clearing.
    QSignalSpy told(&c->stream(), &StreamState::changed);
    c->streamController().setStreamKey(id, "");
    EXPECT_EQ(told.count(), 1);
    EXPECT_EQ(c->streamController().streamKey(id), "");
    QFile keys(StreamKeys::url());
    ASSERT_TRUE(keys.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(keys.readAll()).object();
    ASSERT_TRUE(stored.contains(json::uuidString(id)));
    // The "?" default makes a value that is not a string fail here; without it such a value would
    // also read as empty and pass.
    EXPECT_EQ(stored.value(json::uuidString(id)).toString("?"), "");
}

TEST_F(LiveControlTest, RecordingNeedsAVersion)
{
    StreamSettings s = c->stream().settings();
    // With both versions off there is nothing to record, so the start is refused before the
    // pipeline is turned on.
    s.recordHorizontal = false;
    s.recordVertical = false;
    c->stream().setSettings(s);
    c->streamController().startRecording();
    EXPECT_EQ(c->errorMessage().value_or(""), "Escolha gravar a versão horizontal e/ou a vertical (aba Qualidade).");
    EXPECT_FALSE(c->stream().recording());
    EXPECT_FALSE(c->stream().pipelineOn());
    c->streamController().stopRecording();  // nothing records: nothing happens
    EXPECT_FALSE(c->stream().recording());
}

TEST_F(LiveControlTest, PushStreamCarriesTheSettings)
{
    StreamSettings s = c->stream().settings();
    s.ndiExtraIPs = "10.0.0.1; 10.0.0.2 ,,10.0.0.3";
    // Semicolons and commas both separate; blanks around an entry are trimmed and the empty part
    // between two commas is dropped.
    EXPECT_EQ(StreamController::joinedNdiExtraIPs(s.ndiExtraIPs), "10.0.0.1,10.0.0.2,10.0.0.3");
    EXPECT_EQ(StreamController::joinedNdiExtraIPs(""), "");

    // Recording and destinations are ruled out first, so the vertical version is needed just when
    // the preview, and later the destination, asks for it.
    s.recordVertical = false;
    s.destinations.clear();
    c->stream().setSettings(s);
    EXPECT_FALSE(c->streamController().needsVertical());
    c->stream().setShowVerticalPreview(true);
    EXPECT_TRUE(c->streamController().needsVertical());
    // The change reaches the engine's configuration at once, although the pipeline is off.
    EXPECT_TRUE(c->streamController().engine().config().needVertical);
    c->stream().setShowVerticalPreview(false);
    StreamDestination v = StreamDestination::make(StreamPlatform::instagram);
    v.format = StreamFormat::vertical;
    // A vertical destination that is disabled does not call for the vertical version; enabling the
    // same one below does.
    v.enabled = false;
    s.destinations = {v};
    c->stream().setSettings(s);
    EXPECT_FALSE(c->streamController().needsVertical());
    s.destinations[0].enabled = true;
    c->stream().setSettings(s);
    EXPECT_TRUE(c->streamController().needsVertical());
    EXPECT_FALSE(c->stream().pipelineOn());  // nothing opened at launch or by edits
}

TEST_F(LiveControlTest, ADraggedSliderWritesTheStateOnce)
{
    // Lets writes left over from the start finish, so they are not counted as the slider's.
    advance(1);
    const int before = writes();
    StreamSettings s = c->stream().settings();
    // Sixty changes 16 ms apart span 0.96 s of the controller's clock, yet they may add just one
    // write.
    for (int step = 0; step < 60; ++step) {
        s.masterDB = -0.1 * step;
        c->stream().setSettings(s);
        advance(0.016);
    }
    // Gives the delayed write time to happen after the last change.
    advance(1);
    EXPECT_EQ(writes() - before, 1);
    // The last step is 59, giving -0.1 * 59 = -5.9: the single write has to carry the final
    // position, not the first. The comparison allows for the rounding of that product.
    EXPECT_DOUBLE_EQ(stateOnDisk().stream.masterDB, -5.9);
}

} // namespace
} // namespace tvx
