// Pictures kept of static drawings: a copy looks as the drawing would, and a
// changed state is never shown from an older picture.
#include "widgets/ActionButton.h"
#include "widgets/CachedStyle.h"
#include "widgets/PictureCache.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <functional>

using namespace tvx;

namespace {

// Gives the worst gap in one channel of one pixel, 0 to 255. Images of unequal size give 256, more
// than two channels can ever differ, so a check against a small limit fails on them.
int largestDifference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return 256;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32), y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

// An opaque dark ground, made anew for each paint, so that what translucent drawings let through
// counts in the comparison.
QImage canvas()
{
    QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(43, 43, 46));
    return image;
}

} // namespace

TEST(PictureCache, CopyLooksAsTheDrawingWould)
{
    // Kept off the origin, so a picture put back without its offset would show as a difference.
    const QRect area(13, 7, 210, 160);
    struct Case {
        const char *name;
        std::function<void(QPainter &)> draw;
        QTransform painterTransform;
    };
    // The half-pixel inset puts the one-pixel outline on pixel centres. The faint fill shows a
    // drawing laid down twice: over red 43, alpha 15 gives about 55 once and about 67 twice, far
    // past the allowed 1.
    const auto card = [area](QPainter &p) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(area).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(shape, QColor(255, 255, 255, 15));
        p.setPen(QPen(QColor(255, 255, 255, 46), 1));
        p.drawPath(shape);
    };
    const Case cases[] = {
        {"translucent card", card, {}},
        {"shaded button with text",
         [area](QPainter &p) {
             QLinearGradient red(area.topLeft(), area.bottomLeft());
             red.setColorAt(0, QColor(219, 38, 46));
             red.setColorAt(1, QColor(168, 23, 31));
             QPainterPath shape;
             shape.addRoundedRect(QRectF(area).adjusted(1, 1, -1, -1), 11, 11);
             p.fillPath(shape, red);
             p.setPen(Qt::white);
             p.drawText(area, Qt::AlignCenter, QStringLiteral("NO AR"));
         },
         {}},
        // A scaled painter cannot take a copy unchanged: it draws straight.
        {"scaled painter", card, QTransform::fromScale(1.5, 1.25)},
    };
    for (const Case &c : cases) {
        QImage straight = canvas(), copied = canvas();
        {
            // The block ends the painter before the image is compared.
            QPainter p(&straight);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(c.painterTransform);
            c.draw(p);
        }
        for (int paint = 0; paint < 2; ++paint) { // drawn into the picture, then taken from the cache
            // Without a fresh ground the second paint would blend over the first. Only the second
            // paint's result is left for the comparison after the loop.
            copied = canvas();
            QPainter p(&copied);
            p.setRenderHint(QPainter::Antialiasing);
            p.setTransform(c.painterTransform);
            // The case's name is part of the key, since two cases share the same drawing and area
            // but not the same transform.
            paintCached(p, area, QStringLiteral("test.%1").arg(QLatin1String(c.name)), c.draw);
        }
        EXPECT_LE(largestDifference(straight, copied), 1) << c.name;
    }
}

TEST(PictureCache, ChangedStateIsNeverShownFromTheOldPicture)
{
    const auto grabbed = [](bool lit, const QString &title) {
        ActionButton b({title, QStringLiteral("Ctrl+1"), {}, QColor(92, 140, 240), false, 56});
        b.resize(180, 64);
        b.setLit(lit);
        return b.grab().toImage();
    };
    ActionButton button({QStringLiteral("Tarja"), QStringLiteral("Ctrl+1"), {}, QColor(92, 140, 240), false, 56});
    button.resize(180, 64);
    // Grabbed before any change, so a picture of the unlit state has been drawn by the time the
    // button is lit.
    const QImage dark = button.grab().toImage();
    button.setLit(true);
    EXPECT_EQ(button.grab().toImage(), grabbed(true, QStringLiteral("Tarja")));
    // Shows that the two states do look different; else the equality above would prove nothing.
    EXPECT_NE(button.grab().toImage(), dark);
    // Only the title changes here; the button stays lit, as the expected one is.
    button.setLook({QStringLiteral("Letreiro"), QStringLiteral("Ctrl+1"), {}, QColor(92, 140, 240), false, 56});
    EXPECT_EQ(button.grab().toImage(), grabbed(true, QStringLiteral("Letreiro")));
}

TEST(PictureCache, ScrollBarFollowsItsValueAndLooksAsTheStyleDrawsIt)
{
    const auto bar = [](QStyle *style, int value) {
        auto *b = new QScrollBar(Qt::Vertical);
        b->setStyle(style);
        // The range comes before the value: a new bar ends at 99 and would clamp 500 to that.
        b->setRange(0, 1000);
        b->setPageStep(200);
        b->resize(14, 420);
        b->setValue(value);
        return b;
    };
    CachedStyle cached(QStringLiteral("Fusion"));
    QStyle *plain = QStyleFactory::create(QStringLiteral("Fusion"));
    std::unique_ptr<QScrollBar> shown(bar(&cached, 0)), atTop(bar(plain, 0)), halfway(bar(plain, 500));
    EXPECT_LE(largestDifference(shown->grab().toImage(), atTop->grab().toImage()), 1);
    // The same bar, already drawn at 0, must now match one that was built at 500.
    shown->setValue(500);
    EXPECT_LE(largestDifference(shown->grab().toImage(), halfway->grab().toImage()), 1);
    EXPECT_GT(largestDifference(shown->grab().toImage(), atTop->grab().toImage()), 1);
    // A widget doesn't own the style set on it, so the bars go before the style they draw with.
    // The cached style, declared before the bars, outlives them too.
    shown.reset();
    atTop.reset();
    halfway.reset();
    delete plain;
}
