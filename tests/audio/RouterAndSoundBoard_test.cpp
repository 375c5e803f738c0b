/*
 * Drives the audio path by hand: blocks pushed into the shared router come out at 48 kHz in one
 * sink, and the sound board decodes files, sums what is playing and hands the sum to that router
 * under "media:vinhetas". Two tests put a mixer behind the sink to check the finished programme as
 * well. The router is a process-wide object, so each test that sets a sink must clear it before
 * the locals its lambda captures go away. Boards run on a manual clock: sound advances by the
 * frames asked of render, which makes block counts exact.
 */
#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/AudioFileDecoder.h"
#include "audio/AudioRouter.h"
#include "audio/SoundBoard.h"
#include "audio/AudioMixer.h"
#include "support/TestSupport.h"

#include <QProcess>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

using namespace tvx;
using namespace tvx::test;

namespace {

// Collects what the router hands on, by key.
struct Collected {
    // Holds the first channel only, joined across calls, so its length is the total number of
    // frames received for that key.
    std::map<QString, std::vector<float>> left;
    // Counts sink calls under any key, which tells a dropped push from one that delivered an empty
    // block.
    int calls = 0;
    Collected()
    {
        // The sink keeps a pointer to this object, so the destructor has to clear it. Keep one
        // collector alive at a time, since they share the one router.
        AudioRouter::shared().setSink([this](const QString &key, const AudioRouter::Channels &ch) {
            ++calls;
            auto &l = left[key];
            l.insert(l.end(), ch.front().begin(), ch.front().end());
        });
    }
    ~Collected() { AudioRouter::shared().setSink(nullptr); }
};

// Largest absolute sample, 0 for an empty vector. A NaN is skipped, because std::max keeps its
// first argument when the comparison fails, so finiteness needs its own check.
float peakOf(const std::vector<float> &s)
{
    float p = 0;
    for (float v : s)
        p = std::max(p, std::fabs(v));
    return p;
}

} // namespace

TEST(AudioRouter, BringsEveryBlockTo48kHz)
{
    struct Case {
        double rate;
        size_t in, out;
    };
    // 441 frames at 44100 Hz last 10 ms, which is 480 frames at 48 kHz; 960 at 96000 Hz also give
    // 480. A rate half a hertz off 48000, and rates of zero or below, leave the 441 frames as they
    // are.
    for (const Case c : {Case{44100, 441, 480}, Case{96000, 960, 480}, Case{48000.5, 441, 441}, Case{0, 441, 441},
                         Case{-1, 441, 441}}) {
        // A new collector for each case, so the size checked below is that of a single block.
        Collected got;
        // The tone needs a usable rate to be drawn, so cases without one use 48000 here, while the
        // router still receives the odd value itself.
        const auto block = sine(100, 0.5f, int(c.in), c.rate > 0 ? c.rate : 48000);
        AudioRouter::shared().push(QStringLiteral("media:player"), {block, block}, c.rate);
        EXPECT_EQ(got.left[QStringLiteral("media:player")].size(), c.out) << c.rate;
    }

    Collected got;
    AudioRouter::shared().push(QStringLiteral("media:player"), {}, 48000);
    EXPECT_EQ(got.calls, 0) << "an empty channel list is dropped";
    AudioRouter::shared().setSink(nullptr);
    AudioRouter::shared().push(QStringLiteral("media:player"), {{0.5f, 0.5f}}, 48000);
    EXPECT_EQ(got.calls, 0) << "without a sink pushes are dropped";
}

// The media player's road: a decoded 44.1 kHz file pushed in its own blocks
// comes out at 48 kHz, as long as it should be, with its tone where it was.
TEST(AudioRouter, DecodedFileReaches48kHz)
{
    const QString path = freshFolder(QStringLiteral("router")) + QStringLiteral("/tom-44k.wav");
    writeWav(path, {sine(1000, 0.5f, 44100, 44100)}, 44100);
    QString error;
    // A target rate of 0 keeps the file's own rate, which leaves the conversion to the router.
    const auto decoded = AudioFileDecoder::decode(path, 0, &error);
    ASSERT_TRUE(decoded) << error.toStdString();
    ASSERT_EQ(decoded->sampleRate, 44100);
    ASSERT_EQ(decoded->frames(), 44100u);

    Collected got;
    const auto &samples = decoded->channels.front();
    // 44100 samples are exactly 100 blocks of 441, so the end iterator never passes the vector.
    // Another file length would need a shorter last block.
    for (size_t at = 0; at < samples.size(); at += 441)
        AudioRouter::shared().push(QStringLiteral("media:player"), {{samples.begin() + long(at), samples.begin() + long(at + 441)}},
                                   decoded->sampleRate);
    const auto &out = got.left[QStringLiteral("media:player")];
    // 100 blocks of 480: no frame is lost or added where the blocks join.
    EXPECT_EQ(out.size(), 48000u);
    // Leaves out the first and last 0.1 s. Unconverted samples read at 48 kHz would sound at about
    // 1088 Hz, so the level at 1000 Hz would fall.
    EXPECT_NEAR(toneLevel(out.data() + 4800, 38400, 1000), 0.5, 0.02);
    EXPECT_LT(toneLevel(out.data() + 4800, 38400, 1100), 0.01);
}

TEST(AudioFileDecoder, ReadsCompressedFilesAndNamesWhatItCannotRead)
{
    const QString folder = freshFolder(QStringLiteral("decoder"));
    const QString ffmpeg = findProgram(QStringLiteral("ffmpeg"));
    // Without ffmpeg only the MP3 part is left out; the refusals further down are still checked.
    if (!ffmpeg.isEmpty()) {
        const QString mp3 = folder + QStringLiteral("/gol.mp3");
        QProcess::execute(ffmpeg, {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                                   QStringLiteral("-i"), QStringLiteral("aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t):s=44100:d=1"), mp3});
        const auto decoded = AudioFileDecoder::decode(mp3, 48000);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->channels.size(), 2u);
        // Five percent either way, as MP3 coding can pad the sound with extra samples.
        EXPECT_NEAR(double(decoded->frames()), 48000, 2400);
        EXPECT_NEAR(toneLevel(decoded->channels[1].data() + 4800, 24000, 440), 0.5, 0.05);
    }

    QFile text(folder + QStringLiteral("/nota.wav"));
    text.open(QIODevice::WriteOnly);
    // Plain text under a .wav name: the ending alone must not make the decoder accept it.
    text.write("isto não é som");
    text.close();
    struct Case {
        QString path;
        QString reason;
    };
    for (const Case &c : {Case{folder + QStringLiteral("/nada.wav"), QStringLiteral("arquivo não encontrado")},
                          Case{text.fileName(), QStringLiteral("formato de áudio não reconhecido")},
                          Case{folder, QStringLiteral("é uma pasta")}}) {
        QString error;
        EXPECT_FALSE(AudioFileDecoder::decode(c.path, 48000, &error));
        EXPECT_EQ(error, c.reason) << c.path.toStdString();
    }
}

TEST(SoundBoard, PlaysNothingForNoPathAndNamesABadFile)
{
    SoundBoard board(SoundBoard::Clock::manual);
    // play returns the problem as text, or nothing when there is none to tell. No path and an
    // empty path both count as nothing to play.
    EXPECT_FALSE(board.play(std::nullopt, 1));
    EXPECT_FALSE(board.play(QString(), 1));
    EXPECT_EQ(board.playing(), 0);
    const QString missing = freshFolder(QStringLiteral("board")) + QStringLiteral("/gol.wav");
    // The decode is over before play is called, so the failure is already known and comes back
    // from play itself.
    ASSERT_TRUE(decodeFirst(board, missing));
    EXPECT_EQ(board.play(missing, 1), QStringLiteral("Não consegui tocar gol.wav: arquivo não encontrado"));
    EXPECT_EQ(board.playing(), 0);
}

TEST(SoundBoard, VolumeIsHeldBetweenSilenceAndFull)
{
    const QString path = freshFolder(QStringLiteral("volume")) + QStringLiteral("/tom.wav");
    writeWav(path, {sine(1000, 0.5f, 4800)}, 48000);
    // Volume is held to 0 through 1 and scales the 0.5 tone: 1.7 acts as 1 and gives 0.5, 0.5
    // gives 0.25, and -0.2 gives silence.
    for (const auto &[volume, peak] : {std::pair{1.7, 0.5f}, std::pair{0.5, 0.25f}, std::pair{-0.2, 0.0f}}) {
        SoundBoard board(SoundBoard::Clock::manual);
        Collected got;
        ASSERT_TRUE(decodeFirst(board, path));
        ASSERT_FALSE(board.play(path, volume));
        // Half of the file's 4800 frames: 50 whole cycles of 1000 Hz, enough to reach the peak
        // while the sound still plays.
        std::vector<float> l(2400), r(2400);
        board.render(2400, l.data(), r.data());
        EXPECT_NEAR(peakOf(l), peak, 0.002f) << volume;
        EXPECT_NEAR(peakOf(got.left[QStringLiteral("media:vinhetas")]), peak, 0.002f) << volume;
    }
}

// Two loud jingles overlapping: both reach "media:vinhetas" and the
// programme, and the programme never passes the limiter's ceiling.
TEST(SoundBoard, OverlappingJinglesReachTheProgrammeUnderTheCeiling)
{
    const QString folder = freshFolder(QStringLiteral("jingles"));
    writeWav(folder + QStringLiteral("/gol.wav"), {sine(440, 0.8f, 48000)}, 48000);
    writeWav(folder + QStringLiteral("/abertura.wav"), {sine(660, 0.8f, 24000), sine(660, 0.8f, 24000)}, 48000);

    AudioMixer mixer;
    AudioChannel jingles;
    jingles.deviceID = QStringLiteral("media:vinhetas");
    // The last argument is the ceiling in dB; the final peak check must use the same value.
    mixer.configure({jingles}, 0, false, true, -1.0);
    std::vector<float> routed, programme;
    AudioRouter::shared().setSink([&](const QString &key, const AudioRouter::Channels &ch) {
        if (key == QStringLiteral("media:vinhetas"))
            routed.insert(routed.end(), ch.front().begin(), ch.front().end());
        // Passing each block on from inside the sink means the mixer has it by the time render
        // returns.
        mixer.push(key, ch);
    });

    SoundBoard board(SoundBoard::Clock::manual);
    // Both files are decoded beforehand, so each play starts in the very block where it is asked
    // for and the frame positions below hold.
    ASSERT_TRUE(decodeFirst(board, folder + QStringLiteral("/gol.wav")));
    ASSERT_TRUE(decodeFirst(board, folder + QStringLiteral("/abertura.wav")));
    std::vector<float> l(480), r(480);
    ASSERT_FALSE(board.play(folder + QStringLiteral("/gol.wav"), 1.0));
    // 110 blocks of 480 frames are 1.1 s. The first jingle fills blocks 0 to 99 and the second,
    // half a second long, blocks 20 to 69, so both are over by the end.
    for (int b = 0; b < 110; ++b) {
        if (b == 20) {
            ASSERT_FALSE(board.play(folder + QStringLiteral("/abertura.wav"), 1.0));
        }
        if (b == 21) {
            EXPECT_EQ(board.playing(), 2);
        }
        // Render comes before pull, so the mixer is fed this block before it is asked for one.
        board.render(480, l.data(), r.data());
        const AudioBlock out = mixer.pull(480);
        programme.insert(programme.end(), out.left.begin(), out.left.end());
    }
    AudioRouter::shared().setSink(nullptr);
    EXPECT_EQ(board.playing(), 0) << "both have ended";

    // 0.25 s to 0.45 s of the board's time: both jingles sound.
    const float *both = routed.data() + 12000;
    // Frames 12000 to 21600 are blocks 25 to 44, well inside the overlap. The routed sum is not
    // limited, so each tone keeps its full 0.8.
    EXPECT_NEAR(toneLevel(both, 9600, 440), 0.8, 0.03);
    EXPECT_NEAR(toneLevel(both, 9600, 660), 0.8, 0.03);
    // The programme runs behind by the strip's jitter buffer; both tones are in it.
    const float *mixed = programme.data() + 16000;
    // The limiter turns the sum down, so this asks only that each tone is clearly present, not for
    // an exact level.
    EXPECT_GT(toneLevel(mixed, 9600, 440), 0.2);
    EXPECT_GT(toneLevel(mixed, 9600, 660), 0.2);
    EXPECT_GT(peakOf(routed), 1.2f) << "the board's own sum goes past full scale";
    // -1 dB is 10^(-1/20), about 0.891 of full scale; the small addition allows for float
    // rounding.
    EXPECT_LE(peakOf(programme), std::pow(10.0f, -1.0f / 20) + 1e-4f);

    board.stopAll();
    EXPECT_EQ(board.playing(), 0);
    // No decodeFirst this time: the decoded sound outlives stopAll, so the play counts as playing
    // straight away.
    EXPECT_FALSE(board.play(folder + QStringLiteral("/gol.wav"), 1.0));
    EXPECT_EQ(board.playing(), 1) << "a play after stopping everything works at once";
}

// A goal sound in float WAV with NaN and infinities in it: those samples are
// silence from the decoder on, and the programme after the board stays sound.
TEST(SoundBoard, NonFiniteSamplesInAFileBecomeSilence)
{
    const QString path = freshFolder(QStringLiteral("quebrado")) + QStringLiteral("/gol.wav");
    std::vector<float> samples = sine(440, 0.5f, 48000);
    // NaN lands on 1000, 1300 and so on up to 30700; the infinities below land on 2000, 5000 up to
    // 29000 with alternating sign. The two series never meet, so both kinds reach the decoder.
    for (int i = 0; i < 100; ++i)
        samples[size_t(1000 + i * 300)] = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 10; ++i)
        samples[size_t(2000 + i * 3000)] = i % 2 ? -std::numeric_limits<float>::infinity()
                                                 : std::numeric_limits<float>::infinity();
    writeFloatWav(path, {samples, samples}, 48000);

    QString error;
    const auto decoded = AudioFileDecoder::decode(path, 48000, &error);
    ASSERT_TRUE(decoded) << error.toStdString();
    // Bad samples are replaced, not removed, so the length and the timing stay the same.
    ASSERT_EQ(decoded->frames(), 48000u);
    for (const std::vector<float> &c : decoded->channels) {
        EXPECT_TRUE(std::all_of(c.begin(), c.end(), [](float v) { return std::isfinite(v); }));
        EXPECT_EQ(c[1000], 0.0f);
        EXPECT_EQ(c[2000], 0.0f);
        // Exact equality works because the file is already at 48 kHz and needs no conversion.
        EXPECT_EQ(c[999], samples[999]) << "the good samples are untouched";
    }

    AudioMixer mixer;
    AudioChannel jingles;
    jingles.deviceID = QStringLiteral("media:vinhetas");
    mixer.configure({jingles}, 0, false, true, -1.0);
    std::vector<float> programme;
    AudioRouter::shared().setSink([&](const QString &key, const AudioRouter::Channels &ch) { mixer.push(key, ch); });
    SoundBoard board(SoundBoard::Clock::manual);
    std::vector<float> l(480), r(480);
    ASSERT_FALSE(board.play(path, 1.0));
    // This play was not preceded by decodeFirst, so rendering waits until the board has started
    // it.
    ASSERT_TRUE(processEventsUntil([&] { return board.playing() == 1; })) << "decoded on the board's thread";
    for (int b = 0; b < 100; ++b) {
        board.render(480, l.data(), r.data());
        const AudioBlock out = mixer.pull(480);
        programme.insert(programme.end(), out.left.begin(), out.left.end());
    }
    AudioRouter::shared().setSink(nullptr);
    // A single NaN could spread through later sums, so every programme sample is checked, not only
    // the places that were bad.
    EXPECT_TRUE(std::all_of(programme.begin(), programme.end(), [](float v) { return std::isfinite(v); }));
    EXPECT_NEAR(toneLevel(programme.data() + 9600, 24000, 440), 0.5, 0.05) << "the sound plays on";
}

// A play asked for while its file is still being decoded returns at once and
// starts when the decode ends; one whose file cannot be decoded is told then,
// and at once to every later play; one stopped meanwhile is neither.
TEST(SoundBoard, APlayWaitingForItsDecodeStartsLateOrIsTold)
{
    const QString folder = freshFolder(QStringLiteral("tarde"));
    SoundBoard board(SoundBoard::Clock::manual);
    std::mutex lock;
    QStringList told;
    board.setProblemHandler([&](const QString &message) {
        std::lock_guard guard(lock);
        told << message;
    });
    const auto toldNow = [&] {
        // The list is read and written under the lock, and a copy is returned, so the handler may
        // run on another thread.
        std::lock_guard guard(lock);
        return told;
    };

    const QString tone = folder + QStringLiteral("/tom.wav");
    writeWav(tone, {sine(1000, 0.5f, 4800)}, 48000);
    // No message yet: the decode is still to come, and the play starts only once it has ended.
    EXPECT_FALSE(board.play(tone, 1));
    EXPECT_TRUE(processEventsUntil([&] { return board.playing() == 1; }));

    BlockingFile stopped(folder + QStringLiteral("/parado.mp3"));
    EXPECT_FALSE(board.play(stopped.path(), 1));
    ASSERT_TRUE(stopped.waitForReader()) << "the board's own thread reads the file";
    // The file holds its reader until release, so the stop falls in the middle of the decode. It
    // also ends the tone started above, which was never rendered to its end.
    board.stopAll();
    stopped.release();

    BlockingFile broken(folder + QStringLiteral("/quebrado.mp3"));
    EXPECT_FALSE(board.play(broken.path(), 1));
    ASSERT_TRUE(broken.waitForReader());
    broken.release();
    ASSERT_TRUE(processEventsUntil([&] { return !toldNow().isEmpty(); }));
    const QStringList seen = toldNow();
    // Exactly one message, about the broken file: the play stopped during its decode has reported
    // nothing.
    ASSERT_EQ(seen.size(), 1) << seen.join(u'|').toStdString();
    EXPECT_TRUE(seen.front().startsWith(QStringLiteral("Não consegui tocar quebrado.mp3: "))) << seen.front().toStdString();
    EXPECT_EQ(board.play(broken.path(), 1), seen.front());
    EXPECT_EQ(board.playing(), 0);
}
