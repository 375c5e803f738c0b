#pragma once

#include "core/show/SavedState.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

namespace tvx {

// A project file: the whole show as pretty JSON with sorted keys, marked with
// its format and version, and beside it the folder "<name> - mídias" holding
// every media file the show uses, referred to as "@midia/<file>" so the two
// can move together.
class ProjectFile {
public:
    ProjectFile() = delete;

    static constexpr QLatin1StringView mediaPrefix{"@midia/"};
    static constexpr QLatin1StringView extension{"tavrixel"};
    static constexpr QLatin1StringView format{"br.com.tavrixel.projeto"}; // "format"
    static constexpr int formatVersion = 1;                               // "formatVersion"

    // Why `document` is not a project this program can open, or empty when
    // it is one. Files saved before the mark carry the sections every save
    // wrote ("rundown", "styles", "global") and are taken as version 1.
    static QString notAProject(const QJsonObject &document);
    // The same for the file at `path`; empty too when there is no file.
    static QString notAProjectFile(const QString &path);

    // The file's name without its extension.
    static QString projectName(const QString &projectPath);
    static QString mediaFolder(const QString &projectPath);
    // A chosen name keeps its ".tavrixel" (any case); any other gets one appended.
    static QString withProjectExtension(const QString &path);

    // Applies `transform` to every media path of a saved-state document, in a
    // fixed order. Optional paths become absent on an absent result; list
    // entries and clip paths become empty.
    using Transform = std::function<std::optional<QString>(const std::optional<QString> &)>;
    static void mapMedia(QJsonObject &document, const Transform &transform);

    // ---- opening -------------------------------------------------------
    enum class OpenError { none, unreadable, invalid, notAProject };
    struct Opened {
        std::optional<SavedState> state;
        OpenError error = OpenError::none;
        QString why;  // the reason when unreadable or not a project
    };
    // Reads and decodes a project and points its "@midia/" paths at the media
    // folder next to the file, wherever that now is.
    static Opened read(const QString &projectPath);
    static void resolveMedia(QJsonObject &document, const QString &projectPath);

    // ---- saving --------------------------------------------------------
    struct Progress {
        qint64 done = 0;   // bytes copied or compared so far
        qint64 total = 0;  // bytes of every file to copy
        QString file;      // the file being copied
    };
    using ProgressHandler = std::function<void(const Progress &)>;

    struct Written {
        bool ok = false;
        bool cancelled = false;  // stopped by a cancel: nothing was saved
        QString error;           // the operator's message when the file was not written
        QStringList failed;      // "name (reason)" of media files that could not be copied
    };
    // `state` as a project document, before its media are gathered: marked,
    // the Holyrics token emptied. Saving is ProjectSave's.
    static QJsonObject projectDocument(const SavedState &state);

    // One media copy through "<destination>.parcial", renamed when whole;
    // `copied` gets the bytes of each chunk. On failure or cancel nothing is
    // left at either name, and `why` is the reason (empty when cancelled).
    struct Copied {
        bool ok = false;
        QString why;
    };
    static Copied copyMedia(const QString &source, const QString &destination,
                            const std::function<void(qint64)> &copied, const std::atomic<bool> *cancel = nullptr);

    // A save killed during its media copy leaves its "<file>.parcial" behind,
    // hundreds of MB: removes those in the media folders of these projects
    // that have not been written to for `quietSeconds` (a copy running
    // writes every few seconds). Returns how many went.
    static int removeStalePartials(const QStringList &projectPaths, int quietSeconds = 60);

    // The name a media file gets in the media folder: its own name, unless a
    // different file already has it; then "name 2.ext", "name 3.ext"... A
    // file with the same contents is reused.
    static QString uniqueDestination(const QString &source, const QString &folder);
    static bool sameContents(const QString &a, const QString &b);
};

} // namespace tvx
