#include "support/TestSupport.h"

#include "drawing_support.h"

#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace tvx;
using test::paintedBox;
using test::transparentImage;

TEST(GlassCard, SizeKeyAndReuse)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    Renderer::layerCache().clear();
    const RGBA tint{0.1, 0.2, 0.3, 0.6};
    QImage frame = transparentImage(1920, 1080);
    {
        QPainter p(&frame);
        renderer.glass(p, QRectF(300, 400, 640, 200), 24, tint, 1, 1, false);
    }
    EXPECT_EQ(Renderer::layerCache().count(), 1);
    const auto card = Renderer::layerCache().find("744x304|glass|640.0|200.0|240|1000|0.1,0.2,0.3,0.6|false");
    ASSERT_TRUE(card.has_value());
    EXPECT_EQ(card->size(), QSize(744, 304));

    // Without a shadow the card covers its rectangle and the rim's outer half.
    EXPECT_EQ(paintedBox(frame), QRect(299, 399, 642, 202));

    // The same card elsewhere reuses the picture; a shadow makes another.
    {
        QPainter p(&frame);
        renderer.glass(p, QRectF(10, 10, 640.4, 199.6), 24, tint, 1, 0.5, false);
        EXPECT_EQ(Renderer::layerCache().count(), 1);
        renderer.glass(p, QRectF(10, 600, 640, 200), 24, tint, 1, 1, true);
        EXPECT_EQ(Renderer::layerCache().count(), 2);
    }
    // The shadow falls below the card, softly.
    EXPECT_GT(qAlpha(frame.pixel(330, 600 + 200 + 12)), 0);
    EXPECT_EQ(qAlpha(frame.pixel(330, 600 + 200 + 60)), 0);

    // A card 1 pixel or less in a side draws nothing.
    QImage tiny = transparentImage(100, 100);
    {
        QPainter p(&tiny);
        renderer.glass(p, QRectF(10, 10, 1, 50), 4, tint, 1, 1, true);
        renderer.glass(p, QRectF(10, 10, 50, 0.5), 4, tint, 1, 1, true);
    }
    EXPECT_TRUE(paintedBox(tiny).isEmpty());
}

TEST(FilledBackground, FillsTheFrameAndDims)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    const QString folder = test::freshFolder("bg");
    // A wide picture: left half red, right half blue, with a white band in the
    // middle third, so the crop is visible.
    QImage wide(400, 100, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 200; x < 400; ++x)
            wide.setPixel(x, y, qRgb(0, 0, 255));
    ASSERT_TRUE(wide.save(folder + "/wide.png"));

    EXPECT_TRUE(renderer.filledBackground(folder + "/none.png", 160, 90, 0.45).isNull());

    const QImage plain = renderer.filledBackground(folder + "/wide.png", 160, 90, 0);
    ASSERT_EQ(plain.size(), QSize(160, 90));
    // Height filled (90), width 360 centred: cut at the left and right.
    EXPECT_EQ(plain.pixel(0, 45), qRgb(255, 0, 0));
    EXPECT_EQ(plain.pixel(159, 45), qRgb(0, 0, 255));
    EXPECT_EQ(qAlpha(plain.pixel(0, 0)), 255);

    const QImage dimmed = renderer.filledBackground(folder + "/wide.png", 160, 90, 0.45);
    EXPECT_NEAR(qRed(dimmed.pixel(10, 45)), 255 * 0.55, 1.5);
    EXPECT_NEAR(qBlue(dimmed.pixel(150, 45)), 255 * 0.55, 1.5);

    // A tall frame: the width is filled and the picture cut top and bottom.
    const QImage tall = renderer.filledBackground(folder + "/wide.png", 90, 160, 0);
    EXPECT_EQ(tall.size(), QSize(90, 160));
    EXPECT_EQ(tall.pixel(2, 80), qRgb(255, 0, 0));
}
