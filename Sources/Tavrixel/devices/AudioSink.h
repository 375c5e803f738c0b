#pragma once

#include <QString>

#include <functional>
#include <vector>

namespace tvx {

// Where a feed delivers its sound: the source key and one array of 48 kHz
// float samples per channel, all of equal length.
using AudioSink = std::function<void(const QString &key, const std::vector<std::vector<float>> &channels)>;

} // namespace tvx
