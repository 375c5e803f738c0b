#include "streaming/StreamLog.h"

#include "core/SafeFile.h"
#include "core/SerialWorker.h"

#include "Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <mutex>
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
        write(text);
    }

    static void write(const QByteArray &line)
    {
        const QString path = StreamLog::fileURL();
        const QFileInfo info(path);
        if (info.exists() && info.size() > StreamLog::kMaxBytes)
            QFile::remove(path);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Append))
            file.write(line);
    }
};

Writer &writer()
{
    static Writer *w = new Writer;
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
