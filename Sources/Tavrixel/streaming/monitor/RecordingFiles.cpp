/*
 * Works out the folder and file names of a recording from the settings and its start time. make()
 * takes the folder from folderFor(), looks for a name that is free for both versions, then drops
 * the version not wanted. It creates nothing on disk; shownFolder() only shapes the same folder
 * for display.
 */
#include "streaming/monitor/RecordingFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tvx {

QString RecordingFiles::folderFor(const StreamSettings &settings)
{
    // A folder of only spaces counts as not chosen; any other is returned just as stored.
    if (settings.recordFolder && !settings.recordFolder->trimmed().isEmpty())
        return *settings.recordFolder;
    QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (movies.isEmpty())
        movies = QDir::homePath();
    return movies + QStringLiteral("/Tavrixel");
}

QString RecordingFiles::shownFolder(const StreamSettings &settings)
{
    const QString folder = QDir::cleanPath(folderFor(settings));
    const QString home = QDir::cleanPath(QDir::homePath());
    // The slash matters: with home "/home/op", the folder "/home/op2/x" must not be shortened.
    if (home != QStringLiteral("/") && folder.startsWith(home + u'/'))
        return QStringLiteral("~") + folder.mid(home.size());
    return folder;
}

RecordingFiles RecordingFiles::make(const StreamSettings &settings, const QDateTime &start)
{
    RecordingFiles files;
    files.folder = folderFor(settings);
    const QString named = files.folder + QStringLiteral("/Tavrixel ")
                          + start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    const QString ext = settings.recordContainer == RecordContainer::mp4 ? QStringLiteral("mp4")
                                                                          : QStringLiteral("mov");
    // A recording started in the same second as one before it (or in the hour
    // the clocks go back) is numbered, never written over the earlier one.
    for (int n = 1;; ++n) {
        const QString stem = n == 1 ? named : named + u' ' + QString::number(n);
        files.horizontal = stem + "." + ext;
        files.vertical = stem + QStringLiteral(" vertical.") + ext;
        // Both names are tested even if only one version is recorded, so a number is never shared
        // with an earlier recording's other version. The second try ends in " 2.mov" and " 2
        // vertical.mov".
        if (!QFileInfo::exists(*files.horizontal) && !QFileInfo::exists(*files.vertical))
            break;
    }
    if (!settings.recordHorizontal)
        files.horizontal.reset();
    if (!settings.recordVertical)
        files.vertical.reset();
    return files;
}

} // namespace tvx
