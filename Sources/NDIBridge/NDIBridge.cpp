/*
 * Opens the NDI runtime with dlopen and wraps it in plain C functions that list sources and
 * receive frames. The first call that needs the runtime fills one table of function pointers and
 * creates a source finder for the whole process; g_state then remembers success or failure. g_lock
 * guards loading, the finder and the extra addresses, while receivers work outside it, each
 * through its own handle. A handle holds its last captured frame until the next capture, free or
 * destroy, so the caller reads the runtime's own data without a copy.
 */
#include "NDIBridge/NDIBridge.h"

#include "NDIBridge/NDIRuntime.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

using namespace ndirt;

std::mutex g_lock;
int g_state = 0; // 0 untried, 1 loaded, -1 failed for good
// A list set before the runtime is loaded waits here until loadLocked makes the first finder.
char g_extra[1024] = {};
void *g_finder = nullptr;

// Filled under g_lock during the single load attempt. Receiver functions read it without the lock,
// which works because a handle exists only after ndib_load has succeeded.
struct Runtime {
    InitializeFn initialize;
    FindCreateFn findCreate;
    FindGetCurrentSourcesFn findSources;
    RecvCreateFn recvCreate;
    RecvDestroyFn recvDestroy;
    RecvCaptureFn recvCapture;
    RecvFreeVideoFn freeVideo;
    RecvFreeAudioFn freeAudio;
    RecvFreeMetadataFn freeMetadata;
    RecvGetNoConnectionsFn noConnections; // optional
    FindDestroyFn findDestroy;            // optional
} rt = {};

// The runtime's library names, newest first, in a folder from the environment
// and then on the library path.
void *openRuntime()
{
    const char *vars[] = {"NDI_RUNTIME_DIR_V6", "NDI_RUNTIME_DIR_V5"};
    const char *names[][2] = {{"libndi.so.6", "libndi.so"}, {"libndi.so.5", "libndi.so"}};
    for (int v = 0; v < 2; ++v) {
        const char *dir = std::getenv(vars[v]);
        if (!dir || !*dir)
            continue;
        // The versioned name goes first: with NDI_RUNTIME_DIR_V5 set to /opt/ndi, this tries
        // /opt/ndi/libndi.so.5 and then /opt/ndi/libndi.so.
        for (const char *name : names[v]) {
            char path[1024];
            std::snprintf(path, sizeof path, "%s/%s", dir, name);
            if (void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL))
                return lib;
        }
    }
    // Names without a slash go through the dynamic linker's search; the full paths are opened as
    // they stand.
    const char *fixed[] = {"libndi.so.6", "libndi.so.5", "libndi.so", "/usr/local/lib/libndi.so.6",
                           "/usr/local/lib/libndi.so.5", "/usr/local/lib/libndi.so"};
    for (const char *path : fixed)
        if (void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL))
            return lib;
    return nullptr;
}

template <typename Fn>
bool look(void *lib, const char *name, Fn &fn)
{
    fn = reinterpret_cast<Fn>(dlsym(lib, name));
    return fn != nullptr;
}

// Needs g_lock held and rt filled. A null result does not undo the load: ndib_sources then lists
// nothing.
void *makeFinder()
{
    const FindSettings settings{true, nullptr, g_extra[0] ? g_extra : nullptr};
    return rt.findCreate(&settings);
}

bool loadLocked()
{
    void *lib = openRuntime();
    if (!lib)
        return false;
    bool ok = look(lib, "NDIlib_initialize", rt.initialize) && look(lib, "NDIlib_find_create_v2", rt.findCreate) &&
              look(lib, "NDIlib_find_get_current_sources", rt.findSources) &&
              look(lib, "NDIlib_recv_create_v3", rt.recvCreate) && look(lib, "NDIlib_recv_destroy", rt.recvDestroy) &&
              look(lib, "NDIlib_recv_capture_v2", rt.recvCapture) &&
              look(lib, "NDIlib_recv_free_video_v2", rt.freeVideo) &&
              look(lib, "NDIlib_recv_free_audio_v2", rt.freeAudio) &&
              look(lib, "NDIlib_recv_free_metadata", rt.freeMetadata);
    // These two stay null when the runtime lacks them, and the load still succeeds.
    look(lib, "NDIlib_recv_get_no_connections", rt.noConnections);
    look(lib, "NDIlib_find_destroy", rt.findDestroy);
    if (!ok || !rt.initialize())
        return false;
    g_finder = makeFinder();
    return true;
}

} // namespace

struct ndib_receiver {
    void *receiver = nullptr;
    int held = kFrameNone;
    VideoFrame video = {};
    AudioFrame audio = {};
    MetadataFrame metadata = {};
};

extern "C" {

int ndib_load(void)
{
    std::lock_guard guard(g_lock);
    if (g_state != 0)
        return g_state == 1;
    // Set before the attempt, so any failure in loadLocked stays on record and later calls return
    // 0 without trying again.
    g_state = -1;
    if (!loadLocked())
        return 0;
    g_state = 1;
    return 1;
}

int ndib_set_extra_ips(const char *ips)
{
    if (!ips)
        ips = "";
    std::lock_guard guard(g_lock);
    // Compares the 1023 characters g_extra can hold, so a longer list that was cut counts as
    // unchanged when it comes again. An unchanged list keeps the running finder.
    if (std::strncmp(ips, g_extra, sizeof g_extra - 1) == 0)
        return 0;
    std::snprintf(g_extra, sizeof g_extra, "%s", ips);
    if (g_state == 1) {
        if (g_finder && rt.findDestroy)
            rt.findDestroy(g_finder);
        g_finder = makeFinder();
    }
    return 0;
}

int ndib_sources(char *buffer, int length)
{
    if (buffer && length >= 1)
        buffer[0] = '\0';
    // ndib_load locks g_lock itself, so it must return before the guard below is taken: one thread
    // cannot lock a std::mutex twice.
    if (!ndib_load() || !buffer || length < 1)
        return 0;
    // Held until the names are copied, because ndib_set_extra_ips may destroy the finder they
    // belong to.
    std::lock_guard guard(g_lock);
    if (!g_finder)
        return 0;
    std::uint32_t count = 0;
    const Source *sources = rt.findSources(g_finder, &count);
    int written = 0;
    size_t used = 0;
    for (std::uint32_t i = 0; sources && i < count; ++i) {
        const char *name = sources[i].name;
        if (!name)
            continue;
        const size_t n = std::strlen(name);
        // Room for the name, its line feed and the closing zero. With length 8, "CAM1" needs 6 and
        // fits; a second "CAM2" would need 5 + 4 + 2 = 11, so the result is 1.
        if (used + n + 2 > size_t(length))
            break; // a name that does not fit ends the listing
        std::memcpy(buffer + used, name, n);
        buffer[used + n] = '\n';
        used += n + 1;
        buffer[used] = '\0';
        ++written;
    }
    return written;
}

ndib_receiver *ndib_recv_create(const char *sourceName)
{
    if (!ndib_load() || !sourceName)
        return nullptr;
    const RecvSettings settings{{sourceName, nullptr}, kColorBGRXBGRA, kBandwidthHighest, false, "Tavrixel"};
    void *receiver = rt.recvCreate(&settings);
    if (!receiver)
        return nullptr;
    auto *handle = new ndib_receiver;
    handle->receiver = receiver;
    return handle;
}

// Gives back the held frame but keeps the receiver. Marking it as none makes a second call
// harmless.
void ndib_recv_free(ndib_receiver *handle)
{
    if (!handle)
        return;
    switch (handle->held) {
    case kFrameVideo: rt.freeVideo(handle->receiver, &handle->video); break;
    case kFrameAudio: rt.freeAudio(handle->receiver, &handle->audio); break;
    case kFrameMetadata: rt.freeMetadata(handle->receiver, &handle->metadata); break;
    default: break;
    }
    handle->held = kFrameNone;
}

int ndib_recv_capture(ndib_receiver *handle, ndib_frame *out, std::uint32_t timeoutMs)
{
    if (!handle)
        return 0;
    // The capture below overwrites the handle's records, so the previous frame must go back first.
    ndib_recv_free(handle);
    if (out)
        *out = ndib_frame{};
    // May wait for timeoutMs, but without g_lock, so sources can be listed meanwhile. Nothing
    // guards the handle itself: use it from one thread at a time.
    const int kind = rt.recvCapture(handle->receiver, &handle->video, &handle->audio, &handle->metadata, timeoutMs);
    switch (kind) {
    // Reported as nothing, yet marked as held so that the next call frees it.
    case kFrameMetadata: handle->held = kFrameMetadata; return 0;
    case kFrameAudio:
        handle->held = kFrameAudio;
        if (!out)
            return 0;
        out->audio_rate = handle->audio.sampleRate;
        out->audio_channels = handle->audio.channels;
        out->audio_samples = handle->audio.samples;
        out->audio_stride = handle->audio.channelStride;
        out->audio_data = handle->audio.data;
        return 2;
    case kFrameVideo:
        handle->held = kFrameVideo;
        if (!out)
            return 0;
        out->video_width = handle->video.xres;
        out->video_height = handle->video.yres;
        out->video_stride = handle->video.lineStride;
        out->video_fourcc = handle->video.fourcc;
        out->video_data = handle->video.data;
        return 1;
    default: return 0;
    }
}

void ndib_recv_destroy(ndib_receiver *handle)
{
    if (!handle)
        return;
    ndib_recv_free(handle);
    rt.recvDestroy(handle->receiver);
    delete handle;
}
}
