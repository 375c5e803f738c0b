#include "TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QThread>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <random>
#include <set>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tvx::test {

QString scratchHome()
{
    const QString home = qEnvironmentVariable("TVX_TEST_HOME");
    if (!home.isEmpty())
        return home;
    // A bench has no test main to make a home: without one, fresh folders
    // would land in the working folder (often /) and stay there.
    static QTemporaryDir own(QDir::tempPath() + "/tavrixel-bench-XXXXXX");
    return own.path();
}

QString freshFolder(const QString &name)
{
    // A short name: a program's door (a unix socket, at most 108 bytes) lies
    // in a runtime folder made below one of these, maybe in a child's home.
    QByteArray path = QFile::encodeName(scratchHome() + "/" + name + "-XXXXXX");
    if (!::mkdtemp(path.data()))
        qFatal("cannot make a folder in the scratch home: %s", path.constData());
    return QFile::decodeName(path);
}

QString sourceDir()
{
    return qEnvironmentVariable("TVX_SOURCE_DIR", QStringLiteral(TVX_TEST_SOURCE_DIR));
}

QString findProgram(const QString &name)
{
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {"/usr/sbin", "/sbin", "/usr/bin"});
    return found;
}

namespace {

// Binds `port` (0: the kernel's pick) on every address, IPv6 and IPv4,
// without address reuse, and lets it go: the port then had no socket at all,
// not even a client's. The port bound, or 0.
quint16 bindOnEveryAddress(quint16 port)
{
    int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        const int no = 0;
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
        sockaddr_in6 any{};
        any.sin6_family = AF_INET6;
        any.sin6_addr = in6addr_any;
        any.sin6_port = htons(port);
        if (::bind(fd, reinterpret_cast<sockaddr *>(&any), sizeof any) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        any.sin_port = htons(port);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&any), sizeof any) != 0) {
            if (fd >= 0)
                ::close(fd);
            return 0;
        }
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
    ::close(fd);
    return bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port)
                                       : ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
}

// The first port of the range the kernel takes clients' own ports and binds
// to port 0 from.
int ephemeralLow()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    bool ok = false;
    const int low = range.open(QIODevice::ReadOnly) ? QString::fromLatin1(range.readAll()).simplified().section(' ', 0, 0).toInt(&ok) : 0;
    return ok ? low : 32768;
}

} // namespace

quint16 freeLoopbackPort()
{
    // Picked below the kernel's own range: a port from that range, free when
    // asked, may become a client connection's own port or another test's
    // bind to port 0 before the server binds it, and under a full parallel
    // run that happened to several starts in a row. Below it only another
    // test's pick can land, which the random pick and the ports this process
    // already gave make rare.
    static std::mutex lock;
    static std::set<quint16> given;
    static std::mt19937 random{std::random_device{}()};
    const int to = ephemeralLow() - 1;
    const int from = std::max(1024, to / 2);
    std::lock_guard guard(lock);
    if (to - from >= 1000) {
        std::uniform_int_distribution<int> pick(from, to);
        for (int attempt = 0; attempt < 200; ++attempt) {
            const auto port = quint16(pick(random));
            if (!given.contains(port) && bindOnEveryAddress(port) == port) {
                given.insert(port);
                return port;
            }
        }
    }
    return bindOnEveryAddress(0);
}

bool processEventsUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(2);
    }
    return true;
}

} // namespace tvx::test

namespace tvx::test {

BlockingFile::BlockingFile(const QString &path) : path_(path)
{
    ::mkfifo(QFile::encodeName(path).constData(), 0600);
}

BlockingFile::~BlockingFile()
{
    release(0);
    QFile::remove(path_);
}

bool BlockingFile::waitForReader(int ms)
{
    QElapsedTimer waited;
    waited.start();
    while (writer_ < 0 && waited.elapsed() < ms) {
        writer_ = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
        if (writer_ < 0)
            QThread::usleep(500);
    }
    return writer_ >= 0;
}

void BlockingFile::release(int ms)
{
    if (writer_ >= 0)
        ::close(std::exchange(writer_, -1));
    // A writer that opens and closes at once gives a reader its end of file;
    // a non-blocking open only succeeds while a reader is there. Readers
    // coming back within a moment of the first are let go too.
    QElapsedTimer waited;
    waited.start();
    qint64 until = ms;
    for (;;) {
        const int fd = ::open(QFile::encodeName(path_).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
            until = std::min<qint64>(until, waited.elapsed() + 100);
        }
        if (waited.elapsed() >= until)
            return;
        QThread::usleep(500);
    }
}

QStringList threadNames()
{
    QStringList names;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/") + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromUtf8(comm.readAll()).trimmed();
    }
    return names;
}

bool forgetWindowSettings()
{
    QSettings store;
    for (const QString &key : store.allKeys())
        if (key.startsWith(QLatin1String("tvx.")) || key.startsWith(QLatin1String("inspetor.")))
            store.remove(key);
    return true;
}

} // namespace tvx::test
