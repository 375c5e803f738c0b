#include "graphics/Blur.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace tvx;

// The coverage-only blur gives a one-colour shadow the very alpha of the
// four-channel blur, edges and image borders included.
TEST(Blur, CoverageAloneMatchesTheFullBlur)
{
    for (double sigma : {0.5, 2.0, 7.0, 23.0}) {
        QImage full(61, 47, QImage::Format_ARGB32_Premultiplied);
        full.fill(Qt::transparent);
        {
            QPainter p(&full);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, 200));
            p.drawEllipse(QRectF(2.5, 3, 40, 30));
            p.drawRect(QRectF(50, 0, 11, 47));  // touches the border
        }
        QImage coverage = full.convertToFormat(QImage::Format_Alpha8);
        blurImage(full, sigma);
        blurAlpha(coverage, sigma);
        ASSERT_EQ(coverage.format(), QImage::Format_Alpha8);
        int worst = 0;
        for (int y = 0; y < full.height(); ++y)
            for (int x = 0; x < full.width(); ++x)
                worst = std::max(worst, std::abs(qAlpha(full.pixel(x, y)) - coverage.constScanLine(y)[x]));
        EXPECT_LE(worst, 1) << sigma;
    }
}
