/*
 * Sorts paths into stills and videos by extension alone, without opening the file; whatever is not
 * a known image extension, or has none, counts as video.
 */
#include "media/MediaFiles.h"

#include <QFileInfo>
#include <QImageReader>
#include <QSet>

namespace tvx {

bool MediaFiles::isStill(const QString &path)
{
    static const QSet<QString> listed = {"png", "jpg", "jpeg", "tif", "tiff", "heic", "gif", "bmp", "webp"};
    // Takes only what follows the last dot, in lower case: "foto.final.PNG" gives "png".
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext.isEmpty())
        return false;
    if (listed.contains(ext))
        return true;
    static const QSet<QString> readable = [] {
        QSet<QString> s;
        for (const QByteArray &f : QImageReader::supportedImageFormats())
            s.insert(QString::fromLatin1(f).toLower());
        return s;
    }();
    return readable.contains(ext);
}

MediaKind MediaFiles::kindForPath(const QString &path)
{
    return isStill(path) ? MediaKind::image : MediaKind::video;
}

} // namespace tvx
