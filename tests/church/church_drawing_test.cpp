// The church layers drawn through the renderer, probed at their geometry;
// the offering's QR read back from the rendered frames with zbarimg.

#include "church/ChurchGraphics.h"
#include "church/Pix.h"
#include "church/drawing/CountdownDrawing.h"
#include "church/drawing/LyricsDrawing.h"
#include "church/offering_fixture.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/TextBoxes.h"
#include "graphics/renderer/TextLines.h"
#include "graphics/show/ShowLayers.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tvx;

namespace {

// Equal to at(1): the first two values are the same and the last two are zero.
constexpr Fade on{1, 1, 0, 0};

Fade at(double value)
{
    return {value, value, 0, 0};
}

// A fixed wall clock on a whole second. The countdown tests add their seconds to it, so the time
// left does not depend on when the tests run.
const QDateTime wall = QDateTime::fromSecsSinceEpoch(1'797'000'000);

// Both ends are inclusive, so a width is last + 1 - first. The value -1 means no pixel passed;
// that formula would then give 1, which is why several tests assert first >= 0 before they compare
// edges.
struct Span {
    int first = -1;
    int last = -1;
};

// Counts a pixel as covered above half alpha, so a solid shape's antialiased edge is placed to
// about a pixel and fainter traces beyond it are ignored.
bool opaque(QRgb px)
{
    return qAlpha(px) > 128;
}

// Near-white and nearly solid, which picks out white plates and light text against a darker card
// that `opaque` would also accept.
bool bright(QRgb px)
{
    return qAlpha(px) > 200 && qRed(px) > 200 && qGreen(px) > 200 && qBlue(px) > 200;
}

// Where a row (or a column) first and last meets a pixel that passes `test`.
template <typename Test>
Span rowSpan(const QImage &image, int y, Test test, int from = 0, int to = 1 << 30)
{
    // Gaps between hits do not matter: a row through a QR still gives the outer edges of its
    // plate, although dark modules fail the test in between.
    Span s;
    // `to` is exclusive and cut to the image, so the huge default means "up to the right edge".
    // `from` and `y` are not cut and must lie inside the image.
    for (int x = from; x < std::min(to, image.width()); ++x)
        if (test(image.pixel(x, y))) {
            s.first = s.first < 0 ? x : s.first;
            s.last = x;
        }
    return s;
}

// The vertical twin of rowSpan: x is fixed, the limits apply to y, and the span holds rows.
template <typename Test>
Span columnSpan(const QImage &image, int x, Test test, int from = 0, int to = 1 << 30)
{
    Span s;
    for (int y = from; y < std::min(to, image.height()); ++y)
        if (test(image.pixel(x, y))) {
            s.first = s.first < 0 ? y : s.first;
            s.last = y;
        }
    return s;
}

// The area may reach past the image, since it is cut to it first; an area wholly outside gives
// false. QRect's right() and bottom() are inclusive, hence the <= in both loops. The test is a
// plain function pointer, so a lambda passed here must not capture anything.
bool anyIn(const QImage &image, const QRect &area, bool (*test)(QRgb))
{
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), image.height() - 1); ++y)
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), image.width() - 1); ++x)
            if (test(image.pixel(x, y)))
                return true;
    return false;
}

// A new fixture, and so a new Renderer, is made for each test. Within one test the renderer is
// shared, so what it keeps from one render is there for the next.
class ChurchDrawing : public ::testing::Test {
protected:
    // `time` is the show clock in seconds, compared with stamps such as lyricsChanged, while the
    // wall clock stays at `wall`. The default ground is transparent, so a pixel's alpha tells
    // whether a layer drew there.
    QImage render(const GraphicsState &state, int w, int h, double time = 100, const QColor &ground = Qt::transparent)
    {
        QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised memory; without the fill the probes would read garbage
        // wherever nothing is drawn.
        image.fill(ground);
        renderer.draw(image, state, time, wall);
        return image;
    }

    GraphicsState offeringState(OfferingLayout layout)
    {
        GraphicsState s;
        test::putOffering(s.edit<ChurchGraphics>(), layout);
        return s;
    }

    Renderer renderer{MediaClock::system(), showLayers()};
};

} // namespace

TEST_F(ChurchDrawing, NothingIsDrawnAtOrBelowTheThreshold)
{
    GraphicsState s = offeringState(OfferingLayout::card);
    ChurchGraphics &c = s.edit<ChurchGraphics>();
    // All five layers get content below as well as this tiny fade, so an empty frame is due to the
    // fade and not to missing text.
    c.offering = c.lyrics = c.verse = c.countdown = c.announce = at(0.001);
    c.lyricsText = QStringLiteral("Santo, santo, santo");
    c.verseText = QStringLiteral("O Senhor é o meu pastor");
    c.verseReference = QStringLiteral("Salmos 23:1");
    c.announcements = {Announcement{}};
    c.countdownEnd = wall.toSecsSinceEpoch() + 60.0;
    const QImage image = render(s, 640, 360);
    // Stricter than `opaque`: a single pixel with alpha 1 fails the test.
    EXPECT_FALSE(anyIn(image, image.rect(), [](QRgb px) { return qAlpha(px) > 0; }));
}

TEST_F(ChurchDrawing, OfferingCardWidthsFollowTheQrAndTheScale)
{
    struct Case {
        OfferingQRSource source;
        double scale;
        double width;
    };
    // The QR adds 268 pixels to the card (1108 against 840). The last case asks for scale 0.1 but
    // expects 0.3, the lower limit: 1108 * 0.3 = 332.4 pixels wide.
    const Case cases[] = {
        {OfferingQRSource::pix, 1, 1108},
        {OfferingQRSource::none, 1, 840},
        {OfferingQRSource::pix, 0.1, 1108 * 0.3},
    };
    for (const Case &c : cases) {
        GraphicsState s = offeringState(OfferingLayout::card);
        s.edit<ChurchGraphics>().offeringSettings.qrSource = c.source;
        s.edit<ChurchGraphics>().offeringSettings.placement.scale = c.scale;
        const QImage image = render(s, 1920, 1080);
        // Row 842 crosses the card at each of these sizes. With the full width of 1108 the edges
        // are expected at 960 - 554 = 406 and 960 + 554 = 1514.
        const Span row = rowSpan(image, int(0.78 * 1080), opaque);
        EXPECT_NEAR(row.first, 960 - c.width / 2, 2) << c.width;
        EXPECT_NEAR(row.last + 1, 960 + c.width / 2, 2) << c.width;
    }
}

TEST_F(ChurchDrawing, SidePanelKeepsTheMarginFreeAtTheRightEdge)
{
    GraphicsState s = offeringState(OfferingLayout::side);
    const QImage image = render(s, 1920, 1080);
    const Span row = rowSpan(image, int(0.78 * 1080), opaque);
    // A panel 560 pixels wide whose right edge leaves 6 % of the frame free: 1920 - 115.2 =
    // 1804.8.
    EXPECT_NEAR(row.first, 1244.8, 2);
    EXPECT_NEAR(row.last + 1, 1804.8, 2);
    // Tall panels stay inside the 3 % to 97 % band.
    const Span column = columnSpan(image, 1500, opaque);
    // Column 1500 runs through the panel, and the band is 32.4 to 1047.6. If nothing were drawn
    // there this line would still pass, but the next would fail, because first would be -1.
    EXPECT_LE(column.last + 1, 0.97 * 1080 + 2);
    EXPECT_GE(column.first, 0.03 * 1080 - 2);
}

TEST_F(ChurchDrawing, FullScreenQrSitsLeftOfCentreWithItsCaption)
{
    const QImage image = render(offeringState(OfferingLayout::fullscreen), 1920, 1080);
    // Left of the text column, above the caption.
    const Span plate = rowSpan(image, 540, bright, 0, 960);
    // The plate is a square of 604.8 pixels, 0.56 of the height, centred at x = 518.4, which is
    // 0.27 of the width. The scan stops at 960 so that bright text in the right half cannot
    // stretch the span.
    EXPECT_NEAR(plate.first, 518.4 - 302.4, 2);
    EXPECT_NEAR(plate.last + 1, 518.4 + 302.4, 2);
    // Stopping at row 860 keeps the caption, looked for from row 872, out of the plate's height.
    const Span tall = columnSpan(image, 518, bright, 0, 860);
    EXPECT_NEAR(tall.first, 540 - 302.4, 2);
    EXPECT_NEAR(tall.last + 1, 540 + 302.4, 2);
    EXPECT_TRUE(anyIn(image, QRect(400, 872, 240, 20), bright)) << "the caption under the QR";
    EXPECT_TRUE(anyIn(image, QRect(960, 300, 800, 480), bright)) << "the text column from the middle";
}

// At rest the page and the large texts are copied from cached pictures; the
// frame must be the one drawn piece by piece during the fade, within
// rounding. (The QR's modules may move by a pixel; it is read back below.)
TEST_F(ChurchDrawing, FullScreenAtRestMatchesTheFrameDrawnPieceByPiece)
{
    GraphicsState s = offeringState(OfferingLayout::fullscreen);
    const QImage atRest = render(s, 1920, 1080);
    // Just short of 1, so the layer still counts as fading and is drawn piece by piece, yet the
    // change in opacity is far below one colour level out of 255.
    s.edit<ChurchGraphics>().offering = at(0.99999);
    const QImage drawn = render(s, 1920, 1080);
    // The QR plate, 216 to 820.8 across and 237.6 to 842.4 down, rounded outwards to whole pixels.
    const QRect qr(216, 237, 606, 606);
    int far = 0;
    for (int y = 0; y < 1080; ++y)
        for (int x = 0; x < 1920; ++x) {
            const QRgb a = atRest.pixel(x, y), b = drawn.pixel(x, y);
            // A pixel is far off when its worst channel differs by more than 24, so small rounding
            // differences along glyph edges do not count.
            far += !qr.contains(x, y) &&
                   std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                             std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))}) > 24;
        }
    // The integer division gives 1036, so about 0.05 % of the frame may differ. A text shifted or
    // missing as a whole would exceed that.
    EXPECT_LT(far, 1920 * 1080 / 2000);
    EXPECT_EQ(qAlpha(atRest.pixel(5, 5)), 255) << "the page covers the frame";
}

TEST_F(ChurchDrawing, TheQrReadsBackFromEveryLayoutAtEverySize)
{
    const QString zbar = test::findProgram("zbarimg");
    ASSERT_FALSE(zbar.isEmpty()) << "zbarimg (zbar-tools) is needed";
    QTemporaryDir dir;
    for (OfferingLayout layout : {OfferingLayout::card, OfferingLayout::side, OfferingLayout::fullscreen}) {
        for (int height : {1080, 720}) {
            const GraphicsState s = offeringState(layout);
            // The dereference needs a payload to exist, so the fixture's settings must be valid
            // for Pix.
            const QString expected = *Pix::payload(s.part<ChurchGraphics>().offeringSettings);
            const QString path = dir.filePath(QStringLiteral("oferta-%1-%2.png").arg(int(layout)).arg(height));
            // The opaque ground gives the decoder a solid picture, with no transparent areas left
            // to its interpretation. The width follows from 16:9: 1920 for 1080 and 1280 for 720.
            ASSERT_TRUE(render(s, height * 16 / 9, height, 100, QColor(40, 60, 90)).save(path));
            QProcess p;
            // With --raw the decoder prints the bare content without its symbol type, so after
            // trimming the newline the output can be compared with the payload directly.
            p.start(zbar, {"--quiet", "--raw", path});
            ASSERT_TRUE(p.waitForFinished(120'000));
            const QString read = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
            EXPECT_EQ(read, expected) << path.toStdString();
            // The last four characters are the checksum of all that precedes them, as upper-case
            // hex padded with zeros: 0x1A3 must read "01A3".
            EXPECT_EQ(QStringLiteral("%1").arg(Pix::crc16(read.chopped(4)), 4, 16, QChar(u'0')).toUpper(),
                      read.right(4));
        }
    }
    // The card at scale 1 on the smallest output: every module at least 2 pixels.
    const QImage qr = offeringState(OfferingLayout::card).part<ChurchGraphics>().offeringQR;
    // A QR's finder pattern begins with a dark run seven modules wide. Measuring it from pixel (0,
    // 0) works because the picture has no quiet zone; a light first pixel would leave finder at 0
    // and make the division below fail.
    int finder = 0;
    while (finder < qr.width() && qGray(qr.pixel(finder, 0)) < 128)
        ++finder;
    // For example, a run of 28 pixels means 4 pixels per module, and a picture 212 pixels wide
    // then has 53 modules.
    const int modules = qr.width() / (finder / 7);
    // The product before the division is about 138.5 pixels, so 53 modules get 2.6 pixels each and
    // the check holds up to 69 modules.
    EXPECT_GE(236 * (720 / 1080.0) * 0.88 / modules, 2.0);
}

// A pasted link in the title, the message and a bank row: each shows cut
// with "…" at a size that reads, never shrunk to fit its line whole.
TEST_F(ChurchDrawing, AnOfferingWordLongerThanItsLineIsCutNotShrunk)
{
    // There is no space in it, so it cannot be wrapped between words.
    const QString link = QStringLiteral("https://igreja.exemplo.org.br/") + QString(300, u'x');
    for (OfferingLayout layout : {OfferingLayout::card, OfferingLayout::side, OfferingLayout::fullscreen}) {
        GraphicsState s = offeringState(layout);
        OfferingSettings &o = s.edit<ChurchGraphics>().offeringSettings;
        o.title = o.message = o.bank = link;
        // The log is created before the render so that it can collect the text boxes drawn; the
        // image itself is not needed here.
        TextBoxLog log;
        render(s, 1920, 1080);
        int shown = 0;
        for (const TextBox &line : log.take()) {
            // Case is ignored so that a line drawn in capitals is counted too.
            if (!line.text.startsWith(QStringLiteral("https"), Qt::CaseInsensitive))
                continue;
            ++shown;
            EXPECT_TRUE(line.text.endsWith(QStringLiteral("…"))) << int(layout);
            EXPECT_GT(line.box.height(), 12) << int(layout) << " " << line.text.left(40).toStdString();
        }
        // Exactly one line for each of the three fields: this catches a link that is dropped or
        // spread over several lines, and keeps the loop from passing with nothing checked.
        EXPECT_EQ(shown, 3) << int(layout);
    }
}

TEST_F(ChurchDrawing, LyricsBoxEasesFromThePreviousSizeToTheNew)
{
    GraphicsState s;
    ChurchGraphics &c = s.edit<ChurchGraphics>();
    c.lyrics = on;
    c.lyricsPrev = QStringLiteral("Paz");
    c.lyricsText = QStringLiteral("Graça e paz a vós da parte de Deus");
    c.lyricsChanged = 10;
    // The box is 92 pixels wider than its text, so the text's limit is the box's limit less 92.
    // The same 92 is added back when the box is measured below.
    const double maxW = 1920 * c.lyricsStyle.maxWidth - 92;
    const double prevW = lyricsLayout(renderer, c.lyricsPrev, c.lyricsStyle, c.theme.font, 1, maxW, 1920).width;
    const double curW = lyricsLayout(renderer, c.lyricsText, c.lyricsStyle, c.theme.font, 1, maxW, 1920).width;
    // Without a clear difference between the two widths, the start, middle and end cases would
    // fall within each other's tolerance.
    ASSERT_GT(curW, prevW + 100);
    const int row = int(1080 - 0.06 * 1080 - 24);  // below the rounded corners
    // The change takes 0.35 s from lyricsChanged, so 10.175 is halfway in time. The cubic ease-out
    // has by then covered 1 - 0.125 = 0.875 of the way: a growth of 400 pixels stands at 350.
    const double p = 1 - std::pow(0.5, 3);
    const std::pair<double, double> cases[] = {
        {10, prevW}, {10.175, prevW + (curW - prevW) * p}, {10.35, curW}, {12, curW}};
    for (const auto &[time, textW] : cases) {
        const Span box = rowSpan(render(s, 1920, 1080, time), row, opaque);
        EXPECT_NEAR(box.last + 1 - box.first, textW + 92, 3) << time;
        // The box must grow evenly to both sides; a box anchored at one edge could pass the width
        // check but not this one.
        EXPECT_NEAR((box.first + box.last + 1) / 2.0, 960, 2) << time;
    }
}

TEST_F(ChurchDrawing, LongTextsStayInsideTheFrame)
{
    QString lyric;
    for (int i = 1; i <= 40; ++i)
        lyric += QStringLiteral("Linha %1 do louvor\n").arg(i);
    GraphicsState lyrics;
    lyrics.edit<ChurchGraphics>().lyrics = on;
    lyrics.edit<ChurchGraphics>().lyricsText = lyric;
    GraphicsState verse;
    verse.edit<ChurchGraphics>().verse = on;
    verse.edit<ChurchGraphics>().verseReference = QStringLiteral("Salmos 119");
    verse.edit<ChurchGraphics>().verseText = QStringLiteral("Bem-aventurados os retos em seus caminhos ").repeated(400);
    // Two ways to overflow: forty short lines with forced breaks, and one very long paragraph that
    // has to wrap.
    for (const GraphicsState &s : {lyrics, verse}) {
        const QImage image = render(s, 1920, 1080);
        const Span column = columnSpan(image, 960, opaque);
        ASSERT_GE(column.first, 0);
        // At least three rows stay clear at the top, and the next check asks the same at the
        // bottom: rows 1077 to 1079.
        EXPECT_GT(column.first, 2);
        EXPECT_LT(column.last, 1077);
    }
}

TEST_F(ChurchDrawing, ALongReferenceOrWordNeverPassesTheSafeWidth)
{
    QStringList words;
    // Words are added until the joined text has at least 500 characters, then left() cuts it to
    // exactly 500. This text can wrap at its spaces, while the 600-letter word in the second case
    // cannot.
    for (int i = 0; words.join(u' ').size() < 500; ++i)
        words << QStringLiteral("leitura%1 responsiva").arg(i);
    const QString longReference = words.join(u' ').left(500);
    struct Case {
        const char *what;
        QString reference;
        QString text;
    };
    const Case cases[] = {
        {"a reference of 500 characters", longReference, QStringLiteral("Porque Deus amou o mundo")},
        {"a word of 600 letters", QStringLiteral("João 3:16"), QString(600, u'a')},
    };
    for (const Case &k : cases) {
        for (const QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
            for (const double scale : {0.3, 1.0, 1.6}) {
                GraphicsState s;
                s.edit<ChurchGraphics>().verse = on;
                s.edit<ChurchGraphics>().versePlacement.scale = scale;
                s.edit<ChurchGraphics>().verseReference = k.reference;
                s.edit<ChurchGraphics>().verseText = k.text;
                const QImage image = render(s, size.width(), size.height());
                // The union of all row spans, so the widest line is caught wherever it stands.
                Span across;
                for (int y = 0; y < image.height(); ++y) {
                    const Span row = rowSpan(image, y, opaque);
                    // Empty rows must be skipped: their -1 would win the minimum and look like a
                    // pixel beyond the left edge.
                    if (row.first >= 0) {
                        across.first = across.first < 0 ? row.first : std::min(across.first, row.first);
                        across.last = std::max(across.last, row.last);
                    }
                }
                // The margin is a fraction of the width, taken from the state itself, so the limit
                // follows both output sizes.
                const double margin = s.global.margin * size.width();
                ASSERT_GE(across.first, 0) << k.what;
                EXPECT_GE(across.first, margin - 2) << k.what << " at " << size.height() << "p, scale " << scale;
                EXPECT_LE(across.last, size.width() - margin + 2)
                    << k.what << " at " << size.height() << "p, scale " << scale;
            }
        }
    }
}

TEST_F(ChurchDrawing, EveryVerseLineAppearsHoweverManyThereAre)
{
    GraphicsState s;
    s.edit<ChurchGraphics>().verse = on;
    s.edit<ChurchGraphics>().versePlacement.y = 0.5;
    s.edit<ChurchGraphics>().verseReference = QStringLiteral("Salmos 23");
    s.edit<ChurchGraphics>().verseText = QStringLiteral("O Senhor é o meu pastor nada me faltará ").repeated(30);
    const QImage image = render(s, 1920, 1080);
    const Span card = columnSpan(image, 960, opaque);
    // More than 312 pixels tall; a card that had dropped most of its lines would stop here, before
    // the last line is looked for.
    ASSERT_GT(card.last - card.first, 12 * 26) << "a card of ten lines or more";
    // The last line stands 30 design pixels above the card's bottom edge.
    EXPECT_TRUE(anyIn(image, QRect(300, card.last - 30 - 24, 1320, 24), bright));
}

TEST_F(ChurchDrawing, CountdownStringRoundsUp)
{
    // Fractions go up to the next second before the format is chosen: 3599.4 becomes 3600 and so
    // takes the hours form, 1:00:00, while 3599 stays at 59:59. Hours are not padded, and NaN
    // reads as zero.
    const std::pair<double, QString> cases[] = {{0.2, "00:01"},     {59.5, "01:00"},      {754, "12:34"},
                                                {3599, "59:59"},    {3599.4, "1:00:00"},  {3600, "1:00:00"},
                                                {36000, "10:00:00"}, {0, "00:00"},         {NAN, "00:00"}};
    for (const auto &[seconds, text] : cases)
        EXPECT_EQ(countdownString(seconds), text) << seconds;
}

TEST_F(ChurchDrawing, CountdownBarIsMeasuredOnATemplateAndNarrowsAtTheEnd)
{
    GraphicsState s;
    ChurchGraphics &c = s.edit<ChurchGraphics>();
    c.countdown = on;
    const QString bold = c.theme.boldFont;
    const double title = textWidth(renderer, QStringLiteral("O CULTO COMEÇA EM"), bold, 26);
    const int row = int(0.86 * 1080);
    // At 125.5 seconds the bar shows 02:06 but is measured on "00:00", so its width holds still
    // while the digits change. From an hour on the template gains a digit and a colon, and at zero
    // the welcome text, in a smaller size, takes the place of the time.
    const std::pair<double, double> cases[] = {
        {125.5, title + textWidth(renderer, "00:00", bold, 54) + 110},
        {3600, title + textWidth(renderer, "0:00:00", bold, 54) + 110},
        {0, title + textWidth(renderer, "BEM-VINDOS", bold, 40) + 110},
    };
    for (const auto &[left, width] : cases) {
        c.countdownEnd = double(wall.toSecsSinceEpoch()) + left;
        const Span bar = rowSpan(render(s, 1920, 1080), row, opaque);
        EXPECT_NEAR(bar.last + 1 - bar.first, width, 2) << left;
    }
}

// A label of 200 characters: the bar stays inside the safe area with the
// time on its right and the label cut with "…", at every size and scale.
TEST_F(ChurchDrawing, ALongCountdownLabelIsCutAndTheTimeAlwaysShows)
{
    GraphicsState s;
    ChurchGraphics &c = s.edit<ChurchGraphics>();
    c.countdown = on;
    c.countdownSettings.title = QStringLiteral("Culto de celebração e louvor da família ").repeated(5);
    c.countdownEnd = double(wall.toSecsSinceEpoch()) + 299;
    for (const QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(1080, 1920)})
        for (const double scale : {0.8, 1.0, 1.6}) {
            c.countdownSettings.placement.scale = scale;
            const std::string at = std::to_string(size.height()) + "p, scale " + std::to_string(scale);
            // The safe area leaves 6 % free on each side; at 1920 by 1080 it runs from 115.2 to
            // 1804.8 across and from 64.8 to 1015.2 down.
            const QRectF safe(0.06 * size.width(), 0.06 * size.height(), 0.88 * size.width(), 0.88 * size.height());
            TextBoxLog log;
            const QImage image = render(s, size.width(), size.height());
            const std::vector<TextBox> lines = log.take();
            // 299 seconds are 4 minutes 59. The assertion after the search must come before `time`
            // is dereferenced, as the search may end at lines.end().
            const auto time = std::find_if(lines.begin(), lines.end(), [](const TextBox &b) { return b.text == "04:59"; });
            ASSERT_NE(time, lines.end()) << at;
            EXPECT_TRUE(safe.contains(time->box)) << at;
            ASSERT_EQ(lines.size(), 2u) << at;
            // With exactly two boxes, the one that is not the time is the label, whichever was
            // drawn first.
            const TextBox &label = lines[0].text == "04:59" ? lines[1] : lines[0];
            EXPECT_TRUE(label.text.endsWith(QStringLiteral("…"))) << at;
            EXPECT_TRUE(safe.contains(label.box)) << at;
            // The text boxes alone do not show where the bar ends, so its drawn pixels are
            // measured over the whole frame too.
            Span across;
            for (int y = 0; y < image.height(); ++y)
                if (const Span row = rowSpan(image, y, opaque); row.first >= 0) {
                    across.first = across.first < 0 ? row.first : std::min(across.first, row.first);
                    across.last = std::max(across.last, row.last);
                }
            EXPECT_GE(across.first, safe.left() - 1) << at;
            EXPECT_LE(across.last, safe.right() + 1) << at;
        }
}

TEST_F(ChurchDrawing, FullFrameCountdownShrinksItsBarInTheLastMinute)
{
    GraphicsState s;
    s.edit<ChurchGraphics>().countdown = on;
    s.edit<ChurchGraphics>().countdownSettings.fullscreen = true;
    // A warm yellow: strong red and green with little blue, which tells the bar from both white
    // text and a dark ground.
    auto accent = [](QRgb px) { return qRed(px) > 200 && qGreen(px) > 150 && qBlue(px) < 140; };
    // The track is 691.2 pixels wide and centred, so it starts at x = 614.4.
    const double left = (1920 - 0.36 * 1920) / 2;
    const double track = 0.36 * 1920;
    const int row = int(0.7 * 1080 + 3);
    s.edit<ChurchGraphics>().countdownEnd = double(wall.toSecsSinceEpoch()) + 30;
    QImage image = render(s, 1920, 1080);
    // With 30 of the last 60 seconds left, the left half of the track is filled: x = 787, a
    // quarter along, is lit, and x = 1132, three quarters along, is not.
    EXPECT_TRUE(accent(image.pixel(int(left + 0.25 * track), row)));
    EXPECT_FALSE(accent(image.pixel(int(left + 0.75 * track), row)));
    s.edit<ChurchGraphics>().countdownEnd = double(wall.toSecsSinceEpoch()) + 75;
    image = render(s, 1920, 1080);
    EXPECT_FALSE(accent(image.pixel(int(left + 0.25 * track), row))) << "no bar before the last minute";
}

TEST_F(ChurchDrawing, AnnouncementProgressBarOnlyWithSeveralCards)
{
    GraphicsState s;
    ChurchGraphics &c = s.edit<ChurchGraphics>();
    c.announce = on;
    c.announceStart = 100;
    c.announcements = {Announcement{{}, "Culto", "Quarta às 19h30", {}}};
    auto accent = [](QRgb px) { return qRed(px) > 200 && qGreen(px) > 150 && qBlue(px) < 140; };
    // Row 953, inside a thin bar near the bottom of the card. The track is inset by 22 pixels on
    // each side of a card 1120 pixels wide, so it starts at x = 422 and is 1076 long.
    const int row = int(0.8 * 1080 + 100 - 12 + 1);
    const double left = 960 - 560 + 22;
    const double track = 1120 - 44;
    EXPECT_FALSE(accent(render(s, 1920, 1080, 104).pixel(int(left + 0.25 * track), row)));
    // The time and the probed pixel stay the same as before; the second card is what makes the bar
    // appear.
    c.announcements.push_back(Announcement{{}, "Ceia", "Domingo", {}});
    const QImage half = render(s, 1920, 1080, 104);
    // Four seconds after announceStart the fill must have passed a quarter of the track, x = 691,
    // but not three quarters, x = 1229.
    EXPECT_TRUE(accent(half.pixel(int(left + 0.25 * track), row)));
    EXPECT_FALSE(accent(half.pixel(int(left + 0.75 * track), row)));
}
