// A stand-in NDI runtime for the tests: the entry points the bridge looks up,
// a few announced sources, a small moving BGRA picture at 30 frames a second
// and a 997 Hz tone at 44.1 kHz, stereo, in frames of 1024 samples, paced in
// real time. TVX_STANDIN_NDI_SOURCES (names split by ';') replaces the
// sources; TVX_STANDIN_NDI_REFUSE=1 makes initialisation fail.
#include "NDIBridge/NDIRuntime.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#ifndef STANDIN_TAG
#define STANDIN_TAG "v6"
#endif

using namespace ndirt;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 64, kHeight = 36, kRate = 44100, kSamples = 1024;
constexpr double kToneHz = 997.0, kToneLevel = 0.5;

std::mutex gLock;
// Owns the text that the entries of gSources point into, so the two change together and gNames
// first.
std::vector<std::string> gNames;
std::vector<Source> gSources;
std::string gExtraIPs;
std::string gReceiverName;
int gColorFormat = -1, gBandwidth = -1;
std::atomic<int> gFinders{0}, gReceivers{0}, gRefused{0};

// Timing runs from the moment of creation and from the frame counts. The two buffers are reused: a
// captured frame points into them and holds its content until the next frame of the same kind.
struct Receiver {
    Clock::time_point start = Clock::now();
    std::uint64_t videoFrames = 0, audioFrames = 0;
    std::vector<std::uint8_t> picture = std::vector<std::uint8_t>(kWidth * kHeight * 4);
    std::vector<float> audio = std::vector<float>(kSamples * 2);
};

Clock::time_point due(const Receiver &r, bool video)
{
    // Worked out from the count and not from the last frame, so delays do not add up. Video frame
    // 3 is due after 100 ms; audio frame 3 after 3 * 1024 / 44100 s, about 69.7 ms.
    const double seconds = video ? r.videoFrames / 30.0 : double(r.audioFrames * kSamples) / kRate;
    return r.start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) bool NDIlib_initialize()
{
    const char *refuse = std::getenv("TVX_STANDIN_NDI_REFUSE");
    if (refuse && std::strcmp(refuse, "1") == 0)
        return false;
    std::lock_guard guard(gLock);
    gNames.clear();
    const char *list = std::getenv("TVX_STANDIN_NDI_SOURCES");
    std::string text = list ? list : "ESTÚDIO (Câmera 1);ESTÚDIO (Letras);Substituto " STANDIN_TAG;
    size_t from = 0;
    // Splits at each semicolon and skips empty names: A;;B gives A and B. A missing separator
    // yields npos, which min cuts to the length, and an empty text gives no sources.
    while (from <= text.size()) {
        const size_t to = std::min(text.find(';', from), text.size());
        if (to > from)
            gNames.push_back(text.substr(from, to - from));
        from = to + 1;
    }
    gSources.clear();
    // A second loop, because growing gNames can move its strings and leave earlier c_str pointers
    // dangling.
    for (const std::string &n : gNames)
        gSources.push_back({n.c_str(), "127.0.0.1:5961"});
    return true;
}

__attribute__((visibility("default"))) void *NDIlib_find_create_v2(const FindSettings *settings)
{
    std::lock_guard guard(gLock);
    gExtraIPs = settings && settings->extraIPs ? settings->extraIPs : "";
    ++gFinders;
    return new int(1);
}

__attribute__((visibility("default"))) void NDIlib_find_destroy(void *finder) { delete static_cast<int *>(finder); }

__attribute__((visibility("default"))) const Source *NDIlib_find_get_current_sources(void *, std::uint32_t *count)
{
    std::lock_guard guard(gLock);
    *count = std::uint32_t(gSources.size());
    // Points into gSources itself, so it holds until the next initialisation rebuilds the list.
    return gSources.data();
}

__attribute__((visibility("default"))) void *NDIlib_recv_create_v3(const RecvSettings *settings)
{
    std::lock_guard guard(gLock);
    // Recorded before the name is checked, so standin_last_receiver also reports a refused
    // request.
    gReceiverName = settings->receiverName ? settings->receiverName : "";
    gColorFormat = settings->colorFormat;
    gBandwidth = settings->bandwidth;
    bool known = false;
    for (const std::string &n : gNames)
        known = known || (settings->source.name && n == settings->source.name);
    if (!known) {
        ++gRefused;
        return nullptr;
    }
    ++gReceivers;
    return new Receiver;
}

__attribute__((visibility("default"))) void NDIlib_recv_destroy(void *receiver)
{
    if (receiver)
        --gReceivers;
    delete static_cast<Receiver *>(receiver);
}

__attribute__((visibility("default"))) int NDIlib_recv_capture_v2(void *receiver, VideoFrame *video, AudioFrame *audio,
                                                                  MetadataFrame *, std::uint32_t timeoutMs)
{
    auto *r = static_cast<Receiver *>(receiver);
    // The kind due first goes next and a tie goes to video: both start at zero, so the order
    // begins with video, then audio.
    const bool videoNext = due(*r, true) <= due(*r, false);
    const auto when = due(*r, videoNext);
    // When nothing falls due within the timeout, it sleeps the timeout out and leaves the counts
    // alone. Otherwise it waits for the due time, which returns at once when already past, so a
    // slow reader gets the missed frames in quick succession and none is skipped.
    if (when > Clock::now() + std::chrono::milliseconds(timeoutMs)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
        return kFrameNone;
    }
    std::this_thread::sleep_until(when);
    if (videoNext) {
        // The frame number in the first pixel's blue and green, a moving bar elsewhere.
        const std::uint64_t n = r->videoFrames++;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t *p = &r->picture[(y * kWidth + x) * 4];
                // Eight columns wide and moving one to the left per frame: columns 0 to 7 at n =
                // 0, then 0 to 6 and 63 at n = 1.
                const bool bar = (x + int(n)) % kWidth < 8;
                p[0] = bar ? 255 : 40;
                p[1] = std::uint8_t(y * 7);
                p[2] = std::uint8_t(x * 4);
                p[3] = 255;
            }
        // Written after the loop, which would overwrite it. Frame 300 gives blue 44 and green 1,
        // as 1 * 256 + 44 = 300; the number wraps after 65536 frames.
        r->picture[0] = std::uint8_t(n & 0xff);
        r->picture[1] = std::uint8_t(n >> 8 & 0xff);
        *video = VideoFrame{kWidth, kHeight, 0x58524742 /* BGRX */, 30, 1, 16.0f / 9, 1, 0, r->picture.data(),
                            kWidth * 4, nullptr, 0};
        return kFrameVideo;
    }
    // Counts samples across frames, so the sine goes on without a jump where one frame meets the
    // next.
    const std::uint64_t first = r->audioFrames++ * kSamples;
    for (int i = 0; i < kSamples; ++i) {
        const float s = float(kToneLevel * std::sin(2 * M_PI * kToneHz * double(first + i) / kRate));
        r->audio[i] = s;
        r->audio[kSamples + i] = s;
    }
    *audio = AudioFrame{kRate, 2, kSamples, 0, r->audio.data(), kSamples * 4, nullptr, 0};
    return kFrameAudio;
}

// Nothing to free, as the picture and sound buffers belong to the Receiver.
__attribute__((visibility("default"))) void NDIlib_recv_free_video_v2(void *, const VideoFrame *) {}
__attribute__((visibility("default"))) void NDIlib_recv_free_audio_v2(void *, const AudioFrame *) {}
__attribute__((visibility("default"))) void NDIlib_recv_free_metadata(void *, const MetadataFrame *) {}

// What the tests read back.
__attribute__((visibility("default"))) const char *standin_tag() { return STANDIN_TAG; }
// Counts finders ever created; destroying one does not lower it, unlike the count of receivers
// below.
__attribute__((visibility("default"))) int standin_finders() { return gFinders; }
__attribute__((visibility("default"))) int standin_receivers() { return gReceivers; }
__attribute__((visibility("default"))) int standin_refused() { return gRefused; }
__attribute__((visibility("default"))) void standin_last_receiver(char *name, int size, int *color, int *bandwidth)
{
    std::lock_guard guard(gLock);
    std::snprintf(name, size_t(size), "%s", gReceiverName.c_str());
    *color = gColorFormat;
    *bandwidth = gBandwidth;
}
__attribute__((visibility("default"))) void standin_extra_ips(char *text, int size)
{
    std::lock_guard guard(gLock);
    std::snprintf(text, size_t(size), "%s", gExtraIPs.c_str());
}
}
