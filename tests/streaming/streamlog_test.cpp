#include "streaming/StreamLog.h"
#include "streaming/FFmpegLog.h"

extern "C" {
#include <libavutil/log.h>
}


#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <ctime>
#include <thread>

using tvx::StreamLog;

namespace {

QByteArray readLog()
{
    QFile f(StreamLog::fileURL());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The log writes local time, which steps back an hour where summer time
// ends; while this lives the local time is UTC, which never does.
struct LocalTimeIsUTC {
    const bool had = qEnvironmentVariableIsSet("TZ");
    const QByteArray was = qgetenv("TZ");
    LocalTimeIsUTC()
    {
        qputenv("TZ", "UTC");
        tzset();
    }
    ~LocalTimeIsUTC()
    {
        had ? qputenv("TZ", was) : qunsetenv("TZ");
        tzset();
    }
};

} // namespace

TEST(StreamLogTest, LineFormat)
{
    const QDateTime when(QDate(2026, 2, 1), QTime(9, 5, 3, 7));
    EXPECT_EQ(StreamLog::line(when, "x"), "2026-02-01 09:05:03.007  x\n");
    EXPECT_EQ(StreamLog::line(when, ""), "2026-02-01 09:05:03.007  \n");
    EXPECT_EQ(StreamLog::line(when, "a\nb ção"), QString("2026-02-01 09:05:03.007  a\nb ção\n").toUtf8());
}

TEST(StreamLogTest, AppVersion)
{
    EXPECT_EQ(StreamLog::appVersion("2.1", "57", ""), "2.1 (57)");
    EXPECT_EQ(StreamLog::appVersion("2.1", "57", "a1b2c3"), "2.1 (57, a1b2c3)");
    EXPECT_EQ(StreamLog::appVersion("", "", ""), "? (?)");
    EXPECT_TRUE(StreamLog::appVersion().startsWith("0."));
}

TEST(StreamLogTest, LivesInTheStateFolderAndIsCreatedOnFirstLine)
{
    const QString path = StreamLog::fileURL();
    EXPECT_EQ(path, qEnvironmentVariable("XDG_STATE_HOME") + "/Tavrixel/transmissao.log");
    QFile::remove(path);
    QDir(QFileInfo(path).absolutePath()).removeRecursively();
    StreamLog::log("primeira");
    StreamLog::flush();
    const QByteArray text = readLog();
    EXPECT_TRUE(text.endsWith("  primeira\n")) << text.constData();
    EXPECT_EQ(text.size(), 23 + 2 + 8 + 1);
}

// Run only as the child of TheLastLinesReachTheFileAsTheProgramEnds: logs
// and ends at once, as a program that logs while it quits.
TEST(StreamLogChild, LogsAndEnds)
{
    const QByteArray folder = qgetenv("TVX_LOG_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "run by its parent";
    qputenv("XDG_STATE_HOME", folder);
    for (int i = 0; i < 3000; ++i)
        StreamLog::log(QStringLiteral("linha %1").arg(i));
}

// Nothing logged is left behind at the end, and nothing is written after
// it, into a folder someone may be removing.
TEST(StreamLogTest, TheLastLinesReachTheFileAsTheProgramEnds)
{
    const QString folder = tvx::test::freshFolder(QStringLiteral("registro"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TVX_LOG_FOLDER"), folder);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StreamLogChild.LogsAndEnds")});
    ASSERT_TRUE(child.waitForFinished(120000));
    EXPECT_EQ(child.exitCode(), 0);
    QFile file(folder + QStringLiteral("/Tavrixel/transmissao.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3001) << "every line and a last line break";
    EXPECT_TRUE(lines[2999].endsWith("  linha 2999")) << lines[2999].constData();
}

TEST(StreamLogTest, DeletedOnlyOncePastTheLimit)
{
    const QString path = StreamLog::fileURL();
    for (qint64 size : {StreamLog::kMaxBytes, StreamLog::kMaxBytes + 1}) {
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(size, 'z'));
        }
        StreamLog::log("depois");
        StreamLog::flush();
        const qint64 now = QFileInfo(path).size();
        if (size == StreamLog::kMaxBytes)
            EXPECT_EQ(now, size + 32);
        else
            EXPECT_EQ(now, 32);
    }
}

TEST(StreamLogTest, LinesFromTwoThreadsStayWholeAndInOrder)
{
    const LocalTimeIsUTC utc;  // the times judge the order, so none may step back
    QFile::remove(StreamLog::fileURL());
    auto writer = [](const char *tag) {
        for (int i = 0; i < 500; ++i)
            StreamLog::log(QString("%1 %2").arg(tag).arg(i, 4, 10, QChar('0')));
    };
    std::thread a(writer, "A"), b(writer, "B");
    a.join();
    b.join();
    StreamLog::flush();
    const QList<QByteArray> lines = readLog().split('\n');
    ASSERT_EQ(lines.size(), 1001); // the last split piece is empty
    int nextA = 0, nextB = 0;
    QByteArray previousTime;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray &line = lines[i];
        ASSERT_EQ(line.size(), 23 + 2 + 6) << line.constData();
        ASSERT_GE(line.left(23), previousTime); // written in the order of the calls
        previousTime = line.left(23);
        const int n = line.mid(27).toInt();
        if (line[25] == 'A')
            EXPECT_EQ(n, nextA++);
        else
            EXPECT_EQ(n, nextB++);
    }
}

// Threads logging faster than the disk takes lines never grow the queue past
// its bound; every line is either in the file or counted as dropped, and the
// file says where lines were lost.
TEST(StreamLogTest, QueueIsBoundedAndDropsAreCounted)
{
    const QString path = StreamLog::fileURL();
    StreamLog::flush();
    QFile::remove(path);
    const quint64 droppedBefore = StreamLog::droppedLines();
    constexpr int threads = 4, perThread = 8000;
    std::vector<std::thread> loggers;
    for (int t = 0; t < threads; ++t)
        loggers.emplace_back([t] {
            for (int i = 0; i < perThread; ++i)
                StreamLog::log(QString("q%1").arg(t));
        });
    for (std::thread &t : loggers)
        t.join();
    StreamLog::flush();
    const quint64 dropped = StreamLog::droppedLines() - droppedBefore;
    const QByteArray text = readLog();
    const qsizetype written = text.count("  q");
    EXPECT_GT(dropped, 0u);
    EXPECT_EQ(quint64(written) + dropped, quint64(threads * perThread));
    EXPECT_TRUE(text.contains("linhas do registro perdidas"));
}

// FFmpeg's own chatter stays out of sight; its errors reach the stream log.
TEST(StreamLogTest, FFmpegSpeaksOnlyOfFailures)
{
    tvx::routeFFmpegLog();
    StreamLog::flush();
    QFile::remove(StreamLog::fileURL());
    av_log(nullptr, AV_LOG_INFO, "informação %d\n", 1);
    av_log(nullptr, AV_LOG_WARNING, "aviso %d\n", 2);
    av_log(nullptr, AV_LOG_ERROR, "falhou %d\n", 3);
    av_log(nullptr, AV_LOG_FATAL, "morreu %d\n", 4);
    StreamLog::flush();
    const QByteArray text = readLog();
    EXPECT_TRUE(text.contains("  FFmpeg: falhou 3\n")) << text.constData();
    EXPECT_TRUE(text.contains("  FFmpeg: morreu 4\n"));
    EXPECT_FALSE(text.contains("informação"));
    EXPECT_FALSE(text.contains("aviso"));
}
