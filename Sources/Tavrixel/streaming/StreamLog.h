#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

namespace tvx {

// The append-only stream log "transmissao.log". Any thread may write a line;
// the file is written on one background thread "tavrixel.streamlog".
class StreamLog final {
public:
    static constexpr qint64 kMaxBytes = 2000000;
    // Lines waiting for the disk before new ones are dropped (and counted).
    static constexpr int kMaxQueuedLines = 4096;

    // Takes the time now and returns at once.
    static void log(const QString &message);
    // Where the log lives (creates its folder).
    static QString fileURL();
    // Short version, build and commit, e.g. "0.1.0 (57, a1b2c3)".
    static QString appVersion();
    static QString appVersion(const QString &shortVersion, const QString &build, const QString &commit);

    // One line as it goes into the file.
    static QByteArray line(const QDateTime &when, const QString &message);
    // Waits until every line logged so far has been written.
    static void flush();
    // Lines dropped so far because the writer was that far behind. The file
    // says how many were lost where it happened.
    static quint64 droppedLines();

    // Who hears, on the log's thread, why the file cannot be written: once
    // when writing starts failing, again only after a line got through.
    // `owner` names the listener, for stopReporting to leave a newer one alone.
    using FailureReport = std::function<void(const QString &reason)>;
    static void reportFailuresTo(const void *owner, FailureReport report);
    static void stopReporting(const void *owner);

    StreamLog() = delete;
};

} // namespace tvx
