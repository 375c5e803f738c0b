/*
 * Keeps a file system watcher in step with a list of media items and calls one callback for file
 * and folder events alike. The callback does not learn which path changed, so it has to look at
 * its items again.
 */
#include "media/views/MediaFileWatch.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace tvx {

MediaFileWatch::MediaFileWatch(std::function<void()> changed, QObject *parent) : QObject(parent)
{
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [changed] { changed(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [changed] { changed(); });
}

void MediaFileWatch::watch(const std::vector<MediaItem> &items)
{
    QSet<QString> files, folders;
    for (const MediaItem &item : items) {
        if (item.path.isEmpty())
            continue;
        const QFileInfo file(item.path);
        // A missing file cannot be watched; its folder, if there is one, still is.
        if (file.exists())
            files.insert(file.absoluteFilePath());
        if (file.absoluteDir().exists())
            folders.insert(file.absolutePath());
    }
    // Compares with what the watcher holds now, not with the last request: Qt drops a deleted file
    // by itself, so calling watch() again after it returns adds it once more.
    const auto update = [this](const QStringList &watched, const QSet<QString> &wanted) {
        const QSet<QString> now(watched.begin(), watched.end());
        if (const QSet<QString> gone = now - wanted; !gone.isEmpty())
            watcher_.removePaths(gone.values());
        if (const QSet<QString> added = wanted - now; !added.isEmpty())
            watcher_.addPaths(added.values());
    };
    update(watcher_.files(), files);
    update(watcher_.directories(), folders);
}

} // namespace tvx
