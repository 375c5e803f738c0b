// A playlist on air and recorded, round and round, for TVX_ON_AIR_SECONDS
// (one round when unset): a portrait phone clip 1080 px wide, a 4:3 clip, a
// file with sound only and a picture, through the media engine, the renderer
// and the recording as the app wires them. Run under AddressSanitizer, a
// write past any picture's end stops it; the file must then play to its end.
#include "BlackProgramme.h"
#include "MediaFixtures.h"

#include "controller/AppController.h"
#include "controller/MediaController.h"
#include "controller/StreamController.h"
#include "media/engine/MediaEngine.h"
#include "streaming/StreamEngine.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSettings>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <vector>

using namespace tvx;
using namespace tvx::test;

namespace {

// How long a test waits for what happens eventually, however busy the machine.
constexpr int kEventually = 120000;

// This process's resident memory in KiB, from the kernel.
long residentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The playlist's files, made here: two seconds each.
QStringList makeClips(const QString &folder)
{
    const QStringList quiet{"-v", "error", "-y"};
    const QStringList h264{"-c:v", "libx264", "-preset", "veryfast", "-g", "30", "-pix_fmt", "yuv420p",
                           "-c:a", "aac", "-shortest"};
    const auto picture = [](int w, int h, int fps) {
        return QStringList{"-f", "lavfi", "-i", QString("testsrc2=s=%1x%2:r=%3:d=2").arg(w).arg(h).arg(fps)};
    };
    const auto tone = [](int rate) {
        return QStringList{"-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=%1:duration=2").arg(rate)};
    };
    const QStringList paths{folder + "/retrato.mp4", folder + "/quatro-tercos.mp4", folder + "/locucao.m4a",
                            folder + "/cartaz.png"};
    const bool ok =
        media::run("ffmpeg", quiet + picture(1080, 1920, 30) + tone(48000) + h264 + QStringList{paths[0]}) &&
        media::run("ffmpeg", quiet + picture(640, 480, 25) + tone(44100) + h264 + QStringList{paths[1]}) &&
        media::run("ffmpeg", quiet + tone(48000) + QStringList{"-c:a", "aac", paths[2]}) &&
        media::run("ffmpeg", quiet + QStringList{"-f", "lavfi", "-i", "testsrc2=s=1002x750", "-frames:v", "1",
                                                 paths[3]});
    return ok ? paths : QStringList{};
}

// A recorded frame, scaled to kShapeW x kShapeH grey, by the width of what
// is not black: '|' the portrait clip (a third of the 16:9 width), '#' a
// 4:3 picture or wider, '-' black; a null char for a frame between them (a
// fade's last steps).
constexpr int kShapeW = 64, kShapeH = 36;

QChar shapeOf(const char *grey)
{
    int first = kShapeW, last = -1;
    for (int x = 0; x < kShapeW; ++x)
        for (int y = 0; y < kShapeH; ++y)
            if (quint8(grey[y * kShapeW + x]) > 10) {
                first = std::min(first, x);
                last = x;
                break;
            }
    const int width = last - first + 1;
    if (last < 0)
        return '-';
    if (width >= 14 && width <= 28)
        return '|';
    if (width >= 40)
        return '#';
    return {};
}

QChar expectedShape(const QString &path)
{
    if (path.endsWith("retrato.mp4"))
        return '|';
    if (path.endsWith("locucao.m4a"))
        return '-';
    return '#';
}

// Runs of one shape as one; black before the first picture and after the last
// left out.
QString collapsed(const QString &shapes)
{
    QString out;
    for (const QChar c : shapes)
        if (!out.endsWith(c))
            out += c;
    while (out.startsWith('-'))
        out.remove(0, 1);
    while (out.endsWith('-'))
        out.chop(1);
    return out;
}

QString probe(const QStringList &args)
{
    QByteArray out;
    media::run("ffprobe", QStringList{"-v", "error"} + args, &out);
    return QString::fromUtf8(out).trimmed();
}

struct MediaOnAir : ::testing::Test {
    std::unique_ptr<AppController> c;
    QString folder = freshFolder("media-on-air");

    void SetUp() override
    {
        if (findProgram("ffmpeg").isEmpty() || findProgram("ffprobe").isEmpty())
            GTEST_SKIP() << "ffmpeg and ffprobe are needed";
        qputenv("HOME", freshFolder("home").toUtf8());
        // The clips' shapes are the point, not the programme's size.
        c = blackProgrammeController(folder, 640, 360);

        StreamSettings s = c->stream().settings();
        s.destinations.clear();
        s.recordHorizontal = true;
        s.recordVertical = false;
        s.recordFolder = folder + "/gravacoes";
        c->stream().setSettings(s);
    }
    void TearDown() override
    {
        if (c)
            c->shutdown();
    }
};

TEST_F(MediaOnAir, APlaylistOfEveryShapeRunsRecordedWithoutAFault)
{
    const double seconds = qEnvironmentVariable("TVX_ON_AIR_SECONDS").toDouble();
    const QStringList clips = makeClips(folder);
    ASSERT_EQ(clips.size(), 4);

    MediaSettings m = c->media().settings();
    m.imageSeconds = 2;
    m.endAction = MediaEndAction::next;
    c->media().setSettings(m);
    c->mediaController().addMedia(clips, false);
    ASSERT_TRUE(processEventsUntil([&] { return !c->media().reading() && c->media().settings().playlist.size() == 4; },
                                   kEventually));
    const std::vector<MediaItem> list = c->media().settings().playlist;

    c->streamController().startRecording();
    ASSERT_TRUE(c->stream().recording()) << c->errorMessage().value_or("").toStdString();
    // The files open on the engine's own thread: the show starts once they record.
    ASSERT_TRUE(processEventsUntil(
        [&] { return c->streamEngine().outputStats(StreamEngine::Output::recordH).encoded > 0; }, kEventually));

    const long rssStart = residentKiB();
    QElapsedTimer clock;
    clock.start();
    QHash<QUuid, int> starts;
    std::vector<QUuid> played; // in order, a stop between rounds as a null id
    std::optional<QUuid> playing;
    // The list ends by stopping; it is taken again from the top at once.
    while (clock.elapsed() < seconds * 1000 || starts.size() < int(list.size())) {
        if (!playing) {
            c->mediaController().playMedia(list.front().id, false);
            ASSERT_EQ(c->media().nowPlaying(), list.front().id) << c->errorMessage().value_or("").toStdString();
        }
        playing = c->media().nowPlaying();
        played.push_back(*playing);
        if (++starts[*playing] % 50 == 0 && *playing == list.front().id)
            std::cout << clock.elapsed() / 1000 << " s on air, RSS " << residentKiB() << " KiB" << std::endl;
        ASSERT_TRUE(processEventsUntil([&] { return c->media().nowPlaying() != playing; }, kEventually));
        playing = c->media().nowPlaying();
        if (!playing)
            played.push_back(QUuid());
        ASSERT_TRUE(c->media().status().isEmpty()) << c->media().status().toStdString();
        ASSERT_FALSE(c->errorMessage()) << c->errorMessage()->toStdString();
        ASSERT_TRUE(c->stream().recording()) << c->stream().recordFailure().toStdString();
    }
    const double ran = clock.elapsed() / 1000.0;
    const long rssEnd = residentKiB();
    std::cout << "on air " << ran << " s, " << starts.value(list.front().id) << " rounds, RSS " << rssStart
              << " KiB at the start, " << rssEnd << " KiB at the end\n";
    RecordProperty("rss_start_kib", int(rssStart));
    RecordProperty("rss_end_kib", int(rssEnd));

    c->streamController().stopRecording();
    ASSERT_TRUE(processEventsUntil([&] { return c->stream().message().startsWith("Gravação salva: "); }, kEventually))
        << c->stream().message().toStdString();
    c->shutdown();
    const QStringList files = QDir(folder + "/gravacoes").entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
    const QString file = folder + "/gravacoes/" + files[0];
    const QString streams = probe({"-show_entries", "stream=codec_name,width,height", "-of", "csv=p=0", file});
    EXPECT_TRUE(streams.contains("h264,640,360") && streams.contains("aac")) << streams.toStdString();
    const double recorded = probe({"-show_entries", "format=duration", "-of", "csv=p=0", file}).toDouble();
    EXPECT_GT(recorded, ran - 3) << "ran " << ran << " s";
    // The last seconds decode cleanly: the file was closed, not cut.
    QByteArray errors;
    EXPECT_TRUE(media::run("ffmpeg", {"-v", "error", "-sseof", "-3", "-i", file, "-f", "null", "-"}, &errors));
    if (const QString keep = qEnvironmentVariable("TVX_ON_AIR_KEEP"); !keep.isEmpty())
        QFile::copy(file, keep + "/" + files[0]);
    // Every picture reached the recording in its own shape, in the order the
    // media engine played them, however few of its frames a busy machine
    // kept: the recording holds a picture at least every second.
    QByteArray grey;
    ASSERT_TRUE(media::run("ffmpeg", {"-v", "error", "-i", file, "-vf", QString("scale=%1:%2").arg(kShapeW).arg(kShapeH),
                                      "-pix_fmt", "gray", "-fps_mode", "passthrough", "-f", "rawvideo", "-"},
                           &grey));
    QString recordedShapes;
    for (qsizetype at = 0; at + kShapeW * kShapeH <= grey.size(); at += kShapeW * kShapeH)
        if (const QChar shape = shapeOf(grey.constData() + at); !shape.isNull() && !recordedShapes.endsWith(shape))
            recordedShapes += shape;
    QString playedShapes;
    for (const QUuid &id : played) {
        const auto item = std::find_if(list.begin(), list.end(), [&](const MediaItem &i) { return i.id == id; });
        playedShapes += id.isNull() ? QChar('-') : item == list.end() ? QChar('?') : expectedShape(item->path);
    }
    EXPECT_EQ(collapsed(recordedShapes).toStdString(), collapsed(playedShapes).toStdString())
        << "| portrait, # 4:3 or wider, - black; played " << playedShapes.toStdString();
    std::cout << "recorded " << files[0].toStdString() << ", " << recorded << " s\n";
}

} // namespace
