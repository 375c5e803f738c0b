/*
 * Sorts files into stills and videos by extension, checks that a path can be read, and builds the
 * media items. kindForPath() rests on isStill(), and its answer decides whether itemsFor() gives
 * an item the fixed image length or opens the file through readDuration(). Nothing is shared
 * between calls except the extension sets, built on first use and never destroyed.
 */
#include "media/engine/MediaFiles.h"

#include <QFileInfo>
#include <QImageReader>
#include <QSet>

extern "C" {
#include <libavformat/avformat.h>
}

#include <cmath>

namespace tvx {

// Only the last suffix counts, in lower case: "Photo.JPG" is looked up as "jpg". The content is
// not read.
bool MediaFiles::isStill(const QString &path)
{
    static const QSet<QString> &listed =
        *new QSet<QString>{"png", "jpg", "jpeg", "tif", "tiff", "heic", "gif", "bmp", "webp"};
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext.isEmpty())
        return false;
    // The fixed list comes first, so a heic file is a still even where Qt has no reader for it.
    if (listed.contains(ext))
        return true;
    static const QSet<QString> &readable = *new QSet<QString>([] {
        QSet<QString> s;
        for (const QByteArray &f : QImageReader::supportedImageFormats())
            s.insert(QString::fromLatin1(f).toLower());
        return s;
    }());
    return readable.contains(ext);
}

QStringList MediaFiles::imagePatterns()
{
    static const QStringList &offered =
        *new QStringList{"png", "jpg", "jpeg", "tif", "tiff", "heic", "gif", "bmp", "webp", "svg"};
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    QStringList patterns;
    // Patterns keep the order of the offered list, not that of the reader.
    for (const QString &ext : offered)
        if (readable.contains(ext.toLatin1()))
            patterns << "*." + ext;
    return patterns;
}

MediaKind MediaFiles::kindForPath(const QString &path)
{
    return isStill(path) ? MediaKind::image : MediaKind::video;
}

QString MediaFiles::problemWith(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("Sem arquivo");
    const QFileInfo file(path);
    // Existence is tested first, since a missing file would fail the later tests too and get the
    // wrong reason.
    if (!file.exists())
        return QStringLiteral("Arquivo não encontrado");
    if (!file.isFile())
        return QStringLiteral("Não é um arquivo");
    if (!file.isReadable())
        return QStringLiteral("Sem permissão de leitura");
    return {};
}

double MediaFiles::readDuration(const QString &path)
{
    AVFormatContext *format = nullptr;
    // A failed open frees the context itself, so there is nothing to close here.
    if (avformat_open_input(&format, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return 0;
    double seconds = 0;
    // The container counts in units of AV_TIME_BASE, a millionth of a second: 2500000 becomes 2.5.
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->duration != AV_NOPTS_VALUE &&
        format->duration > 0)
        seconds = double(format->duration) / AV_TIME_BASE;
    avformat_close_input(&format);
    return std::isfinite(seconds) ? seconds : 0;
}

std::vector<MediaItem> MediaFiles::itemsFor(const QStringList &paths, double imageSeconds,
                                            const std::function<void(int, int)> &progress)
{
    std::vector<MediaItem> items;
    items.reserve(size_t(paths.size()));
    for (const QString &path : paths) {
        MediaItem item;
        item.path = path;
        item.name = QFileInfo(path).completeBaseName();
        item.kind = kindForPath(path);
        // A video that cannot be read still gets its item, with duration 0.
        item.duration = item.kind == MediaKind::image ? imageSeconds : readDuration(path);
        items.push_back(std::move(item));
        // Called after the item is added, so three files report 1, 2 and 3 of 3.
        if (progress)
            progress(int(items.size()), int(paths.size()));
    }
    return items;
}

} // namespace tvx
