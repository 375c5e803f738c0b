#include "streaming/StreamLog.h"

#include "core/FileError.h"
#include "core/SafeFile.h"
#include "core/SerialWorker.h"

#include "Version.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tvx {

namespace {

// The writer outlives every caller: it is never destroyed, so a line logged
// while the program quits cannot touch a dead queue.
struct Writer {
    // Fixes each line's time and place in one step; taken before the worker's lock.
    std::mutex mutex;
    quint64 dropped = 0;    // guarded by mutex
    quint64 unreported = 0; // guarded by mutex: dropped since the file last said so
    // The listener; its lock is held while it is told, so it never hears
    // after stopReporting has returned.
    std::mutex reportMutex;
    const void *owner = nullptr;         // guarded by reportMutex
    StreamLog::FailureReport report;     // guarded by reportMutex
    bool failing = false;                // the worker's thread only
    SerialWorker worker{QStringLiteral("tavrixel.streamlog")};

    void writeLine(const QDateTime &when, const QString &message)
    {
        quint64 lost;
        {
            std::lock_guard lock(mutex);
            lost = std::exchange(unreported, 0);
        }
        QByteArray text;
        if (lost > 0)
            text = StreamLog::line(when, QString::number(lost) +
                                             " linhas do registro perdidas (gravação do registro atrasada)");
        text += StreamLog::line(when, message);
        const QString path = StreamLog::fileURL();
        const int err = append(path, text);
        const bool wasFailing = std::exchange(failing, err != 0);
        if (err == 0 || wasFailing)
            return;
        const QString reason = fileerror::reason(path, fileerror::Access::write, err);
        std::lock_guard lock(reportMutex);
        if (report)
            report(reason);
    }

    // Appends whole lines or nothing: a line cut by a full disk is taken
    // back off. Returns the errno of the failure, 0 when written.
    static int append(const QString &path, const QByteArray &text)
    {
        const QFileInfo info(path);
        if (info.exists() && info.size() > StreamLog::kMaxBytes)
            QFile::remove(path);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0)
            return errno;
        struct stat before {};
        ::fstat(fd, &before);
        const char *at = text.constData();
        qint64 left = text.size();
        int err = 0;
        while (left > 0 && err == 0) {
            const ssize_t n = ::write(fd, at, size_t(left));
            if (n > 0) {
                at += n;
                left -= n;
            } else if (n == 0 || errno != EINTR) {
                err = n == 0 ? ENOSPC : errno;
            }
        }
        if (err != 0 && ::ftruncate(fd, before.st_size) != 0)
            qWarning("transmissao.log: a linha cortada ficou no arquivo");
        ::close(fd);
        return err;
    }
};

Writer &writer()
{
    // Lines logged as the program ends (after the quit's own flush, from a
    // window or an engine going) reach the file before the application
    // object goes; at exit the worker would leave them.
    static Writer *w = [] {
        auto *made = new Writer;
        qAddPostRoutine(&StreamLog::flush);
        return made;
    }();
    return *w;
}

} // namespace

QByteArray StreamLog::line(const QDateTime &when, const QString &message)
{
    return (when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + "  " + message + "\n").toUtf8();
}

void StreamLog::log(const QString &message)
{
    Writer &w = writer();
    // The time is taken in the same step that fixes the line's place, so
    // times in the file never go backwards.
    std::lock_guard lock(w.mutex);
    const QDateTime when = QDateTime::currentDateTime();
    if (!w.worker.tryPost([&w, when, message] { w.writeLine(when, message); }, kMaxQueuedLines)) {
        ++w.dropped;
        ++w.unreported;
    }
}

quint64 StreamLog::droppedLines()
{
    Writer &w = writer();
    std::lock_guard lock(w.mutex);
    return w.dropped;
}

void StreamLog::reportFailuresTo(const void *owner, FailureReport report)
{
    Writer &w = writer();
    std::lock_guard lock(w.reportMutex);
    w.owner = owner;
    w.report = std::move(report);
}

void StreamLog::stopReporting(const void *owner)
{
    Writer &w = writer();
    std::lock_guard lock(w.reportMutex);
    if (w.owner != owner)
        return;
    w.owner = nullptr;
    w.report = nullptr;
}

void StreamLog::flush()
{
    writer().worker.waitIdle();
}

QString StreamLog::fileURL()
{
    const QString folder = safefile::appStateFolder();
    QDir().mkpath(folder);
    return folder + "/transmissao.log";
}

QString StreamLog::appVersion(const QString &shortVersion, const QString &build, const QString &commit)
{
    const QString v = shortVersion.isEmpty() ? QStringLiteral("?") : shortVersion;
    const QString b = build.isEmpty() ? QStringLiteral("?") : build;
    return commit.isEmpty() ? v + " (" + b + ")" : v + " (" + b + ", " + commit + ")";
}

QString StreamLog::appVersion()
{
    return appVersion(QString::fromUtf8(version::shortVersion), QString::fromUtf8(version::buildNumber),
                      QString::fromUtf8(version::commit));
}

} // namespace tvx
