#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace tvx {

// One program per data folder, and a door to it: a later start of the same
// folder (a project double-clicked in the file manager, the menu entry once
// more) hands the running program its project, or nothing to bring the
// window forward, and ends without a word. A program that is ending (its
// recordings still reaching their files) answers so, and the later start
// waits for it, saying why. The door is a local socket in the user's
// runtime folder, named after the data folder.
class RunningInstance final : public QObject {
    Q_OBJECT
public:
    // Opens the door; only the holder of the data folder's lock does.
    explicit RunningInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~RunningInstance() override;
    bool listening() const;
    // The program is ending: later starts are told to wait for it.
    void setEnding() { ending_ = true; }

    enum class Answer { taken, ending, none };
    // Hands `project` (an absolute path, or empty) to the program running
    // with `dataFolder`: `taken`, or `ending` when that program is ending
    // (or ended before it answered); `none` when no door opened within
    // `timeoutMs`.
    static Answer handOver(const QString &dataFolder, const QString &project, int timeoutMs = 5000);
    // The project named on the command line (arguments without the
    // program's name), as an absolute path; empty when none is named.
    static QString projectArgument(const QStringList &arguments);
    static QString socketPath(const QString &dataFolder);

signals:
    // A later start came; `project` empty when it named none. Also while
    // ending, when the project is not taken.
    void handedOver(const QString &project);

private:
    void take();

    QLocalServer *server_;
    bool ending_ = false;
    unsigned long long atExit_ = 0;
};

} // namespace tvx
