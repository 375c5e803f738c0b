// The application's files on a disk that fills up: a write that does not fit
// fails with its reason and leaves the old file whole.
#include "core/SafeFile.h"
#include "core/StateStore.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

using namespace tvx;

namespace {

// A 64 KB tmpfs of its own; without root the tests say so and skip.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!disk_.mounted())
            GTEST_SKIP() << disk_.why();
    }
    QString path(const QString &name) const { return disk_.path(name); }
    void fill() { ASSERT_TRUE(disk_.fill()); }
    void freeSpace() { disk_.freeSpace(); }

    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList entries() const { return QDir(disk_.folder()).entryList(QDir::Files | QDir::Hidden); }

private:
    test::SmallDisk disk_;
};

// Sizes below, at and above the write buffers on the way: the small one is
// the state file the disk used to cut to 4,096 bytes.
TEST_F(FullDisk, AWriteThatDoesNotFitFailsAndKeepsTheOldFile)
{
    for (const qsizetype size : {qsizetype(100), qsizetype(12348), qsizetype(40000)}) {
        for (const auto privacy : {safefile::Privacy::Normal, safefile::Privacy::Secret}) {
            SCOPED_TRACE(testing::Message() << size << " bytes, privacy " << int(privacy));
            const QString file = path("estado.json");
            const QByteArray good(12348, 'g');
            QString why;
            ASSERT_TRUE(safefile::write(file, good, privacy, &why)) << why.toStdString();
            fill();

            EXPECT_FALSE(safefile::write(file, QByteArray(size, 'n'), privacy, &why));
            EXPECT_EQ(why, "disco cheio");
            EXPECT_EQ(contents(file), good);
            EXPECT_EQ(entries(), (QStringList{"enchimento", "estado.json"})) << "no temporary file is left";

            freeSpace();
            EXPECT_TRUE(safefile::write(file, QByteArray(size, 'n'), privacy, &why)) << why.toStdString();
            EXPECT_EQ(contents(file), QByteArray(size, 'n'));
            QFile::remove(file);
        }
    }
}

TEST_F(FullDisk, TheStateStoreReportsTheFailureWithItsReason)
{
    StateStore store(path("estado.json"));
    const QByteArray good(12348, '{');
    QString why;
    ASSERT_TRUE(store.writeNow(good, &why));
    fill();

    QStringList reported;
    QObject::connect(&store, &StateStore::writeFinished, [&](bool ok, const QString &error) {
        if (!ok)
            reported << error;
    });
    store.writeLater(QByteArray(2000, '['));
    ASSERT_TRUE(test::processEventsUntil([&] { return !reported.isEmpty(); }));
    EXPECT_EQ(reported, QStringList{"disco cheio"});
    EXPECT_EQ(contents(store.path()), good);
    EXPECT_EQ(store.writesDone(), 1);
}

// The mode is the file's own, whatever the process umask is, and the umask
// is never changed under the other threads that create files.
TEST(SafeFileModes, FilesAreCreatedWithTheirModeAndTheUmaskIsLeftAlone)
{
    const QString folder = test::freshFolder(QStringLiteral("modos"));
    const mode_t previous = ::umask(027);
    QString why;
    ASSERT_TRUE(safefile::write(folder + "/normal.json", "{}", safefile::Privacy::Normal, &why));
    ASSERT_TRUE(safefile::write(folder + "/segredo/chaves.json", "{}", safefile::Privacy::Secret, &why));
    const mode_t during = ::umask(previous);
    EXPECT_EQ(during, mode_t(027));

    auto mode = [](const QString &p) {
        struct stat st {};
        ::stat(QFile::encodeName(p).constData(), &st);
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode(folder + "/normal.json"), mode_t(0640));
    EXPECT_EQ(mode(folder + "/segredo/chaves.json"), mode_t(0600));
    EXPECT_EQ(mode(folder + "/segredo"), mode_t(0700));

    // A file already there keeps its mode when it is replaced.
    ::chmod(QFile::encodeName(folder + "/normal.json").constData(), 0604);
    ASSERT_TRUE(safefile::write(folder + "/normal.json", "{\"a\":1}", safefile::Privacy::Normal, &why));
    EXPECT_EQ(mode(folder + "/normal.json"), mode_t(0604));
}

// A file is read whole and in order, whether it comes in one part or in
// several read side by side (a show of megabyte texts).
TEST(SafeFileModes, AFileIsReadWholeWhateverItsSize)
{
    const QString folder = test::freshFolder(QStringLiteral("leitura"));
    for (const qint64 size : {qint64(0), qint64(1), qint64(70000), (qint64(8) << 20) * 2 + 12345}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = char((i * 131 + i / 4096) % 251);
        QString why;
        ASSERT_TRUE(safefile::write(folder + "/estado.json", bytes, safefile::Privacy::Normal, &why)) << why.toStdString();
        QByteArray read;
        bool exists = false;
        ASSERT_TRUE(safefile::read(folder + "/estado.json", &read, &exists, &why)) << why.toStdString();
        EXPECT_TRUE(exists);
        EXPECT_EQ(read.size(), size);
        EXPECT_TRUE(read == bytes) << size;
    }
    QDir(folder).removeRecursively();
}

} // namespace
