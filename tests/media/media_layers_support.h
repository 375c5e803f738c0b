#pragma once

// Solid pictures made at test time and pixel checks for the media layers.

#include "../graphics/drawing_support.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QFile>
#include <QImage>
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

} // namespace tvx::test
