/*
 * Saves a project as indented JSON with its media files copied into a folder beside it, and opens
 * it again. Inside the project file a copied medium is written as a prefix and a file name, which
 * opening turns back into an absolute path, so the project and its folder can move together.
 * mapMedia is the one walk over the media paths, and both directions pass it a transform. Saving
 * walks twice: once to collect the files, then, after a worker thread has copied them, once to
 * write the new paths. The project file itself comes last.
 */
#include "core/ProjectFile.h"

#include "core/FileError.h"
#include "core/SafeFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <atomic>
#include <cerrno>

namespace tvx {

const QString ProjectFile::mediaPrefix = QStringLiteral("@midia/");
const QString ProjectFile::extension = QStringLiteral("tavrixel");

QString ProjectFile::projectName(const QString &projectPath)
{
    // Only the last suffix goes: "Final.v2.tavrixel" gives "Final.v2".
    return QFileInfo(projectPath).completeBaseName();
}

QString ProjectFile::mediaFolder(const QString &projectPath)
{
    // "/x/Jogo.tavrixel" gives "/x/Jogo - mídias". The folder follows the project's name, so a
    // project file renamed alone looks for its media elsewhere.
    const QFileInfo info(projectPath);
    return info.absolutePath() + "/" + info.completeBaseName() + QStringLiteral(" - mídias");
}

QString ProjectFile::withProjectExtension(const QString &path)
{
    // The case of the suffix does not matter, and another suffix is kept: "Jogo.v2" becomes
    // "Jogo.v2.tavrixel".
    return QFileInfo(path).suffix().toLower() == extension ? path : path + "." + extension;
}

// MARK: - Media paths

namespace {

using Transform = ProjectFile::Transform;

// Runs `edit` on the object found by following `keys` from `root`; nothing
// when a level is missing or not an object.
void editObject(QJsonObject &root, QStringList keys, const std::function<void(QJsonObject &)> &edit)
{
    if (keys.isEmpty()) {
        edit(root);
        return;
    }
    const QString key = keys.takeFirst();
    if (!root.value(key).isObject())
        return;
    // toObject gives a copy, so each level must be inserted back into its parent on the way out;
    // without that the edit would be lost.
    QJsonObject child = root.value(key).toObject();
    editObject(child, keys, edit);
    root.insert(key, child);
}

// The transform also runs for a missing or null key, with nullopt, and its answer decides whether
// the key exists afterwards. A value of another type is left untouched.
void mapOptional(QJsonObject &object, const QString &key, const Transform &t)
{
    const QJsonValue v = object.value(key);
    if (!v.isUndefined() && !v.isNull() && !v.isString())
        return;
    const std::optional<QString> result = t(v.isString() ? std::optional<QString>(v.toString()) : std::nullopt);
    if (result)
        object.insert(key, *result);
    else
        object.remove(key);
}

// For paths inside lists: a nullopt answer becomes an empty string, so an entry is never dropped
// and the list keeps its length and order.
QString mapped(const QString &path, const Transform &t)
{
    return t(path).value_or(QString());
}

// Clips: the `path` of every element of the list.
void mapClipPaths(QJsonObject &object, const QString &listKey, const Transform &t)
{
    if (!object.value(listKey).isArray())
        return;
    QJsonArray list = object.value(listKey).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (!list[i].isObject())
            continue;
        QJsonObject clip = list[i].toObject();
        if (clip.value(QStringLiteral("path")).isString())
            clip.insert(QStringLiteral("path"), mapped(clip.value(QStringLiteral("path")).toString(), t));
        list[i] = clip;
    }
    object.insert(listKey, list);
}

void mapPathList(QJsonObject &object, const QString &listKey, const Transform &t)
{
    if (!object.value(listKey).isArray())
        return;
    QJsonArray list = object.value(listKey).toArray();
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].isString())
            list[i] = mapped(list[i].toString(), t);
    object.insert(listKey, list);
}

} // namespace

// A media path that is not listed here is neither copied on saving nor resolved on opening, so a
// new path field in the state needs a line here. The order of the walk is also the order in which
// files are copied. Transforms must accept nullopt, which they get for absent paths.
void ProjectFile::mapMedia(QJsonObject &s, const Transform &t)
{
    mapOptional(s, "logoPath", t);
    if (s.value("styles").isArray()) {
        QJsonArray styles = s.value("styles").toArray();
        for (qsizetype i = 0; i < styles.size(); ++i) {
            if (!styles[i].isObject())
                continue;
            QJsonObject style = styles[i].toObject();
            mapOptional(style, "logoPath", t);
            styles[i] = style;
        }
        s.insert("styles", styles);
    }
    editObject(s, {"match", "home"}, [&](QJsonObject &o) { mapOptional(o, "crestPath", t); });
    editObject(s, {"match", "away"}, [&](QJsonObject &o) { mapOptional(o, "crestPath", t); });
    editObject(s, {"match", "theme"}, [&](QJsonObject &o) {
        mapOptional(o, "goalSoundPath", t);
        mapOptional(o, "introSoundPath", t);
    });
    editObject(s, {"media"}, [&](QJsonObject &o) {
        mapClipPaths(o, "playlist", t);
        mapClipPaths(o, "ads", t);
        mapPathList(o, "sponsors", t);
    });
    editObject(s, {"media", "lframe"}, [&](QJsonObject &o) {
        mapPathList(o, "sideImages", t);
        mapOptional(o, "bgImagePath", t);
        mapOptional(o, "bottomImagePath", t);
    });
    editObject(s, {"church", "countdown"}, [&](QJsonObject &o) { mapOptional(o, "bgImagePath", t); });
    editObject(s, {"church", "offering"}, [&](QJsonObject &o) {
        mapOptional(o, "qrImagePath", t);
        mapOptional(o, "bgImagePath", t);
    });
    editObject(s, {"stream", "vertical"}, [&](QJsonObject &o) {
        mapOptional(o, "bgImagePath", t);
        mapOptional(o, "overlayImagePath", t);
    });
    editObject(s, {"church"}, [&](QJsonObject &church) {
        if (!church.value("announcements").isArray())
            return;
        QJsonArray list = church.value("announcements").toArray();
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (!list[i].isObject())
                continue;
            QJsonObject a = list[i].toObject();
            mapOptional(a, "imagePath", t);
            list[i] = a;
        }
        church.insert("announcements", list);
    });
}

// MARK: - Opening

void ProjectFile::resolveMedia(QJsonObject &document, const QString &projectPath)
{
    // For "/x/Jogo.tavrixel", "@midia/logo.png" becomes "/x/Jogo - mídias/logo.png". Paths without
    // the prefix, such as those of files that could not be copied, pass through unchanged.
    const QString folder = mediaFolder(projectPath);
    mapMedia(document, [&](const std::optional<QString> &p) -> std::optional<QString> {
        if (p && p->startsWith(mediaPrefix))
            return folder + "/" + p->mid(mediaPrefix.size());
        return p;
    });
}

ProjectFile::Opened ProjectFile::read(const QString &projectPath)
{
    Opened opened;
    QFile file(projectPath);
    const bool readable = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = readable ? file.readAll() : QByteArray();
    if (!readable || file.error() != QFileDevice::NoError) {
        // errno is taken at once, before building the message can change it.
        const int err = errno;
        opened.error = OpenError::unreadable;
        opened.why = fileerror::reason(projectPath, fileerror::Access::read, err);
        return opened;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        opened.error = OpenError::invalid;
        return opened;
    }
    QJsonObject object = document.object();
    // Paths are resolved before the state is built, so the state never sees the prefix in a mapped
    // path.
    resolveMedia(object, projectPath);
    opened.state = SavedState::fromJson(object);
    return opened;
}

// MARK: - Saving

bool ProjectFile::sameContents(const QString &a, const QString &b)
{
    QFile fa(a), fb(b);
    // Files of different sizes are told apart without reading their contents.
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    constexpr qint64 chunk = 1024 * 1024;
    while (!fa.atEnd()) {
        const QByteArray ca = fa.read(chunk), cb = fb.read(chunk);
        // An empty read before the end means the read failed; it counts as different, which also
        // keeps the loop from running forever. Two empty files never enter the loop and are the
        // same.
        if (ca != cb || ca.isEmpty())
            return false;
    }
    return fb.atEnd();
}

// Gives a path that is either free or already holds the same contents; the caller tells the two
// apart by whether it exists. A different "logo.png" in the folder leads to "logo 2.png", then
// "logo 3.png".
QString ProjectFile::uniqueDestination(const QString &source, const QString &folder)
{
    const QFileInfo info(source);
    const QString base = info.completeBaseName(), suffix = info.suffix();
    QString candidate = folder + "/" + info.fileName();
    for (int n = 2;; ++n) {
        if (!QFileInfo::exists(candidate) || sameContents(candidate, source))
            return candidate;
        candidate = folder + "/" + base + " " + QString::number(n) + (suffix.isEmpty() ? QString() : "." + suffix);
    }
}

// Copies through a temporary name, so a copy cut short never passes for the
// file itself at the next save.
ProjectFile::Copied ProjectFile::copyMedia(const QString &source, const QString &destination,
                                           const std::function<void(qint64)> &copied,
                                           const std::atomic<bool> *cancel)
{
    const QString partial = destination + QStringLiteral(".parcial");
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        const int err = errno;
        return {false, fileerror::reason(source, fileerror::Access::read, err)};
    }
    QFile out(partial);
    // Truncating clears what an interrupted copy may have left under the temporary name.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const int err = errno;
        return {false, fileerror::reason(partial, fileerror::Access::write, err)};
    }
    // Every failure after this point goes through here, so no partial file stays behind. Callers
    // take errno first, since closing and removing can change it.
    auto fail = [&](const QString &why) {
        out.close();
        QFile::remove(partial);
        return Copied{false, why};
    };
    constexpr qint64 chunk = 4 * 1024 * 1024;
    while (!in.atEnd()) {
        // Checked before each chunk, so a cancel waits for one chunk of 4 MiB at most. The empty
        // reason sets it apart from an error.
        if (cancel && cancel->load())
            return fail(QString());
        const QByteArray bytes = in.read(chunk);
        if (bytes.isEmpty()) {
            const int err = errno;
            return fail(fileerror::reason(source, fileerror::Access::read, err));
        }
        // Flushing each chunk brings a write error, such as a full disk, out here and not at the
        // end, and `copied` counts only bytes handed to the system.
        if (out.write(bytes) != bytes.size() || !out.flush()) {
            const int err = errno;
            return fail(fileerror::reason(partial, fileerror::Access::write, err));
        }
        copied(bytes.size());
    }
    out.close();
    if (out.error() != QFileDevice::NoError) {
        const int err = errno;
        return fail(fileerror::reason(partial, fileerror::Access::write, err));
    }
    // QFile::rename does not replace an existing file, so the destination must still be free, as
    // uniqueDestination found it.
    if (!QFile::rename(partial, destination)) {
        const int err = errno;
        return fail(fileerror::reason(destination, fileerror::Access::write, err));
    }
    return {true, QString()};
}

namespace {

bool sameFolder(const QString &a, const QString &b)
{
    // Canonical paths see through symbolic links but are empty for a folder that does not exist,
    // as the media folder before a first save; cleaned absolute paths are compared then.
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty())
        return ca == cb;
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// Where each media file ends up: "@midia/<name>", or the reason it could not
// be copied (its absolute path then stays in the project).
struct Gathering {
    struct Result {
        // Empty when the copy failed; `why` then holds the reason.
        std::optional<QString> path;
        QString why;
    };
    QString folder;
    QStringList sources;  // existing files, in the order of the media table, once each
    // Filled on the worker thread and read by write only after that thread has ended, so it needs
    // no lock.
    QHash<QString, Result> results;
    std::atomic<qint64> done{0};
    qint64 total = 0;
    const std::atomic<bool> *cancel = nullptr;
    // What this save made, taken away again when it is cancelled.
    QStringList madeFiles;
    bool madeFolder = false;

    bool cancelled() const { return cancel && cancel->load(); }

    std::function<void(const QString &)> report;  // the file being copied

    void run()
    {
        for (const QString &p : std::as_const(sources)) {
            // Leaves later sources without a result. That does no harm, because write checks the
            // same flag before it uses the results.
            if (cancelled())
                return;
            report(QFileInfo(p).fileName());
            results.insert(p, gather(p));
        }
        report(QString());
    }

    Result gather(const QString &p)
    {
        const qint64 size = QFileInfo(p).size();
        // A file already in the media folder, as after opening and saving again, only gets its
        // prefixed name. Its size still counts as done, so that progress can reach the total.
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
        // Sources are handled one at a time, so a second "logo.png" from another folder finds the
        // first one finished: it is reused if the contents match, and otherwise becomes "logo
        // 2.png".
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
                cancel);
            if (!copied.ok)
                return {std::nullopt, copied.why};
            // Only finished copies made by this save are listed. A reused file must stay out, or
            // undo would delete media that an earlier save relies on.
            madeFiles << destination;
        }
        return {ProjectFile::mediaPrefix + QFileInfo(destination).fileName(), {}};
    }

    void undo()
    {
        for (const QString &f : std::as_const(madeFiles))
            QFile::remove(f);
        if (madeFolder)
            QDir().rmdir(folder);  // only when nothing else went in
    }
};

} // namespace

ProjectFile::Written ProjectFile::write(const SavedState &state, const QString &projectPath,
                                        const ProgressHandler &progress, const std::atomic<bool> *cancel)
{
    Written written;
    // Paths are rewritten in the document, so sections still kept as plain
    // JSON and those with records of their own are handled alike.
    QJsonObject document = state.toJson();
    // Empties the token in the document only, so the project file does not carry it while `state`
    // keeps its own. Nothing is added when that section is absent.
    editObject(document, {"church", "holyrics"}, [](QJsonObject &o) { o.insert("token", QString()); });

    Gathering gathering;
    gathering.folder = mediaFolder(projectPath);
    gathering.cancel = cancel;
    // This first walk only collects and returns each path as it is. A file used in several places
    // is listed and counted once, and a path that is not an existing file is passed over.
    mapMedia(document, [&](const std::optional<QString> &p) {
        if (p && !p->isEmpty() && QFileInfo(*p).isFile() && !gathering.sources.contains(*p)) {
            gathering.sources << *p;
            gathering.total += QFileInfo(*p).size();
        }
        return p;
    });

    if (!gathering.sources.isEmpty()) {
        // Progress is posted to the calling thread and delivered while it
        // waits; user input is delivered too, so a "Cancelar" can be clicked.
        QObject receiver;
        gathering.report = [&](const QString &file) {
            // Runs on the worker thread, so the values are copied now; the handler gets them
            // later, on the thread that `receiver` belongs to.
            const Progress now{gathering.done.load(), gathering.total, file};
            QMetaObject::invokeMethod(
                &receiver, [progress, now] { if (progress) progress(now); }, Qt::QueuedConnection);
        };
        QThread *worker = QThread::create([&] { gathering.run(); });
        worker->setObjectName(QStringLiteral("tavrixel.projeto"));
        QEventLoop loop;
        // The quit is queued because a worker may finish before exec starts. A direct call would
        // then have no effect and the loop would wait forever; a queued one is delivered once the
        // loop runs.
        QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        worker->start();
        // Other events run in here, so the caller's state may change meanwhile. The document was
        // built beforehand and is not affected.
        loop.exec();
        // finished is emitted shortly before the thread really ends, and deleting a QThread that
        // is still running aborts the program.
        worker->wait();
        delete worker;
        // Reports still queued belong to this save only.
        QCoreApplication::sendPostedEvents(&receiver);
    }

    // A cancel that came at any moment before the project file is written
    // leaves everything as it was.
    if (cancel && cancel->load()) {
        // Only the media need undoing, since the project file has not been touched yet. A cancel
        // after this check has no effect.
        gathering.undo();
        written.cancelled = true;
        written.error = QStringLiteral("O projeto não foi salvo: a cópia das mídias foi cancelada.");
        return written;
    }

    mapMedia(document, [&](const std::optional<QString> &p) -> std::optional<QString> {
        // An empty path counts as none: its key is removed, while in a list the entry stays as an
        // empty string.
        if (!p || p->isEmpty())
            return std::nullopt;
        const auto found = gathering.results.constFind(*p);
        if (found == gathering.results.constEnd())
            return p;  // not a file: the path stays as it is
        if (!found->path) {
            const QString entry = QStringLiteral("%1 (%2)").arg(QFileInfo(*p).fileName(), found->why);
            // A file used in two places fails once but is met twice here; it is reported once.
            // Failed copies do not stop the save, so `ok` can be true with entries in `failed`.
            if (!written.failed.contains(entry))
                written.failed << entry;
            return p;
        }
        return found->path;
    });

    QString why;
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    // Written after the media, so the file never names a copy that is still to be made. If this
    // fails, the copies stay in the folder, and a later save finds them by their contents and
    // reuses them.
    if (!safefile::write(projectPath, bytes, safefile::Privacy::Normal, &why)) {
        written.error = QStringLiteral("Não consegui salvar o projeto \"%1\": %2.").arg(projectName(projectPath), why);
        return written;
    }
    written.ok = true;
    return written;
}

} // namespace tvx
