#pragma once

#include "core/show/ProjectFile.h"

#include <functional>
#include <memory>

class QObject;
class QThread;

namespace tvx {

// One project save: the media copied into the media folder, then the file
// written. `start` copies on the worker thread "tavrixel.projeto" and returns
// at once; its reports and its end reach the starting thread through that
// thread's own event loop, never a loop run from inside the save. The project
// file is always written on the starting thread, after the copy.
class ProjectSave final {
public:
    using Done = std::function<void(const ProjectFile::Written &)>;

    // Takes the snapshot: later changes to the show are not in this save.
    ProjectSave(const SavedState &state, const QString &projectPath);
    // A copy still running is stopped and waited for; the save then leaves
    // nothing behind, keeps the project file as it was and calls no `done`.
    ~ProjectSave();
    ProjectSave(const ProjectSave &) = delete;
    ProjectSave &operator=(const ProjectSave &) = delete;

    // Whether any media file has to be copied or compared, and their bytes.
    bool hasMedia() const;
    qint64 mediaBytes() const;
    // The whole save on the calling thread.
    ProjectFile::Written run();
    // `progress` as the copy goes, then `done` once.
    void start(ProjectFile::ProgressHandler progress, Done done);
    // The copy stops; the save ends cancelled, leaving nothing behind.
    void cancel();
    // What the operator is told of a save whose copy was cancelled.
    static QString cancelledMessage();

private:
    void end();

    struct Work;
    std::shared_ptr<Work> work_;  // shared with the worker
    QThread *worker_ = nullptr;
    std::unique_ptr<QObject> receiver_;  // on the starting thread
    Done done_;
};

} // namespace tvx
