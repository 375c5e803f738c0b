#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

namespace {

// A test program started by another (a child killed on purpose, or one that
// ends without its exit) never removes its own home: it makes it inside its
// parent's, which the parent removes. The name stays short for the doors
// (unix sockets) in its runtime folder.
QString homeTemplate()
{
    const QString parent = qEnvironmentVariable("TVX_TEST_HOME");
    if (!parent.isEmpty() && QDir(parent).exists())
        return parent + "/filho-XXXXXX";
    return QDir::tempPath() + "/tavrixel-test-XXXXXX";
}

// Names the program in its home: a home left behind then says whose it was.
void signHome(const QString &home, int argc, char **argv)
{
    QFile sign(home + "/test-program");
    if (!sign.open(QIODevice::WriteOnly))
        return;
    for (int i = 0; i < argc; ++i)
        sign.write(QByteArray(argv[i]) + (i + 1 < argc ? " " : "\n"));
    sign.write("pid " + QByteArray::number(QCoreApplication::applicationPid()) + "\n");
}

// Something on its way out (a child, a last write) may still add to the home
// as the program ends: a few tries let it finish; what stays is named.
void removeHome(QTemporaryDir &home)
{
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (home.remove())
            return;
        QThread::msleep(50);
    }
    fprintf(stderr, "test main: the home %s could not be removed\n", qPrintable(home.path()));
}

} // namespace

// Every test program runs in a private home with its own XDG folders, and
// headless unless a display was asked for.
int main(int argc, char **argv)
{
    // The program takes its hard limit of open files as it starts; its tests
    // do the same, whoever runs them (a desktop session's soft limit is
    // often 1024, where root's may be far higher).
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    QTemporaryDir home(homeTemplate());
    signHome(home.path(), argc, argv);
    const QByteArray root = home.path().toUtf8();
    for (const char *sub : {"data", "config", "state", "cache", "runtime"})
        QDir().mkpath(home.path() + "/" + sub);
    qputenv("TVX_TEST_HOME", root);
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_STATE_HOME", root + "/state");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    QFile::setPermissions(home.path() + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", root + "/runtime");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (qEnvironmentVariableIsEmpty("TVX_SOURCE_DIR"))
        qputenv("TVX_SOURCE_DIR", TVX_TEST_SOURCE_DIR);
    if (qEnvironmentVariableIsEmpty("TVX_BINARY_DIR"))
        qputenv("TVX_BINARY_DIR", TVX_TEST_BINARY_DIR);

    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setOrganizationName("Tavrixel");
        QApplication::setApplicationName("Tavrixel");
        ::testing::InitGoogleTest(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    removeHome(home);
    return status;
}
