#pragma once

#include <cstdint>

// The NDI bridge: plain functions over the NDI runtime, which is loaded at
// run time from NDI_RUNTIME_DIR_V6, NDI_RUNTIME_DIR_V5, then the library
// path. Without a runtime every function fails quietly (0 or no handle).
extern "C" {

// One frame as it crosses to the feed; the pointers stay valid until the next
// capture, free or destroy on the same handle.
struct ndib_frame {
    std::int32_t video_width;
    std::int32_t video_height;
    std::int32_t video_stride;
    std::uint32_t video_fourcc;
    const std::uint8_t *video_data; // B, G, R, A/X
    std::int32_t audio_rate;
    std::int32_t audio_channels;
    std::int32_t audio_samples;
    std::int32_t audio_stride; // bytes from one channel's samples to the next
    const float *audio_data;   // planar 32-bit float
};

typedef struct ndib_receiver ndib_receiver;

// 1 when the runtime is usable. Tried once per process.
int ndib_load(void);
// Extra addresses for the source finder, comma separated; null counts as empty.
int ndib_set_extra_ips(const char *ips);
// Source names, each followed by a line feed; returns how many were written.
int ndib_sources(char *buffer, int length);
ndib_receiver *ndib_recv_create(const char *sourceName);
// 1 video, 2 audio, 0 nothing within the timeout.
int ndib_recv_capture(ndib_receiver *handle, ndib_frame *out, std::uint32_t timeoutMs);
void ndib_recv_free(ndib_receiver *handle);
void ndib_recv_destroy(ndib_receiver *handle);
}
