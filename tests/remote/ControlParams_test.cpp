/*
 * Pins down how control request text turns into typed values, and how seconds turn back into clock
 * text. Two text parsers are fed tables of input and expected result, where an empty optional
 * means refused. The parameter readers are then checked on a table holding good, unreadable and
 * absent entries, followed by the id form, the clamped arithmetic and the three time formats. The
 * tests share only the two 64-bit limits and can run in any order.
 */
#include "remote/ControlParams.h"


#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tvx;
using namespace tvx::ControlParams;

namespace {

// The range is lopsided: the lowest value's magnitude is one more than the highest, so
// 9223372036854775808 is accepted only with a minus sign.
const qint64 kMax = std::numeric_limits<qint64>::max();
const qint64 kMin = std::numeric_limits<qint64>::min();

} // namespace

TEST(ControlParams, WholeNumbersAreDigitsWithinRange)
{
    const struct {
        const char *text;
        std::optional<qint64> value;
    } cases[] = {
        {"2", 2},
        {" \t2\t ", 2},
        {"+7", 7},
        {"-3", -3},
        {"007", 7},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"9223372036854775808", std::nullopt},  // 2^63
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1 2", std::nullopt},
        {"\n2", std::nullopt},  // only spaces and tabs are trimmed
        {"٣", std::nullopt},    // a digit of another script
    };
    // An empty optional never equals one holding 0, so refused text that came back as zero would
    // fail here.
    for (const auto &c : cases)
        EXPECT_EQ(wholeNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(ControlParams, NumbersAreFiniteDecimals)
{
    const struct {
        const char *text;
        std::optional<double> value;
    } cases[] = {
        {"1.5", 1.5},
        {"1,5", 1.5},
        {" 2,5 ", 2.5},
        {"-10", -10},
        {"+.5", 0.5},
        {"5.", 5},
        {"1e3", 1000},
        {"2E-1", 0.2},
        {"9223372036854775808", 9223372036854775808.0},
        {"nan", std::nullopt},
        {"NaN", std::nullopt},
        {"inf", std::nullopt},
        {"-infinity", std::nullopt},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
        {"0x1p3", std::nullopt},
        {"", std::nullopt},
        {".", std::nullopt},
        {"1e", std::nullopt},
        {"1,5,0", std::nullopt},
        {"12abc", std::nullopt},
    };
    // The comparison is exact, with no tolerance: "2E-1" must give the very double the literal 0.2
    // does.
    for (const auto &c : cases)
        EXPECT_EQ(number(QString::fromUtf8(c.text)), c.value) << c.text;
    // The seek's percent keeps its blanks, and is then no number.
    EXPECT_EQ(number(" 50", false), std::nullopt);
    EXPECT_EQ(number("50", false), 50.0);
}

TEST(ControlParams, ReadersFallBackOnMissingOrUnreadableText)
{
    const Params params{{"step", "-4"}, {"bad", "1e400"}, {"nan", "nan"}, {"big", "9223372036854775808"},
                        {"seconds", "2,5"}, {"id", "0f8fad5b-d9cb-469f-a165-70867728950e"}};
    EXPECT_EQ(intParam(params, "step"), -4);
    // 2^63 is one past the 64-bit maximum; the reader gives no value rather than wrapping or
    // clamping it.
    EXPECT_EQ(intParam(params, "big"), std::nullopt);
    EXPECT_EQ(intParam(params, "absent"), std::nullopt);
    // The fallback 7 differs from the stored 2.5, so the result shows which of the two was used.
    EXPECT_EQ(doubleParam(params, "seconds", 7), 2.5);
    EXPECT_EQ(doubleParam(params, "bad", 7), 7);
    EXPECT_EQ(doubleParam(params, "nan", 7), 7);
    EXPECT_EQ(doubleParam(params, "absent", 7), 7);
    EXPECT_EQ(uuidParam(params, "id"), QUuid("{0F8FAD5B-D9CB-469F-A165-70867728950E}"));
}

TEST(ControlParams, IdsNeedTheStandardForm)
{
    EXPECT_TRUE(uuid("0F8FAD5B-D9CB-469F-A165-70867728950E"));
    EXPECT_TRUE(uuid("0f8fad5b-d9cb-469f-a165-70867728950e"));
    // Several of these keep the full 36 characters, so a length check alone would let them
    // through: the last one starts with a blank but drops its final digit.
    for (const char *text : {"{0F8FAD5B-D9CB-469F-A165-70867728950E}", "0F8FAD5BD9CB469FA16570867728950E",
                             "0F8FAD5B-D9CB-469F-A165-70867728950", "0F8FAD5B-D9CB-469F-A165-70867728950G",
                             "0F8FAD5B+D9CB-469F-A165-70867728950E", " 0F8FAD5B-D9CB-469F-A165-70867728950", ""})
        EXPECT_FALSE(uuid(text)) << text;
}

TEST(ControlParams, SaturatingArithmetic)
{
    // Plain signed addition would overflow here, which is undefined behaviour in C++.
    EXPECT_EQ(saturatingAdd(kMax, 1), kMax);
    EXPECT_EQ(saturatingAdd(kMin, -1), kMin);
    EXPECT_EQ(saturatingAdd(3, -10), -7);
    EXPECT_EQ(saturatingInt(kMax), std::numeric_limits<int>::max());
    EXPECT_EQ(saturatingInt(kMin), std::numeric_limits<int>::min());
    EXPECT_EQ(saturatingInt(-5), -5);
}

TEST(ControlParams, TimeTexts)
{
    // Converting NaN or infinity to an integer is undefined, so both must be caught before the
    // seconds are split up; they read as zero.
    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        const char *hms, *mmss, *minutes;
    } cases[] = {
        {0, "00:00:00", "00:00", "00:00"},
        {0.9, "00:00:00", "00:00", "00:00"},
        {-5, "00:00:00", "00:00", "00:00"},
        {65.7, "00:01:05", "01:05", "01:05"},
        {3599, "00:59:59", "59:59", "59:59"},
        {3725, "01:02:05", "1:02:05", "62:05"},
        {7500, "02:05:00", "2:05:00", "125:00"},
        {360000, "100:00:00", "100:00:00", "6000:00"},
        {nan, "00:00:00", "00:00", "00:00"},
        {inf, "00:00:00", "00:00", "00:00"},
    };
    // Fractions are cut, not rounded: 65.7 shows as 01:05. For 3725 s, which is 1 h 2 min 5 s, the
    // first form pads the hours, the second doesn't, and the third counts 62 minutes.
    for (const auto &c : cases) {
        EXPECT_EQ(hms(c.seconds), c.hms) << c.seconds;
        EXPECT_EQ(mmss(c.seconds), c.mmss) << c.seconds;
        EXPECT_EQ(minutesSeconds(c.seconds), c.minutes) << c.seconds;
    }
    // Far beyond any show (a countdown pushed 2^63 s ahead), the texts stay
    // well formed instead of overflowing into negatives.
    EXPECT_EQ(hms(1e300), "2500000000000:00:00");
    // 9.3e18 is just above 2^63, about 9.22e18. Both expected texts equal 9e15 seconds,
    // 2500000000000 × 3600 and 150000000000000 × 60, which is where the seconds are capped.
    EXPECT_EQ(minutesSeconds(9.3e18), "150000000000000:00");
}
