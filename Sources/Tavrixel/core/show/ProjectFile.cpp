/*
 * Turns project files on disk into show state, and supplies the steps a save is built from.
 * Opening runs from `read` through `opened`: the bytes are parsed, `notAProject` checks the mark,
 * `resolveMedia` makes the stored media paths absolute, and only then is the state decoded. Both
 * directions share `mapMedia`, which walks the document's media paths and lets a callback collect,
 * replace or drop them. For a save, ProjectSave takes the document from `projectDocument`, picks
 * names with `uniqueDestination` and copies with `copyMedia`. The class keeps no state between
 * calls; failures come back as values holding a reason.
 */
#include "core/show/ProjectFile.h"

#include "core/FileError.h"
#include "core/LongTexts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cerrno>

namespace tvx {

namespace {
// `notAProject` reads these keys and `projectDocument` writes them, so a change here makes the
// projects already saved unrecognisable.
constexpr QLatin1StringView kFormatKey("format");
constexpr QLatin1StringView kVersionKey("formatVersion");
} // namespace

QString ProjectFile::projectName(const QString &projectPath)
{
    // Only the last suffix goes: "final.2.tavrixel" gives "final.2".
    return QFileInfo(projectPath).completeBaseName();
}

QString ProjectFile::mediaFolder(const QString &projectPath)
{
    // The folder is derived from the file's name and is not stored in the project, so a project
    // renamed on its own looks for its media in a different folder.
    const QFileInfo info(projectPath);
    return info.absolutePath() + "/" + info.completeBaseName() + QStringLiteral(" - mídias");
}

QString ProjectFile::withProjectExtension(const QString &path)
{
    // The suffix is what follows the last dot: "Final.TAVRIXEL" is returned untouched, while
    // "jogo.v2" becomes "jogo.v2.tavrixel".
    return QFileInfo(path).suffix().toLower() == extension ? path : path + "." + extension;
}

// MARK: - Media paths

namespace {

using Transform = ProjectFile::Transform;

// Runs `edit` on the object found by following `keys` from `root`; nothing
// when a level is missing or not an object.
void editObject(QJsonObject &root, QStringList keys, const std::function<void(QJsonObject &)> &edit)
{
    // The recursion ends here: with every key consumed, `root` is the object that was looked for.
    if (keys.isEmpty()) {
        edit(root);
        return;
    }
    const QString key = keys.takeFirst();
    if (!root.value(key).isObject())
        return;
    // `toObject` gives a copy, so the edited child has to be inserted again at each level on the
    // way back up; without that the edit would be lost.
    QJsonObject child = root.value(key).toObject();
    editObject(child, keys, edit);
    root.insert(key, child);
}

// A long text lifted out of the document is mapped as the text it stands for.
QString textOf(const QJsonValue &v)
{
    QString text = v.toString();
    LongTexts::restore(text);
    return text;
}

void mapOptional(QJsonObject &object, const QString &key, const Transform &t)
{
    // An absent or null value reaches the transform as nullopt, so it may supply a path where
    // there was none. A value of another type, such as a number, is left as it is.
    const QJsonValue v = object.value(key);
    if (!v.isUndefined() && !v.isNull() && !v.isString())
        return;
    const std::optional<QString> result = t(v.isString() ? std::optional<QString>(textOf(v)) : std::nullopt);
    if (result)
        object.insert(key, *result);
    else
        object.remove(key);
}

QString mapped(const QString &path, const Transform &t)
{
    // A list entry cannot become absent without shifting those after it, so a nullopt result is
    // stored as an empty string and the list keeps its length.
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
        // Elements come out as copies too: the clip goes back into the list, and the list into the
        // object, for the change to count.
        QJsonObject clip = list[i].toObject();
        if (clip.value(QStringLiteral("path")).isString())
            clip.insert(QStringLiteral("path"), mapped(textOf(clip.value(QStringLiteral("path"))), t));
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
            list[i] = mapped(textOf(list[i]), t);
    object.insert(listKey, list);
}

} // namespace

void ProjectFile::mapMedia(QJsonObject &s, const Transform &t)
{
    // ProjectSave collects its sources through this walk and rewrites them through it again. A
    // media path missing here would be neither copied on saving nor resolved on opening.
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
    // "church" is fetched afresh, after the countdown and offering edits were written back, so
    // inserting it again keeps them.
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

QString ProjectFile::notAProject(const QJsonObject &document)
{
    // With neither key present, the three sections decide. A single key is enough to require the
    // whole mark, so a document with a version but no format is refused.
    if (!document.contains(kFormatKey) && !document.contains(kVersionKey)) {
        const bool earlierSave = document.value("rundown").isArray() && document.value("styles").isArray()
                                 && document.value("global").isObject();
        return earlierSave ? QString() : QStringLiteral("não tem a marca de projeto do Tavrixel");
    }
    if (document.value(kFormatKey).toString() != format)
        return QStringLiteral("não tem a marca de projeto do Tavrixel");
    // `toInt(0)` gives 0 for a missing version, a string or a fraction such as 1.5, so all of
    // these fall under the minimum of 1. With `formatVersion` at 1, a 2 is reported as newer.
    const int version = document.value(kVersionKey).toInt(0);
    if (version < 1)
        return QStringLiteral("a versão do formato de projeto não é válida");
    if (version > formatVersion)
        return QStringLiteral("foi salvo por uma versão mais nova do Tavrixel (formato %1)").arg(version);
    return QString();
}

QString ProjectFile::notAProjectFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return QString();
    // A file that exists but can't be read gives a reason, so ProjectSave, which asks this before
    // writing, leaves it alone.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("não pôde ser lido");
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return QStringLiteral("não é um projeto do Tavrixel");
    return notAProject(document.object());
}

void ProjectFile::resolveMedia(QJsonObject &document, const QString &projectPath)
{
    const QString folder = mediaFolder(projectPath);
    mapMedia(document, [&](const std::optional<QString> &p) -> std::optional<QString> {
        // For "/shows/final.tavrixel", "@midia/gol.mp3" becomes "/shows/final - mídias/gol.mp3".
        // Paths without the prefix, and absent ones, pass through unchanged.
        if (p && p->startsWith(mediaPrefix))
            return folder + "/" + p->mid(mediaPrefix.size());
        return p;
    });
}

namespace {

ProjectFile::Opened opened(const QByteArray &bytes, const QString &projectPath)
{
    ProjectFile::Opened opened;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        opened.error = ProjectFile::OpenError::invalid;
        return opened;
    }
    QJsonObject object = document.object();
    // The mark is checked before any path is touched or state decoded, so a refused document
    // returns with `state` empty and `why` filled.
    opened.why = ProjectFile::notAProject(object);
    if (!opened.why.isEmpty()) {
        opened.error = ProjectFile::OpenError::notAProject;
        return opened;
    }
    ProjectFile::resolveMedia(object, projectPath);
    opened.state = SavedState::fromJson(object);
    return opened;
}

} // namespace

ProjectFile::Opened ProjectFile::read(const QString &projectPath)
{
    QFile file(projectPath);
    const bool readable = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = readable ? file.readAll() : QByteArray();
    // The error is checked after `readAll` as well, since a read that fails midway would otherwise
    // hand on truncated bytes as if they were the file.
    if (!readable || file.error() != QFileDevice::NoError) {
        const int err = errno;
        Opened unreadable;
        unreadable.error = OpenError::unreadable;
        unreadable.why = fileerror::reason(projectPath, fileerror::Access::read, err);
        return unreadable;
    }
    // Its long texts are lifted out first, as a state file's are; a lifted
    // text no reader took back sends it to the whole reading.
    LongTexts texts(bytes);
    if (!texts.empty()) {
        Opened lifted;
        {
            // `reading` lives exactly as long as this decoding, during which `textOf` restores
            // lifted paths. Any failure here falls through to the untouched bytes, so the error
            // reported comes from the full document.
            const LongTexts::Reading reading(texts);
            lifted = opened(texts.document(), projectPath);
        }
        if (lifted.state && texts.allTaken())
            return lifted;
    }
    return opened(bytes, projectPath);
}

// MARK: - Saving

bool ProjectFile::sameContents(const QString &a, const QString &b)
{
    // Sizes are compared first, so files of different length are never read. A file that can't be
    // opened counts as different.
    QFile fa(a), fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size())
        return false;
    constexpr qint64 chunk = 1024 * 1024;
    while (!fa.atEnd()) {
        const QByteArray ca = fa.read(chunk), cb = fb.read(chunk);
        // An empty chunk before the end means a read failed; returning here also keeps the loop
        // from spinning. Two empty files skip the loop and count as equal.
        if (ca != cb || ca.isEmpty())
            return false;
    }
    return fb.atEnd();
}

QString ProjectFile::uniqueDestination(const QString &source, const QString &folder)
{
    const QFileInfo info(source);
    const QString base = info.completeBaseName(), suffix = info.suffix();
    QString candidate = folder + "/" + info.fileName();
    // The plain name is tried first. If "gol.mp3" holds other contents, "gol 2.mp3" is next, then
    // "gol 3.mp3". The returned path may already exist, which is how ProjectSave knows that
    // nothing needs copying.
    for (int n = 2;; ++n) {
        if (!QFileInfo::exists(candidate) || sameContents(candidate, source))
            return candidate;
        candidate = folder + "/" + base + " " + QString::number(n) + (suffix.isEmpty() ? QString() : "." + suffix);
    }
}

int ProjectFile::removeStalePartials(const QStringList &projectPaths, int quietSeconds)
{
    // With 60 seconds at 12:00:00, a partial last written at 11:59:30 stays and one from 11:58:50
    // goes. Too short a limit could remove the partial of a copy still running.
    const QDateTime quietSince = QDateTime::currentDateTimeUtc().addSecs(-quietSeconds);
    int removed = 0;
    QSet<QString> seen;
    for (const QString &project : projectPaths) {
        const QString folder = mediaFolder(project);
        if (project.isEmpty() || seen.contains(folder))
            continue;
        seen.insert(folder);
        const QFileInfoList partials =
            QDir(folder).entryInfoList({QStringLiteral("*.parcial")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        for (const QFileInfo &partial : partials)
            if (partial.lastModified().toUTC() < quietSince && QFile::remove(partial.absoluteFilePath()))
                ++removed;
    }
    return removed;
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
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const int err = errno;
        return {false, fileerror::reason(partial, fileerror::Access::write, err)};
    }
    // Closes before removing, because some platforms refuse to delete an open file. An empty `why`
    // is what marks a cancel.
    auto fail = [&](const QString &why) {
        out.close();
        QFile::remove(partial);
        return Copied{false, why};
    };
    constexpr qint64 chunk = 4 * 1024 * 1024;
    // The cancel flag is looked at once per chunk: a 10 MiB file goes as 4, 4 and 2 MiB, with a
    // chance to stop before each.
    while (!in.atEnd()) {
        if (cancel && cancel->load())
            return fail(QString());
        const QByteArray bytes = in.read(chunk);
        if (bytes.isEmpty()) {
            // `errno` is saved at once, before another call can overwrite it.
            const int err = errno;
            return fail(fileerror::reason(source, fileerror::Access::read, err));
        }
        // Flushing each chunk brings out a full disk here, before `copied` counts those bytes as
        // done.
        if (out.write(bytes) != bytes.size() || !out.flush()) {
            const int err = errno;
            return fail(fileerror::reason(partial, fileerror::Access::write, err));
        }
        copied(bytes.size());
    }
    // Closing can still report a write error, so it is checked before the rename gives the file
    // its final name.
    out.close();
    if (out.error() != QFileDevice::NoError) {
        const int err = errno;
        return fail(fileerror::reason(partial, fileerror::Access::write, err));
    }
    // `QFile::rename` does not overwrite: if something took the destination during the copy, this
    // fails and the partial is removed.
    if (!QFile::rename(partial, destination)) {
        const int err = errno;
        return fail(fileerror::reason(destination, fileerror::Access::write, err));
    }
    return {true, QString()};
}

QJsonObject ProjectFile::projectDocument(const SavedState &state)
{
    // Rewritten in the document, so sections still kept as plain JSON and
    // those with records of their own are handled alike.
    QJsonObject document = state.toJson();
    // Only the document loses the token; `state` keeps it. Without a "holyrics" section nothing is
    // added.
    editObject(document, {"church", "holyrics"}, [](QJsonObject &o) { o.insert("token", QString()); });
    document.insert(kFormatKey, format);
    document.insert(kVersionKey, formatVersion);
    return document;
}

} // namespace tvx
