#pragma once

// Reference pictures for the drawing tests, kept as
// tests/<folder>/golden/<name>.png. Run with TVX_UPDATE_GOLDEN=1 to write them
// again after an intended change.

#include "drawing_support.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace tvx::test {

// Fails when more than 0.5 % of the pixels differ by more than 8 in a channel
// (a tolerance for antialiasing), and keeps what was drawn to look at.
inline void compareWithGolden(const QImage &actual, const QString &folder, const QString &name)
{
    const QString path = sourceDir() + "/tests/" + folder + "/golden/" + name + ".png";
    if (qEnvironmentVariableIsSet("TVX_UPDATE_GOLDEN")) {
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(actual.save(path));
        return;
    }
    QImage golden(path);
    ASSERT_FALSE(golden.isNull()) << "missing " << path.toStdString();
    golden = golden.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(golden.size(), actual.size());
    int differing = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            differing += !near(rawPixel(actual, x, y), rawPixel(golden, x, y), 8);
    if (differing > actual.width() * actual.height() / 200) {
        const QString saved = freshFolder("golden") + "/" + name + ".png";
        actual.save(saved);
        ADD_FAILURE() << name.toStdString() << ": " << differing << " pixels differ; drawn as " << saved.toStdString();
    }
}

} // namespace tvx::test
