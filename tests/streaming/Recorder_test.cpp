#include <gtest/gtest.h>

#include "HeldOpening.h"
#include "MediaCheck.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"
#include "streaming/Recorder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSize>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tvx;
using namespace tvx::test;

namespace {

constexpr int kFps = 30;
// How long a test waits for what happens eventually, however busy the machine.
constexpr int kEventuallyMs = 120000;

struct Feed {
    std::vector<YuvPicture> pictures; // cycled
    qint64 audioMs = 0;               // engine time of the next sound block
    int audioIndex = 0;
};

Feed makeFeed(int w, int h, int distinct)
{
    Feed f;
    YuvConverter converter;
    for (int i = 0; i < distinct; ++i)
        f.pictures.push_back(converter.convert(testPattern(w, h, i * 5)));
    return f;
}

// Sound up to `untilMs` in the engine's 10 ms blocks: a 1 kHz tone at -12 dBFS.
void feedAudio(Recorder &r, Feed &f, qint64 untilMs)
{
    std::vector<float> block(480);
    while (f.audioMs < untilMs) {
        for (int i = 0; i < 480; ++i)
            block[size_t(i)] = 0.25f * float(std::sin(2 * M_PI * 1000 * (f.audioIndex * 480 + i) / 48000.0));
        r.appendAudio(block.data(), block.data(), 480, f.audioMs);
        f.audioMs += 10;
        ++f.audioIndex;
    }
}

// Pictures and sound for frames [from, to) with the engine clock starting at `t0`.
void feed(Recorder &r, Feed &f, int from, int to, qint64 t0)
{
    for (int i = from; i < to; ++i) {
        const qint64 ms = t0 + qint64(i) * 1000 / kFps;
        feedAudio(r, f, ms);
        r.appendVideo(f.pictures[size_t(i) % f.pictures.size()], ms);
    }
}

QString finishAndWait(Recorder &r)
{
    // Shared with the completion: a wait that gives up must not leave it
    // locking a mutex on a stack that is gone.
    struct Done {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        QString error;
    };
    const auto state = std::make_shared<Done>();
    r.finish([state](const QString &, const QString &e) {
        std::lock_guard g(state->m);
        state->error = e;
        state->done = true;
        state->cv.notify_all();
    });
    std::unique_lock g(state->m);
    state->cv.wait_for(g, std::chrono::seconds(300), [&] { return state->done; });
    EXPECT_TRUE(state->done);
    return state->error;
}

RecorderOptions fastOptions()
{
    RecorderOptions o;
    o.preset = QStringLiteral("ultrafast");
    o.maxQueuedPictures = 100000; // the test feeds faster than real time
    o.maxQueuedWrites = 100000;
    // Giving way to the streams has a test of its own; a lowered encode
    // would stand still for minutes beside a busy machine's work.
    o.niceness = 0;
    return o;
}

// The top-level boxes of an ISO file, and where the last whole one ends.
struct Boxes {
    QList<QByteArray> types;
    qint64 wholeEnd = 0;
    qint64 fileSize = -1; // -1: the file cannot be read
};

Boxes readBoxes(const QString &path)
{
    Boxes boxes;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return boxes;
    boxes.fileSize = f.size();
    while (boxes.wholeEnd + 8 <= boxes.fileSize) {
        f.seek(boxes.wholeEnd);
        const QByteArray head = f.read(16);
        quint64 len = quint32(uchar(head[0])) << 24 | quint32(uchar(head[1])) << 16 |
                      quint32(uchar(head[2])) << 8 | quint32(uchar(head[3]));
        if (len == 1 && head.size() == 16) {
            len = 0;
            for (int i = 8; i < 16; ++i)
                len = len << 8 | uchar(head[i]);
        }
        if (len < 8 || boxes.wholeEnd + qint64(len) > boxes.fileSize)
            break;
        boxes.types << head.mid(4, 4);
        boxes.wholeEnd += qint64(len);
    }
    return boxes;
}

int countBoxes(const QString &path, const QByteArray &type)
{
    const Boxes boxes = readBoxes(path);
    return boxes.fileSize < 0 ? -1 : int(boxes.types.count(type));
}

QJsonObject streamOf(const QJsonObject &probe, const QString &type)
{
    for (const QJsonValue &s : probe.value("streams").toArray())
        if (s.toObject().value("codec_type").toString() == type)
            return s.toObject();
    return {};
}

} // namespace

class RecorderFile : public ::testing::TestWithParam<RecordContainer> {};

// Thirty seconds of a test pattern and a tone, fed faster than real time.
TEST_P(RecorderFile, ThirtySecondsPlayBack)
{
    const QString ffprobe = findProgram("ffprobe"), ffmpeg = findProgram("ffmpeg");
    if (ffprobe.isEmpty() || ffmpeg.isEmpty())
        GTEST_SKIP() << "ffprobe/ffmpeg not installed";
    const RecordContainer container = GetParam();
    const QString path = freshFolder("rec") + (container == RecordContainer::mov ? "/prog.mov" : "/prog.mp4");
    QString error;
    // The length and the fragments are the point, not the picture's size.
    auto recorder = Recorder::create(path, container, 320, 180, kFps, 1000, &error, fastOptions());
    ASSERT_TRUE(recorder) << error.toStdString();
    std::atomic<int> errors{0};
    recorder->setOnError([&](const QString &) { ++errors; });

    Feed f = makeFeed(320, 180, 12);
    f.audioMs = 500; // sound from before the first picture is not recorded
    feed(*recorder, f, 0, 900, 1000);
    feedAudio(*recorder, f, 1000 + 30000);
    recorder->appendVideo(f.pictures[0], 900); // earlier than the first picture: dropped
    EXPECT_EQ(finishAndWait(*recorder), QString());
    EXPECT_EQ(errors.load(), 0);
    recorder->appendVideo(f.pictures[0], 40000); // after finish: ignored
    recorder->waitIdle();

    // Packets are counted here; the ffmpeg run below decodes every frame.
    const QJsonObject info = probe(ffprobe, path, false);
    const QJsonObject video = streamOf(info, "video"), audio = streamOf(info, "audio");
    EXPECT_EQ(video.value("codec_name").toString(), "h264");
    EXPECT_EQ(video.value("width").toInt(), 320);
    EXPECT_EQ(video.value("height").toInt(), 180);
    EXPECT_NEAR(video.value("nb_read_packets").toString().toInt(), 900, 2);
    EXPECT_EQ(audio.value("codec_name").toString(), "aac");
    EXPECT_EQ(audio.value("sample_rate").toString(), "48000");
    EXPECT_EQ(audio.value("channels").toInt(), 2);
    const double audioSeconds = audio.value("nb_read_packets").toString().toDouble() * 1024 / 48000;
    EXPECT_NEAR(audioSeconds, 30.0, 0.1);
    // One decode of everything: errors on stderr, one line per decoded frame.
    const ProgramRun check = runProgram(ffmpeg, {"-v", "error", "-i", path, "-f", "framecrc", "-"});
    EXPECT_EQ(check.exitCode, 0);
    EXPECT_TRUE(check.err.trimmed().isEmpty()) << check.err.toStdString();
    EXPECT_NEAR(check.out.count("\n0,"), 900, 2) << "decoded video frames";

    // QuickTime: a fragment every 10 s; MPEG-4: one at every 2 s keyframe.
    const int fragments = countBoxes(path, "moof");
    if (container == RecordContainer::mov)
        EXPECT_EQ(fragments, 3);
    else
        EXPECT_EQ(fragments, 15);
}

// Made before its file opens, the recorder holds what comes meanwhile, up
// to its bound: past it the last picture held stands for the next ones, so
// the file keeps its length and the pictures missing count as lost.
TEST(RecorderOpening, PicturesBeforeTheOpenAreHeldWithinTheirBound)
{
    const QString path = freshFolder("rec-abrindo") + "/prog.mp4";
    RecorderOptions options = fastOptions();
    options.maxHeldBytes = 10 * 320 * 180 * 3 / 2; // ten pictures
    auto recorder = Recorder::make(path, RecordContainer::mp4, 320, 180, kFps, 1000, options);
    Feed f = makeFeed(320, 180, 12);
    feed(*recorder, f, 0, 30, 1000);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(recorder->droppedPictures(), 20u);
    QString error;
    ASSERT_TRUE(recorder->open(&error)) << error.toStdString();
    recorder->begin();
    feed(*recorder, f, 30, 60, 1000);
    EXPECT_EQ(finishAndWait(*recorder), QString());
    EXPECT_EQ(recorder->droppedPictures(), 20u);
    EXPECT_NEAR(double(recorder->keptMs()), 2000, 40);
    const QJsonObject video = streamOf(probe(findProgram("ffprobe"), path, false), "video");
    EXPECT_EQ(video.value("nb_read_packets").toString().toInt(), 60) << "the file keeps its length";
    const QJsonObject audio = streamOf(probe(findProgram("ffprobe"), path, false), "audio");
    EXPECT_NEAR(audio.value("nb_read_packets").toString().toDouble() * 1024 / 48000, 2.0, 0.1)
        << "the sound from the first picture on";

    // Given up before it opened: no file, and nothing recorded.
    const QString never = freshFolder("rec-nunca") + "/prog.mp4";
    auto abandoned = Recorder::make(never, RecordContainer::mp4, 320, 180, kFps, 1000, fastOptions());
    feed(*abandoned, f, 0, 10, 1000);
    abandoned->abandon(QString());
    EXPECT_EQ(finishAndWait(*abandoned), QString());
    EXPECT_TRUE(abandoned->recordedNothing());
    EXPECT_FALSE(QFileInfo::exists(never));
}

// The disk fills while both versions record: each file goes back to its
// last whole fragment, ends there and plays what was written before.
TEST_P(RecorderFile, AFullDiskLeavesFilesThatPlayToTheirLastFragment)
{
    const QString ffprobe = findProgram("ffprobe");
    if (ffprobe.isEmpty())
        GTEST_SKIP() << "ffprobe not installed";
    SmallDisk disk("2m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const RecordContainer container = GetParam();
    const QString extension = container == RecordContainer::mov ? ".mov" : ".mp4";
    const QSize sizes[] = {{160, 90}, {90, 160}};
    std::vector<std::unique_ptr<Recorder>> recorders;
    std::vector<Feed> feeds;
    QStringList paths;
    for (const QSize &size : sizes) {
        paths << disk.path(QStringLiteral("versao-%1x%2").arg(size.width()).arg(size.height()) + extension);
        QString error;
        recorders.push_back(Recorder::create(paths.back(), container, size.width(), size.height(), kFps, 150,
                                             &error, fastOptions()));
        ASSERT_TRUE(recorders.back()) << error.toStdString();
        feeds.push_back(makeFeed(size.width(), size.height(), 4));
    }
    auto feedAll = [&](int from, int to) {
        for (size_t i = 0; i < recorders.size(); ++i)
            feed(*recorders[i], feeds[i], from, to, 0);
        for (const auto &r : recorders)
            r->waitIdle();
    };

    // 13 s: a whole QuickTime fragment is on disk, the next one in memory.
    const int beforeFull = 13 * kFps;
    feedAll(0, beforeFull);
    std::vector<qint64> sizesWhenFull;
    for (size_t i = 0; i < recorders.size(); ++i) {
        ASSERT_FALSE(recorders[i]->failed()) << "the disk is too small for the test";
        sizesWhenFull.push_back(QFileInfo(paths[int(i)]).size());
    }
    ASSERT_TRUE(disk.fill());
    const auto allFailed = [&] {
        return std::all_of(recorders.begin(), recorders.end(), [](const auto &r) { return r->failed(); });
    };
    // Each fails at its next fragment.
    for (int at = beforeFull; at < beforeFull + 30 * kFps && !allFailed(); at += kFps)
        feedAll(at, at + kFps);
    ASSERT_TRUE(allFailed());
    for (const auto &r : recorders)
        EXPECT_EQ(finishAndWait(*r), QStringLiteral("disco cheio"));
    recorders.clear();

    const double fullAt = double(beforeFull - 1) / kFps;
    const double fragment = container == RecordContainer::mov ? 10 : 2;
    for (int i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        const Boxes boxes = readBoxes(paths[i]);
        EXPECT_EQ(boxes.wholeEnd, boxes.fileSize) << "half a fragment is left at the end";
        EXPECT_GE(boxes.fileSize, sizesWhenFull[size_t(i)]) << "whole fragments were lost";
        const QJsonObject info = probe(ffprobe, paths[i], false);
        const QJsonObject video = streamOf(info, "video");
        ASSERT_FALSE(video.isEmpty()) << "ffprobe cannot read the file";
        EXPECT_EQ(video.value("width").toInt(), sizes[i].width());
        const double seconds = info.value("format").toObject().value("duration").toString().toDouble();
        EXPECT_GT(seconds, fullAt - fragment - 0.1);
        EXPECT_LT(seconds, fullAt + 0.1);
    }
}

// The disk fills before the first fragment is out: the header alone plays
// in no player, so no file is left, and the reason says nothing was recorded.
TEST_P(RecorderFile, ADiskFullWithinTheFirstFragmentLeavesNoFile)
{
    SmallDisk disk("2m");
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const QString path = disk.path(GetParam() == RecordContainer::mov ? "curto.mov" : "curto.mp4");
    QString error;
    auto recorder = Recorder::create(path, GetParam(), 160, 90, kFps, 150, &error, fastOptions());
    ASSERT_TRUE(recorder) << error.toStdString();
    std::atomic<int> told{0};
    recorder->setOnError([&](const QString &) { ++told; });
    Feed f = makeFeed(160, 90, 4);
    int at = 0;
    for (; at < 30 * kFps && QFileInfo(path).size() == 0; at += 5) {
        feed(*recorder, f, at, at + 5, 0);
        recorder->waitIdle();
    }
    ASSERT_GT(QFileInfo(path).size(), 0) << "the header is on disk";
    ASSERT_TRUE(disk.fill());
    for (const int end = at + 30 * kFps; at < end && !recorder->failed(); at += kFps) {
        feed(*recorder, f, at, at + kFps, 0);
        recorder->waitIdle();
    }
    ASSERT_TRUE(recorder->failed());
    EXPECT_EQ(finishAndWait(*recorder), QStringLiteral("disco cheio; nada foi gravado"));
    EXPECT_TRUE(recorder->recordedNothing());
    recorder.reset();
    EXPECT_EQ(told.load(), 1);
    EXPECT_FALSE(QFileInfo::exists(path));
}

INSTANTIATE_TEST_SUITE_P(Containers, RecorderFile, ::testing::Values(RecordContainer::mov, RecordContainer::mp4),
                         [](const auto &info) { return rawName(info.param).toStdString(); });

// Run only as the child of KilledWriterStillPlays: writes 25 s, says so, waits to be killed.
TEST(RecorderChild, WritesUntilKilled)
{
    const QString path = qEnvironmentVariable("TVX_RECORDER_CHILD");
    if (path.isEmpty())
        GTEST_SKIP() << "only run by KilledWriterStillPlays";
    QString error;
    // The length is the point, not the picture's size.
    auto recorder = Recorder::create(path, RecordContainer::mov, 320, 180, kFps, 1000, &error, fastOptions());
    ASSERT_TRUE(recorder);
    Feed f = makeFeed(320, 180, 8);
    feed(*recorder, f, 0, 25 * kFps, 0);
    recorder->waitIdle();
    fputs("pronto\n", stdout);
    fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(Recorder, KilledWriterStillPlays)
{
    const QString ffprobe = findProgram("ffprobe");
    if (ffprobe.isEmpty())
        GTEST_SKIP() << "ffprobe not installed";
    const QString path = freshFolder("kill") + "/morto.mov";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TVX_RECORDER_CHILD", path);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RecorderChild.WritesUntilKilled"});
    ASSERT_TRUE(child.waitForStarted());
    // However long a busy machine takes to write its 25 s.
    QByteArray out;
    QDeadlineTimer deadline(kEventuallyMs);
    while (!out.contains("pronto") && child.state() == QProcess::Running && !deadline.hasExpired()) {
        child.waitForReadyRead(1000);
        out += child.readAllStandardOutput();
    }
    ASSERT_TRUE(out.contains("pronto")) << out.toStdString();
    child.kill(); // SIGKILL: nothing gets to close the file
    child.waitForFinished();

    const QJsonObject video = streamOf(probe(ffprobe, path), "video");
    const int frames = video.value("nb_read_frames").toString().toInt();
    EXPECT_GE(frames, 20 * kFps) << "at least 20 s still play";
    EXPECT_LT(frames, 25 * kFps);
}

TEST(Recorder, DiskFullIsKnownAtOnce)
{
    // A link to the device that answers every write with "no space left".
    const QString path = freshFolder("cheio") + "/cheio.mp4";
    ASSERT_TRUE(QFile::link("/dev/full", path));
    QString error;
    auto recorder = Recorder::create(path, RecordContainer::mp4, 320, 180, kFps, 1000, &error, fastOptions());
    ASSERT_TRUE(recorder) << error.toStdString();
    std::mutex m;
    QString reported;
    recorder->setOnError([&](const QString &why) {
        std::lock_guard g(m);
        reported = why;
    });
    Feed f = makeFeed(320, 180, 2);
    feed(*recorder, f, 0, 10, 0);
    recorder->waitIdle();
    EXPECT_TRUE(recorder->failed()) << "known before finish";
    EXPECT_EQ(reported, QStringLiteral("disco cheio; nada foi gravado"));
    // finish reports the same failure at once, on the calling thread.
    bool called = false;
    recorder->finish([&](const QString &p, const QString &e) {
        called = true;
        EXPECT_EQ(p, path);
        EXPECT_EQ(e, reported);
    });
    EXPECT_TRUE(called);
    recorder.reset();
    EXPECT_TRUE(QFileInfo(path).isSymLink()) << "nothing but its own empty file is ever removed";
}

// Stopped before its first picture came: no failure, no file, and the
// recorder knows nothing was recorded.
TEST(Recorder, StoppedBeforeItsFirstPictureLeavesNoFileAndNoFailure)
{
    const QString path = freshFolder("cedo") + "/cedo.mov";
    QString error;
    auto recorder = Recorder::create(path, RecordContainer::mov, 320, 180, kFps, 1000, &error, fastOptions());
    ASSERT_TRUE(recorder) << error.toStdString();
    std::atomic<int> told{0};
    recorder->setOnError([&](const QString &) { ++told; });
    Feed f = makeFeed(320, 180, 1);
    feedAudio(*recorder, f, 300); // sound before any picture is not recorded
    EXPECT_EQ(finishAndWait(*recorder), QString());
    EXPECT_TRUE(recorder->recordedNothing());
    EXPECT_FALSE(recorder->failed());
    recorder.reset();
    EXPECT_EQ(told.load(), 0);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(Recorder, RemovedFolderIsKnownAtOnce)
{
    const QString folder = freshFolder("sumiu");
    QString error;
    auto recorder = Recorder::create(folder + "/a.mov", RecordContainer::mov, 320, 180, kFps, 1000, &error,
                                     fastOptions());
    ASSERT_TRUE(recorder);
    std::atomic<bool> told{false};
    recorder->setOnError([&](const QString &) { told = true; });
    Feed f = makeFeed(320, 180, 2);
    feed(*recorder, f, 0, 30, 0);
    recorder->waitIdle();
    EXPECT_FALSE(recorder->failed());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    feed(*recorder, f, 30, 150, 0); // two keyframes later
    recorder->waitIdle();
    EXPECT_TRUE(told.load());
    EXPECT_FALSE(finishAndWait(*recorder).isEmpty());
}

// A recording that fails (here its file is moved away mid-way) keeps what it
// wrote: the file is finished all the same and plays to the failure, and
// the reason names the cause.
TEST(Recorder, AFailedRecordingKeepsWhatItWroteAndPlays)
{
    const QString ffprobe = findProgram("ffprobe");
    if (ffprobe.isEmpty())
        GTEST_SKIP() << "ffprobe not installed";
    const QString folder = freshFolder("falhou");
    QString error;
    auto recorder = Recorder::create(folder + "/a.mov", RecordContainer::mov, 320, 180, kFps, 1000, &error,
                                     fastOptions());
    ASSERT_TRUE(recorder) << error.toStdString();
    Feed f = makeFeed(320, 180, 4);
    feed(*recorder, f, 0, 7 * kFps, 0); // 7 s, less than a QuickTime fragment
    recorder->waitIdle();
    ASSERT_FALSE(recorder->failed());
    ASSERT_TRUE(QFile::rename(folder + "/a.mov", folder + "/movido.mov"));
    feed(*recorder, f, 7 * kFps, 9 * kFps, 0); // past the next keyframe, where the file is looked at
    recorder->waitIdle();
    ASSERT_TRUE(recorder->failed());
    EXPECT_EQ(finishAndWait(*recorder), QStringLiteral("o arquivo da gravação foi removido ou movido"));
    recorder.reset();

    const QJsonObject info = probe(ffprobe, folder + "/movido.mov");
    EXPECT_GE(streamOf(info, "video").value("nb_read_frames").toString().toInt(), 7 * kFps);
    EXPECT_GE(streamOf(info, "audio").value("nb_read_frames").toString().toInt() * 1024 / 48000, 6);
}

// The first picture reaches the writer after more than FFmpeg's 10 s of
// interleaving of sound (the recording's encoder held up on a busy machine,
// its sound on time), and the file goes right then, so it ends on that one
// picture. Before, the sound went out first, the picture started before the
// file, and FFmpeg aborted the program at the trailer.
TEST(Recorder, AFileEndingOnAFirstPictureLateBehindItsSoundCloses)
{
    const QString folder = freshFolder("som-adiante");
    HeldOpening encoder; // holds the encode of the first picture
    RecorderOptions options = fastOptions();
    options.beforeEncode = encoder.hook();
    QString error;
    auto recorder = Recorder::create(folder + "/a.mp4", RecordContainer::mp4, 320, 180, kFps, 1000, &error, options);
    ASSERT_TRUE(recorder) << error.toStdString();
    const auto letGo = qScopeGuard([&] { encoder.release(); }); // before the recorder waits for it
    Feed f = makeFeed(320, 180, 2);
    recorder->appendVideo(f.pictures[0], 0);
    ASSERT_TRUE(encoder.waitEntered(1));
    f.audioMs = 100; // more than a picture's length after the first picture
    feedAudio(*recorder, f, 12000);
    // Gone before the first picture is written: the writer fails on it.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    encoder.release();
    feed(*recorder, f, 1, kFps, 0);
    EXPECT_EQ(finishAndWait(*recorder), QStringLiteral("o arquivo da gravação foi removido ou movido"));
}

// Programme sound with NaN and infinities in it (a broken sound file that
// reached the mix): the AAC encoder would refuse it; the recording goes on
// with silence there and keeps all its sound.
TEST(Recorder, NonFiniteSoundNeitherFailsNorEmptiesTheRecording)
{
    const QString ffprobe = findProgram("ffprobe");
    if (ffprobe.isEmpty())
        GTEST_SKIP() << "ffprobe not installed";
    const QString path = freshFolder("nan") + "/gol.mov";
    QString error;
    auto recorder = Recorder::create(path, RecordContainer::mov, 320, 180, kFps, 1000, &error, fastOptions());
    ASSERT_TRUE(recorder) << error.toStdString();
    Feed f = makeFeed(320, 180, 4);
    std::vector<float> block(480);
    for (int i = 0; i < 7 * kFps; ++i) {
        const qint64 ms = qint64(i) * 1000 / kFps;
        while (f.audioMs < ms) {
            for (int j = 0; j < 480; ++j)
                block[size_t(j)] = 0.25f * float(std::sin(2 * M_PI * 1000 * (f.audioIndex * 480 + j) / 48000.0));
            if (f.audioIndex % 7 == 3) {
                block[10] = std::numeric_limits<float>::quiet_NaN();
                block[20] = std::numeric_limits<float>::infinity();
                block[30] = -std::numeric_limits<float>::infinity();
            }
            recorder->appendAudio(block.data(), block.data(), 480, f.audioMs);
            f.audioMs += 10;
            ++f.audioIndex;
        }
        recorder->appendVideo(f.pictures[size_t(i) % f.pictures.size()], ms);
    }
    EXPECT_EQ(finishAndWait(*recorder), QString());
    recorder.reset();
    const QJsonObject info = probe(ffprobe, path);
    EXPECT_EQ(streamOf(info, "video").value("nb_read_frames").toString().toInt(), 7 * kFps);
    const double audioSeconds = streamOf(info, "audio").value("nb_read_frames").toString().toDouble() * 1024 / 48000;
    EXPECT_NEAR(audioSeconds, 7.0, 0.1);
}

TEST(Recorder, MissingFolderRefusesToStart)
{
    QString error;
    auto recorder = Recorder::create(freshFolder("x") + "/nao/existe.mov", RecordContainer::mov, 320, 180,
                                     kFps, 1000, &error);
    EXPECT_FALSE(recorder);
    EXPECT_EQ(error, QStringLiteral("pasta não encontrada"));
}

// One encode serving both: the recorder muxes the stream encoder's frames.
TEST(Recorder, TakesTheStreamEncodersFrames)
{
    const QString ffprobe = findProgram("ffprobe");
    if (ffprobe.isEmpty())
        GTEST_SKIP() << "ffprobe not installed";
    const QString path = freshFolder("shared") + "/s.mp4";
    RecorderOptions options;
    options.video = RecorderOptions::Video::encodedFrames;
    options.maxQueuedWrites = 100000; // the test feeds faster than real time
    QString error;
    auto recorder = Recorder::create(path, RecordContainer::mp4, 640, 360, kFps, 1500, &error, options);
    ASSERT_TRUE(recorder);
    H264Tuning tuning;
    tuning.preset = "ultrafast";
    tuning.maxQueued = 1000;
    H264Encoder encoder(640, 360, kFps, 1500, 1, tuning);
    Feed f = makeFeed(640, 360, 4);
    std::atomic<bool> recording{false};
    encoder.setOnFrame([&](const EncodedVideo &v) {
        if (!recording)
            return;
        feedAudio(*recorder, f, v.timestamp);
        recorder->appendEncoded(v);
    });
    // Recording starts mid-way between keyframes: the file begins at the next one (frame 30).
    for (int i = 0; i < 90; ++i) {
        if (i == 15) {
            encoder.waitIdle();
            recording = true;
        }
        encoder.encode(f.pictures[size_t(i) % 4], qint64(i) * 1000 / kFps);
    }
    encoder.waitIdle();
    EXPECT_EQ(finishAndWait(*recorder), QString());
    const QJsonObject info = probe(ffprobe, path);
    EXPECT_EQ(streamOf(info, "video").value("nb_read_frames").toString().toInt(), 60);
    EXPECT_EQ(streamOf(info, "audio").value("codec_name").toString(), "aac");
}

// The engine feeds a recorder from its video tick, its audio tick and the
// stream encoder's thread while the operator stops the recording: whatever
// arrives after finish is ignored and the file closes cleanly.
TEST(Recorder, FeedingThreadsRaceFinish)
{
    using Video = RecorderOptions::Video;
    H264Tuning tuning;
    tuning.preset = "ultrafast";
    tuning.maxQueued = 1000;
    std::vector<EncodedVideo> encoded;
    {
        H264Encoder encoder(320, 180, kFps, 800, 1, tuning);
        encoder.setOnFrame([&](const EncodedVideo &v) { encoded.push_back(v); });
        Feed f = makeFeed(320, 180, 4);
        for (int i = 0; i < 60; ++i)
            encoder.encode(f.pictures[size_t(i) % 4], qint64(i) * 1000 / kFps);
        encoder.waitIdle();
    }
    ASSERT_EQ(encoded.size(), 60u);
    for (const Video video : {Video::pictures, Video::encodedFrames}) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(QString("mode %1 round %2").arg(int(video)).arg(round).toStdString());
            RecorderOptions options = fastOptions();
            options.video = video;
            QString error;
            auto recorder = Recorder::create(freshFolder("race") + "/r.mp4", RecordContainer::mp4, 320, 180, kFps,
                                             800, &error, options);
            ASSERT_TRUE(recorder) << error.toStdString();
            Feed f = makeFeed(320, 180, 2);
            std::atomic<bool> stop{false};
            std::atomic<qint64> clock{0};
            std::vector<std::thread> feeders;
            for (int t = 0; t < 2; ++t)
                feeders.emplace_back([&] {
                    for (int i = 0; !stop; ++i) {
                        const qint64 ms = clock.fetch_add(33);
                        if (video == Video::pictures)
                            recorder->appendVideo(f.pictures[size_t(i) % 2], ms);
                        else {
                            EncodedVideo v = encoded[size_t(i) % encoded.size()];
                            v.timestamp = ms;
                            recorder->appendEncoded(v);
                        }
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                });
            feeders.emplace_back([&] {
                std::vector<float> block(480, 0.1f);
                while (!stop) {
                    recorder->appendAudio(block.data(), block.data(), 480, clock.load());
                    std::this_thread::sleep_for(std::chrono::microseconds(500));
                }
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            const QString result = finishAndWait(*recorder);
            std::this_thread::sleep_for(std::chrono::milliseconds(30)); // appends after finish
            stop = true;
            for (std::thread &t : feeders)
                t.join();
            recorder.reset();
            EXPECT_EQ(result, QString());
        }
    }
}

// A disk that stops taking data (a pipe nobody reads) must not make the
// writer's queue grow: past its bound, writes are dropped and counted.
TEST(Recorder, StalledDiskDropsWritesPastTheBound)
{
    const QString path = freshFolder("stall") + "/r.mp4";
    const QByteArray file = QFile::encodeName(path);
    ASSERT_EQ(::mkfifo(file.constData(), 0600), 0);
    const int reader = ::open(file.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    RecorderOptions options = fastOptions();
    options.video = RecorderOptions::Video::encodedFrames;
    options.maxQueuedWrites = 8;
    QString error;
    auto recorder = Recorder::create(path, RecordContainer::mp4, 320, 180, kFps, 800, &error, options);
    ASSERT_TRUE(recorder) << error.toStdString();
    EncodedVideo frame;
    frame.keyframe = true;
    frame.avcC = QByteArray::fromHex("01640028ffe1000467640028010004" "68ee3c80"); // header bytes only matter to the muxer
    frame.data = QByteArray(4, '\0') + QByteArray(200000, 'k'); // bigger than the pipe: the first write stalls
    frame.data[3] = char(0x03);
    frame.data[2] = char(0x0d);
    frame.data[1] = char(0x40);
    std::vector<float> block(480, 0.1f);
    for (int i = 0; i < 200; ++i) {
        frame.timestamp = i * 33;
        recorder->appendEncoded(frame);
        recorder->appendAudio(block.data(), block.data(), 480, i * 33);
    }
    EXPECT_GT(recorder->droppedWrites(), 300u);
    // The reader drains the pipe so the writer can end, and reads on until
    // the pipe is empty and closed: the last bytes may land after the finish.
    std::atomic<bool> done{false};
    std::atomic<qint64> drained{0};
    std::thread drain([&] {
        char buffer[65536];
        for (;;) {
            const bool closed = done.load(); // read before: EOF seen after it is final
            const ssize_t n = ::read(reader, buffer, sizeof buffer);
            if (n > 0)
                drained += n;
            else if (n == 0 && closed)
                break;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    finishAndWait(*recorder);
    recorder.reset();
    done = true;
    drain.join();
    ::close(reader);
    // The frames queued before their bound reached the disk once it moved again.
    EXPECT_GT(drained.load(), 4 * 200000);
}

// A writer that can be held, as a busy disk or a starved thread holds it.
struct HeldWriter {
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool held = false;
    };
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();

    std::function<void()> hook() const
    {
        return [gate = gate] {
            std::unique_lock g(gate->m);
            gate->cv.wait(g, [&] { return !gate->held; });
        };
    }
    void set(bool held) const
    {
        std::lock_guard g(gate->m);
        gate->held = held;
        gate->cv.notify_all();
    }
};

// A 320×180 recorder whose writer `writer` holds, with room for eight writes.
std::unique_ptr<Recorder> heldRecorder(const QString &path, RecordContainer container, const HeldWriter &writer)
{
    RecorderOptions options = fastOptions();
    options.maxQueuedWrites = 8;
    options.beforeWrite = writer.hook();
    QString error;
    auto recorder = Recorder::create(path, container, 320, 180, kFps, 800, &error, options);
    EXPECT_TRUE(recorder) << error.toStdString();
    return recorder;
}

// A writer held up (a disk busy with other work) fills the queue; the file
// resumes at the first picture the writer has room for once it moves again,
// not at the next keyframe seconds later.
TEST(Recorder, AHeldWriterResumesAtTheNextPicture)
{
    const QString ffprobe = findProgram("ffprobe");
    if (ffprobe.isEmpty())
        GTEST_SKIP() << "ffprobe not installed";
    const QString path = freshFolder("retido") + "/r.mp4";
    const HeldWriter writer;
    const auto recorder = heldRecorder(path, RecordContainer::mp4, writer);
    ASSERT_TRUE(recorder);
    Feed f = makeFeed(320, 180, 4);
    const auto frameMs = [](int i) { return qint64(i) * 1000 / kFps; };
    // The test feeds faster than real time: one at a time, unless the writer is held.
    const auto feedPictures = [&](int from, int to, bool oneByOne) {
        for (int i = from; i < to; ++i) {
            recorder->appendVideo(f.pictures[size_t(i) % f.pictures.size()], frameMs(i));
            if (oneByOne)
                recorder->waitIdle();
        }
    };
    // Keyframes are due every 2 s: at frames 0, 60 and 120.
    feedPictures(0, 60, true);
    ASSERT_EQ(recorder->droppedWrites(), 0u);
    writer.set(true);
    feedPictures(60, 90, false); // a second the writer cannot take
    while (recorder->droppedWrites() < 10 || recorder->backlog() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    writer.set(false);
    feedPictures(90, 150, true);
    ASSERT_TRUE(finishAndWait(*recorder).isEmpty());

    const std::vector<double> times = pictureTimes(ffprobe, path);
    ASSERT_GT(times.size(), 60u);
    double longestGap = 0, firstAfterHold = -1;
    for (size_t i = 1; i < times.size(); ++i) {
        longestGap = std::max(longestGap, times[i] - times[i - 1]);
        if (firstAfterHold < 0 && times[i] - times[i - 1] > 0.1)
            firstAfterHold = times[i];
    }
    // The held second and the few pictures still in the encoder when it ended.
    EXPECT_LE(longestGap, 1.0);
    EXPECT_LE(firstAfterHold, frameMs(93) / 1000.0) << "resumed at a later keyframe";
    EXPECT_NEAR(times.back(), frameMs(149) / 1000.0, 0.01);
}

// A recording's last second given way (skipped slots), or never reached
// by a tick behind at the stop: the file still lasts to the stop, its last
// picture shown on, and the slots it lacks are counted.
TEST(Recorder, TheFileLastsToTheStopWhateverItsLastPicturesLacked)
{
    const QString ffprobe = findProgram("ffprobe");
    if (ffprobe.isEmpty())
        GTEST_SKIP() << "ffprobe not installed";
    const auto frameMs = [](int i) { return qint64(i) * 1000 / kFps; };
    struct Case {
        const char *name;
        int skipped;   // slots after the 30 kept that were given up
        qint64 stopMs; // when the REC stopped; 0: at its last slot
        int lost;
    } cases[] = {{"skipped", 29, 0, 29}, {"unmade", 0, 2000, 30}, {"both", 10, 2000, 30}, {"neither", 0, 0, 0}};
    for (const Case &c : cases) {
        const QString path = freshFolder(QStringLiteral("fim-") + c.name) + "/r.mp4";
        QString error;
        auto recorder = Recorder::create(path, RecordContainer::mp4, 320, 180, kFps, 800, &error, fastOptions());
        ASSERT_TRUE(recorder) << error.toStdString();
        Feed f = makeFeed(320, 180, 4);
        feed(*recorder, f, 0, 30, 0);
        for (int i = 30; i < 30 + c.skipped; ++i)
            recorder->skipPicture(frameMs(i));
        if (c.stopMs > 0)
            recorder->endAt(c.stopMs);
        recorder->waitIdle();
        ASSERT_TRUE(finishAndWait(*recorder).isEmpty()) << c.name;
        EXPECT_EQ(recorder->droppedPictures(), quint64(c.lost)) << c.name;
        const std::vector<double> times = pictureTimes(ffprobe, path);
        ASSERT_EQ(times.size(), c.lost > 0 ? 31u : 30u) << c.name;
        // Measured from the second picture: the sound's priming moves all
        // but the first picture of a fragmented file on by its length.
        const double lastSlot = c.stopMs > 0 ? frameMs(59) : frameMs(29 + c.skipped);
        EXPECT_NEAR(times.back() - times[1], (lastSlot - frameMs(1)) / 1000.0, 0.002)
            << c.name << ": to the last slot before the stop";
    }
}

// An overloaded recording keeps about a picture a second, while its sound
// still comes a hundred blocks a second: a writer behind drops sound, never
// those pictures, so the file still shows one every second.
TEST(Recorder, AWriterBehindKeepsTheFewPicturesBesideTheSound)
{
    const QString ffprobe = findProgram("ffprobe");
    if (ffprobe.isEmpty())
        GTEST_SKIP() << "ffprobe not installed";
    const QString path = freshFolder("esparsas") + "/r.mov";
    const HeldWriter writer;
    const auto recorder = heldRecorder(path, RecordContainer::mov, writer);
    ASSERT_TRUE(recorder);
    Feed f = makeFeed(320, 180, 4);
    recorder->appendVideo(f.pictures[0], 0);
    recorder->waitIdle();
    writer.set(true);
    for (int second = 1; second <= 4; ++second) {
        feedAudio(*recorder, f, second * 1000); // far more blocks than the writer may hold
        recorder->appendVideo(f.pictures[size_t(second) % f.pictures.size()], second * 1000);
        ASSERT_TRUE(processEventsUntil([&] { return recorder->backlog() == 0; }, kEventuallyMs)) << second;
    }
    EXPECT_GT(recorder->droppedWrites(), 0u) << "the sound met a full queue";
    writer.set(false);
    ASSERT_TRUE(finishAndWait(*recorder).isEmpty());
    const std::vector<double> times = pictureTimes(ffprobe, path);
    ASSERT_EQ(times.size(), 5u) << "a picture every second";
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_NEAR(times[i] - times[0], double(i), 0.025) << i; // the first sound packet's priming aside
}

namespace {

// Nice values of this process's threads whose name begins with `prefix`.
std::vector<int> nicenessOfThreads(const QByteArray &prefix)
{
    std::vector<int> out;
    for (const QString &task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat("/proc/self/task/" + task + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < 0 || !line.mid(open + 1, close - open - 1).startsWith(prefix))
            continue;
        // After the name: state, then fields 4…; the nice value is field 19.
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 16)
            out.push_back(fields[16].toInt());
    }
    return out;
}

} // namespace

TEST(RecorderPriority, TheRecordingsEncodeGivesWayToTheStreams)
{
    H264Tuning tuning;
    tuning.name = QStringLiteral("s");
    H264Encoder stream(320, 180, 30, 800, 2, tuning);
    QString error;
    const QString folder = freshFolder("prioridade");
    // 720p: a smaller picture libx264 encodes on its worker alone, with no threads of its own.
    auto recorder = Recorder::create(folder + "/r.mp4", RecordContainer::mp4, 1280, 720, 30, 1600, &error);
    ASSERT_TRUE(recorder) << error.toStdString();
    const int base = getpriority(PRIO_PROCESS, 0);
    // libx264's own threads are named after the worker that opened the session.
    const std::vector<int> recording = nicenessOfThreads("tavrixel.h264.r");
    const std::vector<int> streaming = nicenessOfThreads("tavrixel.h264.s");
    ASSERT_FALSE(recording.empty());
    // Not its sound encode and muxing, which must keep up with the sound as it comes.
    EXPECT_EQ(nicenessOfThreads("tavrixel.record"), std::vector<int>{base});
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 1)
        EXPECT_GT(recording.size(), 1u) << "libx264's threads, not only the worker";
    ASSERT_FALSE(streaming.empty());
    for (int nice : recording)
        EXPECT_EQ(nice, std::min(base + 10, 19));
    for (int nice : streaming)
        EXPECT_EQ(nice, base);
    recorder->finish(nullptr);
}
