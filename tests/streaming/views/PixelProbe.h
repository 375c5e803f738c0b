#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

namespace tvx::test {

// The widget drawn over a known background, so translucent paint can be
// checked against the blend it must give.
inline QImage renderOver(QWidget &w, QColor background = QColor(236, 236, 236))
{
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// `top` laid over the opaque `bottom`.
inline QColor over(const QColor &top, const QColor &bottom = QColor(236, 236, 236))
{
    const double a = top.alphaF();
    auto mix = [a](int t, int b) { return int(std::lround(t * a + b * (1 - a))); };
    return QColor(mix(top.red(), bottom.red()), mix(top.green(), bottom.green()), mix(top.blue(), bottom.blue()));
}

inline ::testing::AssertionResult near(const QColor &actual, const QColor &expected, int tolerance = 6)
{
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.name().toStdString() << ", expected "
                                         << expected.name().toStdString();
}

} // namespace tvx::test
