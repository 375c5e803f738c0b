/*
 * Checks how stream keys are kept in a JSON file under XDG_DATA_HOME: saving and loading, file
 * permissions, damaged content and failed writes. The fixture empties the real path that
 * StreamKeys::url() gives, and the tests then plant raw bytes there or go through save and load.
 * All of them share that one path and the environment variable behind it, so a test that changes
 * the variable has to put it back.
 */
#include "streaming/StreamKeys.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>

using tvx::StreamKeys;

namespace {

const QString kA = "0F8FAD5B-D9CB-469F-A165-70867728950E";
const QString kB = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";

// Plants file content without going through save. A failed ASSERT here leaves this helper but not
// the calling test.
void writeRaw(const QByteArray &bytes)
{
    QFile f(StreamKeys::url());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Gives the permission bits alone, without the file type, or -1 when the path can't be read.
int mode(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

class StreamKeysTest : public ::testing::Test {
protected:
    // The wildcard also catches copies set aside by an earlier test, which would upset the count
    // of such copies.
    void SetUp() override
    {
        QFile::remove(StreamKeys::url());
        for (const QString &f : QDir(QFileInfo(StreamKeys::url()).absolutePath()).entryList({"chaves-transmissao.json*"}))
            QFile::remove(QFileInfo(StreamKeys::url()).absolutePath() + "/" + f);
    }
};

} // namespace

TEST_F(StreamKeysTest, NoFileUntilTheFirstSave)
{
    QString problem;
    EXPECT_TRUE(StreamKeys::load(&problem).isEmpty());
    EXPECT_TRUE(problem.isEmpty());
    EXPECT_FALSE(QFile::exists(StreamKeys::url()));
    EXPECT_TRUE(QDir(QFileInfo(StreamKeys::url()).absolutePath()).exists());
    EXPECT_EQ(StreamKeys::url(), qEnvironmentVariable("XDG_DATA_HOME") + "/Tavrixel/chaves-transmissao.json");
}

TEST_F(StreamKeysTest, SaveAndLoadRoundTripPrivately)
{
    writeRaw("{}");
    // Qt uses one hex digit each for owner, user, group and other; 7 is read, write and execute.
    QFile::setPermissions(StreamKeys::url(), QFileDevice::Permissions(0x7777)); // wide open before
    QString error;
    ASSERT_TRUE(StreamKeys::save({{kA, "live_abc"}, {kB, ""}}, &error)) << error.toStdString();
    EXPECT_EQ(mode(StreamKeys::url()), 0600);
    EXPECT_EQ(mode(QFileInfo(StreamKeys::url()).absolutePath()), 0700);
    const auto keys = StreamKeys::load();
    EXPECT_EQ(keys.value(kA), "live_abc");
    // value() returns an empty string for a missing member too, so membership is checked first.
    ASSERT_TRUE(keys.contains(kB)); // an empty key stays a member
    EXPECT_EQ(keys.value(kB), "");

    // Removing one destination's member keeps the other.
    auto less = keys;
    less.remove(kA);
    // Save replaces the whole set instead of merging, which is how a member gets removed.
    ASSERT_TRUE(StreamKeys::save(less));
    EXPECT_EQ(StreamKeys::load().keys(), QStringList{kB});
}

TEST_F(StreamKeysTest, OneBadMemberLosesOnlyItself)
{
    // The number under kB and the null under "x" are dropped, which leaves one entry.
    writeRaw(QString(R"({"%1": "k1", "%2": 5, "x": null})").arg(kA, kB).toUtf8());
    const auto keys = StreamKeys::load();
    EXPECT_EQ(keys.size(), 1);
    EXPECT_EQ(keys.value(kA), "k1");
}

TEST_F(StreamKeysTest, UnreadableFileIsSetAsideNotOverwritten)
{
    // An array, a bare number, and an object without its closing brace.
    for (const QByteArray &bad : {QByteArray("[1,2]"), QByteArray("42"), QByteArray("{\"a\": \"b\"")}) {
        // Clears the copy set aside in the previous round, so that exactly one is found below.
        SetUp();
        writeRaw(bad);
        QString problem;
        EXPECT_TRUE(StreamKeys::load(&problem).isEmpty());
        EXPECT_TRUE(problem.contains("danificado")) << problem.toStdString();
        // The message must not quote the file, whose values are keys.
        EXPECT_FALSE(problem.contains("\"b\""));
        const QStringList aside = QDir(QFileInfo(StreamKeys::url()).absolutePath()).entryList({"chaves-transmissao.json.ilegivel-*"});
        ASSERT_EQ(aside.size(), 1);
        QFile kept(QFileInfo(StreamKeys::url()).absolutePath() + "/" + aside[0]);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bad);
    }
}

TEST_F(StreamKeysTest, FailedWriteIsReported)
{
    // A data folder that cannot be made (a file stands in its place) makes
    // the write fail, whatever the user's rights.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    const QString blocked = QString::fromUtf8(saved) + "/blocked";
    QDir().mkpath(blocked);
    // The unnamed QFile closes at the end of the statement and leaves an empty file where the
    // folder would go.
    QFile(blocked + "/Tavrixel").open(QIODevice::WriteOnly);
    qputenv("XDG_DATA_HOME", blocked.toUtf8());
    QString error;
    // The result is held back until the variable is restored, so the later checks and tests see
    // the usual folder.
    const bool ok = StreamKeys::save({{kA, "segredo"}}, &error);
    qputenv("XDG_DATA_HOME", saved);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains("segredo"));
}
