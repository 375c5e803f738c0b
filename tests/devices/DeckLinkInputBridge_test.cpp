// The input half of the DeckLink bridge, over scripted and simulated devices.
// Uses no Qt, so it also runs in the ThreadSanitizer build.
#include <gtest/gtest.h>

#include "DeckLinkBridge/DeckLinkDriver.h"
#include "DeckLinkBridge/DeckLinkInputBridge.h"
#include "DeckLinkBridge/SimulatedDeckLink.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

using namespace dlb;

namespace {

// A device whose every answer a test sets.
class ScriptedInput final : public DeviceInput {
public:
    // Everything succeeds until a test turns one answer off.
    bool videoOK = true, audioOK = true, startOK = true;
    // The callback is not kept, so this input never delivers anything; only its answers to the
    // bridge matter.
    void setCallback(std::shared_ptr<InputCallback>) override {}
    bool enableVideoInput(FourCC, FourCC, std::uint32_t) override { return videoOK; }
    bool enableAudioInput(int, int, int) override { return audioOK; }
    bool disableVideoInput() override { return true; }
    bool disableAudioInput() override { return true; }
    bool startStreams() override { return startOK; }
    bool stopStreams() override { return true; }
    bool pauseStreams() override { return true; }
    bool flushStreams() override { return true; }
};

class ScriptedDevice final : public Device {
public:
    ScriptedDevice(std::string name, std::shared_ptr<DeviceInput> input) : name_(std::move(name)), input_(input) {}
    std::string displayName() override { return name_; }
    // Null comes about in two ways: a device built without an input, which is never listed, and
    // one whose input goes away later.
    std::shared_ptr<DeviceInput> input() override { return inputGone ? nullptr : input_; }
    bool supportsInputFormatDetection() override { return false; }
    bool inputGone = false; // the input vanishes between listing and opening

private:
    std::string name_;
    std::shared_ptr<DeviceInput> input_;
};

// With an empty list this is a driver without devices, for which a refresh gives 0; with no driver
// at all it gives -1.
class ScriptedDriver final : public Driver {
public:
    std::vector<std::shared_ptr<Device>> list;
    std::vector<std::shared_ptr<Device>> devices() override { return list; }
};

// What the callbacks saw, guarded for the driver's thread.
struct Seen {
    std::mutex lock;
    std::condition_variable changed;
    int pictures = 0, sounds = 0;
    // isBGRA starts at -1, so a picture that never came cannot pass for either format.
    int width = 0, height = 0, rowBytes = 0, isBGRA = -1;
    int frames = 0, channels = 0;
    std::int16_t firstSample = 0;

    // Static, to fit the bridge's plain function pointers; the Seen to fill comes back through the
    // context.
    static void picture(void *context, const void *, std::int32_t w, std::int32_t h, std::int32_t rb, std::int32_t bgra)
    {
        auto *s = static_cast<Seen *>(context);
        std::lock_guard guard(s->lock);
        ++s->pictures;
        s->width = w, s->height = h, s->rowBytes = rb, s->isBGRA = bgra;
        s->changed.notify_all();
    }
    static void sound(void *context, const std::int16_t *samples, std::int32_t frames, std::int32_t channels)
    {
        auto *s = static_cast<Seen *>(context);
        std::lock_guard guard(s->lock);
        ++s->sounds;
        s->frames = frames, s->channels = channels, s->firstSample = samples[0];
        s->changed.notify_all();
    }
};

std::string inputName(int index, int length)
{
    // Holds up to 600 bytes, so `length` must not be larger. None of the expected names has an x,
    // so bytes the bridge failed to write show in the comparison.
    char buffer[600];
    std::memset(buffer, 'x', sizeof buffer);
    if (!dlb_input_name(index, buffer, length))
        return "<none>";
    return buffer;
}

std::string startError(int index)
{
    char err[512] = {};
    Seen seen;
    const int ok = dlb_input_start(index, 0, &Seen::picture, &Seen::sound, &seen, err, sizeof err);
    // The callbacks write to `seen`, a local, so the input must be stopped before this function
    // returns.
    if (ok)
        dlb_input_stop(index);
    return ok ? "ok" : err;
}

class DeckLinkInputBridge : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Inputs stop first, since a running one keeps the bridge on its old list. The loop also
        // covers indexes that were never started or do not exist, which stopping has to put up
        // with.
        for (int i = 0; i < 4; ++i)
            dlb_input_stop(i);
        setDriver(nullptr);
    }
};

} // namespace

TEST_F(DeckLinkInputBridge, WithoutDriverNothingIsListedAndNothingStarts)
{
    setDriver(nullptr);
    EXPECT_EQ(dlb_input_refresh(), -1);
    EXPECT_EQ(inputName(0, 256), "<none>");
    EXPECT_EQ(startError(0), "Entrada Blackmagic não encontrada.");
}

TEST_F(DeckLinkInputBridge, ListsInputsByNameAndCutsNames)
{
    auto driver = std::make_shared<ScriptedDriver>();
    driver->list = {std::make_shared<ScriptedDevice>("DeckLink Mini Recorder", std::make_shared<ScriptedInput>()),
                    std::make_shared<ScriptedDevice>("Só saída", nullptr),
                    std::make_shared<ScriptedDevice>("", std::make_shared<ScriptedInput>())};
    setDriver(driver);
    // The device without an input is left out, so the third one moves up to index 1, where its
    // empty name is replaced by a general one.
    ASSERT_EQ(dlb_input_refresh(), 2);
    // The length includes the terminator: 4 leaves "Dec", and 1 leaves an empty name that still
    // counts as success, while 0 is refused.
    const struct {
        int index, length;
        std::string name;
    } cases[] = {
        {0, 256, "DeckLink Mini Recorder"},
        {0, 4, "Dec"},
        {0, 1, ""},
        {1, 256, "Entrada Blackmagic"},
        {2, 256, "<none>"},
        {-1, 256, "<none>"},
        {0, 0, "<none>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(inputName(c.index, c.length), c.name) << c.index << " " << c.length;
    char tiny[1];
    // A missing buffer is refused even when the length claims room.
    EXPECT_EQ(dlb_input_name(0, nullptr, 10), 0);
    EXPECT_EQ(dlb_input_name(0, tiny, 1), 1);
    EXPECT_EQ(tiny[0], '\0');
}

TEST_F(DeckLinkInputBridge, StartFailuresGiveTheirMessageAndLeaveNothing)
{
    // Each case makes one thing fail. Refused sound is the exception that still starts: the
    // capture then runs with pictures alone.
    struct Case {
        const char *what;
        bool inputGone, videoOK, audioOK, startOK;
        std::string message;
    } cases[] = {
        {"no input", true, true, true, true, "Este aparelho não tem entrada de vídeo."},
        {"video refused", false, false, true, true,
         "Não foi possível abrir a entrada de vídeo (o aparelho pode estar em uso ou o formato não é aceito)."},
        {"streams refused", false, true, true, false, "Falha ao iniciar a captura."},
        {"sound refused still runs", false, true, false, true, "ok"},
    };
    for (const Case &c : cases) {
        auto input = std::make_shared<ScriptedInput>();
        input->videoOK = c.videoOK, input->audioOK = c.audioOK, input->startOK = c.startOK;
        auto device = std::make_shared<ScriptedDevice>("Entrada", input);
        auto driver = std::make_shared<ScriptedDriver>();
        driver->list = {device};
        setDriver(driver);
        ASSERT_EQ(dlb_input_refresh(), 1);
        // Set only after the refresh, so the device is already listed and its input is found
        // missing when the start opens it.
        device->inputGone = c.inputGone;
        EXPECT_EQ(startError(0), c.message) << c.what;
        // Nothing was left running: the list can be read anew.
        device->inputGone = true;
        // An input left running would hold on to the old list and give 1; 0 shows that the devices
        // were really read again.
        EXPECT_EQ(dlb_input_refresh(), 0) << c.what;
    }

    // Room for seven letters and the terminator, so the message for an unknown index is cut after
    // its first word.
    char err[8] = {};
    auto driver = std::make_shared<ScriptedDriver>();
    setDriver(driver);
    // The new driver has no devices, so index 3 is outside the list. Callbacks may be null here,
    // as nothing gets started.
    dlb_input_refresh();
    EXPECT_EQ(dlb_input_start(3, 0, nullptr, nullptr, nullptr, err, sizeof err), 0);
    EXPECT_STREQ(err, "Entrada"); // cut to the buffer
}

TEST_F(DeckLinkInputBridge, RunningInputKeepsItsIndexAndItsFirstCallbacks)
{
    auto driver = std::make_shared<SimulatedDriver>(2);
    // Frozen, so that the single step() below accounts for exactly one picture.
    driver->device(1)->setFrozen(true);
    driver->device(1)->setPictureSize(32, 18);
    setDriver(driver);
    ASSERT_EQ(dlb_input_refresh(), 2);
    // Two receivers, to tell whether the second start took the callbacks over from the first.
    Seen first, second;
    char err[256] = {};
    ASSERT_EQ(dlb_input_start(1, 0, &Seen::picture, &Seen::sound, &first, err, sizeof err), 1) << err;
    // Starting an input that already runs reports success but changes nothing.
    EXPECT_EQ(dlb_input_start(1, 0, &Seen::picture, &Seen::sound, &second, err, sizeof err), 1);
    setDriver(std::make_shared<ScriptedDriver>()); // a new list must wait for the running input
    // The driver now set has no devices, so 2 can only be the old list, kept so that index 1 still
    // means the running input.
    EXPECT_EQ(dlb_input_refresh(), 2);
    EXPECT_EQ(inputName(1, 256), "DeckLink Simulada 2");
    driver->device(1)->step();
    dlb_input_stop(1);
    // Read without the lock: once the stop has returned, no callback is running.
    EXPECT_EQ(first.pictures, 1);
    EXPECT_EQ(second.pictures, 0);
    // With nothing running any more, the refresh takes up the new driver and its empty list.
    EXPECT_EQ(dlb_input_refresh(), 0);
}

TEST_F(DeckLinkInputBridge, FollowsFormatChangesAndDropsPicturesWithoutSignal)
{
    auto driver = std::make_shared<SimulatedDriver>(1);
    auto device = driver->device(0);
    device->setFrozen(true);
    setDriver(driver);
    ASSERT_EQ(dlb_input_refresh(), 1);
    Seen seen;
    char err[256] = {};
    ASSERT_EQ(dlb_input_start(0, 0, &Seen::picture, &Seen::sound, &seen, err, sizeof err), 1) << err;

    // `frames` is the sound that goes with one picture at 48 kHz: 48000 / 29.97 is about 1601.6,
    // 48000 / 30 is 1600 and 48000 / 59.94 about 800.8. A rate that does not divide evenly varies
    // by one from picture to picture, hence the tolerance below.
    struct Step {
        const char *what;
        FourCC mode;
        bool rgb;
        int width, height, isBGRA, frames;
    } steps[] = {
        {"1080i59.94 as started", kModeHD1080i5994, false, 1920, 1080, 0, 1602},
        {"1080p30", kModeHD1080p30, false, 1920, 1080, 0, 1600},
        {"720p59.94", fourcc("hp59"), false, 1280, 720, 0, 801},
        {"RGB 4:4:4", fourcc("hp59"), true, 1280, 720, 1, 801},
    };
    for (const Step &s : steps) {
        device->setSignal(s.mode, s.rgb);
        device->step(); // the first frame of a new signal only reports it
        device->step();
        std::lock_guard guard(seen.lock);
        EXPECT_EQ(seen.width, s.width) << s.what;
        EXPECT_EQ(seen.height, s.height) << s.what;
        EXPECT_EQ(seen.isBGRA, s.isBGRA) << s.what;
        // 4:2:2 takes 2 bytes a pixel and BGRA 4, so a 1280 pixel row is 2560 or 5120 bytes.
        EXPECT_EQ(seen.rowBytes, s.isBGRA ? s.width * 4 : s.width * 2) << s.what;
        EXPECT_NEAR(seen.frames, s.frames, 1) << s.what;
        EXPECT_EQ(seen.channels, 2) << s.what;
    }

    device->setSignalPresent(false);
    // Taken just before the step, so the difference is that one frame: its picture is dropped, but
    // its sound still arrives.
    const int pictures = seen.pictures, sounds = seen.sounds;
    device->step();
    dlb_input_stop(0);
    EXPECT_EQ(seen.pictures, pictures);
    EXPECT_EQ(seen.sounds, sounds + 1);
}

TEST_F(DeckLinkInputBridge, StopWaitsForTheCallbackThatIsRunning)
{
    auto driver = std::make_shared<SimulatedDriver>(1);
    driver->device(0)->setPictureSize(16, 8);
    driver->device(0)->setFrameIntervalMicroseconds(1000);
    setDriver(driver);
    ASSERT_EQ(dlb_input_refresh(), 1);

    // Holds the capture thread inside a callback until the test lets it go.
    struct Gate {
        std::mutex lock;
        std::condition_variable cv;
        bool inside = false, release = false;
    } gate;
    // Captures nothing, as only such a lambda converts to a function pointer; the gate travels as
    // the context.
    const auto blockFirst = [](void *context, const void *, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {
        auto *g = static_cast<Gate *>(context);
        std::unique_lock lock(g->lock);
        g->inside = true;
        g->cv.notify_all();
        // Waiting gives up the lock, so the test can see `inside` and later set `release` while
        // the callback is still held.
        g->cv.wait(lock, [g] { return g->release; });
    };
    char err[256] = {};
    ASSERT_EQ(dlb_input_start(0, 0, blockFirst, nullptr, &gate, err, sizeof err), 1) << err;
    {
        std::unique_lock lock(gate.lock);
        // The stop may begin only once a callback is known to be inside; otherwise it could return
        // at once and prove nothing.
        ASSERT_TRUE(gate.cv.wait_for(lock, std::chrono::seconds(20), [&] { return gate.inside; }));
    }
    std::atomic<bool> stopped{false};
    // The stop blocks, so it needs its own thread: this one has to stay free to open the gate.
    std::thread stopper([&] {
        dlb_input_stop(0);
        stopped = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(700)); // longer than any bounded wait
    EXPECT_FALSE(stopped.load());
    {
        std::lock_guard guard(gate.lock);
        // Stays true, so pictures that arrive after this one pass through without waiting.
        gate.release = true;
    }
    gate.cv.notify_all();
    stopper.join();
    EXPECT_TRUE(stopped.load());
}

TEST_F(DeckLinkInputBridge, StoppingWhileCallbacksRunNeverTouchesAFreedContext)
{
    auto driver = std::make_shared<SimulatedDriver>(1);
    // A 4:2:2 picture of this size has 16 * 2 * 8 = 256 bytes, more than the 64 the callback
    // copies.
    driver->device(0)->setPictureSize(16, 8);
    driver->device(0)->setFrameIntervalMicroseconds(50);
    setDriver(driver);
    ASSERT_EQ(dlb_input_refresh(), 1);
    struct Context {
        std::atomic<int> calls{0};
        char scratch[256];
        static void picture(void *c, const void *data, std::int32_t, std::int32_t, std::int32_t, std::int32_t)
        {
            auto *self = static_cast<Context *>(c);
            std::memcpy(self->scratch, data, 64); // a freed context shows here
            // Pictures and sounds share the counter; the pause when a picture brings it to a
            // multiple of three stretches the time in which a stop can meet a running callback.
            if (++self->calls % 3 == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        static void sound(void *c, const std::int16_t *, std::int32_t, std::int32_t)
        {
            static_cast<Context *>(c)->calls++;
        }
    };
    int delivered = 0;
    for (int i = 0; i < 1000; ++i) {
        // Allocated anew each turn, so a callback that came after the stop would use deleted
        // memory instead of a living object.
        auto *context = new Context;
        char err[256] = {};
        ASSERT_EQ(dlb_input_start(0, 0, &Context::picture, &Context::sound, context, err, sizeof err), 1) << err;
        // Odd turns wait between 100 and 400 microseconds, so the stops fall at different points
        // of the capture; turn 3 waits 250.
        if (i % 2)
            std::this_thread::sleep_for(std::chrono::microseconds(100 + i % 7 * 50));
        // Once, a stop with calls under way, however late a loaded machine
        // starts the capture thread; the bound is for a hang only.
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
             i == 1 && context->calls == 0 && std::chrono::steady_clock::now() < until;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Must come before the count is read and the context deleted, because only its return
        // promises that no more calls follow.
        dlb_input_stop(0);
        delivered += context->calls;
        delete context;
    }
    // Without a single delivery the thousand stops would have tested nothing.
    EXPECT_GT(delivered, 0);
    // The bridge can still list its device after a thousand starts and stops.
    EXPECT_EQ(dlb_input_refresh(), 1);
}
