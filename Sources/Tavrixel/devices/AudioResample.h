#pragma once

#include <vector>

// The linear sample-rate conversion by which every audio road reaches 48 kHz.
namespace tvx::AudioResample {

// Fewer than two samples, or a rate not above 0, returns the input unchanged.
// Past the last input sample the line through the last two is extended.
std::vector<float> linear(const std::vector<float> &samples, double from, double to);
std::vector<float> linear(const float *samples, int n, double from, double to);

} // namespace tvx::AudioResample
