#include "window/RunningInstance.h"

#include "core/ExitWork.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <unistd.h>

namespace tvx {

namespace {

// A path longer than this does not fit a socket's address.
constexpr int longestSocketPath = 100;
// A request is one path and a line break; anything longer is not ours.
constexpr qint64 longestRequest = 64 * 1024;
// A running program whose event loop does not turn for this long is taken
// as ending: the later start waits for the folder, saying so.
constexpr qint64 longestAnswerWaitMs = 120000;

} // namespace

QString RunningInstance::socketPath(const QString &dataFolder)
{
    const QString name = QStringLiteral("tavrixel-") +
                         QString::fromLatin1(QCryptographicHash::hash(QDir::cleanPath(dataFolder).toUtf8(),
                                                                      QCryptographicHash::Sha256)
                                                 .toHex()
                                                 .left(16));
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    const QString path = runtime + "/" + name;
    if (!runtime.isEmpty() && path.size() <= longestSocketPath)
        return path;
    return QDir::tempPath() + QStringLiteral("/%1-%2").arg(name).arg(::getuid());
}

RunningInstance::RunningInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent), server_(new QLocalServer(this))
{
    const QString path = socketPath(dataFolder);
    // A program that died left its socket behind; the lock held now says
    // nobody else listens there.
    QLocalServer::removeServer(path);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    server_->listen(path);
    connect(server_, &QLocalServer::newConnection, this, &RunningInstance::take);
    // A program ended by exit() (its X server gone) leaves no socket behind.
    atExit_ = exitwork::add([server = server_] { server->close(); });
}

RunningInstance::~RunningInstance() { exitwork::remove(atExit_); }

bool RunningInstance::listening() const { return server_->isListening(); }

void RunningInstance::take()
{
    while (QLocalSocket *socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto read = [this, socket] {
            const QByteArray bytes = socket->peek(longestRequest + 1);
            const qsizetype end = bytes.indexOf('\n');
            if (end < 0 && bytes.size() <= longestRequest && socket->state() == QLocalSocket::ConnectedState)
                return;
            socket->readAll();
            if (end >= 0)
                socket->write(ending_ ? "finalizando\n" : "aberto\n");
            socket->disconnectFromServer();
            if (end < 0)
                return;
            const QString project = QString::fromUtf8(bytes.left(end));
            if (project.isEmpty() || QDir::isAbsolutePath(project))
                emit handedOver(project);
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        connect(socket, &QLocalSocket::disconnected, this, read);
        if (socket->bytesAvailable() > 0)
            read();
    }
}

RunningInstance::Answer RunningInstance::handOver(const QString &dataFolder, const QString &project, int timeoutMs)
{
    const QString path = socketPath(dataFolder);
    QElapsedTimer waited;
    waited.start();
    QLocalSocket socket;
    // The running program may be between taking its lock and opening its door.
    for (;;) {
        socket.connectToServer(path);
        if (socket.waitForConnected(timeoutMs))
            break;
        if (waited.elapsed() >= timeoutMs)
            return Answer::none;
        QThread::msleep(100);
    }
    socket.write(project.toUtf8() + '\n');
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(timeoutMs)) {
    }
    if (socket.bytesToWrite() > 0)
        return Answer::none;
    // A busy program answers once its event loop turns again; one that ends
    // before it reads the request closes the door unanswered, and a later
    // start then takes the folder it let go.
    QElapsedTimer answering;
    answering.start();
    while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState &&
           answering.elapsed() < longestAnswerWaitMs)
        socket.waitForReadyRead(1000);
    const QByteArray answer = socket.readLine().trimmed();
    socket.disconnectFromServer();
    return answer == "aberto" ? Answer::taken : Answer::ending;
}

QString RunningInstance::projectArgument(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument.isEmpty() || argument.startsWith('-'))
            continue;
        const QUrl url(argument);
        const QString path = url.isLocalFile() ? url.toLocalFile() : argument;
        return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    }
    return {};
}

} // namespace tvx
