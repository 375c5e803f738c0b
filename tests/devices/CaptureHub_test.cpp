#include <gtest/gtest.h>

#include "DeckLinkBridge/SimulatedDeckLink.h"
#include "StandInBackend.h"
#include "devices/CaptureHub.h"

#include <QImage>

#include <mutex>

using namespace tvx;

namespace {

VideoSource source(VideoSourceKind kind, const QString &id, const QString &name = QStringLiteral("Fonte"))
{
    VideoSource s;
    s.kind = kind;
    s.deviceID = id;
    s.name = name;
    return s;
}

AudioChannel channel(const QString &id, const QString &name = QStringLiteral("Canal"))
{
    AudioChannel c;
    c.deviceID = id;
    c.name = name;
    return c;
}

// Has to be the name of simulated device 0: the DeckLink test steps driver->device(0) and expects
// the feed opened under this id to receive the frame.
const QString kDeck = QStringLiteral("DeckLink Simulada 1");

// GoogleTest builds a new fixture for each test, so a test starts with no feeds open and with
// fresh backend counts.
class CaptureHubTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("NDI_RUNTIME_DIR_V6", TVX_STANDIN_NDI_V6);
        driver = std::make_shared<dlb::SimulatedDriver>(2);
        for (int i = 0; i < 2; ++i) {
            driver->device(i)->setFrozen(true); // frames only when a test steps
            driver->device(i)->setPictureSize(64, 36);
        }
        dlb::setDriver(driver);
    }
    void TearDown() override
    {
        // Feeds are closed while the simulated driver is still set, so that no input is running
        // when the driver is taken away.
        hub.stopAll();
        dlb::setDriver(nullptr);
    }

    std::vector<QString> heard()
    {
        // Handing the keys out also clears them, so each call reports just the sound since the
        // previous one.
        std::lock_guard guard(heardLock);
        return std::exchange(heardKeys, {});
    }

    std::shared_ptr<test::StandInBackend> backend = std::make_shared<test::StandInBackend>();
    std::shared_ptr<dlb::SimulatedDriver> driver;
    std::mutex heardLock;
    std::vector<QString> heardKeys;
    // Declared last on purpose: the initializer copies backend, and the callback uses heardLock
    // and heardKeys. Members are built in order and destroyed in reverse, so all of these exist
    // for as long as the hub does.
    CaptureHub hub{[this](const QString &key, const std::vector<std::vector<float>> &) {
                       std::lock_guard guard(heardLock);
                       heardKeys.push_back(key);
                   },
                   backend};
};

} // namespace

// Each step starts from the feeds that the one before left running, so the steps cannot be
// reordered or run alone. Going from cam-1, cam-2 and mic-1 to cam-2 alone, for example, closes
// two sessions, and the empty lists then close the third.
TEST_F(CaptureHubTest, ReconcileOpensOnlyWhatChanged)
{
    const auto cam1 = source(VideoSourceKind::capture, QStringLiteral("cam-1"));
    const auto cam2 = source(VideoSourceKind::capture, QStringLiteral("cam-2"));
    const auto mic = channel(QStringLiteral("mic-1"));
    struct Step {
        const char *what;
        std::vector<VideoSource> sources;
        std::vector<AudioChannel> channels;
        int opens;  // sessions opened by this step
        int closes; // sessions closed by this step
    };
    const Step steps[] = {
        {"adding a source opens one feed", {cam1}, {}, 1, 0},
        {"an unchanged list opens and closes none", {cam1}, {}, 0, 0},
        {"the same camera twice is one feed", {cam1, cam1}, {}, 0, 0},
        {"a second camera and a microphone", {cam1, cam2}, {mic}, 2, 0},
        {"own sounds and empty keys need no feed",
         {cam1, cam2, source(VideoSourceKind::black, {})},
         {mic, channel(QStringLiteral("media:player")), channel(QStringLiteral("media:vinhetas")), channel({})},
         0,
         0},
        {"removing the last user closes the feed", {cam2}, {}, 0, 2},
        {"empty lists close everything", {}, {}, 0, 1},
    };
    for (const Step &step : steps) {
        // The backend counts over its whole life; the difference from these snapshots is what one
        // step did.
        const int opened = backend->opened, closed = backend->closed;
        hub.reconcile(step.sources, step.channels);
        EXPECT_EQ(backend->opened - opened, step.opens) << step.what;
        EXPECT_EQ(backend->closed - closed, step.closes) << step.what;
        EXPECT_TRUE(hub.errors().isEmpty()) << step.what;
    }
    EXPECT_EQ(backend->open(), 0);
}

TEST_F(CaptureHubTest, FeedThatStaysWantedKeepsItsSlotAndPictures)
{
    const auto cam1 = source(VideoSourceKind::capture, QStringLiteral("cam-1"));
    hub.reconcile({cam1}, {});
    // Kept to compare with later lookups: getting the same slot again shows that the feed ran on
    // and was not closed and reopened when cam-2 joined.
    const auto slot = hub.slot(cam1);
    ASSERT_TRUE(slot);
    QImage picture(16, 9, QImage::Format_ARGB32_Premultiplied);
    picture.fill(0xff204060);
    ASSERT_TRUE(backend->sendPicture(QStringLiteral("cam-1"), picture));
    hub.reconcile({cam1, source(VideoSourceKind::capture, QStringLiteral("cam-2"))}, {});
    EXPECT_EQ(hub.slot(cam1), slot);
    EXPECT_EQ(slot->buffer().pixel(0, 0), 0xff204060);
    hub.reconcile({}, {});
    // A reader keeps the slot; closing the feed emptied it and kept its count.
    EXPECT_TRUE(slot->buffer().isNull());
    EXPECT_EQ(slot->frames(), 1u);
    EXPECT_FALSE(hub.slot(cam1));
}

TEST_F(CaptureHubTest, ErrorsNameEachFailureAndTheRestRuns)
{
    // cam-2 is known to the backend but refuses to open, unlike cam-9, which does not exist there.
    backend->refused.insert(QStringLiteral("cam-2"));
    const std::vector<VideoSource> sources = {
        source(VideoSourceKind::capture, QStringLiteral("cam-9"), QStringLiteral("Câmera do púlpito")),
        source(VideoSourceKind::capture, QStringLiteral("cam-1")),
        source(VideoSourceKind::decklink, QStringLiteral("Sem Nome (2)"))};
    const std::vector<AudioChannel> channels = {channel(QStringLiteral("mic-9"), QStringLiteral("Voz"))};
    hub.reconcile(sources, channels);
    // The texts are grouped as cameras, audio inputs, then DeckLink, so the missing microphone
    // comes before the DeckLink source although that one stands in the first list. Camera and
    // microphone carry the user's name in brackets, while the DeckLink text quotes the device id.
    EXPECT_EQ(hub.errorText(),
              QStringLiteral("Câmera/dispositivo não encontrado (Câmera do púlpito) · Entrada de áudio não encontrada "
                             "(Voz) · Blackmagic \"Sem Nome (2)\" não encontrado"));
    EXPECT_TRUE(hub.slot(sources[1]));
    EXPECT_FALSE(hub.slot(sources[0]));
    EXPECT_FALSE(hub.slot(sources[2]));

    // A device that is there but will not open is named by the framework's text.
    hub.reconcile({source(VideoSourceKind::capture, QStringLiteral("cam-2")), sources[1]}, {});
    // The brackets hold the device's name here and not the source's, which would be Fonte.
    EXPECT_EQ(hub.errors(), QStringList{QStringLiteral("Dispositivo ocupado: cam-2 (Placa HDMI)")});
    EXPECT_TRUE(hub.slot(sources[1]));

    // The same lists again report the same again; stopAll keeps them.
    hub.reconcile({source(VideoSourceKind::capture, QStringLiteral("cam-2"))}, {});
    EXPECT_EQ(hub.errors().size(), 1);
    // Stopping closes the feeds but leaves the report standing; the reconcile with empty lists
    // after it is what clears the errors.
    hub.stopAll();
    EXPECT_EQ(hub.errors().size(), 1);
    hub.reconcile({}, {});
    EXPECT_TRUE(hub.errors().isEmpty());
}

TEST_F(CaptureHubTest, DeckLinkSourceAndChannelShareOneFeedAndTheSoundFollowsTheChannel)
{
    const auto deck = source(VideoSourceKind::decklink, kDeck);
    // The sound key is the DeckLink id with a prefix, which is how a channel and a video source
    // come to share one feed.
    const auto deckSound = channel(QStringLiteral("decklink:") + kDeck);
    auto device = driver->device(0);

    hub.reconcile({deck}, {deckSound});
    const auto slot = hub.slot(deck);
    ASSERT_TRUE(slot) << hub.errorText().toStdString();
    // The picture and the sound have both arrived by the time step returns, so the checks need no
    // waiting.
    device->step();
    EXPECT_EQ(slot->frames(), 1u);
    EXPECT_EQ(slot->buffer().size(), QSize(64, 36));
    EXPECT_EQ(heard(), std::vector<QString>{deckSound.deviceID});

    // Without the channel the feed keeps running, silent.
    hub.reconcile({deck}, {});
    // The same slot shows that dropping the channel did not reopen the device, only muted it.
    EXPECT_EQ(hub.slot(deck), slot);
    device->step();
    EXPECT_EQ(slot->frames(), 2u);
    EXPECT_TRUE(heard().empty());

    // Only the channel: the pictures still come in.
    hub.reconcile({}, {deckSound});
    EXPECT_EQ(hub.slot(deck), slot); // no video source names it, but the feed runs
    device->step();
    EXPECT_EQ(slot->frames(), 3u);
    EXPECT_EQ(heard().size(), 1u);

    hub.reconcile({}, {});
    // The feed is closed, so this step reaches nobody and the count stays at 3.
    device->step();
    EXPECT_EQ(slot->frames(), 3u);
    EXPECT_TRUE(slot->buffer().isNull());
}

// Keys starting with decklink:, media: or ndi: count as stereo even when no such feed is open. The
// others give 0 until sound has come in: mic-1 is open here and still reports 0, then 6 after its
// first packet.
TEST_F(CaptureHubTest, ChannelCounts)
{
    hub.reconcile({}, {channel(QStringLiteral("mic-1"))});
    const struct {
        const char *key;
        int count;
    } cases[] = {
        {"decklink:Qualquer", 2}, {"media:vinhetas", 2}, {"media:player", 2}, {"ndi:SEM FEED", 2},
        {"cam-1", 0},             {"mic-1", 0},          {"", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hub.channelCount(QString::fromUtf8(c.key)), c.count) << c.key;

    AudioPacket packet;
    // 480 frames of 6 interleaved samples, 2880 floats in one buffer. Packet fields not set below
    // keep their defaults.
    std::vector<float> six(6 * 480, 0.25f);
    packet.channelsPerFrame = 6;
    packet.frames = 480;
    packet.buffers = {six.data()};
    ASSERT_TRUE(backend->sendSound(QStringLiteral("mic-1"), packet));
    EXPECT_EQ(hub.channelCount(QStringLiteral("mic-1")), 6);
    EXPECT_EQ(heard(), std::vector<QString>{QStringLiteral("mic-1")});
}

// A lookup finds nothing in four cases: no source given, black, a camera that failed to open, and
// an NDI source that no reconcile asked for.
TEST_F(CaptureHubTest, SlotForNoSourceBlackOrClosedFeedIsNone)
{
    hub.reconcile({source(VideoSourceKind::capture, QStringLiteral("cam-9"))}, {});
    EXPECT_FALSE(hub.slot(std::nullopt));
    EXPECT_FALSE(hub.slot(source(VideoSourceKind::black, {})));
    EXPECT_FALSE(hub.slot(source(VideoSourceKind::capture, QStringLiteral("cam-9"))));
    EXPECT_FALSE(hub.slot(source(VideoSourceKind::ndi, QStringLiteral("ESTÚDIO (Letras)"))));
}

// The preference counts at the moment a session opens. The second reconcile finds cam-1 running
// and opens nothing, so the single false stays; after stopAll the camera is opened again and true
// is added.
TEST_F(CaptureHubTest, PreferUHDReachesOnlyCamerasOpenedLater)
{
    const auto cam1 = source(VideoSourceKind::capture, QStringLiteral("cam-1"));
    hub.reconcile({cam1}, {});
    hub.setPreferUHD(true);
    hub.reconcile({cam1}, {});
    EXPECT_EQ(backend->uhdAsked, std::vector<bool>{false});
    hub.stopAll();
    EXPECT_TRUE(hub.preferUHD());
    hub.reconcile({cam1}, {});
    EXPECT_EQ(backend->uhdAsked, (std::vector<bool>{false, true}));
}

TEST_F(CaptureHubTest, UnpluggedDeviceIsNamedAndTheOthersRunOn)
{
    QStringList problems;
    hub.setProblemHandler([&](const QString &text) { problems.append(text); });
    const auto cam1 = source(VideoSourceKind::capture, QStringLiteral("cam-1"), QStringLiteral("Câmera A"));
    const auto cam2 = source(VideoSourceKind::capture, QStringLiteral("cam-2"));
    const auto mic = channel(QStringLiteral("mic-1"), QStringLiteral("Voz"));
    hub.reconcile({cam1, cam2}, {mic});
    ASSERT_TRUE(hub.errors().isEmpty());
    const auto slot2 = hub.slot(cam2);

    ASSERT_TRUE(backend->unplug(QStringLiteral("cam-1")));
    ASSERT_TRUE(backend->unplug(QStringLiteral("mic-1")));
    // The handler has already run when unplug returns, so the order follows the unplugging. These
    // texts use the device's name, Câmera USB, while the reconcile errors further down use the
    // user's, Câmera A.
    EXPECT_EQ(problems, (QStringList{QStringLiteral("Câmera/dispositivo desconectado (Câmera USB)"),
                                     QStringLiteral("Entrada de áudio desconectada (Microfone)")}));
    QImage picture(8, 8, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    EXPECT_TRUE(backend->sendPicture(QStringLiteral("cam-2"), picture));
    EXPECT_EQ(slot2->frames(), 1u);

    // The next reconcile closes the lost feeds, tries them again and names them.
    hub.reconcile({cam1, cam2}, {mic});
    EXPECT_EQ(hub.errors(), (QStringList{QStringLiteral("Câmera/dispositivo não encontrado (Câmera A)"),
                                         QStringLiteral("Entrada de áudio não encontrada (Voz)")}));
    EXPECT_FALSE(hub.slot(cam1));
    EXPECT_EQ(hub.slot(cam2), slot2);
    // Just cam-2 still has a session; those of the two lost devices were closed.
    EXPECT_EQ(backend->open(), 1);
}
