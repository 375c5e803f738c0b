// The break's time, a still's time, the next playable item and the
// selection steps, as the playback control relies on them.
#include "media/MediaPlayback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tvx;
using namespace tvx::MediaPlayback;

namespace {
MediaItem item(double duration, QString path = QStringLiteral("/m/a.mp4"))
{
    MediaItem m;
    m.path = path;
    m.duration = duration;
    return m;
}
const Playable everything = [](const MediaItem &) { return true; };
} // namespace

TEST(MediaPlayback, BreakCountsDownThroughItsCommercials)
{
    const std::vector<MediaItem> ads = {item(30), item(15), item(20)};
    EXPECT_DOUBLE_EQ(adBreakTotal(ads), 65);
    EXPECT_DOUBLE_EQ(breakRemaining(ads, 0, everything), 65);
    EXPECT_DOUBLE_EQ(breakRemaining(ads, 1, everything), 35);
    EXPECT_DOUBLE_EQ(breakRemaining(ads, 2, everything), 20);
    EXPECT_DOUBLE_EQ(breakRemaining(ads, 3, everything), 0);
    EXPECT_DOUBLE_EQ(adBreakTotal({}), 0);
}

TEST(MediaPlayback, BreakSkipsWhatCannotPlayOrHasNoLength)
{
    const std::vector<MediaItem> ads = {item(30), item(15, "/m/sumiu.mp4"), item(0), item(-4),
                                        item(std::numeric_limits<double>::quiet_NaN()), item(20)};
    const Playable present = [](const MediaItem &m) { return !m.path.contains("sumiu"); };
    EXPECT_DOUBLE_EQ(breakRemaining(ads, 0, present), 50);
    EXPECT_EQ(nextPlayable(ads, 1, present), 2u);
    EXPECT_EQ(nextPlayable({item(1, "/m/sumiu.mp4")}, 0, present), std::nullopt);
    // A hand-edited huge length stays a number a countdown can show.
    EXPECT_DOUBLE_EQ(adBreakTotal({item(1e300), item(1e300)}), longest);
    EXPECT_DOUBLE_EQ(adBreakTotal({item(std::numeric_limits<double>::infinity())}), 0);
}

TEST(MediaPlayback, StillTimeHasAFloor)
{
    struct Case {
        double own, settings, expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case c : {Case{0, 8, 8}, Case{5, 8, 5}, Case{-2, 8, 8}, Case{0, 0, 1}, Case{0, -3, 1},
                         Case{nan, nan, 1}, Case{0.2, 8, 1}, Case{1e12, 8, longest}}) {
        EXPECT_DOUBLE_EQ(imageTime(item(c.own), c.settings), c.expected) << c.own << " / " << c.settings;
    }
}

TEST(MediaPlayback, SelectionStepsWrapAround)
{
    struct Case {
        std::optional<size_t> selected, playing;
        size_t count;
        int step;
        std::optional<size_t> expected;
    };
    const std::vector<Case> cases = {
        {2, std::nullopt, 3, 1, 0},                        // last → first
        {std::nullopt, std::nullopt, 3, -1, 2},            // nothing yet: back gives the last
        {std::nullopt, std::nullopt, 3, 0, 0},             // and 0 the first
        {std::nullopt, std::nullopt, 3, 1, 0},             // forward gives the first
        {0, std::nullopt, 3, 7, 1},                        // more than the list
        {std::nullopt, 1, 3, 1, 2},                        // from the playing item
        {9, 1, 3, -1, 0},                                  // a stale selection: the playing item
        {std::nullopt, std::nullopt, 0, 1, std::nullopt},  // empty list
    };
    for (const Case &c : cases)
        EXPECT_EQ(steppedSelection(c.selected, c.playing, c.count, c.step), c.expected) << c.step;
}
