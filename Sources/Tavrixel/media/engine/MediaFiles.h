#pragma once

#include "media/MediaEnums.h"
#include "media/MediaItem.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace tvx {

// Which files are stills: the image extensions the lists know, plus every
// other format the image reader opens (vector drawings among them), so no
// still is ever handed to the video player.
namespace MediaFiles {
bool isStill(const QString &path);
MediaKind kindForPath(const QString &path);
// "*.png", "*.jpg"...: the still types the file panels offer, only those
// this machine's image reader opens (an SVG needs Qt's SVG plugin).
QStringList imagePatterns();
// Why the file at `path` cannot be played as it stands, in the operator's
// words ("Arquivo não encontrado", "Sem permissão de leitura"...); empty when
// it can be opened. Asks the file system only.
QString problemWith(const QString &path);
// A video's length in seconds as its file states it; 0 when it states none
// or cannot be read. Reads the headers only.
double readDuration(const QString &path);
// One new item per file, in order: named after the file without its
// extension, stills lasting `imageSeconds`, videos their length. Reads
// files, so it belongs off the window's thread; `progress` is called on the
// calling thread after each file with (done, total).
std::vector<MediaItem> itemsFor(const QStringList &paths, double imageSeconds,
                                const std::function<void(int, int)> &progress = {});
} // namespace MediaFiles

} // namespace tvx
