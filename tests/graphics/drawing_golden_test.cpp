// Small reference pictures of every lower-third look and of crawl, clock and
// logo together, compared with a tolerance for antialiasing. Run with
// TVX_UPDATE_GOLDEN=1 to write them again after an intended change.

#include "golden_support.h"
#include "graphics/show/ShowLayers.h"
#include "support/TestSupport.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

TEST(DrawingGolden, EveryPreset)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    const auto presets = LTStyle::presets();
    for (size_t i = 0; i < presets.size(); ++i) {
        GraphicsState s;
        s.lower = held(1);
        s.lowerTitle = QStringLiteral("Mariana Albuquerque");
        s.lowerSubtitle = QStringLiteral("Repórter de campo");
        // The preset is copied whole into the state, so a change to a preset's colours, sizes or
        // fonts shows up here as a different picture.
        s.lowerStyle = presets[i];
        // Pictures are numbered from 1, so preset 0 is compared with lower-third-1. Moving a
        // preset within the list pairs it with another look's picture.
        compareWithGolden(renderFrame(renderer, s, 480, 270), "graphics", QStringLiteral("lower-third-%1").arg(i + 1));
    }
}

TEST(DrawingGolden, CrawlClockAndLogo)
{
    const QString logo = freshFolder("golden-logo") + "/logo.png";
    QImage picture(120, 60, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        // The painter must end before the save, hence the inner block. The white half covers only
        // y 15 to 45, which leaves transparent strips above and below it.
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
    // Both times are fixed so each run draws the same frame: the clock reads 09:05:07 and the
    // crawl has moved for two seconds.
    compareWithGolden(renderFrame(renderer, s, 480, 270, 2, QDateTime(QDate(2026, 3, 3), QTime(9, 5, 7))), "graphics",
                      QStringLiteral("crawl-clock-logo"));
}
