#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace tvx {

// A whole sound file as planar float samples.
struct DecodedAudio {
    std::vector<std::vector<float>> channels; // one or two, equally long
    double sampleRate = 0;

    size_t frames() const { return channels.empty() ? 0 : channels.front().size(); }
};

// Decodes short files (jingles, test tones) with libavformat and libavcodec.
namespace AudioFileDecoder {
// At `rate` Hz (0 keeps the file's own rate); mono stays mono, more than two
// channels are mixed down to stereo. None, with the reason in words for the
// operator in `error`, when the file cannot be read or holds no sound.
std::optional<DecodedAudio> decode(const QString &path, int rate, QString *error = nullptr);
} // namespace AudioFileDecoder

} // namespace tvx
