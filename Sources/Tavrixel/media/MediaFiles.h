#pragma once

#include "media/MediaEnums.h"

#include <QString>

namespace tvx {

// Which files are stills: the image extensions the lists know, plus every
// other format the image reader opens (vector drawings among them), so no
// still is ever handed to the video player.
namespace MediaFiles {
bool isStill(const QString &path);
MediaKind kindForPath(const QString &path);
} // namespace MediaFiles

} // namespace tvx
