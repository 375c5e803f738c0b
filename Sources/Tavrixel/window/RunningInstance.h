#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;

namespace tvx {

// One program per data folder, and a door to it: a later start of the same
// folder (a project double-clicked in the file manager, the menu entry once
// more) hands the running program its project, or nothing to bring the
// window forward, and ends without a word. The door is a local socket in
// the user's runtime folder, named after the data folder.
class RunningInstance final : public QObject {
    Q_OBJECT
public:
    // Opens the door; only the holder of the data folder's lock does.
    explicit RunningInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~RunningInstance() override;
    bool listening() const;

    // Hands `project` (an absolute path, or empty) to the program running
    // with `dataFolder`. False when no door answered within `timeoutMs`.
    static bool handOver(const QString &dataFolder, const QString &project, int timeoutMs = 5000);
    // The project named on the command line (arguments without the
    // program's name), as an absolute path; empty when none is named.
    static QString projectArgument(const QStringList &arguments);
    static QString socketPath(const QString &dataFolder);

signals:
    // A later start came; `project` empty when it named none.
    void handedOver(const QString &project);

private:
    void take();

    QLocalServer *server_;
};

} // namespace tvx
