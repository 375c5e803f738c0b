#include "core/MediaClock.h"
#include "graphics/PictureStore.h"

#include <QColor>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

using namespace tvx;

namespace {

QImage page(QColor color, QSize size = QSize(200, 100))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

} // namespace

// A size asked for is made once, off the caller; until then the capture
// itself is handed out, and a new capture replaces the copy.
TEST(PictureStore, KeepsEachCaptureAtTheDrawnSize)
{
    PictureStore store;
    const QImage red = page(Qt::red);
    store.set(red);
    EXPECT_EQ(store.current(QSize(200, 100)).cacheKey(), red.cacheKey()) << "its own size: the capture itself";
    EXPECT_EQ(store.current(QSize(400, 200)).size(), QSize(200, 100)) << "not made yet: the capture";
    store.waitForScaling();
    const QImage big = store.current(QSize(400, 200));
    ASSERT_EQ(big.size(), QSize(400, 200));
    EXPECT_EQ(big.pixel(399, 199), QColor(Qt::red).rgba());
    EXPECT_EQ(store.current(QSize(400, 200)).cacheKey(), big.cacheKey()) << "made once";

    store.set(page(Qt::blue));
    store.waitForScaling();
    EXPECT_EQ(store.current(QSize(400, 200)).pixel(0, 0), QColor(Qt::blue).rgba()) << "the new capture";
    EXPECT_EQ(store.current(QSize(100, 50)).pixel(0, 0), QColor(Qt::blue).rgba()) << "a second size";
}

// Emptied, nothing is drawn any more, not even a copy being made meanwhile.
TEST(PictureStore, EmptyingDropsTheCopies)
{
    PictureStore store;
    store.set(page(Qt::red));
    store.current(QSize(400, 200));
    store.waitForScaling();
    for (int round = 0; round < 20; ++round) {
        store.set(page(Qt::green));
        store.set(QImage());
        EXPECT_TRUE(store.current(QSize(400, 200)).isNull());
        store.waitForScaling();
        ASSERT_TRUE(store.current(QSize(400, 200)).isNull()) << "round " << round;
    }
}

// At most four sizes are kept; one not drawn for two seconds gives its place
// up; a side past 7680 is never kept.
TEST(PictureStore, KeepsOnlySizesDrawnLately)
{
    ManualClock clock;
    PictureStore store(clock);
    store.set(page(Qt::red));
    for (int w : {300, 400, 500, 600})
        store.current(QSize(w, 100));
    store.current(QSize(700, 100));
    store.current(QSize(7700, 100));
    store.waitForScaling();
    EXPECT_EQ(store.current(QSize(600, 100)).width(), 600);
    EXPECT_EQ(store.current(QSize(700, 100)).width(), 200) << "a fifth size is scaled by the caller";
    EXPECT_EQ(store.current(QSize(7700, 100)).width(), 200);

    clock.advance(1.5);
    store.current(QSize(300, 100)); // still drawn
    clock.advance(1.0);
    store.current(QSize(700, 100));
    store.waitForScaling();
    EXPECT_EQ(store.current(QSize(700, 100)).width(), 700) << "in the place of one not drawn lately";
    EXPECT_EQ(store.current(QSize(300, 100)).width(), 300);
}

// A copy a draw still holds when the store lets it go (replaced by a newer
// capture, emptied, its size no longer drawn) stays held by the store too,
// so the draw never frees it: at 2160p that takes the draw milliseconds.
TEST(PictureStore, CopyLetGoIsNotLeftToTheDraw)
{
    const QSize size(400, 200);
    const std::pair<const char *, std::function<void(PictureStore &, ManualClock &)>> cases[] = {
        {"replaced", [](PictureStore &store, ManualClock &) { store.set(page(Qt::blue)); }},
        {"emptied", [](PictureStore &store, ManualClock &) { store.set(QImage()); }},
        {"size forgotten", [](PictureStore &store, ManualClock &clock) {
             clock.advance(PictureStore::kForget + 0.5);
             store.current(QSize(300, 100));
         }},
    };
    for (const auto &[name, letGo] : cases) {
        ManualClock clock;
        PictureStore store(clock);
        store.set(page(Qt::red));
        store.current(size);
        store.waitForScaling();
        const QImage drawn = store.current(size);
        ASSERT_EQ(drawn.size(), size) << name;
        letGo(store, clock);
        store.waitForScaling();
        EXPECT_NE(store.current(size).cacheKey(), drawn.cacheKey()) << name;
        EXPECT_FALSE(drawn.isDetached()) << name << ": the draw would free it";
        EXPECT_EQ(drawn.pixel(399, 199), QColor(Qt::red).rgba()) << name;
    }
}
