/*
 * Checks how the evaluation turns one snapshot of a broadcast (destination lights, send rates,
 * buffers, bitrate figures, recording losses) into one sentence and one state. The fixture starts
 * from two healthy destinations; a test changes a few inputs and asks for the verdict at a chosen
 * second after t0. Several verdicts depend on how long something has lasted, so most tests keep
 * one evaluator across calls and never let the time go back. The current time is an argument, so
 * limits of many seconds are tested without waiting.
 */
#include "streaming/monitor/StreamHealthEvaluation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tvx {
namespace {

struct HealthFixture : ::testing::Test {
    StreamSettings settings;
    StreamHealthEvaluation eval;
    QDateTime t0 = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    HealthInputs in;
    QUuid a, b;

    void SetUp() override
    {
        // Whatever default destinations the settings come with are removed, so that indices 0 and
        // 1 are the two added here.
        settings.destinations.clear();
        settings.destinations.push_back(dest("YouTube", StreamFormat::horizontal));
        settings.destinations.push_back(dest("Instagram", StreamFormat::vertical));
        // dest() sets no id: the ids come with the new StreamDestination. They key every map in
        // the inputs, so they are read back from the stored entries.
        a = settings.destinations[0].id;
        b = settings.destinations[1].id;
        in.destState = {{a, DestLight::live}, {b, DestLight::live}};
        in.kbps = {{a, 6000}, {b, 4000}};
        // At t0 the stream is already 60 s old, well past the first eight seconds in which missing
        // data is not reported.
        in.streamStartedAt = t0.addSecs(-60);
    }
    static StreamDestination dest(const QString &name, StreamFormat format)
    {
        StreamDestination d;
        d.name = name;
        d.format = format;
        return d;
    }
    // Rounding matters for times just over a limit: a product such as 12.001 * 1000 may fall
    // slightly below 12001, and cutting it off would lose the millisecond that crosses the limit.
    // Each call also feeds the evaluator's memory, even when its verdict is ignored.
    HealthVerdict at(double seconds) { return eval.evaluate(in, settings, t0.addMSecs(std::llround(seconds * 1000))); }
};

// The conditions are added from the weakest to the strongest and none is taken away, so each new
// sentence shows that its condition outranks those still in force.
TEST_F(HealthFixture, FirstConditionThatHoldsWins)
{
    EXPECT_EQ(at(0).text, "Transmitindo normalmente");
    EXPECT_EQ(at(0).health, StreamHealth::live);

    in.dropping = true;
    EXPECT_EQ(at(1).text, "Descartando quadros: internet não dá conta");
    in.buffer = {{a, 0.5}, {b, 0.51}};
    EXPECT_EQ(at(2).text, "Buffer cheio (internet lenta): Instagram");  // exactly 0.5 is not full
    // A destination without an entry counts as sending nothing.
    in.kbps.remove(a);
    EXPECT_EQ(at(3).text, "Sem envio de dados: YouTube");
    in.destState[b] = DestLight::connecting;
    EXPECT_EQ(at(4).text, "Reconectando: Instagram");
    EXPECT_EQ(at(4).health, StreamHealth::warning);
    in.destState[a] = DestLight::error;
    EXPECT_EQ(at(5).text, "Fora do ar: YouTube");  // the other retries for 1 s only
    EXPECT_EQ(at(5).health, StreamHealth::failure);
    in.networkUp = false;
    EXPECT_EQ(at(6).text, "Sem internet: cabo ou Wi-Fi desconectado");
}

// The network monitor speaks of the internet: a destination on the local
// network is judged by its own light when the internet is gone.
TEST_F(HealthFixture, WithoutInternetOnlyTheDestinationsThatNeedItAreLost)
{
    in.networkUp = false;
    struct Case {
        const char *name;
        QSet<QUuid> local;
        DestLight instagram;
        bool instagramOn;
        const char *says;
    };
    // YouTube stays live throughout; only where the destinations are and Instagram's light and
    // switch vary. One enabled destination that needs the internet is enough for the "Sem
    // internet" sentence, while a disabled one does not count.
    const Case cases[] = {
        {"both on the internet", {}, DestLight::live, true, "Sem internet: cabo ou Wi-Fi desconectado"},
        {"both local and answering", {a, b}, DestLight::live, true, "Transmitindo normalmente"},
        {"a local one that does not answer", {a, b}, DestLight::error, true, "Fora do ar: Instagram"},
        {"one local, one on the internet", {a}, DestLight::live, true, "Sem internet: cabo ou Wi-Fi desconectado"},
        {"the internet one switched off", {a}, DestLight::idle, false, "Transmitindo normalmente"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        in.local = c.local;
        in.destState[b] = c.instagram;
        settings.destinations[1].enabled = c.instagramOn;
        // A new evaluator for each case, as all are asked at the same t0 and must not inherit how
        // long an earlier case's light was bad.
        EXPECT_EQ(StreamHealthEvaluation().evaluate(in, settings, t0).text, c.says);
    }
}

TEST_F(HealthFixture, RetryingForMoreThanTwelveSecondsIsOffAir)
{
    // Both warning and connecting count as retrying. The clock starts at the first evaluation that
    // sees it, here at(0), and exactly 12 s is still within the limit.
    in.destState[b] = DestLight::warning;
    EXPECT_EQ(at(0).text, "Reconectando: Instagram");
    EXPECT_EQ(at(12).text, "Reconectando: Instagram");
    EXPECT_EQ(at(12.001).text, "Fora do ar: Instagram");
    in.destState[b] = DestLight::live;
    // This call is needed for more than its own check: the evaluator learns of the recovery only
    // by being asked. Without it, at(14) would be 14 s into the first episode and read "Fora do
    // ar".
    EXPECT_EQ(at(13).text, "Transmitindo normalmente");
    in.destState[b] = DestLight::connecting;  // a new episode starts its own clock
    EXPECT_EQ(at(14).text, "Reconectando: Instagram");
}

TEST_F(HealthFixture, NoDestinationIsSilentDuringTheFirstEightSeconds)
{
    in.kbps.clear();
    in.streamStartedAt = t0;
    EXPECT_EQ(at(8).text, "Transmitindo normalmente");
    // All silent destinations are named in one sentence, in the order of the settings.
    EXPECT_EQ(at(8.001).text, "Sem envio de dados: YouTube, Instagram");
    // Without a start time there is no telling that the eight seconds are over, so silence is not
    // reported even at 60 s.
    in.streamStartedAt.reset();
    EXPECT_EQ(at(60).text, "Transmitindo normalmente");
}

TEST_F(HealthFixture, SilenceIsMeasuredAgainstTheFormatsCurrentRate)
{
    // 15 % of (2000 + 160) = 324 kbps: 330 passes with the lowered rate,
    // would not against the configured 6000.
    settings.bitrateMode = BitrateMode::automatic;
    in.kbps[a] = 330;
    // The pair holds the rate in use now, then the full rate.
    in.horizontal = std::pair{2000, 6000};
    EXPECT_EQ(at(0).health, StreamHealth::warning);
    EXPECT_TRUE(at(0).text.startsWith("Internet lenta"));
    // Without a current figure the configured 6000 is the measure again: 15 % of 6160 is 924 kbps,
    // and 330 is below it.
    in.horizontal.reset();
    in.buffer[a] = 0.2;  // sends pile up behind the low rate
    EXPECT_EQ(at(1).text, "Sem envio de dados: YouTube");
}

// A graphics-only show encodes a still picture at a small part of its
// target while every frame leaves: that is not "no data".
TEST_F(HealthFixture, ALowRateWithNothingWaitingIsNotSilence)
{
    struct Case {
        double kbps, buffer;
        const char *text;
    };
    // A low rate is silence only with more than a tenth of the buffer waiting; a rate of zero is
    // silence even with an empty buffer.
    const Case cases[] = {
        {56, 0, "Transmitindo normalmente"},
        {300, 0.1, "Transmitindo normalmente"},  // exactly a tenth queued is no backlog
        {300, 0.11, "Sem envio de dados: YouTube"},
        {0, 0, "Sem envio de dados: YouTube"},
    };
    double t = 0;
    for (const Case &c : cases) {
        in.kbps[a] = c.kbps;
        in.buffer[a] = c.buffer;
        EXPECT_EQ(at(t++).text, c.text) << c.kbps << " kbps, buffer " << c.buffer;
    }
}

TEST_F(HealthFixture, ReducedQualityTexts)
{
    struct Case {
        BitrateMode mode;
        BitrateFigures h, v;
        const char *text;
        StreamHealth health;
    };
    // The format with the lower share of its full rate is named: 2000 of 3500 (57 %) before 4500
    // of 6000 (75 %). On a tie, as 50 % and 50 %, it is the horizontal one. Exactly 70 % (4200 of
    // 6000) is still live and 68 % is a warning, but in stable mode even half the rate stays live.
    const Case cases[] = {
        {BitrateMode::automatic, std::pair{4500, 6000}, std::pair{2000, 3500},
         "Internet lenta: qualidade reduzida para 2000 de 3500 kbps", StreamHealth::warning},
        {BitrateMode::automatic, std::pair{4200, 6000}, {},
         "Internet lenta: qualidade reduzida para 4200 de 6000 kbps", StreamHealth::live},
        {BitrateMode::automatic, std::pair{4100, 6000}, {},
         "Internet lenta: qualidade reduzida para 4100 de 6000 kbps", StreamHealth::warning},
        {BitrateMode::fixed, std::pair{3000, 6000}, std::pair{1750, 3500},
         "Internet lenta: qualidade reduzida para 3000 de 6000 kbps", StreamHealth::warning},
        {BitrateMode::stable, std::pair{3000, 6000}, {},
         "Qualidade travada em 3000 de 6000 kbps (a internet apertou)", StreamHealth::live},
        {BitrateMode::automatic, std::pair{6000, 6000}, std::pair{3500, 3500},
         "Transmitindo normalmente", StreamHealth::live},
    };
    for (const Case &c : cases) {
        settings.bitrateMode = c.mode;
        in.horizontal = c.h;
        in.vertical = c.v;
        // Far above 15 % of any rate in the table, so silence cannot hide the quality text.
        in.kbps = {{a, 9000}, {b, 9000}};
        const HealthVerdict v = at(0);
        EXPECT_EQ(v.text, c.text);
        EXPECT_EQ(v.health, c.health) << c.text;
    }
}

TEST_F(HealthFixture, SlowComputerAfterMoreThanFiveSeconds)
{
    in.monitorFps = 20;  // below 80 % of 30
    EXPECT_EQ(at(0).text, "Transmitindo normalmente");
    EXPECT_EQ(at(5).text, "Transmitindo normalmente");
    EXPECT_EQ(at(6).text, "Transmitindo, mas o computador está lento: 20 de 30 quadros/s");
    in.monitorFps = 0;  // nothing composed clears it
    // The verdict is ignored, but the call lets the evaluator see the zero and forget the slow
    // spell. Otherwise at(8) would be eight seconds into it and report a slow computer.
    at(7);
    in.monitorFps = 20;
    EXPECT_EQ(at(8).text, "Transmitindo normalmente");
}

// The recording's lost pictures follow whatever the sentence is; while it
// keeps losing them (for 10 s after the last loss) the state is a warning.
TEST_F(HealthFixture, TheRecordingsLostPicturesAreToldAndWarnWhileTheyGrow)
{
    struct Step {
        double seconds;
        bool recording;
        quint64 lost;
        double bufferB;
        const char *text;
        StreamHealth health;
    };
    // The steps share one evaluator and build on each other. The loss at 1 s warns up to and
    // including 11 s. The one at 12 s is over by 30 s, where the full buffer alone keeps the
    // warning.
    const Step steps[] = {
        {0, true, 0, 0, "Transmitindo normalmente", StreamHealth::live},
        {1, true, 30, 0, "Transmitindo, mas a gravação está perdendo imagens: 30 perdidas", StreamHealth::warning},
        {11, true, 30, 0, "Transmitindo, mas a gravação está perdendo imagens: 30 perdidas", StreamHealth::warning},
        {11.001, true, 30, 0, "Transmitindo normalmente · gravação: 30 imagens perdidas", StreamHealth::live},
        {12, true, 31, 0.9, "Buffer cheio (internet lenta): Instagram · gravação: 31 imagens perdidas",
         StreamHealth::warning},
        {30, true, 31, 0.9, "Buffer cheio (internet lenta): Instagram · gravação: 31 imagens perdidas",
         StreamHealth::warning},
        {31, false, 31, 0, "Transmitindo normalmente", StreamHealth::live},
        // A new recording counts from zero again.
        {32, true, 2, 0, "Transmitindo, mas a gravação está perdendo imagens: 2 perdidas", StreamHealth::warning},
    };
    for (const Step &step : steps) {
        in.recording = step.recording;
        in.recordLost = step.lost;
        in.buffer = {{b, step.bufferB}};
        const HealthVerdict v = at(step.seconds);
        EXPECT_EQ(v.text, step.text) << step.seconds;
        EXPECT_EQ(v.health, step.health) << step.seconds;
    }
    in.monitorFps = 20;
    // Starts the slow computer's clock, so at(46) is six seconds in. The last loss, at 32 s, is by
    // then 14 s old and is only appended.
    at(40);
    EXPECT_EQ(at(46).text, "Transmitindo, mas o computador está lento: 20 de 30 quadros/s · gravação: 2 imagens perdidas");
}

// Recording off air, the destinations say nothing: the recording's losses
// are the whole of the health.
TEST_F(HealthFixture, OffAirOnlyTheRecordingsLossesAreTold)
{
    in.live = false;
    in.recording = true;
    // An error on one destination and no light at all for the other: off air neither may reach the
    // verdict.
    in.destState = {{a, DestLight::error}};
    struct Step {
        double seconds;
        quint64 lost;
        const char *text;
        StreamHealth health;
    };
    // The calm state off air is ready, not live, and without losses the sentence is empty.
    const Step steps[] = {
        {0, 0, "", StreamHealth::ready},
        {1, 538, "Gravando, mas a gravação está perdendo imagens: 538 perdidas", StreamHealth::warning},
        {11.001, 538, "Gravação: 538 imagens perdidas", StreamHealth::ready},
    };
    for (const Step &step : steps) {
        in.recordLost = step.lost;
        const HealthVerdict v = at(step.seconds);
        EXPECT_EQ(v.text, step.text) << step.seconds;
        EXPECT_EQ(v.health, step.health) << step.seconds;
    }
}

TEST_F(HealthFixture, DisabledDestinationsTakeNoPart)
{
    // Each of the three inputs set below would change the verdict if Instagram were enabled.
    settings.destinations[1].enabled = false;
    in.destState[b] = DestLight::error;
    in.buffer[b] = 1.0;
    in.kbps.remove(b);
    EXPECT_EQ(at(0).text, "Transmitindo normalmente");
}

} // namespace
} // namespace tvx
