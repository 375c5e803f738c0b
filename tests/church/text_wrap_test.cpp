// Word wrap of the church layers, measured with the renderer's own text.

#include "church/drawing/TextWrap.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/TextLines.h"
#include "graphics/show/ShowLayers.h"

#include <gtest/gtest.h>

using namespace tvx;

namespace {

// Wraps short texts and checks the resulting lines, the cache keys and the size limits of the two
// text caches. Where the exact break matters, the limit is measured with textWidth in the same
// font and size, not written as a pixel count. Those tests call wrapUncached, so the measuring
// itself runs; the others go through wrap, which reads and fills the cache returned by
// wrapCache().
const QString font = QStringLiteral("AvenirNext-DemiBold");
constexpr double size = 40;

class TextWrap : public ::testing::Test {
protected:
    double width(const QString &text) { return textWidth(renderer, text, font, size); }
    QStringList wrapped(const QString &text, double maxWidth)
    {
        return wrap(renderer, text, font, size, maxWidth);
    }
    Renderer renderer{MediaClock::system(), showLayers()};
};

} // namespace

TEST_F(TextWrap, SpacesAndBlankLinesLeaveNoTrace)
{
    // Wide enough that only the line breaks in the text can split these cases.
    const double wide = 1e6;
    struct Case {
        QString text;
        QStringList lines;
    };
    // A tab does not separate words and stays inside its line, unlike runs of spaces, which shrink
    // to one.
    const Case cases[] = {
        {"", {}},
        {"   \n \n\n  ", {}},
        {"  um  dois ", {"um dois"}},
        {"um\n\ndois", {"um", "dois"}},
        {"um\tdois", {"um\tdois"}},
        {"a|b\nc", {"a|b", "c"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(wrapped(c.text, wide), c.lines) << c.text.toStdString();
    EXPECT_TRUE(wrapCache().find(wrapKey("   \n \n\n  ", font, size, wide)).has_value())
        << "an empty result is cached like any other";
}

TEST_F(TextWrap, GreedyFillAcceptsALineExactlyAsWideAsTheLimit)
{
    const double exact = width(QStringLiteral("graça paz"));
    EXPECT_EQ(wrapUncached(renderer, "graça paz amor", font, size, exact), (QStringList{"graça paz", "amor"}));
    EXPECT_EQ(wrapUncached(renderer, "graça paz", font, size, exact), QStringList{"graça paz"});
    // A hundredth of a pixel less is enough to push the second word down, so the comparison has no
    // tolerance.
    EXPECT_EQ(wrapUncached(renderer, "graça paz", font, size, exact - 0.01), (QStringList{"graça", "paz"}));
}

TEST_F(TextWrap, ALongWordStandsAloneAndNoWidthPutsEveryWordOnItsOwnLine)
{
    const QString longWord = QStringLiteral("inconstitucionalissimamente");
    // Room for "um dois" and one pixel more. The long word goes over the limit unbroken, and the
    // last line shows that normal filling resumes after it.
    const double limit = width(QStringLiteral("um dois")) + 1;
    ASSERT_GT(width(longWord), limit);
    EXPECT_EQ(wrapUncached(renderer, "um " + longWord + " um dois", font, size, limit),
              (QStringList{"um", longWord, "um dois"}));
    for (double none : {0.0, -5.0})
        EXPECT_EQ(wrapUncached(renderer, "a b c", font, size, none), (QStringList{"a", "b", "c"}));
}

TEST_F(TextWrap, KeysKeepHundredthsOfSizeAndWholePixelsOfWidth)
{
    // Digits past the hundredth of the size and the fraction of the width are cut off: 40.123
    // gives 4012 and 300.9 gives 300. The text comes last, so a "|" inside it cannot shift the
    // other parts.
    EXPECT_EQ(wrapKey("t|x", "F", 40.123, 300.9), "F|4012|300|t|x");
    EXPECT_EQ(wrapKey("t", "F", 40.1249, 300.2), wrapKey("t", "F", 40.121, 300.7));
    EXPECT_NE(wrapKey("t", "F", 40.13, 300), wrapKey("t", "F", 40.12, 300));
    EXPECT_EQ(wrapKey("t", "F", std::nan(""), INFINITY), "F|0|0|t") << "nothing fails for odd numbers";

    // A cached answer is served to the next caller with the same key, whatever
    // layer asks: a planted entry shows the hit.
    const QString key = wrapKey("cartao compartilhado", font, size, 500.4);
    wrapCache().insert(key, std::make_shared<const LinesBox>(LinesBox{{"da cache"}, 0, 0}));
    EXPECT_EQ(wrapped("cartao compartilhado", 500.9), QStringList{"da cache"});
}

TEST_F(TextWrap, CachesHoldTheirLimits)
{
    // 900 different texts exceed the limit by themselves, so the count is 800 whatever the cache
    // held before.
    for (int i = 0; i < 900; ++i)
        wrapped(QString::number(i), 100);
    EXPECT_EQ(wrapCache().count(), 800);
    for (int i = 0; i < 70; ++i)
        layoutCache().insert(QString::number(i), std::make_shared<const LinesBox>());
    EXPECT_EQ(layoutCache().count(), 64);
}
