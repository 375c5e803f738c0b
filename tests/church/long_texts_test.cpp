// Long texts on the church cards: only what a card can show is measured, a
// new text is laid out off the output's thread while the last layout stays
// on air, and a title too long for its card is cut once it is as small as
// it may get.

#include "church/ChurchGraphics.h"
#include "church/drawing/TextWrap.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/TextBoxes.h"
#include "graphics/renderer/TextLines.h"
#include "graphics/show/ShowLayers.h"

#include <QDateTime>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace tvx;

namespace {

const QString font = QStringLiteral("AvenirNext-DemiBold");

// Lines of prose whose words are all new to the caches: `letter` starts each.
QString prose(QChar letter, qsizetype characters)
{
    // The counter in each phrase keeps lines from repeating, and every ninth phrase ends a
    // paragraph. The result is at least as long as asked and may run over by part of a phrase.
    // With u'p' it begins "paviso0 do culto de domingo ".
    QString text;
    for (int i = 0; text.size() < characters; ++i)
        text += letter + QStringLiteral("aviso%1 do culto de domingo ").arg(i) + (i % 9 == 8 ? "\n" : "");
    return text;
}

// The typeset lines measured on this thread while `work` runs.
template <typename Work>
quint64 measured(Work &&work)
{
    // A line already in the cache is not a miss, so a result of 0 means that nothing new was
    // measured.
    const quint64 before = Renderer::lineCache().misses();
    work();
    return Renderer::lineCache().misses() - before;
}

} // namespace

TEST(ChurchLongTexts, AWrapMeasuresOnlyTheLinesItKeeps)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    const QString start = prose(u'p', 20'000);
    // The book opens with the same text as start but goes on in words starting with q, so
    // measuring anything beyond the shared part would show as new misses.
    const QString book = start + prose(u'q', 2'000'000);
    QStringList lines;
    // Fills the cache with the lines kept, which the same wrap of the book then finds there.
    EXPECT_GT(measured([&] { lines = wrap(renderer, start, font, 30, 1000, 3); }), 0u);
    ASSERT_EQ(lines.size(), 4) << "the three kept and the one that tells more follows";
    // Stopping early must not change the lines: the full wrap begins with the same four.
    EXPECT_EQ(wrapUncached(renderer, start, font, 30, 1000).mid(0, 4), lines);
    EXPECT_EQ(measured([&] { lines = wrap(renderer, book, font, 30, 1000, 3); }), 0u)
        << "what follows the lines kept is never measured";
    EXPECT_EQ(lines.size(), 4);

    // What a card keys and wraps of a pasted book is what its lines can hold.
    const QString shown = wrapShown(book, 3, 20, 1000);
    // Cut from more than two million characters, yet it wraps to the same lines as the whole book.
    EXPECT_LT(shown.size(), 10'000);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("…")));
    EXPECT_EQ(wrap(renderer, shown, font, 20, 1000, 3), wrap(renderer, book, font, 20, 1000, 3));
    EXPECT_EQ(wrapShown(start.left(50), 3, 20, 1000), start.left(50)) << "a short text is kept whole";
}

TEST(ChurchLongTexts, ALiveDrawNeverWaitsForALayoutAndKeepsTheLastOneMeanwhile)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    // The lock guards go and started, while made is atomic because the test reads it without the
    // lock.
    std::mutex lock;
    std::condition_variable changed;
    bool go = false;
    int started = 0;
    std::atomic<int> made{0};
    // Makes a layout job that reports its start and then blocks until go is set. The job refers to
    // the locals above, so all jobs must have ended before the test returns.
    const auto held = [&](QString text) {
        return [&, text] {
            std::unique_lock guard(lock);
            ++started;
            changed.notify_all();
            changed.wait(guard, [&] { return go; });
            ++made;
            return text;
        };
    };
    const auto first = renderer.textLayout<QString>("card", "a", [] { return QStringLiteral("A"); });
    ASSERT_TRUE(first) << "a draw for a picture of its own lays out at once";
    EXPECT_EQ(*first, "A");

    quint64 before = 0;
    // Notes the renderer's change counter, to be compared once the layouts are done.
    renderer.snapshot(&before);
    {
        // Draws count as live only while this object exists; the layout above ran before it, on
        // the calling thread.
        const Renderer::DecodeInBackground live;
        // Each returns at once, though no layout can be made until released.
        EXPECT_EQ(*renderer.textLayout<QString>("card", "b", held("B")), "A");
        {
            std::unique_lock guard(lock);
            // Without this wait b might not have started when c arrives, and c could take its
            // place, which would change the count of layouts made.
            changed.wait(guard, [&] { return started == 1; });
        }
        EXPECT_EQ(*renderer.textLayout<QString>("card", "c", held("C")), "A");
        EXPECT_EQ(*renderer.textLayout<QString>("card", "d", held("D")), "A");
        // Each slot keeps its own last layout, so this one does not borrow A from the card.
        EXPECT_FALSE(renderer.textLayout<QString>("other", "e", held("E"))) << "nothing before its first layout";
    }
    {
        std::lock_guard guard(lock);
        go = true;
    }
    changed.notify_all();
    renderer.waitForTextLayouts();
    // The three are b, d and e; the first layout did not pass through held and is not counted.
    EXPECT_EQ(made.load(), 3) << "c waited behind b and was replaced by d before it started";
    quint64 after = 0;
    renderer.snapshot(&after);
    EXPECT_GT(after, before) << "the previews draw again with the new layouts";
    const Renderer::DecodeInBackground live;
    // The finished layout is found under its key, so the job passed in must not run; "never" would
    // show that it had.
    EXPECT_EQ(*renderer.textLayout<QString>("card", "d", held("never")), "D");
    EXPECT_EQ(*renderer.textLayout<QString>("other", "e", held("never")), "E");
}

TEST(ChurchLongTexts, AnAnnouncementTitleShrinksToAReadableSizeThenIsCut)
{
    Renderer renderer{MediaClock::system(), showLayers()};
    struct Case {
        const char *what;
        QString title;
        double least, most;  // its height against a short title's
        bool cut;
    };
    // The short title must come first, since its height is the measure for the others. The middle
    // one fits by shrinking alone, while the 300 characters reach the floor of 0.6 and are cut
    // there.
    const Case cases[] = {
        {"a short title", QStringLiteral("Culto"), 1, 1, false},
        {"one a little too long", QStringLiteral("Encontro de casais e de jovens da igreja do bairro"), 0.6, 0.99,
         false},
        {"300 characters", QStringLiteral("Retiro espiritual de jovens adolescentes e casais ").repeated(6), 0.6, 0.6,
         true},
    };
    double shortHeight = 0;
    for (const Case &c : cases) {
        GraphicsState s;
        ChurchGraphics &church = s.edit<ChurchGraphics>();
        church.announce = Fade{1, 1, 0, 0};
        church.announcements = {{.title = c.title, .body = prose(u'b', 200'000), .imagePath = {}}};
        // It has to exist before the draw whose text boxes it collects.
        TextBoxLog log;
        QImage image(1920, 1080, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        renderer.draw(image, s, 1, QDateTime::currentDateTime());
        const std::vector<TextBox> lines = log.take();
        // The title keeps to a single line in every case, so the first box is the whole title.
        ASSERT_EQ(lines.size(), 4u) << c.what << ": the title and three lines of the body";
        const TextBox &title = lines.front();
        if (shortHeight == 0)
            shortHeight = title.box.height();
        EXPECT_GE(title.box.height(), c.least * shortHeight - 1) << c.what;
        EXPECT_LE(title.box.height(), c.most * shortHeight + 1) << c.what;
        EXPECT_EQ(title.text.endsWith(QStringLiteral("…")), c.cut) << c.what;
        // The right edge of the text: 960 for the middle of the image, plus 560, less 30, gives
        // 1490.
        const double textRight = 0.5 * 1920 + 560 - 30;
        EXPECT_LE(title.box.right(), textRight + 1) << c.what;
        EXPECT_TRUE(lines.back().text.endsWith(QStringLiteral("…"))) << c.what << ": the body goes on";
    }
}
