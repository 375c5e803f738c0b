#pragma once

#include <cstdint>

// The few records and functions of the NDI runtime this program uses, as the
// runtime lays them out in memory. Declared here from what the bridge needs;
// the stand-in runtime of the tests implements the same.
namespace ndirt {

struct Source {
    const char *name; // the full source name, e.g. "MACHINE (Output)"
    const char *address;
};

struct FindSettings {
    bool showLocalSources;
    const char *groups;
    const char *extraIPs; // comma separated, or none
};

constexpr int kColorBGRXBGRA = 0;
constexpr int kBandwidthHighest = 100;

struct RecvSettings {
    Source source;
    int colorFormat;
    int bandwidth;
    bool allowVideoFields;
    const char *receiverName;
};

struct VideoFrame {
    int xres;
    int yres;
    std::uint32_t fourcc;
    int frameRateN;
    int frameRateD;
    float aspectRatio;
    int frameFormat;
    std::int64_t timecode;
    std::uint8_t *data;
    int lineStride;
    const char *metadata;
    std::int64_t timestamp;
};

struct AudioFrame {
    int sampleRate;
    int channels;
    int samples;
    std::int64_t timecode;
    float *data; // planar
    int channelStride; // bytes
    const char *metadata;
    std::int64_t timestamp;
};

struct MetadataFrame {
    int length;
    std::int64_t timecode;
    char *data;
};

enum FrameType : int { kFrameNone = 0, kFrameVideo = 1, kFrameAudio = 2, kFrameMetadata = 3 };

using InitializeFn = bool (*)();
using FindCreateFn = void *(*)(const FindSettings *);
using FindGetCurrentSourcesFn = const Source *(*)(void *finder, std::uint32_t *count);
using RecvCreateFn = void *(*)(const RecvSettings *);
using RecvDestroyFn = void (*)(void *receiver);
using RecvCaptureFn = int (*)(void *receiver, VideoFrame *, AudioFrame *, MetadataFrame *, std::uint32_t timeoutMs);
using RecvFreeVideoFn = void (*)(void *receiver, const VideoFrame *);
using RecvFreeAudioFn = void (*)(void *receiver, const AudioFrame *);
using RecvFreeMetadataFn = void (*)(void *receiver, const MetadataFrame *);
using RecvGetNoConnectionsFn = int (*)(void *receiver);
using FindDestroyFn = void (*)(void *finder);

} // namespace ndirt
