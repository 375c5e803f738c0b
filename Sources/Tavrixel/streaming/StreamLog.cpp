#include "streaming/StreamLog.h"

#include "core/SafeFile.h"

#include "Version.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace tvx {

namespace {

// The writer outlives every caller: it is never destroyed, so a line logged
// while the program quits cannot touch a dead queue.
struct Writer {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    struct Entry {
        QDateTime when;
        QString message;
    };
    std::deque<Entry> lines;
    bool busy = false;
    quint64 dropped = 0;
    quint64 unreported = 0; // dropped since the file last said so

    Writer()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        // Thread names are limited to 15 characters.
        pthread_setname_np(pthread_self(), QByteArray("tavrixel.streamlog").left(15).constData());
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return !lines.empty(); });
            Entry entry = std::move(lines.front());
            lines.pop_front();
            const quint64 lost = std::exchange(unreported, 0);
            busy = true;
            lock.unlock();
            QByteArray text;
            if (lost > 0)
                text = StreamLog::line(entry.when, QString::number(lost) +
                                                       " linhas do registro perdidas (gravação do registro atrasada)");
            text += StreamLog::line(entry.when, entry.message);
            write(text);
            lock.lock();
            busy = false;
            if (lines.empty())
                idle.notify_all();
        }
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
    {
        // The time is taken in the same step that fixes the line's place, so
        // times in the file never go backwards.
        std::lock_guard lock(w.mutex);
        if (int(w.lines.size()) >= kMaxQueuedLines) {
            ++w.dropped;
            ++w.unreported;
            return;
        }
        w.lines.push_back({QDateTime::currentDateTime(), message});
    }
    w.wake.notify_one();
}

quint64 StreamLog::droppedLines()
{
    Writer &w = writer();
    std::lock_guard lock(w.mutex);
    return w.dropped;
}

void StreamLog::flush()
{
    Writer &w = writer();
    std::unique_lock lock(w.mutex);
    w.idle.wait(lock, [&w] { return w.lines.empty() && !w.busy; });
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
