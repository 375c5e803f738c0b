#pragma once

#include "core/SerialWorker.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

// The state file "estado.json": where it lives, reading it at start, and
// encoding and writing it on the worker thread "tavrixel.salvar" (atomically,
// 0600). Writes land in the order they were asked for and never overlap, so a
// later snapshot is never overwritten by an earlier one; an earlier one still
// queued is dropped. Failures come back to
// the main thread through `writeFinished`.
namespace tvx {

class StateStore final : public QObject {
    Q_OBJECT
public:
    explicit StateStore(QString path = defaultPath(), QObject *parent = nullptr);
    ~StateStore() override;

    // "estado.json" in the application data folder. Worked out on every use;
    // the folder itself is made by each write, so a folder removed while the
    // program runs comes back at the next write.
    static QString defaultPath();
    QString path() const { return path_; }

    // Keeps an unreadable file as a dated copy beside it so it is never
    // overwritten, and returns the Portuguese text for the operator. When the
    // copy cannot be made, writing the state file is refused from then on.
    QString setAside();
    bool writesRefused() const { return refused_; }

    // What a write puts in the file, worked out on the worker: a show of
    // megabyte texts takes seconds to encode, so the caller hands over a
    // snapshot of its own, never the live records.
    using Encoding = std::function<QByteArray()>;

    // Queues a write and returns at once. A queued write not yet begun is
    // dropped when a later one is asked for.
    void writeLater(Encoding encode);
    void writeLater(const QByteArray &bytes);
    // Writes after every queued write and waits for it; false with a
    // Portuguese reason when it failed.
    bool writeNow(Encoding encode, QString *error);
    bool writeNow(const QByteArray &bytes, QString *error);
    // Waits until every queued write is done.
    void drain();
    int writesDone() const { return writesDone_.load(); }

signals:
    // On the main thread, after each write.
    void writeFinished(bool ok, const QString &error);

private:
    bool writeOnWorker(const Encoding &encode, QString *error);

    QString path_;
    std::atomic<bool> refused_{false};
    std::atomic<int> writesDone_{0};
    std::atomic<int> asked_{0};  // writes asked for; the last one asked is never dropped
    SerialWorker worker_; // last: its thread ends before the fields its writes use
};

} // namespace tvx
