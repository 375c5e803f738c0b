// The NDI bridge over the stand-in runtime the tests build. Uses no Qt, so it
// also runs in the ThreadSanitizer build. Loading happens once per process,
// so each way of finding the runtime is tried in a child process.
#include <gtest/gtest.h>

#include "NDIBridge/NDIBridge.h"

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

const std::string kV6 = TVX_STANDIN_NDI_V6;
const std::string kV5 = TVX_STANDIN_NDI_V5;

void setOrClear(const char *name, const char *value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// Runs `body` in a child process; its exit code comes back.
int inChild(const std::function<int()> &body)
{
    const pid_t pid = fork();
    // _exit ends the child at once, without running the exit handlers and static destructors it
    // inherited from the test program.
    if (pid == 0)
        _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // 100 marks a child that did not exit by itself, such as one killed by a signal. The bodies
    // here return 0 to 6 or 99, so it cannot be mistaken for one of theirs.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// The stand-in that was loaded, read through its own entry points.
template <typename Fn>
Fn standin(const char *name)
{
    for (const std::string &path : {kV6 + "/libndi.so.6", kV5 + "/libndi.so.5"})
        if (void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD))
            if (void *fn = dlsym(lib, name))
                return reinterpret_cast<Fn>(fn);
    return nullptr;
}

std::string loadedTag()
{
    auto tag = standin<const char *(*)()>("standin_tag");
    return tag ? tag() : "";
}

std::string sources(int length)
{
    // One byte is kept even for length 0 so that the pointer stays usable. The x fill shows up in
    // the result if the bridge writes no terminator.
    std::string buffer(size_t(length > 0 ? length : 1), 'x');
    const int n = ndib_sources(buffer.data(), length);
    return std::to_string(n) + ":" + (length > 0 ? std::string(buffer.c_str()) : "");
}

} // namespace

TEST(NDIBridge, FindsTheRuntimeInTheEnvironmentsFoldersFirst)
{
    const std::string missing = kV6 + "/nada";
    const struct {
        const char *what;
        const char *v6;
        const char *v5;
        const char *refuse;
        int expected; // 6 or 5: that stand-in; 0: no runtime
    } cases[] = {
        {"V6 before V5", kV6.c_str(), kV5.c_str(), nullptr, 6},
        {"empty V6 is ignored", "", kV5.c_str(), nullptr, 5},
        {"V6 without a runtime", missing.c_str(), kV5.c_str(), nullptr, 5},
        {"V5 folder holding the V6 name is not searched for it", nullptr, kV6.c_str(), nullptr, 0},
        {"a runtime that refuses to start", kV6.c_str(), nullptr, "1", 0},
    };
    for (const auto &c : cases) {
        // The variables are changed and the load is tried in the child, so each row starts from an
        // unloaded bridge and the parent's environment stays as it was.
        const int code = inChild([&] {
            setOrClear("NDI_RUNTIME_DIR_V6", c.v6);
            setOrClear("NDI_RUNTIME_DIR_V5", c.v5);
            setOrClear("TVX_STANDIN_NDI_REFUSE", c.refuse);
            if (!ndib_load())
                return 0;
            return loadedTag() == "v6" ? 6 : loadedTag() == "v5" ? 5 : 99;
        });
        EXPECT_EQ(code, c.expected) << c.what;
    }
}

TEST(NDIBridge, AFailedLoadStaysFailedForTheRun)
{
    const int code = inChild([] {
        unsetenv("NDI_RUNTIME_DIR_V6");
        unsetenv("NDI_RUNTIME_DIR_V5");
        if (ndib_load())
            return 1;
        setenv("NDI_RUNTIME_DIR_V6", kV6.c_str(), 1); // installed meanwhile
        char buffer[64] = "x";
        // The folder is valid by now, so a bridge that searched again would succeed here. The
        // buffer starts as x, so an empty string proves that the call wrote a terminator even
        // without a runtime.
        if (ndib_load() || ndib_sources(buffer, sizeof buffer) != 0 || buffer[0] != '\0')
            return 2;
        if (ndib_recv_create("ESTÚDIO (Letras)") || ndib_recv_capture(nullptr, nullptr, 0) != 0)
            return 3;
        ndib_recv_destroy(nullptr);
        ndib_recv_free(nullptr);
        return 0;
    });
    EXPECT_EQ(code, 0);
}

class NDIBridgeLoaded : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Must come before the first load, whose outcome holds for the whole process. The tests
        // above load only in children and leave that one try to this suite.
        setenv("NDI_RUNTIME_DIR_V6", kV6.c_str(), 1);
        ASSERT_EQ(ndib_load(), 1);
    }
};

TEST_F(NDIBridgeLoaded, ListsSourceNamesAsTheyAre)
{
    EXPECT_EQ(loadedTag(), "v6");
    EXPECT_EQ(sources(1024), "3:ESTÚDIO (Câmera 1)\nESTÚDIO (Letras)\nSubstituto v6\n");
    // strlen counts bytes, and Ú and â take two each in UTF-8: 21 bytes with the newline, 22 with
    // the terminator. That is the smallest buffer for one name. A buffer of 27 has no room for the
    // 18 bytes of the second name, and one of 21 lacks the terminator's byte, so nothing is
    // listed.
    const int first = int(std::strlen("ESTÚDIO (Câmera 1)\n")) + 1;
    EXPECT_EQ(sources(first), "1:ESTÚDIO (Câmera 1)\n");
    EXPECT_EQ(sources(first + 5), "1:ESTÚDIO (Câmera 1)\n"); // the second does not fit
    EXPECT_EQ(sources(first - 1), "0:");
    EXPECT_EQ(ndib_sources(nullptr, 10), 0);
}

TEST_F(NDIBridgeLoaded, ExtraAddressesReplaceTheFinderOnlyWhenTheyChange)
{
    auto finders = standin<int (*)()>("standin_finders");
    auto extra = standin<void (*)(char *, int)>("standin_extra_ips");
    ASSERT_TRUE(finders && extra);
    ndib_set_extra_ips(nullptr);
    // Later counts are relative to this one, since finders may have been made before this test.
    const int before = finders();
    ndib_set_extra_ips("");
    EXPECT_EQ(finders(), before);
    ndib_set_extra_ips("10.0.0.5,10.0.0.6");
    // The repeated list must not make another finder, so the two calls add one. Going back to null
    // below is a change again and adds the second.
    ndib_set_extra_ips("10.0.0.5,10.0.0.6");
    EXPECT_EQ(finders(), before + 1);
    char text[64];
    extra(text, sizeof text);
    EXPECT_STREQ(text, "10.0.0.5,10.0.0.6");
    ndib_set_extra_ips(nullptr);
    EXPECT_EQ(finders(), before + 2);
    extra(text, sizeof text);
    EXPECT_STREQ(text, "");
}

TEST_F(NDIBridgeLoaded, ReceiverDeliversPicturesAndSoundInItsOwnRecord)
{
    EXPECT_EQ(ndib_recv_create("NINGUÉM (Saída)"), nullptr);
    auto receivers = standin<int (*)()>("standin_receivers");
    ndib_receiver *receiver = ndib_recv_create("ESTÚDIO (Letras)");
    ASSERT_NE(receiver, nullptr);
    char name[64];
    int color = -1, bandwidth = -1;
    standin<void (*)(char *, int, int *, int *)>("standin_last_receiver")(name, sizeof name, &color, &bandwidth);
    EXPECT_STREQ(name, "Tavrixel");
    EXPECT_EQ(color, 0);
    EXPECT_EQ(bandwidth, 100);
    EXPECT_EQ(receivers(), 1);

    bool video = false, audio = false;
    // Pictures and sound may come in either order, so up to 20 captures are taken until both were
    // seen; a capture of another kind only uses up a try.
    for (int i = 0; i < 20 && !(video && audio); ++i) {
        ndib_frame frame;
        // With every byte set, the pointers start non-null, so the null checks below hold only if
        // the bridge clears what a frame does not use.
        std::memset(&frame, 0xff, sizeof frame);
        const int kind = ndib_recv_capture(receiver, &frame, 200);
        if (kind == 1) {
            video = true;
            EXPECT_EQ(frame.video_width, 64);
            EXPECT_EQ(frame.video_height, 36);
            EXPECT_EQ(frame.video_stride, 256);
            EXPECT_NE(frame.video_data, nullptr);
            EXPECT_EQ(frame.audio_data, nullptr); // the rest is zero
        } else if (kind == 2) {
            audio = true;
            EXPECT_EQ(frame.audio_rate, 44100);
            EXPECT_EQ(frame.audio_channels, 2);
            EXPECT_EQ(frame.audio_samples, 1024);
            EXPECT_EQ(frame.audio_stride, 4096);
            EXPECT_EQ(frame.video_data, nullptr);
        }
    }
    ndib_recv_destroy(receiver);
    EXPECT_TRUE(video);
    EXPECT_TRUE(audio);
    EXPECT_EQ(receivers(), 0);
}
