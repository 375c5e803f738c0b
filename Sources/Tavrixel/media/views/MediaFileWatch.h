#pragma once

#include "media/MediaItem.h"

#include <QFileSystemWatcher>
#include <QObject>

#include <functional>
#include <vector>

namespace tvx {

// Tells a media list when one of its files goes, comes back or changes on
// disk, so its rows say so at once rather than at the next rebuild. Watches
// each file and its folder (a file that is gone can only be seen coming
// back through its folder).
class MediaFileWatch final : public QObject {
    Q_OBJECT
public:
    MediaFileWatch(std::function<void()> changed, QObject *parent);

    // Watches the files of `items`, and only those, from now on.
    void watch(const std::vector<MediaItem> &items);

private:
    QFileSystemWatcher watcher_;
};

} // namespace tvx
