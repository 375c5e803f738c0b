#include "support/TestSupport.h"

#include "football/SportsState.h"
#include "football/drawing/SportsLayers.h"
#include "football_drawing.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/TextLines.h"
#include "graphics/show/ShowLayers.h"
#include "graphics/show/StillRender.h"
#include "graphics/text_box_checks.h"

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

namespace {

struct Scorebug : ::testing::Test {
    Renderer renderer{MediaClock::system(), showLayers()};

    QImage frame(const GraphicsState &state, int w = 1920, int h = 1080, double time = 0)
    {
        return renderFrame(renderer, state, w, h, time);
    }
};

GraphicsState bugAt(double v, const Match &match = probeMatch())
{
    GraphicsState s = onAir(match);
    s.edit<SportsState>().scorebug = standing(v);
    return s;
}

// Card origin and unit at an output size (margin 0.06, scale 1).
struct Card {
    double x0, y0, u;
    QPoint at(double x, double y) const { return QPoint(int(std::floor(x0 + x * u)), int(std::floor(y0 + y * u))); }
};

Card cardFor(int w, int h)
{
    return {w * 0.06, h * 0.06, h / 1080.0};
}

} // namespace

TEST_F(Scorebug, DrawsNothingAtOrBelowTheThresholdEvenDuringAGoalPass)
{
    GraphicsState s = bugAt(0.001);
    s.edit<SportsState>().goalAnimStart = 0;
    EXPECT_TRUE(isTransparent(frame(s, 1920, 1080, 0.5)));
}

TEST_F(Scorebug, ElementsEnterInTheirPhasesOfTheFade)
{
    Match m = probeMatch();
    m.period = MatchPeriod::first;
    m.stoppage = 3;
    const Card c = cardFor(1920, 1080);
    const QString bold = m.theme.boldFont;
    const double clockW = std::max(130.0, textWidth(renderer, "00:00", bold, 32) + textWidth(renderer, "1T", bold, 24)
                                              + 12 + 40);
    const QPoint cardLeft = c.at(3, 30), cardInner = c.at(60, 30), clockBox = c.at(420 + 65, 30),
                 stoppage = c.at(420 + clockW + 6 + 8, 30);
    struct Case {
        double v;
        QPoint probe;
        bool painted;
    } cases[] = {
        {0.2, cardInner, true},   {0.2, c.at(20, 30), false}, // the card opens from its middle
        {0.3, cardLeft, false},   {0.45, cardLeft, true},     // fully revealed at 0.45
        {0.55, clockBox, false},  {0.7, clockBox, true},      // clock box from 0.55
    };
    for (const Case &k : cases) {
        const QImage image = frame(bugAt(k.v, m));
        EXPECT_EQ(alphaAt(image, k.probe.x(), k.probe.y()) > 0, k.painted) << "v " << k.v << " at " << k.probe.x();
    }
    // The stoppage box from 0.7 (the clock box's shadow lies there before).
    const QRgb accent = premultiplied(m.theme.accentColor);
    EXPECT_FALSE(near(rawPixel(frame(bugAt(0.7, m)), stoppage.x(), stoppage.y()), accent, 60));
    EXPECT_TRUE(near(rawPixel(frame(bugAt(1, m)), stoppage.x(), stoppage.y()), accent));
}

TEST_F(Scorebug, ColourStripsStandAlongTheBottomAtEveryOutputSize)
{
    const Match m = probeMatch();
    for (QSize size : {QSize(1920, 1080), QSize(1280, 720), QSize(3840, 2160)}) {
        const Card c = cardFor(size.width(), size.height());
        const QImage image = frame(bugAt(1, m), size.width(), size.height());
        const struct {
            double x;
            RGBA color;
        } probes[] = {{100, m.home.primary}, {189, m.home.tertiary}, {310, m.away.primary}, {221, m.away.tertiary}};
        for (const auto &p : probes) {
            const QPoint at = c.at(p.x, 57.5);
            EXPECT_TRUE(near(rawPixel(image, at.x(), at.y()), premultiplied(p.color)))
                << size.height() << "p at x " << p.x;
        }
        // Above the strip the card is the panel, not a team colour.
        const QPoint above = c.at(100, 40);
        EXPECT_FALSE(near(rawPixel(image, above.x(), above.y()), premultiplied(m.home.primary), 60));
    }
}

TEST_F(Scorebug, ANameOfAnyLengthStaysInsideItsArea)
{
    const Card c = cardFor(1920, 1080);
    Match plain = probeMatch();
    plain.home.short_ = QStringLiteral("C");  // the crest letter stays the same
    const QImage reference = frame(bugAt(1, plain));
    const QString names[] = {QStringLiteral("CASABLANCA ESPORTE CLUBE"), QString(200, QChar('W')),
                             QString::fromUtf8("Ç⚽😀ÁÉÍ") + QString(60, QChar(0x00C7))};
    for (const QString &name : names) {
        Match m = plain;
        m.home.short_ = QStringLiteral("C") + name;
        const auto [left, right] =
            differingColumns(reference, frame(bugAt(1, m)), QRect(c.at(55, 0), c.at(205, 60)));
        ASSERT_LE(left, right) << name.left(10).toStdString();
        EXPECT_GE(left, int(c.x0 + 66) - 1) << name.left(10).toStdString();
        EXPECT_LE(right, int(c.x0 + 146) + 1) << name.left(10).toStdString();
        EXPECT_GT(right - left, 40);  // shrunk, not dropped
    }
}

TEST_F(Scorebug, ScoreBoxFlashesFromItsChangeTime)
{
    const Match m = probeMatch();
    const Card c = cardFor(1920, 1080);
    const QPoint inside = c.at(153, 30), grown = c.at(150, 30);
    const QRgb accent = premultiplied(m.theme.accentColor), box = premultiplied(m.theme.scoreBoxColor);
    const double at = 5;
    struct Case {
        double time;
        QRgb inside;
        bool grown;  // the box covers the probe 1 unit outside its rest size
    } cases[] = {
        {at - 0.01, box, false},  // stamped ahead by a goal pass: no flash yet
        {at, accent, true},       // 1.22 times its size, accent
        {at + 0.61, box, true},   // back to its colour, still larger
        {at + 1.2, box, false},   // back to its size
    };
    for (const Case &k : cases) {
        GraphicsState s = bugAt(1, m);
        s.edit<SportsState>().homeScoreAt = at;
        const QImage image = frame(s, 1920, 1080, k.time);
        EXPECT_TRUE(near(rawPixel(image, inside.x(), inside.y()), k.inside)) << k.time;
        const QRgb edge = rawPixel(image, grown.x(), grown.y());
        EXPECT_EQ(near(edge, accent) || near(edge, box), k.grown) << k.time;
    }
}

TEST_F(Scorebug, GoalPassSweepsTheScoringHalfOnlyAndEnds)
{
    const Match m = probeMatch();
    const Card c = cardFor(1920, 1080);
    GraphicsState idle = bugAt(1, m);
    auto passAt = [&](Side side, double e, GoalAnimStyle style = GoalAnimStyle::scorebug) {
        Match styled = m;
        styled.theme.goalStyle = style;
        GraphicsState s = bugAt(1, styled);
        s.edit<SportsState>().goalAnimStart = 10;
        s.edit<SportsState>().goalAnimSide = side;
        return frame(s, 1920, 1080, 10 + e);
    };
    const QImage still = frame(idle, 1920, 1080, 10.5);

    const QImage home = passAt(Side::home, 0.5);
    const QPoint homeProbe = c.at(8, 45);  // left of the word and its shadow
    EXPECT_TRUE(near(rawPixel(home, homeProbe.x(), homeProbe.y()), premultiplied(m.home.primary), 40));
    EXPECT_TRUE(sameIn(home, still, QRect(c.at(215, 0), c.at(410, 60))));  // the away half untouched

    const QImage away = passAt(Side::away, 0.1);  // coming in from the card's right edge
    const QPoint awayIn = c.at(380, 45), awayNotYet = c.at(225, 45);
    EXPECT_TRUE(near(rawPixel(away, awayIn.x(), awayIn.y()), premultiplied(m.away.primary), 40));
    EXPECT_TRUE(near(rawPixel(away, awayNotYet.x(), awayNotYet.y()), rawPixel(still, awayNotYet.x(), awayNotYet.y())));

    EXPECT_EQ(passAt(Side::home, 2.6), still);                          // over
    EXPECT_EQ(passAt(Side::home, -0.1), frame(idle, 1920, 1080, 9.9));  // not started
    EXPECT_EQ(passAt(Side::home, 0.5, GoalAnimStyle::off), still);
}

// Everything is laid out in design units, so a frame drawn at 720 lines is
// the 1080-line frame scaled down, the ticker's next cycle included. Not
// bit-exact: glyphs and edges are rasterised at each size.
TEST_F(Scorebug, StandingFrameAgreesAcrossOutputSizes)
{
    Match m = probeMatch();
    m.period = MatchPeriod::second;
    m.stoppage = 2;
    m.homeScore = 2;
    MatchEvent sentOff;
    sentOff.kind = EventKind::red;
    sentOff.side = Side::away;
    m.events.push_back(sentOff);
    StillRequest request;
    request.state = bugAt(1, m);
    request.state.edit<SportsState>().ticker = standing(1);
    request.state.edit<SportsState>().tickerSegments = {{QStringLiteral("CAS"), red}, {QStringLiteral("1 GOLEIRO  ·  9 CAMISA"), {}}};
    request.state.edit<SportsState>().banner = standing(1);
    request.state.edit<SportsState>().bannerData = SportsBanner{EventKind::yellow, Side::away, QStringLiteral("CARTÃO AMARELO"),
                                                   QStringLiteral("5  ZAGUEIRO"), QStringLiteral("Visitante"),
                                                   QStringLiteral("12' 2T"), QStringLiteral("CAS 2 × 0 VIS"), {}};
    request.time = 7.3;
    request.wallTime = QDateTime(QDate(2026, 5, 1), QTime(16, 0));
    request.size = QSize(1920, 1080);
    // The glass cards are drawn once, then only copied.
    Renderer::layerCache().clear();
    renderStill(renderer, request);
    const qsizetype cards = Renderer::layerCache().count();
    EXPECT_GE(cards, 3);
    request.time += 0.8;
    renderStill(renderer, request);
    EXPECT_EQ(Renderer::layerCache().count(), cards);
    request.time -= 0.8;
    const QImage large = renderStill(renderer, request)
                             .scaled(1280, 720, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    request.size = QSize(1280, 720);
    const QImage small = renderStill(renderer, request);
    const QRect box = small.rect();
    double sum = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb a = rawPixel(large, x, y), b = rawPixel(small, x, y);
            for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b), qAlpha(a) - qAlpha(b)})
                sum += double(d) * d;
        }
    const double mse = sum / (4.0 * box.width() * box.height());
    const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(mse, 1e-9));
    EXPECT_GE(psnr, 30.0);
    RecordProperty("psnr", QString::number(psnr, 'f', 2).toStdString());
}

// The goal word fits its half: a long theme text is shrunk to the half's
// width, the default word keeps its size, both resting on the half's middle.
// Measured against the same pass with an invisible word.
TEST_F(Scorebug, TheGoalWordShrinksToItsHalf)
{
    const Card c = cardFor(1920, 1080);
    const double half = 201 * c.u;
    auto passWith = [&](const QString &word) {
        Match m = probeMatch();
        m.theme.goalText = word;
        GraphicsState s = bugAt(1, m);
        s.edit<SportsState>().goalAnimStart = 10;
        return frame(s, 1920, 1080, 11.0);  // resting, 1 s into the pass
    };
    const QImage plain = passWith(QStringLiteral(" "));
    const QRect rows(0, c.at(0, 0).y(), 1920, int(60 * c.u));
    const struct {
        QString word;
        double minWidth, maxWidth;
    } cases[] = {
        {QStringLiteral("golaçooooo de placa!"), 0.8 * half, 1.0 * half},  // 20 characters
        {QString(), 0.5 * half, 1.0 * half},                               // GOOOL as it is
    };
    for (const auto &k : cases) {
        const auto [left, right] = differingColumns(passWith(k.word), plain, rows);
        ASSERT_LT(left, right) << k.word.toStdString();
        EXPECT_GE(right - left, k.minWidth) << k.word.toStdString();
        EXPECT_LE(right - left, k.maxWidth) << k.word.toStdString();
        EXPECT_NEAR((left + right) / 2.0, c.x0 + half / 2, 12 * c.u) << k.word.toStdString();
    }
}

// Leaving to the right, the away word goes out at the card's edge: the
// period box beside the card is the same as without a pass.
TEST_F(Scorebug, TheAwayWordNeverCrossesThePeriodBox)
{
    Match longer = probeMatch();
    longer.home.short_ = QStringLiteral("ÁGUIA DOURADA");
    longer.away.short_ = QStringLiteral("ÊXODO DE ALCÂNTARA");
    const Card c = cardFor(1920, 1080);
    const QRect periodBox(c.at(411, -6), c.at(720, 66));
    for (const Match &names : {probeMatch(), longer}) {
        Match m = names;
        m.theme.goalStyle = GoalAnimStyle::scorebug;
        m.theme.goalText = QStringLiteral("Golaço");
        const GraphicsState idle = bugAt(1, m);
        GraphicsState pass = idle;
        pass.edit<SportsState>().goalAnimStart = 10;
        pass.edit<SportsState>().goalAnimSide = Side::away;
        for (double e : {1.0, 1.75, 1.85, 1.95, 2.05})
            EXPECT_TRUE(sameIn(frame(pass, 1920, 1080, 10 + e), frame(idle, 1920, 1080, 10 + e), periodBox))
                << names.away.short_.toStdString() << " at " << e << " s";
    }
}

// A goal word of any length rests on the scoring side's half of the card,
// never under the picture's floor, and past that ends in "…"; its pixels stay
// on that half all through the pass.
TEST_F(Scorebug, AGoalWordOfAnyLengthStaysOnItsHalfAtItsFloor)
{
    const QString words[] = {QStringLiteral("GOLAÇO DE PLACA DO CAMISA DEZ NO ÂNGULO!"), QString(20'000, u'G'),
                             QStringLiteral("ÁÉ̃̃̃̃̃̃̃̃")};
    for (QSize size : pictureSizes)
        for (const QString &word : words)
            for (Side side : {Side::home, Side::away}) {
                const std::string at = word.left(6).toStdString() + (side == Side::home ? " home " : " away ")
                    + std::to_string(size.width()) + "x" + std::to_string(size.height());
                Match m = probeMatch();
                m.theme.goalStyle = GoalAnimStyle::scorebug;
                m.theme.goalText = word;
                GraphicsState pass = bugAt(1, m);
                pass.edit<SportsState>().goalAnimStart = 10;
                pass.edit<SportsState>().goalAnimSide = side;
                GraphicsState blank = pass;
                m.theme.goalText = QStringLiteral(" ");
                blank.edit<SportsState>().match = std::make_shared<const Match>(m);
                TextBoxLog log;
                frame(pass, size.width(), size.height(), 11);
                const std::vector<TextBox> lines = log.take();
                // The card's unit, from where the home abbreviation stands (106 units in).
                const TextBox *home = lineStarting(lines, "CAS");
                ASSERT_TRUE(home) << at;
                const double x0 = 0.06 * size.width(), u = (home->box.center().x() - x0) / 106;
                const double from = side == Side::home ? x0 : x0 + 209 * u, to = from + 201 * u;
                const TextBox *goal = lineStarting(lines, word.left(1).toUpper());
                ASSERT_TRUE(goal) << at;
                EXPECT_TRUE(atTheFloor(*goal, size)) << at << ": " << describe(*goal);
                EXPECT_GE(goal->box.left(), from - 1) << at;
                EXPECT_LE(goal->box.right(), to + 1) << at;
                if (word.size() > 20)
                    EXPECT_TRUE(goal->text.endsWith(QStringLiteral("…"))) << at;
                const QRect rows(0, int(0.06 * size.height()), size.width(), int(60 * u));
                for (double e : {0.3, 1.0, 1.8}) {
                    const auto [left, right] = differingColumns(frame(pass, size.width(), size.height(), 10 + e),
                                                                frame(blank, size.width(), size.height(), 10 + e), rows);
                    if (left > right)
                        continue;
                    EXPECT_GE(left, from - 2) << at << " at " << e << " s";
                    EXPECT_LE(right, to + 2) << at << " at " << e << " s";
                }
            }
}

// An abbreviation of any length stands in its place at the picture's floor
// at least, cut with "…"; one as long as the team editor takes, in wide
// capitals, stands whole.
TEST_F(Scorebug, AnAbbreviationOfAnyLengthIsCutAtItsFloor)
{
    const struct {
        QString name;
        bool whole;
    } cases[] = {{QStringLiteral("ABCDEFGHIJKL"), false},
                 {QString(500, u'W'), false},
                 {QString(Team::shortRoom, u'M'), true}};
    for (QSize size : pictureSizes)
        for (const auto &c : cases) {
            const std::string at = c.name.left(6).toStdString() + " " + std::to_string(size.width()) + "x"
                + std::to_string(size.height());
            Match m = probeMatch();
            m.home.short_ = c.name;
            TextBoxLog log;
            frame(bugAt(1, m), size.width(), size.height());
            const std::vector<TextBox> lines = log.take();
            const TextBox *name = lineStarting(lines, c.name.left(3));
            ASSERT_TRUE(name) << at;
            EXPECT_TRUE(atTheFloor(*name, size)) << at << ": " << describe(*name);
            EXPECT_EQ(name->text.endsWith(QStringLiteral("…")), !c.whole) << at << ": " << describe(*name);
            const TextBox *score = lineStarting(lines, "0");
            ASSERT_TRUE(score) << at;
            EXPECT_LE(name->box.right(), score->box.left()) << at << ": " << describe(*name);
            EXPECT_GE(name->box.left(), 0.06 * size.width()) << at << ": " << describe(*name);
        }
}
