/*
 * Feeds hand-made readings to the live output's helpers and checks the exact figures that come
 * back. The statistics test is one sequence: each step is measured against the step before it, so
 * its calls cannot be reordered or dropped. The other two tests change one settings object between
 * calls, which lets the second result show the effect of the changed fields.
 */
#include "live/RecordingFiles.h"
#include "live/SendStatistics.h"
#include "live/VerticalFill.h"

#include <QStandardPaths>

#include <gtest/gtest.h>

namespace tvx {
namespace {

TEST(SendStatisticsTest, KbpsPerIntervalWithoutWrapAround)
{
    SendStatistics stats;
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    auto s = stats.step({{a, {1'000'000, 0, 0.1}}}, 30);
    EXPECT_EQ(s.kbps.value(a), 0.0);  // first seen: 0
    EXPECT_EQ(s.frames, 30.0);
    EXPECT_FALSE(s.dropping);

    // `a` moved by 750'000, and 750'000 * 8 / 1000 gives 6000 kbps; frames give 60 - 30 = 30. The
    // second figure rose from 0 to 2, hence dropping.
    s = stats.step({{a, {1'750'000, 2, 0.2}}, {b, {500, 0, 0}}}, 60);
    EXPECT_EQ(s.kbps.value(a), 6000.0);
    EXPECT_EQ(s.kbps.value(b), 0.0);
    EXPECT_TRUE(s.dropping);
    EXPECT_EQ(s.buffer.value(a), 0.2);
    EXPECT_EQ(s.frames, 30.0);

    // The publisher of `a` was replaced: its counter starts again.
    s = stats.step({{a, {4'000, 2, 0}}}, 90);
    // A fall from 1'750'000 to 4'000 counts as 0, not as a huge unsigned difference.
    EXPECT_EQ(s.kbps.value(a), 0.0);
    EXPECT_FALSE(s.dropping);
    EXPECT_FALSE(s.kbps.contains(b));

    s = stats.step({}, 90);
    EXPECT_TRUE(s.kbps.isEmpty());
    EXPECT_TRUE(s.buffer.isEmpty());
    EXPECT_EQ(s.frames, 0.0);
}

TEST(RecordingFilesTest, NamesAndFolder)
{
    StreamSettings settings;
    settings.recordVertical = true;
    settings.recordContainer = RecordContainer::mp4;
    const QDateTime start(QDate(2026, 3, 7), QTime(19, 5, 9), Qt::LocalTime);
    RecordingFiles f = RecordingFiles::make(settings, start);
    const QString movies = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    EXPECT_EQ(f.folder, movies + "/Tavrixel");
    EXPECT_EQ(*f.horizontal, movies + "/Tavrixel/Tavrixel 2026-03-07 19-05-09.mp4");
    EXPECT_EQ(*f.vertical, movies + "/Tavrixel/Tavrixel 2026-03-07 19-05-09 vertical.mp4");

    settings.recordFolder = QStringLiteral("/srv/gravacoes");
    settings.recordHorizontal = false;
    settings.recordContainer = RecordContainer::mov;
    f = RecordingFiles::make(settings, start);
    EXPECT_FALSE(f.horizontal);
    EXPECT_EQ(*f.vertical, "/srv/gravacoes/Tavrixel 2026-03-07 19-05-09 vertical.mov");
}

TEST(VerticalFillTest, ScaleCropsTheSidesAndRefusesNoWidth)
{
    StreamSettings s;
    // A 1920x1080 picture fitted to a width of 1080 is 607.5 high; filling 1920 takes 1920 /
    // 607.5, about 3.16.
    EXPECT_NEAR(*fullScreenVideoScale(s), 1920.0 / 1080.0 * 1920.0 / 1080.0, 1e-12);
    s.width = 1280;
    s.height = 720;
    s.vertical.width = 720;
    s.vertical.height = 1280;
    EXPECT_NEAR(*fullScreenVideoScale(s), 1280.0 / 720.0 * 1280.0 / 720.0, 1e-12);
    s.vertical.width = 0;
    EXPECT_FALSE(fullScreenVideoScale(s));
}

} // namespace
} // namespace tvx
