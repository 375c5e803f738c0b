#pragma once

// Solid pictures made at test time and pixel checks for the media layers.

#include "../graphics/drawing_support.h"
#include "../graphics/golden_support.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

namespace tvx::test {

// A w x h PNG of one colour, made once per name.
inline QString solidPicture(const QString &name, const QColor &color, int w = 40, int h = 40)
{
    static const QString dir = freshFolder(QStringLiteral("media-layer-pictures"));
    const QString path = dir + '/' + name + ".png";
    if (!QFile::exists(path)) {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(path));
    }
    return path;
}

inline QRgb opaqueRgb(int r, int g, int b) { return qRgba(r, g, b, 255); }

// A w x h picture of eight upright colour bars over a dark band.
inline QImage barsImage(int w, int h)
{
    static const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue,
                                  QColor(30, 30, 30)};
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    for (int i = 0; i < 8; ++i)
        p.fillRect(QRect(i * w / 8, 0, (i + 1) * w / 8 - i * w / 8, h * 3 / 4), bars[i]);
    p.fillRect(QRect(0, h * 3 / 4, w, h - h * 3 / 4), QColor(20, 24, 40));
    return image;
}

inline QString barsPicture(const QString &name, int w, int h)
{
    const QString path = solidPicture(name + "-base", Qt::black, 1, 1).section('/', 0, -2) + '/' + name + ".png";
    if (!QFile::exists(path)) {
        EXPECT_TRUE(barsImage(w, h).save(path));
    }
    return path;
}

} // namespace tvx::test

#include "graphics/MediaFrameSource.h"

namespace tvx::test {

// Hands the renderer one fixed picture, as the media engine hands its newest.
class FixedPicture final : public MediaFrameSource {
public:
    explicit FixedPicture(QImage picture) : picture_(std::move(picture)) {}
    QImage currentFrame(double) override { return picture_; }

private:
    QImage picture_;
};

inline QImage solidImage(const QColor &color, int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// The bounding box of the pixels that pass `test`.
template <typename Test>
QRect boxOf(const QImage &image, Test test)
{
    int left = image.width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(rawPixel(image, x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = top < 0 ? y : top;
                bottom = y;
            }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

inline bool isRed(QRgb px) { return qRed(px) > 250 && qGreen(px) < 5 && qBlue(px) < 5 && qAlpha(px) > 250; }

} // namespace tvx::test
