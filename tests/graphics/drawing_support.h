#pragma once

// Measuring rendered frames by their alpha, for the layer drawing tests:
// edges are found to a fraction of a pixel from the coverage of the edge
// pixels, so no test depends on how a glyph is rasterised.

#include "core/RGBA.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"

#include <QImage>
#include <QRectF>

#include <algorithm>
#include <cmath>

namespace tvx::test {

inline QImage transparentImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

inline QImage renderFrame(Renderer &renderer, const GraphicsState &state, int w, int h, double time = 0,
                          const QDateTime &wall = {})
{
    QImage image = transparentImage(w, h);
    renderer.draw(image, state, time, wall);
    return image;
}

// A fade held at one value.
inline Fade held(double value) { return Fade{value, value, 0, 0}; }

// The stored (premultiplied) pixel; transparent outside the image.
inline QRgb rawPixel(const QImage &image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return 0;
    return reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
}

inline int alphaAt(const QImage &image, int x, int y) { return qAlpha(rawPixel(image, x, y)); }

inline bool isTransparent(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] != 0)
                return false;
    }
    return true;
}

inline int maxAlpha(const QImage &image)
{
    int most = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            most = std::max(most, qAlpha(row[x]));
    }
    return most;
}

// Bounding box of every pixel with alpha above `threshold`.
inline QRect paintedBox(const QImage &image, int threshold = 0)
{
    int left = image.width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) > threshold) {
                left = std::min(left, x);
                right = std::max(right, x);
                if (top < 0)
                    top = y;
                bottom = y;
            }
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The painted span along a row or a column, with fractional ends taken from
// the coverage of the first and last pixels relative to `full` (the alpha of
// the solid inside).
struct Span {
    double begin = 0;
    double end = 0;
    bool found = false;
};

inline Span spanAlong(const QImage &image, bool alongRow, int fixed, int full, int from = 0, int to = -1)
{
    const int n = alongRow ? image.width() : image.height();
    if (to < 0)
        to = n;
    auto alpha = [&](int i) { return alongRow ? alphaAt(image, i, fixed) : alphaAt(image, fixed, i); };
    Span s;
    int first = -1, last = -1;
    for (int i = from; i < to; ++i)
        if (alpha(i) > 0) {
            if (first < 0)
                first = i;
            last = i;
        }
    if (first < 0)
        return s;
    s.found = true;
    s.begin = first + 1.0 - std::min(1.0, double(alpha(first)) / full);
    s.end = last + std::min(1.0, double(alpha(last)) / full);
    return s;
}

inline Span rowSpan(const QImage &image, int y, int full, int from = 0, int to = -1)
{
    return spanAlong(image, true, y, full, from, to);
}

inline Span columnSpan(const QImage &image, int x, int full, int from = 0, int to = -1)
{
    return spanAlong(image, false, x, full, from, to);
}

// The premultiplied pixel a colour gives at full coverage and `opacity`.
inline QRgb premultiplied(const RGBA &c, double opacity = 1)
{
    const double a = c.a * opacity;
    return qRgba(int(std::lround(c.r * a * 255)), int(std::lround(c.g * a * 255)), int(std::lround(c.b * a * 255)),
                 int(std::lround(a * 255)));
}

inline bool near(QRgb a, QRgb b, int tolerance = 3)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
        && std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

inline int alphaOf(const RGBA &c, double opacity = 1) { return int(std::lround(c.a * opacity * 255)); }

} // namespace tvx::test
