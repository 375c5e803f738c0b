// One program per data folder: a second start is refused while the first
// runs, and a lock left by a killed program is taken over.
#include "core/InstanceLock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <thread>

using namespace tvx;

namespace {

const char *const kChildFolder = "TVX_INSTANCE_LOCK_CHILD";

} // namespace

// Run only as the child of AProgramKilledLeavesNoLockBehind: holds the lock
// of the folder it is given, says so, and waits to be killed.
TEST(InstanceLockChild, HoldsTheLockUntilKilled)
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "only run by AProgramKilledLeavesNoLockBehind";
    QString why;
    const auto lock = InstanceLock::acquire(folder, &why);
    ASSERT_TRUE(lock) << why.toStdString();
    fputs("pronto\n", stdout);
    fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(InstanceLock, ASecondHolderIsRefusedUntilTheFirstEnds)
{
    const QString folder = test::freshFolder(QStringLiteral("dados"));
    QString why;
    auto first = InstanceLock::acquire(folder, &why);
    ASSERT_TRUE(first) << why.toStdString();
    EXPECT_TRUE(QFile::exists(folder + "/" + InstanceLock::fileName));

    qint64 holder = 0;
    EXPECT_FALSE(InstanceLock::acquire(folder, &why, &holder));
    EXPECT_EQ(holder, QCoreApplication::applicationPid());
    EXPECT_TRUE(why.startsWith(QStringLiteral("O Tavrixel já está aberto com esta pasta de dados (processo %1).")
                                   .arg(QCoreApplication::applicationPid())))
        << why.toStdString();
    EXPECT_TRUE(why.contains(folder));

    EXPECT_TRUE(InstanceLock::acquire(test::freshFolder(QStringLiteral("outros-dados")), &why))
        << "another data folder is another program's";

    first.reset();
    EXPECT_FALSE(QFile::exists(folder + "/" + InstanceLock::fileName));
    EXPECT_TRUE(InstanceLock::acquire(folder, &why)) << why.toStdString();
}

// The first program is killed (kill -9): its lock file stays, names a
// process that is gone, and the next start takes it over.
TEST(InstanceLock, AProgramKilledLeavesNoLockBehind)
{
    const QString folder = test::freshFolder(QStringLiteral("dados-morto"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildFolder, folder);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=InstanceLockChild.HoldsTheLockUntilKilled"});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray out;
    while (!out.contains("pronto") && child.state() == QProcess::Running && child.waitForReadyRead(60000))
        out += child.readAllStandardOutput();
    ASSERT_TRUE(out.contains("pronto")) << out.toStdString();

    QString why;
    qint64 holder = 0;
    EXPECT_FALSE(InstanceLock::acquire(folder, &why, &holder)) << "held by a running program";
    EXPECT_EQ(holder, child.processId());
    EXPECT_TRUE(why.contains(QStringLiteral("(processo %1)").arg(child.processId()))) << why.toStdString();

    child.kill();
    child.waitForFinished();
    ASSERT_TRUE(QFile::exists(folder + "/" + InstanceLock::fileName)) << "a killed program leaves its file";
    EXPECT_TRUE(InstanceLock::acquire(folder, &why, &holder)) << why.toStdString();
    EXPECT_EQ(holder, 0);
}

TEST(InstanceLock, AFolderThatCannotBeMadeIsNamed)
{
    const QString blocker = test::freshFolder(QStringLiteral("trava")) + "/um-arquivo";
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QString why;
    qint64 holder = -1;
    EXPECT_FALSE(InstanceLock::acquire(blocker + "/Tavrixel", &why, &holder));
    EXPECT_EQ(holder, 0) << "no program holds a folder that cannot be made";
    EXPECT_TRUE(why.startsWith(QStringLiteral("Não foi possível abrir a pasta de dados"))) << why.toStdString();
}

