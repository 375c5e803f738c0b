// Small reference pictures of every lower-third look and of crawl, clock and
// logo together, compared with a tolerance for antialiasing. Run with
// TVX_UPDATE_GOLDEN=1 to write them again after an intended change.

#include "drawing_support.h"
#include "graphics/show/ShowLayers.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

namespace {

QString goldenPath(const QString &name) { return sourceDir() + "/tests/graphics/golden/" + name + ".png"; }

// Fails when more than 0.5 % of the pixels differ by more than 8 in a channel.
void compareWithGolden(const QImage &actual, const QString &name)
{
    const QString path = goldenPath(name);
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
            if (!near(rawPixel(actual, x, y), rawPixel(golden, x, y), 8))
                ++differing;
    const int allowed = actual.width() * actual.height() / 200;
    if (differing > allowed) {
        const QString saved = freshFolder("golden") + "/" + name + ".png";
        actual.save(saved);
        ADD_FAILURE() << name.toStdString() << ": " << differing << " pixels differ; drawn as "
                      << saved.toStdString();
    }
}

} // namespace

TEST(DrawingGolden, EveryPreset)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    const auto presets = LTStyle::presets();
    for (size_t i = 0; i < presets.size(); ++i) {
        GraphicsState s;
        s.lower = held(1);
        s.lowerTitle = QStringLiteral("Mariana Albuquerque");
        s.lowerSubtitle = QStringLiteral("Repórter de campo");
        s.lowerStyle = presets[i];
        compareWithGolden(renderFrame(renderer, s, 480, 270), QStringLiteral("lower-third-%1").arg(i + 1));
    }
}

TEST(DrawingGolden, CrawlClockAndLogo)
{
    const QString logo = freshFolder("golden-logo") + "/logo.png";
    QImage picture(120, 60, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        QPainter p(&picture);
        p.fillRect(0, 0, 60, 60, QColor(220, 30, 40));
        p.fillRect(60, 15, 60, 30, QColor(255, 255, 255));
    }
    ASSERT_TRUE(picture.save(logo));

    Renderer renderer{MediaClock::system(), showLayers()};
    GraphicsState s;
    s.crawl = held(1);
    s.crawlText = QStringLiteral("Previsão de chuva para o fim de semana");
    s.crawlStart = 0;
    s.clock = held(1);
    s.clockSeconds = true;
    s.logo = held(1);
    s.logoPath = logo;
    compareWithGolden(renderFrame(renderer, s, 480, 270, 2, QDateTime(QDate(2026, 3, 3), QTime(9, 5, 7))),
                      QStringLiteral("crawl-clock-logo"));
}
