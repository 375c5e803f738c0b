#include "core/show/ProjectSave.h"

#include "core/FileError.h"
#include "core/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QObject>
#include <QThread>

#include <atomic>
#include <cerrno>

namespace tvx {

namespace {

bool sameFolder(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

} // namespace

// Where each media file ends up: "@midia/<name>", or the reason it could not
// be copied (its absolute path then stays in the project). The worker owns it
// while copying; the starting thread reads it only after the copy.
struct ProjectSave::Work {
    struct Result {
        std::optional<QString> path;
        QString why;
    };
    QString projectPath;
    QJsonObject document;
    QString folder;
    QStringList sources;  // existing files, in the order of the media table, once each
    QHash<QString, Result> results;
    std::atomic<qint64> done{0};
    qint64 total = 0;
    std::atomic<bool> cancelled{false};
    // What this save made, taken away again when it is cancelled.
    QStringList madeFiles;
    bool madeFolder = false;

    std::function<void(const QString &)> report;  // the file being copied

    void copy()
    {
        for (const QString &p : std::as_const(sources)) {
            if (cancelled)
                return;
            report(QFileInfo(p).fileName());
            results.insert(p, gather(p));
        }
        report(QString());
    }

    Result gather(const QString &p)
    {
        const qint64 size = QFileInfo(p).size();
        if (sameFolder(QFileInfo(p).absolutePath(), folder)) {
            done += size;
            return {ProjectFile::mediaPrefix + QFileInfo(p).fileName(), {}};
        }
        if (!QFileInfo(folder).isDir()) {
            if (!QDir().mkpath(folder)) {
                const int err = errno;
                return {std::nullopt, fileerror::reason(folder + QStringLiteral("/x"), fileerror::Access::write, err)};
            }
            madeFolder = true;
        }
        const QString destination = ProjectFile::uniqueDestination(p, folder);
        if (QFileInfo::exists(destination)) {
            done += size;  // the same file is already there: reused
        } else {
            const ProjectFile::Copied copied = ProjectFile::copyMedia(
                p, destination,
                [&](qint64 n) {
                    done += n;
                    report(QFileInfo(p).fileName());
                },
                &cancelled);
            if (!copied.ok)
                return {std::nullopt, copied.why};
            madeFiles << destination;
        }
        return {ProjectFile::mediaPrefix + QFileInfo(destination).fileName(), {}};
    }

    void undo()
    {
        for (const QString &f : std::as_const(madeFiles))
            QFile::remove(f);
        madeFiles.clear();
        if (madeFolder)
            QDir().rmdir(folder);  // only when nothing else went in
        madeFolder = false;
    }

    ProjectFile::Written write()
    {
        ProjectFile::Written written;
        // A cancel that came at any moment before the project file is written
        // leaves everything as it was.
        if (cancelled) {
            undo();
            written.cancelled = true;
            written.error = ProjectSave::cancelledMessage();
            return written;
        }
        ProjectFile::mapMedia(document, [&](const std::optional<QString> &p) -> std::optional<QString> {
            if (!p || p->isEmpty())
                return std::nullopt;
            const auto found = results.constFind(*p);
            if (found == results.constEnd())
                return p;  // not a file: the path stays as it is
            if (!found->path) {
                const QString entry = QStringLiteral("%1 (%2)").arg(QFileInfo(*p).fileName(), found->why);
                if (!written.failed.contains(entry))
                    written.failed << entry;
                return p;
            }
            return found->path;
        });
        // Whatever else bears the name is never written over.
        QString why = ProjectFile::notAProjectFile(projectPath);
        if (!why.isEmpty()) {
            undo();
            written.error = QStringLiteral("Não salvei o projeto \"%1\": o arquivo que já existe %2.")
                                .arg(ProjectFile::projectName(projectPath), why);
            return written;
        }
        const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
        if (!safefile::write(projectPath, bytes, safefile::Privacy::Normal, &why)) {
            written.error = QStringLiteral("Não consegui salvar o projeto \"%1\": %2.")
                                .arg(ProjectFile::projectName(projectPath), why);
            return written;
        }
        written.ok = true;
        return written;
    }
};

ProjectSave::ProjectSave(const SavedState &state, const QString &projectPath) : work_(std::make_shared<Work>())
{
    Work &w = *work_;
    w.projectPath = projectPath;
    w.document = ProjectFile::projectDocument(state);
    w.folder = ProjectFile::mediaFolder(projectPath);
    ProjectFile::mapMedia(w.document, [&](const std::optional<QString> &p) {
        if (p && !p->isEmpty() && QFileInfo(*p).isFile() && !w.sources.contains(*p)) {
            w.sources << *p;
            w.total += QFileInfo(*p).size();
        }
        return p;
    });
}

ProjectSave::~ProjectSave()
{
    if (!worker_)
        return;
    work_->cancelled = true;
    worker_->wait();
    delete worker_;
    work_->undo();
}

bool ProjectSave::hasMedia() const { return !work_->sources.isEmpty(); }

qint64 ProjectSave::mediaBytes() const { return work_->total; }

ProjectFile::Written ProjectSave::run()
{
    work_->report = [](const QString &) {};
    if (hasMedia())
        work_->copy();
    return work_->write();
}

void ProjectSave::start(ProjectFile::ProgressHandler progress, Done done)
{
    done_ = std::move(done);
    receiver_ = std::make_unique<QObject>();
    QObject *receiver = receiver_.get();
    Work *work = work_.get();
    work->report = [work, receiver, progress = std::move(progress)](const QString &file) {
        const ProjectFile::Progress now{work->done.load(), work->total, file};
        QMetaObject::invokeMethod(
            receiver, [progress, now] { if (progress) progress(now); }, Qt::QueuedConnection);
    };
    // Posted after the last report, so every report arrives before the end.
    worker_ = QThread::create([work = work_, receiver, this] {
        work->copy();
        QMetaObject::invokeMethod(receiver, [this] { end(); }, Qt::QueuedConnection);
    });
    worker_->setObjectName(QStringLiteral("tavrixel.projeto"));
    worker_->start();
}

void ProjectSave::cancel() { work_->cancelled = true; }

QString ProjectSave::cancelledMessage()
{
    return QStringLiteral("O projeto não foi salvo: a cópia das mídias foi cancelada.");
}

void ProjectSave::end()
{
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
    const ProjectFile::Written written = work_->write();
    // `done` may delete this save: nothing of it is touched afterwards.
    const Done done = std::move(done_);
    if (done)
        done(written);
}

} // namespace tvx
