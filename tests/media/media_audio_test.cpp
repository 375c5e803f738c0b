// The player's sound on its way to the mixer: the router's reading of
// decoded blocks, and real files whose tone must reach the mixer at level.
#include "MediaFixtures.h"

#include "audio/AudioMixer.h"
#include "audio/AudioRouter.h"
#include "core/MediaClock.h"
#include "media/engine/MediaEngine.h"
#include "media/engine/MediaPlayer.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <cmath>
#include <mutex>

using namespace tvx;
using namespace tvx::test;
using namespace tvx::test::media;

namespace {

double rms(const float *s, int n)
{
    double sum = 0;
    for (int i = 0; i < n; ++i)
        sum += double(s[i]) * s[i];
    return n > 0 ? std::sqrt(sum / n) : 0;
}

// The tone's level: the median of its 50 ms stretches. A busy machine may
// feed the mixer late, and the silence it then fills in is the mixer's
// answer to a late source, not the level this judges.
double toneLevel(const std::vector<float> &s)
{
    constexpr int stretch = 2400;
    std::vector<double> levels;
    for (size_t at = 0; at + stretch <= s.size(); at += stretch)
        levels.push_back(rms(s.data() + at, stretch));
    if (levels.empty())
        return 0;
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
}

// A mixer with one stereo channel taking the player's key, fed by the router.
struct MixerFeed {
    AudioMixer mixer;
    std::atomic<long> pushed{0};
    std::atomic<int> wrongThread{0};
    std::mutex keysLock;
    QStringList keys;

    MixerFeed()
    {
        AudioChannel channel;
        channel.deviceID = MediaEngine::audioKey;
        mixer.configure({channel}, 0, false, false, -1);
        AudioRouter::shared().setSink([this](const QString &key, const AudioRouter::Channels &ch) {
            char name[32] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            if (QString::fromLatin1(name) != "tavrixel.media")
                ++wrongThread;
            {
                std::lock_guard guard(keysLock);
                if (!keys.contains(key))
                    keys << key;
            }
            mixer.push(key, ch);
            pushed += long(ch.front().size());
        });
    }
    ~MixerFeed() { AudioRouter::shared().setSink(nullptr); }
};

// Plays a file on a hand-driven clock, pulling the mix every 10 ms as the
// stream's audio tick does, and keeps the last half second of it.
AudioBlock playSecond(const QString &path, double volume)
{
    MixerFeed feed;
    ManualClock clock;
    MediaEngine engine(clock);
    EXPECT_EQ(engine.loadVideo(path, volume), std::nullopt);
    engine.player()->play();
    AudioBlock kept;
    for (int step = 1; step <= 100; ++step) {
        clock.advance(0.01);
        EXPECT_TRUE(waitFor([&] { return feed.pushed >= (step * 0.01 - 0.03) * 48000; })) << step;
        const AudioBlock block = feed.mixer.pull(480);
        if (step > 50) {
            kept.left.insert(kept.left.end(), block.left.begin(), block.left.end());
            kept.right.insert(kept.right.end(), block.right.begin(), block.right.end());
        }
    }
    EXPECT_EQ(feed.wrongThread, 0);
    EXPECT_EQ(feed.keys, QStringList{MediaEngine::audioKey});
    return kept;
}

// The length of every whole period of a tone, in samples, from one rising
// zero crossing to the next, each placed between two samples by a line.
std::vector<double> periods(const std::vector<float> &s)
{
    std::vector<double> lengths;
    double last = -1;
    for (size_t i = 1; i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double at = double(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (last >= 0)
                lengths.push_back(at - last);
            last = at;
        }
    }
    return lengths;
}

} // namespace

TEST(AudioRouter, ReadsOnlyFloatBlocksIntoPlanarChannels)
{
    std::vector<float> interleaved(1024);
    for (size_t i = 0; i < interleaved.size(); ++i)
        interleaved[i] = i % 2 ? -0.25f : 0.5f;
    std::vector<float> second(300, 0.75f);
    std::vector<int16_t> ints(512, 1000);
    using F = AudioRouter::BufferFormat;
    const F stereoInterleaved{48000, 2, 32, true, false};
    const F planar{48000, 2, 32, true, true};
    const F integer{48000, 2, 16, false, true};

    struct Case {
        const char *name;
        std::vector<AudioRouter::Buffer> buffers;
        int frames;
        F format;
        std::vector<size_t> sizes;
    };
    const std::vector<Case> cases = {
        {"interleaved stereo, 4096 bytes, 1024 frames", {{interleaved.data(), 4096}}, 1024, stereoInterleaved,
         {512, 512}},
        {"16-bit integers give nothing", {{ints.data(), 1024}, {ints.data(), 1024}}, 512, integer, {}},
        {"a buffer without data is left out", {{nullptr, 1200}, {second.data(), 1200}}, 1024, planar, {300}},
        {"no frames give nothing", {{interleaved.data(), 4096}}, 0, stereoInterleaved, {}},
        {"more channels than samples give empty ones", {{interleaved.data(), 4}}, 10, F{48000, 2, 32, true, false},
         {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const AudioRouter::Channels out = AudioRouter::channels(c.buffers, c.frames, c.format);
        ASSERT_EQ(out.size(), c.sizes.size());
        for (size_t k = 0; k < out.size(); ++k)
            EXPECT_EQ(out[k].size(), c.sizes[k]);
    }
    const AudioRouter::Channels split = AudioRouter::channels({{interleaved.data(), 4096}}, 1024, stereoInterleaved);
    EXPECT_EQ(split[0][7], 0.5f);
    EXPECT_EQ(split[1][7], -0.25f);
}

TEST(MediaAudio, ToneReachesTheMixerAtItsLevel)
{
    const double level = 0.5 / std::sqrt(2.0);  // a half-scale sine
    struct Case {
        const char *clip;
        double volume;
        double expected;
    };
    for (const Case c : {Case{"a43.mp4", 1.0, level},       // AAC at 44.1 kHz, resampled
                         Case{"c169.mkv", 0.5, level / 2},  // Opus, at half volume
                         Case{"surround.mkv", 1.0, level * std::sqrt(0.5)}}) {  // 5.1: the centre kept
        SCOPED_TRACE(c.clip);
        const AudioBlock mix = playSecond(clip(c.clip), c.volume);
        ASSERT_EQ(mix.left.size(), 24000u);
        const double l = toneLevel(mix.left), r = toneLevel(mix.right);
        EXPECT_NEAR(20 * std::log10(l / c.expected), 0, 0.5) << l;
        EXPECT_NEAR(20 * std::log10(r / c.expected), 0, 0.5) << r;
    }
}

TEST(MediaAudio, PausedPlayerSendsNothing)
{
    MixerFeed feed;
    ManualClock clock;
    MediaEngine engine(clock);
    ASSERT_EQ(engine.loadVideo(clip("a43.mp4"), 1), std::nullopt);
    const auto player = engine.player();
    player->play();
    clock.advance(0.3);
    ASSERT_TRUE(waitFor([&] { return feed.pushed >= 0.3 * 48000 - 2048; }));
    player->pause();
    const long before = feed.pushed;
    clock.advance(1.0);
    // A seek round trip through the worker shows it has looked at the clock since.
    player->seek(0.3);
    ASSERT_TRUE(waitFor([&] { return !player->seeking(); }));
    EXPECT_LE(feed.pushed - before, 48000 * 0.05);
}

// A clip the machine cannot decode in real time: the clock runs a second
// ahead of both picture and sound. The sound is then no later than the
// picture and is played, not dropped as late.
TEST(MediaAudio, SoundIsKeptWhileThePictureIsBehindToo)
{
    MixerFeed feed;
    ManualClock clock;
    MediaEngine engine(clock);
    ASSERT_EQ(engine.loadVideo(clip("b169.mov"), 1), std::nullopt);
    engine.player()->play();
    clock.advance(1.0);
    EXPECT_TRUE(waitFor([&] { return feed.pushed >= 0.8 * 48000; }, std::chrono::seconds(120)))
        << feed.pushed << " samples of the first second reached the mixer";
}

// The programme's copy of a clip's sound keeps its pitch: the mixer pulls
// 480 samples every 10 ms, as the stream's audio tick does, and the player's
// hand-over must keep the strip at its level, so no block is stretched.
TEST(MediaAudio, ToneKeepsItsPitchThroughTheMixer)
{
    MixerFeed feed;
    ManualClock clock;
    MediaEngine engine(clock);
    ASSERT_EQ(engine.loadVideo(clip("tone440.mp4"), 1), std::nullopt);
    engine.player()->play();
    std::vector<float> left;
    int quietBlocks = 0;
    for (int step = 1; step <= 3050; ++step) {
        clock.advance(0.01);
        // The sound due by now is out, as on air, where the player wakes far
        // more often than the tick.
        ASSERT_TRUE(waitFor([&] { return feed.pushed >= (step * 0.01 - 0.005) * 48000; })) << step;
        const AudioBlock block = feed.mixer.pull(480);
        if (step <= 50)
            continue;  // the strip fills to its level first
        left.insert(left.end(), block.left.begin(), block.left.end());
        const float peak = *std::max_element(block.left.begin(), block.left.end());
        quietBlocks += peak < 0.4f;
    }
    const std::vector<double> lengths = periods(left);
    const double expected = 48000.0 / 440;
    int off = 0;
    double worst = 0;
    for (double l : lengths) {
        const double deviation = std::abs(expected / l - 1);
        worst = std::max(worst, deviation);
        off += deviation > 0.002;
    }
    EXPECT_GE(lengths.size(), size_t(30 * 440 - 10));
    EXPECT_EQ(off, 0) << "periods off by more than 0.2 %, the worst by " << worst * 100 << " %";
    EXPECT_EQ(quietBlocks, 0) << "10 ms blocks with a gap";
    std::cout << "[ figures  ] 30 s: " << lengths.size() << " periods, worst " << worst * 100 << " %, "
              << quietBlocks << " gaps\n";
}
