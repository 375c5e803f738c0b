/*
 * Checks the arithmetic behind live monitoring and recording with fixed inputs, so the results
 * don't depend on the machine's speed or the time of day. Running totals of bytes, drops and
 * frames go into SendStatistics, which turns the difference between two steps into rates. One test
 * passes those rates on to StreamHealthEvaluation and compares the text it gives. Time moves only
 * when a test advances its ManualClock, so each advance must come before the step that measures
 * it. The remaining tests cover the paths chosen for recordings and the scale that fills a
 * vertical frame.
 */
#include "streaming/monitor/RecordingFiles.h"
#include "streaming/monitor/SendStatistics.h"
#include "streaming/monitor/StreamHealthEvaluation.h"
#include "streaming/monitor/VerticalFill.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace tvx {
namespace {

TEST(SendStatisticsTest, KbpsPerIntervalWithoutWrapAround)
{
    // The statistics read this same clock, so it must outlive them.
    ManualClock clock;
    SendStatistics stats(clock);
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    clock.advance(1);
    auto s = stats.step({{a, {1'000'000, 0, 0.1}}}, 30);
    EXPECT_EQ(s.kbps.value(a), 0.0);  // first seen: 0
    EXPECT_EQ(s.fps, 30.0);           // counted from 0 since the start
    EXPECT_FALSE(s.dropping);

    clock.advance(1);
    // 750,000 bytes more in one second is 750,000 × 8 / 1000 = 6000 kbps. The drop count rose from
    // 0 to 2, which sets `dropping`.
    s = stats.step({{a, {1'750'000, 2, 0.2}}, {b, {500, 0, 0}}}, 60);
    EXPECT_EQ(s.kbps.value(a), 6000.0);
    EXPECT_EQ(s.kbps.value(b), 0.0);
    EXPECT_TRUE(s.dropping);
    EXPECT_EQ(s.buffer.value(a), 0.2);
    EXPECT_EQ(s.fps, 30.0);

    // The publisher of `a` was replaced: its counter starts again.
    clock.advance(1);
    // The total fell from 1,750,000 to 4,000; an unsigned subtraction would give an enormous rate,
    // so 0 is expected. Drops stay at 2, and only a rise counts. `b` is absent from this step and
    // so from the result.
    s = stats.step({{a, {4'000, 2, 0}}}, 90);
    EXPECT_EQ(s.kbps.value(a), 0.0);
    EXPECT_FALSE(s.dropping);
    EXPECT_FALSE(s.kbps.contains(b));

    clock.advance(1);
    s = stats.step({}, 90);
    EXPECT_TRUE(s.kbps.isEmpty());
    EXPECT_TRUE(s.buffer.isEmpty());
    EXPECT_EQ(s.fps, 0.0);
}

// A slow loop stretches the interval; the rates read per second all the same,
// so the slow-computer warning and the silence rule see the true figures.
TEST(SendStatisticsTest, RatesOverTheMeasuredIntervalFeedTheHealth)
{
    // `seconds`, `frames` and `bytes` are what is added between the two steps; `fps`, `kbps` and
    // `text` are what must come out.
    struct Case {
        double seconds;
        quint64 frames, bytes;
        int settingsFps;
        double fps, kbps;
        const char *text;
    };
    // In the third case 44 frames over 2 s give 22 fps, and 1,500,000 bytes give 6000 kbps. With
    // no time elapsed, the expected figures are those of a one-second interval.
    const Case cases[] = {
        {1.0, 30, 750'000, 30, 30, 6000, "Transmitindo normalmente"},
        {2.0, 60, 1'500'000, 60, 30, 6000, "Transmitindo, mas o computador está lento: 30 de 60 quadros/s"},
        {2.0, 44, 1'500'000, 30, 22, 6000, "Transmitindo, mas o computador está lento: 22 de 30 quadros/s"},
        {3.0, 90, 0, 30, 30, 0, "Sem envio de dados: YouTube"},  // frames made, nothing sent
        {0.0, 30, 750'000, 30, 30, 6000, "Transmitindo normalmente"},  // a clock that stood still
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        ManualClock clock;
        SendStatistics stats(clock);
        StreamSettings settings;
        settings.fps = c.settingsFps;
        settings.destinations.assign(1, StreamDestination{});
        settings.destinations[0].name = QStringLiteral("YouTube");
        const QUuid a = settings.destinations[0].id;
        clock.advance(1);
        // Sets the baseline: a destination seen for the first time reads 0 kbps, so only the
        // second step can show a rate.
        stats.step({{a, {1'000'000, 0, 0}}}, 1000);
        clock.advance(c.seconds);
        const auto s = stats.step({{a, {1'000'000 + c.bytes, 0, 0}}}, 1000 + c.frames);
        EXPECT_DOUBLE_EQ(s.fps, c.fps);
        EXPECT_DOUBLE_EQ(s.kbps.value(a), c.kbps);

        StreamHealthEvaluation eval;
        HealthInputs in;
        in.kbps = s.kbps;
        in.monitorFps = s.fps;
        in.destState = {{a, DestLight::live}};
        const QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        in.streamStartedAt = t0.addSecs(-60);
        // The first verdict is ignored; the one six seconds later is compared, which gives a
        // condition that must last time to do so.
        eval.evaluate(in, settings, t0);
        EXPECT_EQ(eval.evaluate(in, settings, t0.addSecs(6)).text.toStdString(), c.text);
    }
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

    // A chosen folder is used as it is, with no "Tavrixel" subfolder added.
    settings.recordFolder = QStringLiteral("/srv/gravacoes");
    settings.recordHorizontal = false;
    settings.recordContainer = RecordContainer::mov;
    f = RecordingFiles::make(settings, start);
    EXPECT_FALSE(f.horizontal);
    EXPECT_EQ(*f.vertical, "/srv/gravacoes/Tavrixel 2026-03-07 19-05-09 vertical.mov");
}

// A recording started in the same second as the one before it, or in the
// hour the clocks go back, gets the next number after the time, the same for
// both its files; the earlier recording is never written over.
TEST(RecordingFilesTest, AnEarlierRecordingOfTheSameSecondIsNeverWrittenOver)
{
    StreamSettings settings;
    settings.recordVertical = true;
    settings.recordContainer = RecordContainer::mov;
    settings.recordFolder = tvx::test::freshFolder(QStringLiteral("gravacoes"));
    const QDateTime start(QDate(2026, 12, 31), QTime(23, 59, 59), Qt::LocalTime);
    const QString stem = *settings.recordFolder + "/Tavrixel 2026-12-31 23-59-59";
    // Creates an empty file; the temporary QFile closes it on return.
    const auto made = [](const QString &path) { return QFile(path).open(QIODevice::WriteOnly); };

    // Only the horizontal name is taken, yet the vertical file moves to 2 as well, so the pair
    // keeps one number.
    ASSERT_TRUE(made(stem + ".mov"));
    RecordingFiles f = RecordingFiles::make(settings, start);
    EXPECT_EQ(*f.horizontal, stem + " 2.mov");
    EXPECT_EQ(*f.vertical, stem + " 2 vertical.mov");

    // Even with the horizontal recording off, the existing horizontal file still blocks the
    // unnumbered name, and the new vertical file blocks 2, leaving 3.
    settings.recordHorizontal = false;
    ASSERT_TRUE(made(*f.vertical));
    f = RecordingFiles::make(settings, start);
    EXPECT_FALSE(f.horizontal);
    EXPECT_EQ(*f.vertical, stem + " 3 vertical.mov") << "a number either file holds is taken";
}

TEST(VerticalFillTest, ScaleCropsTheSidesAndRefusesNoWidth)
{
    StreamSettings s;
    // A 16:9 picture fitted to a 1080-wide frame is 607.5 high; filling 1920 takes a scale of
    // about 3.16, and the excess width is cropped.
    EXPECT_NEAR(*fullScreenVideoScale(s), 1920.0 / 1080.0 * 1920.0 / 1080.0, 1e-12);
    s.width = 1280;
    s.height = 720;
    s.vertical.width = 720;
    s.vertical.height = 1280;
    EXPECT_NEAR(*fullScreenVideoScale(s), 1280.0 / 720.0 * 1280.0 / 720.0, 1e-12);
    // A zero width would be a divisor, so the result is empty instead of a number.
    s.vertical.width = 0;
    EXPECT_FALSE(fullScreenVideoScale(s));
}

} // namespace
} // namespace tvx
