// The controller's SDI output over the simulated device: the default device
// and format, the checks before a start, its status texts, the counters, and
// the fill and key that reach the wire.
#include "AppControllerTestAccess.h"
#include "SimulatedDeckLinkSupport.h"
#include "controller/OutputsController.h"
#include "core/ControllerFixture.h"
#include "graphics/OutputConversion.h"
#include "graphics/renderer/GraphicsBus.h"
#include "graphics/renderer/Renderer.h"

#include <gtest/gtest.h>

using namespace tvx;
using Spec = dlb::SimulatedOutputDriver::DeviceSetup;
using dlb::SimulatedOutputDriver;

namespace {

constexpr quint32 hi59 = dlb::fourcc("Hi59");

// Copies the first standard device, so its list of formats stays as it is and just the name and
// the key support differ between test devices.
Spec device(const std::string &name, bool internalKey = true, bool externalKey = true)
{
    Spec s = SimulatedOutputDriver::standardDevices().front();
    s.displayName = name;
    s.internalKey = internalKey;
    s.externalKey = externalKey;
    return s;
}

// A controller whose renderer's clock stands still, so every bus frame of a
// size is the same picture.
struct SdiFixture : test::ControllerFixture {
    ManualClock clock;
    // Writes the state to disk before building the controller, so a test sees saved values come
    // back through the state file as at a real start. Confirmations answer yes at once, so no
    // question can hold up a test.
    AppController &startWith(const SavedState &state = SavedState{})
    {
        writeStateFile(state.encodeCompact());
        AppController::Services services;
        services.scheduler = &scheduler;
        services.stateFile = statePath;
        services.clock = &clock;
        services.confirm = [](const QString &, const QString &) { return true; };
        controller = std::make_unique<AppController>(services);
        return *controller;
    }
};

// The frame rate is timeScale divided by frameDuration: 30000 / 1001 gives 29.97 frames a second,
// which interlaced makes 59.94 fields. The height keeps its default.
VideoMode mode(quint32 id, int width, qint64 duration, qint64 scale, bool interlaced)
{
    VideoMode m;
    m.id = id;
    m.width = width;
    m.frameDuration = duration;
    m.timeScale = scale;
    m.interlaced = interlaced;
    return m;
}

} // namespace

TEST(SdiOutputControl, DefaultFormatPrefers1080i5994Then1080p5994ThenFullHD)
{
    const VideoMode p720 = mode(1, 1280, 1000, 50000, false);
    const VideoMode i1080 = mode(2, 1920, 1001, 30000, true);
    const VideoMode p1080at5994 = mode(3, 1920, 1001, 60000, false);
    const VideoMode p1080at25 = mode(4, 1920, 1000, 25000, false);
    // A duration of zero gives no usable rate, yet the format must still win over 720p by its
    // width of 1920.
    const VideoMode noRate = mode(5, 1920, 0, 30000, true);
    const struct {
        std::vector<VideoMode> modes;
        std::optional<quint32> expected;
    } cases[] = {
        {{p720, p1080at5994, i1080}, 2}, {{p720, p1080at25, p1080at5994}, 3}, {{p720, p1080at25}, 4},
        {{p720, noRate}, 5},             {{p720}, 1},                         {{}, std::nullopt},
    };
    for (const auto &k : cases) {
        VideoDevice d;
        d.modes = k.modes;
        // In the first two lists the expected format comes after another one 1920 wide, so picking
        // the first full HD entry would fail. The third list shows full HD at another rate beating
        // 720p, the fifth falls back to the one format there is, and an empty list gives no value.
        EXPECT_EQ(d.defaultMode(), k.expected);
    }
}

TEST(SdiOutputControl, RefreshChoosesTheLastDeviceElseAnUltraStudio4KMiniElseTheFirst)
{
    const struct {
        std::vector<std::string> names;
        std::optional<QString> last;
        int expected;
    } cases[] = {
        {{"DeckLink A", "ultrastudio 4K MINI"}, std::nullopt, 1},
        {{"DeckLink A", "UltraStudio 4K Mini"}, QStringLiteral("Outro"), 1},
        {{"DeckLink A", "UltraStudio 4K Mini"}, QStringLiteral("DeckLink A"), 0},
        {{"DeckLink A", "DeckLink B"}, QStringLiteral("Outro"), 0},
    };
    for (const auto &k : cases) {
        std::vector<Spec> setups;
        for (const std::string &n : k.names)
            setups.push_back(device(n));
        // Installed before the controller exists, which finds the devices while it starts, and
        // declared first so that it is also removed last.
        test::SimulatedDeckLink sim(setups);
        SdiFixture f;
        SavedState state;
        state.lastDeviceName = k.last;
        AppController &c = f.startWith(state);
        ASSERT_EQ(c.sdi().devices().size(), k.names.size());
        // The first case matches the model name regardless of upper and lower case. A saved name
        // that is absent, such as Outro, is passed over for the preferred model, or for index 0
        // when that is missing too; a saved name that is present wins even over the preferred
        // model.
        EXPECT_EQ(c.sdi().deviceIndex(), k.expected);
        EXPECT_EQ(c.sdi().modeID(), hi59) << "1080i59.94 by default";
        EXPECT_EQ(c.sdi().status(), QStringLiteral("Pronto."));
    }
}

// The saved device is the one last started, not the one merely selected.
TEST(SdiOutputControl, TheSavedDeviceIsTheOneLastStarted)
{
    test::SimulatedDeckLink sim({device("DeckLink A"), device("DeckLink B")});
    SdiFixture f;
    SavedState state;
    state.lastDeviceName = QStringLiteral("DeckLink A");
    AppController &c = f.startWith(state);
    c.sdi().setDeviceIndex(1);
    EXPECT_EQ(c.currentState().lastDeviceName, QStringLiteral("DeckLink A")) << "selected, never started";
    c.outputsController().toggleOutput();
    ASSERT_TRUE(c.sdi().running());
    c.outputsController().toggleOutput();
    EXPECT_EQ(c.currentState().lastDeviceName, QStringLiteral("DeckLink B"));
}

TEST(SdiOutputControl, SavedFormatIsRestoredOnlyWhenTheDeviceOffersIt)
{
    test::SimulatedDeckLink sim;
    // The device offers Hp25, so it survives the restart, while zzzz is not in its list and gives
    // way to the default. A fresh fixture per pass keeps one controller's state from reaching the
    // next.
    for (const auto &[saved, expected] : {std::pair{dlb::fourcc("Hp25"), dlb::fourcc("Hp25")},
                                          std::pair{dlb::fourcc("zzzz"), hi59}}) {
        SdiFixture f;
        SavedState state;
        state.lastModeID = saved;
        AppController &c = f.startWith(state);
        EXPECT_EQ(c.sdi().modeID(), expected);
    }
    SdiFixture f;
    AppController &c = f.startWith();
    c.sdi().setModeID(dlb::fourcc("4k30"));
    c.sdi().setDeviceIndex(1);
    EXPECT_EQ(c.sdi().modeID(), dlb::fourcc("4k30")) << "kept: the other device has it too";
    // Device 1 offers this format and device 0 does not, so the step back cannot keep it.
    c.sdi().setModeID(dlb::fourcc("4k60"));
    c.sdi().setDeviceIndex(0);
    EXPECT_EQ(c.sdi().modeID(), hi59) << "the default of the new device";
}

TEST(SdiOutputControl, NoDriverOrNoDeviceIsToldInTheStatus)
{
    {
        dlb::setDriver(nullptr);
        SdiFixture f;
        AppController &c = f.startWith();
        EXPECT_TRUE(c.sdi().devices().empty());
        EXPECT_EQ(c.sdi().status(), QStringLiteral("Driver Desktop Video não encontrado (só necessário para Blackmagic)."));
    }
    test::SimulatedDeckLink sim(std::vector<Spec>{});
    SdiFixture f;
    SavedState state;
    state.lastModeID = hi59;
    AppController &c = f.startWith(state);
    EXPECT_EQ(c.sdi().status(), QStringLiteral("Nenhum dispositivo Blackmagic com saída encontrado."));
    EXPECT_EQ(c.sdi().deviceIndex(), std::nullopt);
    EXPECT_EQ(c.sdi().modeID(), std::nullopt);
}

TEST(SdiOutputControl, ChecksBeforeStartingLeaveTheBridgeAlone)
{
    test::SimulatedDeckLink sim({device("Sem key", false, false)});
    SdiFixture f;
    AppController &c = f.startWith();
    const struct {
        KeyMode key;
        bool clearDevice;
        QString message;
    } cases[] = {
        {KeyMode::external, true, QStringLiteral("Escolha o dispositivo e o formato de vídeo.")},
        {KeyMode::external, false, QStringLiteral("Sem key não informa suporte a key externo. Verifique o Desktop Video.")},
        {KeyMode::internalKey, false, QStringLiteral("Sem key não informa suporte a key interno.")},
    };
    for (const auto &k : cases) {
        // The cleared device comes first, and the later cases select index 0 again to reach the
        // key checks. Spelling out the optional type gives both arms of the conditional a common
        // type.
        c.sdi().setDeviceIndex(k.clearDevice ? std::nullopt : std::optional<int>(0));
        c.sdi().setKeyMode(k.key);
        c.setErrorMessage(std::nullopt);
        c.outputsController().startOutput();
        EXPECT_EQ(c.errorMessage(), k.message);
        EXPECT_FALSE(c.sdi().running());
        EXPECT_EQ(c.sdi().status(), QStringLiteral("Pronto."));
        // The refusal comes before the driver is touched: the video output was never enabled, and
        // the status still shows the idle text instead of the start error.
        EXPECT_FALSE(sim.driver->output(0)->videoEnabled());
    }
}

TEST(SdiOutputControl, StartStatusNamesTheFormatAndTheKeyAndStopSaysSo)
{
    test::SimulatedDeckLink sim;
    SdiFixture f;
    AppController &c = f.startWith();
    const std::pair<KeyMode, QString> cases[] = {
        {KeyMode::external, QStringLiteral("No ar: 1080i59.94 — Fill na SDI A, Key na SDI B.")},
        {KeyMode::internalKey, QStringLiteral("No ar: 1080i59.94 — key interno sobre a entrada SDI.")},
        {KeyMode::fillOnly, QStringLiteral("No ar: 1080i59.94 — só Fill.")},
    };
    for (const auto &[key, status] : cases) {
        c.sdi().setKeyMode(key);
        c.outputsController().toggleOutput();
        EXPECT_TRUE(c.sdi().running());
        EXPECT_EQ(c.sdi().status(), status);
        EXPECT_EQ(AppControllerTestAccess::lastDeviceName(c), QStringLiteral("DeckLink Duo (simulado)"));
        EXPECT_EQ(sim.driver->output(0)->keyerOn(), key != KeyMode::fillOnly);
        c.outputsController().toggleOutput();
        EXPECT_FALSE(c.sdi().running());
        EXPECT_EQ(c.sdi().status(), QStringLiteral("Saída parada."));
        EXPECT_FALSE(sim.driver->output(0)->playing());
    }
    // Gives scheduled work, the saving of the state among it, time to run before the file is read.
    f.advance(1);
    EXPECT_EQ(f.stateOnDisk().lastDeviceName, QStringLiteral("DeckLink Duo (simulado)"));
}

TEST(SdiOutputControl, BridgeFailureIsShownAndTheOutputStaysOff)
{
    test::SimulatedDeckLink sim;
    SdiFixture f;
    AppController &c = f.startWith();
    SimulatedOutputDriver::Faults busy;
    // Set before the start, so the checks of the controller pass and the failure comes from the
    // device. The output must then stay off, with an error text and a status of its own.
    busy.enableRefused = true;
    sim.driver->setFaults(0, busy);
    c.outputsController().startOutput();
    EXPECT_FALSE(c.sdi().running());
    EXPECT_EQ(c.sdi().status(), QStringLiteral("Erro ao iniciar a saída."));
    ASSERT_TRUE(c.errorMessage());
    EXPECT_TRUE(c.errorMessage()->startsWith(QStringLiteral("Não foi possível habilitar a saída em 1080i59.94.")));
}

TEST(SdiOutputControl, CountersRefreshOnlyWhileRunning)
{
    test::SimulatedDeckLink sim;
    SdiFixture f;
    AppController &c = f.startWith();
    // Far above what a run this short could count, so a value still equal to it was not refreshed
    // and a lower one was.
    constexpr quint64 stale = 987654;
    c.sdi().setLateFrames(stale);
    c.sdi().setDroppedFrames(stale);
    c.outputsController().updateStats();
    EXPECT_EQ(c.sdi().lateFrames(), stale) << "left alone with the output off";
    c.outputsController().startOutput();
    ASSERT_TRUE(c.sdi().running());
    ASSERT_TRUE(test::waitFor([&] { return sim.driver->output(0)->shownFrames() > 2; }));
    f.advance(1);  // the once-a-second refresh: the new output's own counts
    EXPECT_LT(c.sdi().lateFrames(), stale);
    EXPECT_LT(c.sdi().droppedFrames(), stale);
    EXPECT_GE(c.sdi().bufferedFrames(), 1u);
    c.outputsController().toggleOutput();
}

// What leaves on the SDI link is the graphics bus frame of the output size:
// premultiplied, or straight when the operator asks for it.
TEST(SdiOutputControl, FillOnTheWireIsTheBusFramePremultipliedOrStraight)
{
    test::SimulatedDeckLink sim;
    SdiFixture f;
    AppController &c = f.startWith();
    c.lowerThirds().setSelection(c.lowerThirds().rundown().front().id);
    c.lowerThirdsController().takeLowerThird();
    f.advance(0.1);
    f.clock.advance(2);  // the lower third fully in, and the clock stands still from here
    for (const bool premultiplied : {true, false}) {
        c.sdi().setPremultiplied(premultiplied);
        c.outputsController().startOutput();
        ASSERT_TRUE(c.sdi().running());
        const auto output = sim.driver->output(0);
        // Counted from after the start, so the picture read back was shown in this pass and with
        // the setting of this pass.
        const std::uint64_t shown = output->shownFrames();
        ASSERT_TRUE(test::waitFor([&] { return output->shownFrames() > shown + 6; }));
        const dlb::WirePicture wire = output->lastPicture();
        const auto bus = c.renderer()->bus().frame(1920, 1080);
        ASSERT_TRUE(bus);
        // A copy, because unpremultiply works in place and the frame belongs to the bus.
        std::vector<uchar> expected(size_t(bus->bytesPerLine()) * 1080);
        std::memcpy(expected.data(), bus->bits(), expected.size());
        // Premultiplied white at alpha 128 is stored as 128 in each color and becomes 255 when
        // straight; alpha itself stays, so the key check below holds in both passes.
        if (!premultiplied)
            conversion::unpremultiply(expected.data(), bus->bytesPerLine(), 1920, 1080);
        int opaque = 0, translucent = 0, worst = 0, keyWrong = 0;
        // A step of three samples 640 x 360 points. Being odd, it lands on even and odd lines in
        // turn (0, 3, 6, 9), so both fields of the interlaced picture are covered.
        for (int y = 0; y < 1080; y += 3)
            for (int x = 0; x < 1920; x += 3) {
                const uchar *w = wire.fill.data() + size_t(y) * size_t(wire.rowBytes) + size_t(x) * 4;
                const uchar *e = expected.data() + size_t(y) * size_t(bus->bytesPerLine()) + size_t(x) * 4;
                for (int ch = 0; ch < 4; ++ch)
                    worst = std::max(worst, std::abs(int(w[ch]) - int(e[ch])));
                opaque += e[3] == 255;
                translucent += e[3] > 0 && e[3] < 255;
                // The key is read at the byte offset of the same pixel in the fill, so the two
                // planes share one layout; the byte found there must equal alpha exactly.
                keyWrong += wire.key[size_t(w - wire.fill.data())] != e[3];
            }
        // One step of difference per channel is allowed for rounding, and the counts below keep an
        // empty picture from passing.
        EXPECT_LE(worst, 1);
        EXPECT_EQ(keyWrong, 0) << "key grey = alpha";
        EXPECT_GT(opaque, 100) << "the lower third is on the wire";
        EXPECT_GT(translucent, 10) << "edges show the premultiplied difference";
        c.outputsController().toggleOutput();
    }
}

// Fill only on a device that takes the format only as 4:2:2: nothing on air
// is video black on the wire.
TEST(SdiOutputControl, NothingOnAirIsVideoBlackIn422)
{
    Spec yuv = device("Monitor", false, false);
    for (auto &m : yuv.modes)
        m.bgra = m.bgraKeying = false;
    test::SimulatedDeckLink sim({yuv});
    SdiFixture f;
    AppController &c = f.startWith();
    // The device reports neither key, so an external or internal key would be refused before the
    // start.
    c.sdi().setKeyMode(KeyMode::fillOnly);
    c.outputsController().startOutput();
    ASSERT_TRUE(c.sdi().running()) << c.errorMessage().value_or(QString()).toStdString();
    const auto output = sim.driver->output(0);
    ASSERT_TRUE(test::waitFor([&] { return output->shownFrames() > 4; }));
    const dlb::WirePicture wire = output->lastPicture();
    ASSERT_EQ(wire.pixelFormat, dlb::kPixel2vuy);
    int wrong = 0;
    // Bytes alternate between chroma and luma in this layout: neutral chroma is 0x80 and black
    // luma is 0x10, so each pair must read 80 10.
    for (size_t i = 0; i < wire.fill.size(); i += 2)
        wrong += wire.fill[i] != 0x80 || wire.fill[i + 1] != 0x10;
    EXPECT_EQ(wrong, 0);
    c.outputsController().toggleOutput();
}
