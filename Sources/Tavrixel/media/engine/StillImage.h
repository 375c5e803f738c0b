#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace tvx {

// Still pictures for the media layer, read with their orientation applied,
// at most `maxSide` pixels on the longer side (a big JPEG at the largest
// eighth of its size within that), as premultiplied BGRA in sRGB.
namespace StillImage {
inline constexpr int maxSide = 3840;

// Reads only the header: the reason in Portuguese when the file is no
// picture we can show, none when it is.
std::optional<QString> check(const QString &path);
// The whole decode; a null image when it fails.
QImage load(const QString &path, int longest = maxSide);
} // namespace StillImage

} // namespace tvx
