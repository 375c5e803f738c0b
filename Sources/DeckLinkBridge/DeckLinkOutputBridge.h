#pragma once

#include <cstdint>

// The SDI output as plain functions over the DeckLink driver: a table of the
// devices that have a video output, and at most one scheduled-playback
// output at a time. Callable from any thread; each function holds the
// bridge's one output mutex for its whole run. Failures return 0 (or -1 for a
// missing driver) and write a Portuguese message into the caller's buffer,
// truncated and zero-terminated.
extern "C" {

// Fills one output frame: 32-bit BGRA when rowBytes is 4 x width, 8-bit 4:2:2
// (Cb Y0 Cr Y1) when it is 2 x width. The bytes are valid during the call only.
typedef void (*dlb_fill_callback)(void *context, void *bytes, std::int32_t width, std::int32_t height,
                                  std::int32_t rowBytes);

// 1 when a driver is present.
std::int32_t dlb_api_available(void);
// Re-reads the device table; -1 without a driver. While an output runs, the
// table is kept and its size returned.
std::int32_t dlb_refresh_devices(void);
std::int32_t dlb_device_name(std::int32_t device, char *buffer, std::int32_t length);
std::int32_t dlb_device_keying(std::int32_t device, std::int32_t *internalKey, std::int32_t *externalKey);
std::int32_t dlb_mode_count(std::int32_t device);
std::int32_t dlb_mode_info(std::int32_t device, std::int32_t mode, std::uint32_t *id, std::uint32_t *width,
                           std::uint32_t *height, std::int64_t *frameDuration, std::int64_t *timeScale,
                           std::uint32_t *interlaced, char *name, std::int32_t nameLength);
// keyMode: 0 external key, 1 internal key, 2 fill only. Replaces a running
// output; after a failure none runs.
std::int32_t dlb_start(std::int32_t device, std::uint32_t modeID, std::int32_t keyMode, dlb_fill_callback fill,
                       void *context, char *error, std::int32_t errorLength);
void dlb_stop(void);
// Late frames count the pictures the fill did not deliver in time too (the
// output showed the previous one again).
void dlb_get_stats(std::uint64_t *late, std::uint64_t *dropped, std::uint32_t *buffered);

} // extern "C"
