// The SDI output bridge over the simulated driver: the device table, every
// start failure, the 4:2:2 fallback and the counters.
#include "SimulatedDeckLinkSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

using namespace tvx;
using Spec = dlb::SimulatedOutputDriver::DeviceSetup;
using dlb::SimulatedOutputDriver;

namespace {

// A mode id is four characters packed into 32 bits. It has to spell the same code as the mode
// given to the simulated device, or the start finds no such format.
constexpr std::uint32_t hi59 = dlb::fourcc("Hi59");
constexpr std::uint32_t uhd60 = dlb::fourcc("4k60");

// Supports both kinds of keying, but its 2160p60 mode cannot key in BGRA, which the start failure
// for keying beyond UHD 30p depends on. Rates are given as duration and scale: 1001 and 30000 make
// 29.97 frames a second, or 59.94 interlaced fields.
Spec keyedDevice()
{
    Spec s;
    s.displayName = "DeckLink Teste";
    s.internalKey = true;
    s.externalKey = true;
    s.modes = {SimulatedOutputDriver::mode("Hi59", "1080i59.94", 1920, 1080, 1001, 30000, true),
               SimulatedOutputDriver::mode("4k60", "2160p60", 3840, 2160, 1000, 60000, false)};
    s.modes[1].bgraKeying = false;
    return s;
}

// Its one mode takes no BGRA at all, so an output on it has to use 4:2:2 and cannot carry a key.
Spec yuvOnlyDevice()
{
    Spec s;
    s.displayName = "Monitor 4:2:2";
    auto m = SimulatedOutputDriver::mode("hp50", "720p50", 1280, 720, 1000, 50000, false);
    m.bgra = false;
    m.bgraKeying = false;
    s.modes = {m};
    return s;
}

// Key modes 0 and 1 go through the keyer, 2 sends the fill alone. Without a fill callback the
// output has no picture of its own to show.
int32_t start(std::int32_t device, std::uint32_t mode, std::int32_t keyMode, std::string *error = nullptr,
              dlb_fill_callback fill = nullptr, void *context = nullptr)
{
    // Zeroed so that the error reads as an empty string when the bridge writes nothing into it.
    char buffer[512] = {};
    const int32_t ok = dlb_start(device, mode, keyMode, fill, context, buffer, sizeof buffer);
    if (error)
        *error = buffer;
    return ok;
}

} // namespace

TEST(DeckLinkBridge, DeviceTableListsOutputDevicesWithNamesKeyingAndModes)
{
    Spec noOutput = keyedDevice();
    noOutput.displayName = "Só entrada";
    noOutput.hasOutput = false;
    Spec unnamed = yuvOnlyDevice();
    unnamed.displayName.clear();
    Spec modelOnly = yuvOnlyDevice();
    modelOnly.displayName.clear();
    modelOnly.modelName = "UltraStudio Modelo";
    // The second device is skipped, so bridge indices differ from driver indices: the unnamed
    // device is 1 in the table but 2 in this list. Names fall back from display name to model name
    // and then to a fixed text.
    test::SimulatedDeckLink sim({keyedDevice(), noOutput, unnamed, modelOnly});

    EXPECT_EQ(dlb_api_available(), 1);
    ASSERT_EQ(dlb_refresh_devices(), 3) << "the device without an output is left out";
    const auto name = [](int i) { return test::bridgeText([i](char *b, int32_t n) { return dlb_device_name(i, b, n); }); };
    EXPECT_EQ(name(0), "DeckLink Teste");
    EXPECT_EQ(name(1), "Dispositivo Blackmagic");
    EXPECT_EQ(name(2), "UltraStudio Modelo");

    // Filled with x, so a missing terminator would show. Five bytes hold four characters and the
    // closing zero.
    char small[5];
    std::memset(small, 'x', sizeof small);
    EXPECT_EQ(dlb_device_name(0, small, 5), 1);
    EXPECT_STREQ(small, "Deck") << "cut to length - 1 and terminated";
    char untouched[2] = {'x', 'y'};
    // Length 0 still answers 1 because the device exists, yet not even a terminator may be
    // written.
    EXPECT_EQ(dlb_device_name(0, untouched, 0), 1);
    EXPECT_EQ(untouched[0], 'x');
    // An index past the end or below zero answers 0, also with no buffer to write to.
    EXPECT_EQ(dlb_device_name(3, nullptr, 0), 0);
    EXPECT_EQ(dlb_device_name(-1, nullptr, 0), 0);

    // The value 7 is neither answer, so reading 1 or 0 afterwards proves that the bridge wrote it.
    int32_t internalKey = 7, externalKey = 7;
    EXPECT_EQ(dlb_device_keying(0, &internalKey, &externalKey), 1);
    EXPECT_EQ(internalKey, 1);
    EXPECT_EQ(externalKey, 1);
    // Either result pointer may be null; the other is still filled in.
    EXPECT_EQ(dlb_device_keying(1, &internalKey, nullptr), 1);
    EXPECT_EQ(internalKey, 0);
    EXPECT_EQ(dlb_device_keying(9, &internalKey, &externalKey), 0);

    EXPECT_EQ(dlb_mode_count(0), 2);
    EXPECT_EQ(dlb_mode_count(9), 0);
    std::uint32_t id = 0, width = 0, height = 0, interlaced = 9;
    std::int64_t duration = 0, scale = 0;
    char modeName[64] = {};
    ASSERT_EQ(dlb_mode_info(0, 0, &id, &width, &height, &duration, &scale, &interlaced, modeName, sizeof modeName), 1);
    EXPECT_EQ(id, hi59);
    EXPECT_EQ(width, 1920u);
    EXPECT_EQ(height, 1080u);
    EXPECT_EQ(duration, 1001);
    EXPECT_EQ(scale, 30000);
    EXPECT_EQ(interlaced, 1u);
    EXPECT_STREQ(modeName, "1080i59.94");
    // Device 0 has modes 0 and 1, so index 2 is the first one past the end.
    EXPECT_EQ(dlb_mode_info(0, 2, &id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0), 0);
}

TEST(DeckLinkBridge, WithoutADriverNothingIsListed)
{
    dlb::setDriver(nullptr);
    // Clearing the driver is not enough: with this variable set the bridge would offer simulated
    // devices by itself.
    unsetenv("TAVRIXEL_DECKLINK_SIMULATED");
    EXPECT_EQ(dlb_api_available(), 0);
    // -1 stands for no driver at all, as opposed to 0 for a driver without devices.
    EXPECT_EQ(dlb_refresh_devices(), -1);
    EXPECT_EQ(dlb_mode_count(0), 0);
}

TEST(DeckLinkBridge, RefreshWhileAnOutputRunsKeepsTheTable)
{
    test::SimulatedDeckLink sim({keyedDevice(), yuvOnlyDevice()});
    ASSERT_EQ(dlb_refresh_devices(), 2);
    ASSERT_EQ(start(0, hi59, 2), 1);
    // The new driver has no devices, so a refresh that really read it would return 0. While the
    // output runs, the old count of 2 and the old names must stay.
    dlb::setDriver(std::make_shared<SimulatedOutputDriver>(std::vector<Spec>{}));
    EXPECT_EQ(dlb_refresh_devices(), 2);
    EXPECT_EQ(test::bridgeText([](char *b, int32_t n) { return dlb_device_name(1, b, n); }), "Monitor 4:2:2");
    dlb_stop();
    EXPECT_EQ(dlb_refresh_devices(), 0) << "read again once the output stopped";
}

struct StartCase {
    const char *cause;
    std::int32_t device;
    std::uint32_t mode;
    std::int32_t keyMode;
    SimulatedOutputDriver::Faults faults;
    std::string message;
};

TEST(DeckLinkBridge, EveryStartFailureHasItsMessageAndLeavesNoOutput)
{
    // Turns a small setter into a Faults value, so that each table row names just the one fault it
    // switches on.
    auto faults = [](auto set) {
        SimulatedOutputDriver::Faults f;
        set(f);
        return f;
    };
    // The rows follow a start from its device lookup to playback. Where frames cannot be made, the
    // limit of 3 lets some exist before creation fails, so the check on living frames also covers
    // releasing a partial set.
    const std::vector<StartCase> cases{
        {"device not in the table", 5, hi59, 0, {}, "Dispositivo não encontrado. Clique em Atualizar."},
        {"mode of another device", 0, dlb::fourcc("hp50"), 0, {},
         "Formato de vídeo não suportado por este dispositivo."},
        {"output gone", 0, hi59, 0, faults([](auto &f) { f.outputGone = true; }),
         "O dispositivo não tem saída de vídeo."},
        {"keying beyond UHD 30p", 0, uhd60, 0, {},
         "Este aparelho faz Fill + Key só até UHD 30p. Para usar 2160p60, mude o Key para \"Só Fill\" (sai só a "
         "imagem, sem o canal de recorte)."},
        {"format refused in fill only", 1, dlb::fourcc("hp50"), 2, faults([](auto &f) { f.supportQueryFails = true; }),
         "Este aparelho não aceita o formato 720p50."},
        {"callback refused", 0, hi59, 0, faults([](auto &f) { f.callbackRefused = true; }),
         "Falha ao registrar o callback de saída."},
        {"output in use", 0, hi59, 2, faults([](auto &f) { f.enableRefused = true; }),
         "Não foi possível habilitar a saída em 1080i59.94. O aparelho pode estar em uso por outro programa (Media "
         "Express, Resolve, OBS, vMix...)."},
        {"no keyer", 0, hi59, 1, faults([](auto &f) { f.keyerMissing = true; }), "Este dispositivo não oferece keyer."},
        {"keyer refuses", 0, hi59, 0, faults([](auto &f) { f.keyerRefuses = true; }),
         "O keyer recusou o formato 1080i59.94. Na UltraStudio 4K Mini o key funciona até UHD 30p (use HD ou UHD até "
         "30p)."},
        {"frames cannot be made", 0, hi59, 0, faults([](auto &f) { f.framesBeforeCreateFails = 3; }),
         "Falha ao criar quadros de vídeo."},
        {"playback refused", 0, hi59, 0, faults([](auto &f) { f.playbackRefused = true; }),
         "Falha ao iniciar a reprodução agendada."},
    };
    for (const StartCase &k : cases) {
        SCOPED_TRACE(k.cause);
        test::SimulatedDeckLink sim({keyedDevice(), yuvOnlyDevice()});
        ASSERT_EQ(dlb_refresh_devices(), 2);
        // An output already running is ended by the new start, even a failing one.
        ASSERT_EQ(start(1, dlb::fourcc("hp50"), 2), 1);
        // Set after the first start, which has to succeed. The row for device 5 has no faults and
        // uses index 0, so the call stays within the two devices.
        sim.driver->setFaults(size_t(k.device == 1 ? 1 : 0), k.faults);
        std::string error;
        EXPECT_EQ(start(k.device, k.mode, k.keyMode, &error), 0);
        EXPECT_EQ(error, k.message);
        // Both devices are checked: the one whose start failed and device 1, whose earlier output
        // the new start had to end.
        for (size_t d = 0; d < 2; ++d) {
            const auto output = sim.driver->output(d);
            EXPECT_FALSE(output->playing());
            EXPECT_FALSE(output->videoEnabled());
            EXPECT_FALSE(output->keyerOn());
            EXPECT_EQ(output->framesAlive(), 0);
        }
        // Starting at 1 shows that the zeros were written by the call and were not there before.
        std::uint64_t late = 1, dropped = 1;
        std::uint32_t buffered = 1;
        dlb_get_stats(&late, &dropped, &buffered);
        EXPECT_EQ(late + dropped + buffered, 0u) << "no output runs";
    }
}

TEST(DeckLinkBridge, ErrorTextIsCutToTheBuffer)
{
    test::SimulatedDeckLink sim({keyedDevice()});
    dlb_refresh_devices();
    char buffer[11];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(dlb_start(4, hi59, 0, nullptr, nullptr, buffer, 11), 0);
    // Ten characters and the terminator fill the 11 bytes.
    EXPECT_STREQ(buffer, "Dispositiv");
    EXPECT_EQ(dlb_start(4, hi59, 0, nullptr, nullptr, nullptr, 0), 0) << "no buffer: nothing written";
}

TEST(DeckLinkBridge, FillOnlyFallsBackTo422WithVideoBlack)
{
    test::SimulatedDeckLink sim({keyedDevice(), yuvOnlyDevice()});
    dlb_refresh_devices();
    std::string error;
    ASSERT_EQ(start(1, dlb::fourcc("hp50"), 2, &error), 1) << error;
    const auto output = sim.driver->output(1);
    // The device cannot take BGRA, so fill only switches to 4:2:2 by itself instead of failing.
    EXPECT_EQ(output->sdi444(), false) << "4:2:2 forced on the SDI link";
    // Playback runs on its own, so the test waits until a few frames have been shown before it
    // reads the last one.
    ASSERT_TRUE(test::waitFor([&] { return output->shownFrames() > 2; }));
    const dlb::WirePicture picture = output->lastPicture();
    EXPECT_EQ(picture.pixelFormat, dlb::kPixel2vuy);
    // 2vuy packs two pixels into four bytes, hence 1280 * 2 bytes a row.
    ASSERT_EQ(picture.rowBytes, 1280 * 2);
    // No fill: video black, never the green of zero bytes.
    for (size_t i : {size_t(0), size_t(1), picture.fill.size() - 2, picture.fill.size() - 1})
        EXPECT_EQ(picture.fill[i], i % 2 == 0 ? 0x80 : 0x10) << i;
    EXPECT_FALSE(output->keyerOn());
    EXPECT_EQ(start(1, dlb::fourcc("hp50"), 0, &error), 0) << "the same format with a key is refused";
}

TEST(DeckLinkBridge, StatsWithoutOutputAreZeroAndStopIsHarmless)
{
    test::SimulatedDeckLink sim;
    std::uint64_t late = 5, dropped = 5;
    std::uint32_t buffered = 5;
    // Stopping with no output running must be accepted, and the counters must then overwrite the
    // 5s with zeros.
    dlb_stop();
    dlb_get_stats(&late, &dropped, &buffered);
    EXPECT_EQ(late, 0u);
    EXPECT_EQ(dropped, 0u);
    EXPECT_EQ(buffered, 0u);
    // Null result pointers are allowed, for a caller that wants none of the values.
    dlb_get_stats(nullptr, nullptr, nullptr);
    EXPECT_EQ(dlb_refresh_devices(), 2);
}

TEST(DeckLinkBridge, StandardSimulatedDevicesCoverHDToUHD)
{
    // With no driver set, the bridge takes the number of simulated devices from this variable, so
    // it has to be in place before the refresh.
    setenv("TAVRIXEL_DECKLINK_SIMULATED", "2", 1);
    dlb::setDriver(nullptr);
    ASSERT_EQ(dlb_refresh_devices(), 2);
    EXPECT_EQ(test::bridgeText([](char *b, int32_t n) { return dlb_device_name(1, b, n); }), "DeckLink Simulada 2");
    int32_t internalKey = 0, externalKey = 0;
    dlb_device_keying(0, &internalKey, &externalKey);
    // Each flag is 0 or 1, so a sum of 2 means that both kinds of keying are offered.
    EXPECT_EQ(internalKey + externalKey, 2);
    std::vector<std::string> names;
    for (int32_t m = 0; m < dlb_mode_count(0); ++m)
        names.push_back(test::bridgeText(
            [m](char *b, int32_t n) { return dlb_mode_info(0, m, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, b, n); }));
    EXPECT_EQ(names.front(), "720p50");
    EXPECT_EQ(names.back(), "2160p30");
    EXPECT_NE(std::find(names.begin(), names.end(), "1080i59.94"), names.end());
    // Both are undone so that a later test in the same process does not find these devices.
    unsetenv("TAVRIXEL_DECKLINK_SIMULATED");
    dlb::setDriver(nullptr);
}
