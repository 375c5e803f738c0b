#pragma once

#include <cstdint>

// The input half of the DeckLink bridge: plain functions, callable from any
// thread. Failures return 0 and leave a Portuguese message in `err`.
extern "C" {

// Picture: `isBGRA` 1 for 8-bit BGRA, 0 for 8-bit 4:2:2 as Cb Y0 Cr Y1.
typedef void (*dlb_video_input_cb)(void *context, const void *data, std::int32_t width,
                                   std::int32_t height, std::int32_t rowBytes, std::int32_t isBGRA);
// Sound: 48 kHz signed 16-bit interleaved, `channels` per frame.
typedef void (*dlb_audio_input_cb)(void *context, const std::int16_t *samples, std::int32_t frames,
                                   std::int32_t channels);

// The number of inputs, or -1 without a driver. The list is kept while any
// input runs, so running inputs keep their indices.
int dlb_input_refresh(void);
int dlb_input_name(std::int32_t index, char *buffer, std::int32_t length);
// `modeId` 0 asks for 1080i59.94 with format detection where the device has it.
int dlb_input_start(std::int32_t index, std::uint32_t modeId, dlb_video_input_cb videoCallback,
                    dlb_audio_input_cb audioCallback, void *context, char *err, std::int32_t errLen);
// Returns once no callback of that input is running any more and none will
// reach `context` again.
void dlb_input_stop(std::int32_t index);
}
