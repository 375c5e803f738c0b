/*
 * Checks the football panels in two ways: by calling the layout functions directly with known
 * numbers, and by rendering frames and reading alpha and colour back from their pixels. The
 * helpers build a match with centred panels; the fixture puts it on air with a chosen panel and
 * fade and renders one frame, which solidSpan measures or single pixels are sampled from. Expected
 * positions are in design pixels, which equal output pixels at 1920x1080 and scale 1; the line-up
 * needs onLineup to convert them. Two tests lean on state that outlives a frame, the pitch paint
 * count and the layer cache, so they compare counts before and after.
 */
#include "support/TestSupport.h"

#include "football/SportsState.h"
#include "football/drawing/FootballPreparer.h"
#include "football/drawing/LineupPanel.h"
#include "football/drawing/PanelFrame.h"
#include "football/drawing/SportsLayers.h"
#include "football_drawing.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/TextLines.h"
#include "graphics/show/ShowLayers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace tvx;
using namespace tvx::test;

namespace {

// Keys into the theme's placements. The tests read pixels at fixed offsets from (960, 540), so a
// panel left out of this list would no longer be sure to stand where they look.
const QString panelNames[] = {"intro", "lineupHome", "lineupAway", "officials", "crew", "summary", "penalties",
                              "stats"};

// Every panel centred at scale 1, so card sizes are read in design pixels.
Match panelMatch()
{
    Match m = probeMatch();
    for (const QString &name : panelNames)
        m.theme.placements.insert(name, Placement{0.5, 0.5, 1});
    // Alpha 1 is what the thresholds rest on: a standing card reads 250 or more, and one at half
    // opacity reads about 128.
    m.theme.panelColor = RGBA{0.1, 0.1, 0.1, 1};
    return m;
}

// The count must not be negative, since it is cast to an unsigned size. Each row gets a fresh id,
// so two calls never give equal lists; compare names, not rows.
std::vector<Official> people(int n)
{
    std::vector<Official> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        rows[size_t(i)] = Official{QUuid::createUuid(), "Função", QStringLiteral("Pessoa %1").arg(i)};
    return rows;
}

// The scorer is given by name alone. The minute and the name end up in the label that
// SignsHaveAFaceInTheThemeFonts expects letter for letter, so change them together.
MatchEvent goal(Side side)
{
    MatchEvent e;
    e.kind = EventKind::goal;
    e.side = side;
    e.minute = "23'";
    e.playerName = "Autor";
    return e;
}

// The name follows from the number, 7 giving "J7". Without further arguments the player is a
// starter with no position, one that nothing marks as a goalkeeper.
Player player(int number, const QString &position = {}, bool starter = true)
{
    Player p;
    p.number = number;
    p.name = QStringLiteral("J%1").arg(number);
    p.position = position;
    p.starter = starter;
    return p;
}

// One renderer serves every frame of a test, so pieces drawn for one frame can be reused by the
// next; the pitch and preparer tests depend on that.
struct Panels : ::testing::Test {
    Renderer renderer{MediaClock::system(), showLayers()};

    // The time matters only for a fade that is still running: a standing one looks the same at the
    // default 0, while the sheen test has to choose its moments.
    QImage panel(const Match &m, SportsPanel kind, Fade fade, int w = 1920, int h = 1080, double time = 0)
    {
        GraphicsState s = onAir(m);
        s.edit<SportsState>().panelKind = kind;
        s.edit<SportsState>().panel = fade;
        return renderFrame(renderer, s, w, h, time);
    }
};

// The solid card (alpha at least `solid`) along a column or a row.
Span solidSpan(const QImage &image, bool alongRow, int fixed, int solid)
{
    // The result is half open: solid pixels 120 to 959 give begin 120 and end 960, a length of
    // 840. Holes between the first and the last solid pixel are ignored, so text or gaps inside a
    // card do not shorten it. With no solid pixel, found stays false, and callers should test it
    // before trusting the ends.
    Span s;
    const int n = alongRow ? image.width() : image.height();
    for (int i = 0; i < n; ++i) {
        const int a = alongRow ? alphaAt(image, i, fixed) : alphaAt(image, fixed, i);
        if (a >= solid) {
            if (!s.found)
                s.begin = i;
            s.end = i + 1;
            s.found = true;
        }
    }
    return s;
}

} // namespace

TEST(PanelFrame, EntryValuesAndStaggeredRows)
{
    // The expected values fit three ramps over the fade a, held between 0 and 1. Opacity is a /
    // 0.4. Rise is a cubic ease-out over the first 0.35: at 0.2 it is 1 - (1 - 0.2 / 0.35)^3 =
    // 0.9213. The tag uses the same curve from 0.15 to 0.45: at 0.2 it is a sixth of the way, 1 -
    // (5 / 6)^3 = 0.4213.
    struct Case {
        double a, opacity, rise, tag;
    } cases[] = {{0.2, 0.5, 0.9213, 0.4213}, {0.5, 1, 1, 1}, {0.35, 0.875, 1, 0.963}, {0, 0, 0, 0}};
    for (const Case &c : cases) {
        const FrameEntry e = FrameEntry::at(c.a);
        EXPECT_NEAR(e.opacity, c.opacity, 1e-3) << c.a;
        EXPECT_NEAR(e.rise, c.rise, 1e-3) << c.a;
        EXPECT_NEAR(e.tag, c.tag, 1e-3) << c.a;
    }
    // Statistics at fade 0.5: rows 0 to 3, then nothing; the tenth row on all end at 1.
    const double rows[] = {0.875, 0.746, 0.549, 0.271, 0};
    // The values fit an ease-out of length 0.3 whose start moves 0.04 later per row from 0.35. Row
    // 1 starts at 0.39, so at 0.5 it is 0.11 / 0.3 = 0.367 of the way and eases to 1 - 0.633^3 =
    // 0.746. Row 4 would start at 0.51 and is still at 0.
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(rowP(0.5, i, 0.35), rows[i], 1e-3) << i;
    // Row 40 would start at 0.35 + 40 x 0.04 = 1.95, after the fade has ended, and never show.
    // Both checks together pin its start at 0.7, the latest that still lets a ramp of 0.3 finish
    // at 1.
    EXPECT_DOUBLE_EQ(rowP(1.0, 40, 0.35), 1.0);
    EXPECT_DOUBLE_EQ(rowP(0.7, 40, 0.35), 0.0);
}

TEST(PanelFrame, LongListsShrinkToTheFloorThenEndInAMoreRow)
{
    struct Case {
        int count;
        double pitch, available;
        double fittedPitch;
        int shown, hidden;
    } cases[] = {
        {10, 76, 920, 76, 10, 0},      // fits as it is
        {20, 40, 390, 19.5, 20, 0},    // the bench with a coach: shrunk, all shown
        {40, 40, 390, 390.0 / 21, 21, 20},  // below the floor of 18: 20 names and "+20"
        {3, 40, 5, 18, 1, 3},          // no room at all: the "+N" row alone
        {0, 42, 100, 42, 0, 0},
    };
    for (const Case &c : cases) {
        // When something is hidden, shown counts the "+N" row too, so the names drawn are shown -
        // 1. For 40 entries in 390, an even share of 9.75 is under the floor; 390 / 18 holds 21
        // whole rows, spread to 390 / 21 = 18.57 each. That makes 20 names and 20 hidden, 40
        // again.
        const ListFit fit = fitList(c.count, c.pitch, c.available);
        EXPECT_NEAR(fit.pitch, c.fittedPitch, 1e-9) << c.count;
        EXPECT_EQ(fit.shown, c.shown) << c.count;
        EXPECT_EQ(fit.hidden, c.hidden) << c.count;
    }
    EXPECT_EQ(moreRowsText(20), "+20");
}

// Card sizes as drawn, read from the solid glass of a standing panel.
TEST_F(Panels, CardSizesFollowTheirContent)
{
    Match tenPeople = panelMatch();
    tenPeople.officials = people(10);
    Match sevenAndOne = panelMatch();
    for (int i = 0; i < 7; ++i)
        sevenAndOne.events.push_back(goal(Side::home));
    sevenAndOne.events.push_back(goal(Side::away));
    Match fiveKicks = panelMatch();
    fiveKicks.homePens = {true, false, true, true, true};
    fiveKicks.awayPens = {true, true, false, true};
    // Next to the five kicks this shows which way the card grows: more kicks widen it from 900 to
    // 944, while the height stays at 218.
    Match eightKicks = panelMatch();
    eightKicks.homePens = std::vector<bool>(8, true);
    eightKicks.awayPens = std::vector<bool>(8, false);
    Match noStats = panelMatch();
    noStats.stats.clear();
    noStats.statsShowCards = false;

    struct Case {
        const char *what;
        // A reference, so no match is copied. The intro case binds it to a temporary, which lives
        // as long as the array only because the array is initialised with braces; a Case made with
        // new would be left dangling.
        const Match &match;
        SportsPanel kind;
        double width, height;
    } cases[] = {
        {"ten officials", tenPeople, SportsPanel::officials, 1000, 840},
        {"seven and one goals", sevenAndOne, SportsPanel::summary, 1280, 628},
        {"five kicks", fiveKicks, SportsPanel::penalties, 900, 218},
        {"eight kicks", eightKicks, SportsPanel::penalties, 944, 218},
        {"no statistics", noStats, SportsPanel::stats, 1180, 224},
        {"intro", panelMatch(), SportsPanel::intro, 1280, 560},
    };
    for (const Case &c : cases) {
        const QImage image = panel(c.match, c.kind, standing(1));
        const int right = int(960 + c.width / 2);
        // Height along a column just inside the right edge (clear of the tag and the corners).
        const Span column = solidSpan(image, false, right - 30, 250);
        // A failed assertion leaves the whole test, so the cases after it are not measured either.
        ASSERT_TRUE(column.found) << c.what;
        EXPECT_NEAR(column.end - column.begin, c.height, 1.5) << c.what;
        EXPECT_NEAR((column.begin + column.end) / 2, 540, 1.5) << c.what;
        // The width is read 25 above the card's foot, so this row moves with the expected height:
        // for ten officials it is y = 540 + 420 - 25 = 935.
        const Span row = solidSpan(image, true, int(540 + c.height / 2 - 25), 250);
        EXPECT_NEAR(row.end - row.begin, c.width, 1.5) << c.what;
    }
}

TEST_F(Panels, TheFrameEntersByTheAlphaAndTheSheenByTheStagger)
{
    Match m = panelMatch();
    m.officials = people(10);
    // a = 0.2: half opacity, 30 x (1 - e) lower and at 0.94 + 0.06 e of its size about its centre.
    const QImage early = panel(m, SportsPanel::officials, standing(0.2));
    // Worked through, e = 0.9213. The drop adds 30 x 0.0787 = 2.4 and the shrinking about the
    // centre adds 840 x 0.0047 / 2 = 2.0 to the resting top of 120, so the card should begin near
    // 124.3. The threshold of 120 below sits just under the 128 of half opacity.
    const double e = 1 - std::pow(1 - 0.2 / 0.35, 3);
    const double top = 540 - 420 + 30 * (1 - e) + 840 * (1 - (0.94 + 0.06 * e)) / 2;
    const Span column = solidSpan(early, false, 1430, 120);
    EXPECT_NEAR(column.begin, top, 1.5);
    EXPECT_NEAR(alphaAt(early, 1430, 540), 128, 3);

    // Fading in from 0 over 1 s: the stagger passes 0.5 at 0.75 + 0.55 s, the
    // sheen then lightens the card's middle; it is gone at t >= 1 and on the way out.
    const Fade in{0, 1, 0, 1};
    const QImage sheen = panel(m, SportsPanel::officials, in, 1920, 1080, 1.3);
    const QImage settled = panel(m, SportsPanel::officials, in, 1920, 1080, 3.0);
    // Taken at the first instant of the fade out, when the panel still has its full alpha. Only a
    // sheen could then tell it from the settled card, which is why the last check may demand equal
    // pixels.
    const QImage out = panel(m, SportsPanel::officials, Fade{1, 0, 10, 1}, 1920, 1080, 10);
    // The middle of the card's height, not of its width: ten officials reach to x = 1460, and this
    // point lies 50 inside that edge.
    const QPoint middle(960 + 450, 540);
    EXPECT_GT(qRed(rawPixel(sheen, middle.x(), middle.y())), qRed(rawPixel(settled, middle.x(), middle.y())) + 20);
    EXPECT_EQ(rawPixel(out, middle.x(), middle.y()), rawPixel(settled, middle.x(), middle.y()));
}

TEST_F(Panels, ListsLongerThanTheOutputStayInsideIt)
{
    Match many = panelMatch();
    many.officials = people(40);
    for (int i = 0; i < 30; ++i)
        many.events.push_back(goal(Side::home));
    many.homePens = std::vector<bool>(80, true);
    for (int i = 0; i < 30; ++i)
        many.stats.push_back(StatLine{QUuid::createUuid(), "Extra", 1, 2, false, true});
    // Height of the officials' card at scale 1, kept for the comparison with the half-size
    // placement at the end.
    double listHeight = 0;
    for (SportsPanel kind : {SportsPanel::officials, SportsPanel::summary, SportsPanel::stats}) {
        const QImage image = panel(many, kind, standing(1));
        const Span column = solidSpan(image, false, 960 + 400, 250);
        ASSERT_TRUE(column.found) << int(kind);
        EXPECT_GE(column.begin, 40) << int(kind);
        EXPECT_LE(column.end, 1040) << int(kind);
        if (kind == SportsPanel::officials)
            listHeight = column.end - column.begin;
    }
    const QImage kicks = panel(many, SportsPanel::penalties, standing(1));
    // Eighty below the centre is still on a card 218 high, which reaches to 649. Here the width is
    // the limit, with 40 pixels kept free on either side.
    const Span row = solidSpan(kicks, true, 540 + 80, 250);
    EXPECT_GE(row.begin, 40);
    EXPECT_LE(row.end, 1880);

    // A smaller placement leaves room: the same list grows to use it.
    Match placed = many;
    placed.theme.placements.insert("officials", Placement{0.5, 0.5, 0.5});
    // At scale 0.5 the column 200 from the centre is the one that was read at 400 before. Doubling
    // the measured height turns it back into design pixels; a list that was merely scaled down
    // would come out equal to listHeight, not 200 more.
    const Span half = solidSpan(panel(placed, SportsPanel::officials, standing(1)), false, 960 + 200, 250);
    EXPECT_GT(2 * (half.end - half.begin), listHeight + 200);
}

TEST(LineupSpots, FormationsStandOnTheirLines)
{
    Team t;
    // The keeper is third in the list, so the checks below prove that he is found by his position
    // and moved to the front. The others follow line by line: indices 1 to 4 are the defenders, 5
    // to 7 the midfield, 8 to 10 the attack.
    t.formation = "4-3-3";
    for (int i = 1; i <= 11; ++i)
        t.players.push_back(player(i, i == 3 ? "Goleiro" : ""));
    const auto spots = lineupSpots(t);
    ASSERT_EQ(spots.size(), 11u);
    EXPECT_TRUE(spots[0].keeper);
    EXPECT_EQ(spots[0].player.number, 3);
    EXPECT_DOUBLE_EQ(spots[0].v, 0.09);
    // Four across stand 0.168 apart and evenly about the middle, 0.5. The three lines divide the
    // depth from 0.3 to 0.86 into equal steps of 0.28.
    const double defenders[] = {0.248, 0.416, 0.584, 0.752};
    for (int j = 0; j < 4; ++j) {
        EXPECT_NEAR(spots[size_t(1 + j)].u, defenders[j], 1e-9);
        EXPECT_NEAR(spots[size_t(1 + j)].v, 0.3, 1e-9);
    }
    EXPECT_NEAR(spots[5].v, 0.58, 1e-9);
    EXPECT_NEAR(spots[10].v, 0.86, 1e-9);

    // 4-4-2 with eight starters does not add up: lines of 2, 2 and 3.
    Team short8;
    // Besides the keeper there are seven players for a formation of ten. Seven over three lines is
    // two each, and the one left over joins the last line.
    short8.formation = "4-4-2";
    for (int i = 1; i <= 8; ++i)
        short8.players.push_back(player(i));
    const auto few = lineupSpots(short8);
    ASSERT_EQ(few.size(), 8u);
    EXPECT_EQ(few[0].player.number, 1);  // nobody reads as a keeper: the first starter
    const double v[] = {0.09, 0.3, 0.3, 0.58, 0.58, 0.86, 0.86, 0.86};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_NEAR(few[i].v, v[i], 1e-9) << i;

    // The two corners fix the directions and the perspective: u runs from left to right and v away
    // from the viewer. They fit a pitch centred on x = 1240 whose half width narrows from 610 at y
    // = 1030 to 460 at y = 240.
    const QPointF near = pitchPoint(0, 0, 0), far = pitchPoint(0, 1, 1);
    EXPECT_DOUBLE_EQ(near.x(), 630);
    EXPECT_DOUBLE_EQ(near.y(), 1030);
    EXPECT_DOUBLE_EQ(far.x(), 1240 + 460);
    EXPECT_DOUBLE_EQ(far.y(), 240);
}

// Where the wide line-up, drawn at 1920x1080 with the 6 % margin, puts a
// point of its design: its ink (from the title tag to the formation tag,
// from the crest's glow to the tag's foot) shrunk onto the safe area's height.
static const double lineupScale = 950.4 / (1052 + 31.5);
static QPointF onLineup(QPointF design)
{
    // Design (40, -31.5) is the ink's top left corner and lands at about (147.8, 64.8); the scale
    // is about 0.877, so the ink's foot at 1052 lands at 1015.2. If the line-up's ink grows on any
    // side, these figures must follow, or every test that samples through this function reads the
    // wrong pixels.
    const double width = 1852 * lineupScale;
    return {(1920 - width) / 2 + (design.x() - 40) * lineupScale, 64.8 + (design.y() + 31.5) * lineupScale};
}

TEST_F(Panels, ShirtsStandOnTheirSpotsInTheirColours)
{
    for (const char *formation : {"4-3-3", "4-4-2"}) {
        Match m = panelMatch();
        m.home.formation = formation;
        m.home.primary = RGBA{1, 0, 0, 1};
        m.home.gkColor = RGBA{0, 1, 0, 1};
        for (int i = 1; i <= 11; ++i)
            m.home.players.push_back(player(i, i == 1 ? "GOL" : ""));
        const QImage image = panel(m, SportsPanel::lineupHome, standing(1));
        // The spots come from the same function the formation test checks, so this test is about
        // the drawing alone: whether a shirt is really painted where the layout says, in the
        // keeper's colour or the team's.
        for (const LineupSpot &spot : lineupSpots(m.home)) {
            const QPointF pt = pitchPoint(0, spot.u, spot.v);
            // Shirts get smaller with distance, and the offsets to the chest must shrink with
            // them. For the keeper at v = 0.09 the factor is 0.984, which puts the sample 23.2
            // left of his spot and 55.1 above it.
            const double sigma = 1 - 0.18 * spot.v;
            // The chest, above the number and below the neckline.
            const QPoint chest =
                onLineup({pt.x() - 0.2 * 118 * sigma, pt.y() - 30 * sigma - 0.22 * 118 * sigma}).toPoint();
            const QRgb px = rawPixel(image, chest.x(), chest.y());
            if (spot.keeper) {
                EXPECT_GT(qGreen(px), 200) << formation;
                EXPECT_LT(qRed(px), 90) << formation;
            } else {
                EXPECT_GT(qRed(px), 200) << formation << ' ' << spot.player.number;
                EXPECT_LT(qGreen(px), 90) << formation << ' ' << spot.player.number;
            }
        }
    }
}

TEST_F(Panels, BenchRowsShareTheColumnAndEndInAMoreRow)
{
    struct Case {
        int reserves;
        bool coach;
        int rows;
        double pitch;
    // The shirt numbers, at 0.6 of a row, keep rows 25.2 pixels apart at 1080
    // lines, more design units on the line-up shrunk into the safe area: the
    // rows that fit share the room to 1040.
    } cases[] = {{20, true, 13, 390.0 / 13}, {20, false, 17, 500.0 / 17}, {40, true, 13, 390.0 / 13}};
    // A row must be at least 25.2 / 0.877 = 28.7 design units high. With a coach 390 / 28.7 leaves
    // 13 whole rows, without one 500 / 28.7 leaves 17, and these then share the room evenly.
    // Twenty and forty reserves both fill 13 rows, because the excess goes into the last one.
    for (const Case &c : cases) {
        Match m = panelMatch();
        m.home.coach = c.coach ? "Técnico" : "";
        for (int i = 0; i < c.reserves; ++i)
            m.home.players.push_back(player(12 + i, {}, false));
        const QImage image = panel(m, SportsPanel::lineupHome, standing(1));
        // Row backgrounds along a column near their right end; rows start at Y + 40.
        const double top = (c.coach ? 610 : 500) + 40;
        const int x = int(onLineup({70 + 420, 0}).x());
        const double y0 = onLineup({0, top}).y();
        std::vector<int> starts;
        // A row starts where alpha rises from nothing, so this counts rows only while a fully
        // clear gap lies between their backgrounds. The scan goes on to the foot of the picture,
        // so a row below the permitted room would be counted as well.
        for (int y = int(y0) - 1; y < 1080; ++y)
            if (alphaAt(image, x, y) > 0 && alphaAt(image, x, y - 1) == 0)
                starts.push_back(y);
        // Must stay an assertion: the next lines read the first and last elements, which an empty
        // vector does not have.
        ASSERT_EQ(int(starts.size()), c.rows) << c.reserves;
        EXPECT_NEAR(starts.front(), onLineup({0, top + 2}).y(), 1) << c.reserves;
        EXPECT_NEAR(starts.back(), onLineup({0, top + c.pitch * (c.rows - 1) + 2}).y(), 1) << c.reserves;
        EXPECT_EQ(alphaAt(image, x, int(onLineup({0, 1040}).y())), 0) << c.reserves;
    }
}

TEST_F(Panels, ThePitchIsPaintedOnceAndReused)
{
    Match m = panelMatch();
    m.home.primary = RGBA{0.123, 0.456, 0.789, 1};  // a look no other test paints
    // The count goes on across tests, so only the difference from here means anything.
    const std::uint64_t before = pitchPaintCount();
    // Three stages of the entry share one painting: the pitch must not be painted anew as the
    // panel's fade changes.
    for (double a : {0.3, 0.6, 1.0})
        panel(m, SportsPanel::lineupHome, standing(a));
    EXPECT_EQ(pitchPaintCount() - before, 1u);
    panel(m, SportsPanel::lineupHome, standing(1), 1280, 720);
    EXPECT_EQ(pitchPaintCount() - before, 2u);
    // Alternating between the two sizes shows that both paintings are kept side by side; a cache
    // holding only the latest would paint again at every turn.
    for (int i = 0; i < 3; ++i) {
        panel(m, SportsPanel::lineupHome, standing(1), 1920, 1080);
        panel(m, SportsPanel::lineupHome, standing(0.8), 1280, 720);
    }
    EXPECT_EQ(pitchPaintCount() - before, 2u);
}

TEST_F(Panels, SignsHaveAFaceInTheThemeFonts)
{
    const SportsTheme theme;
    MatchEvent e = goal(Side::home);
    e.kind = EventKind::penaltyGoal;
    EXPECT_EQ(goalLabel(e), QStringLiteral("⚽︎  Autor 23' (pên.)"));
    for (const QString &font : {theme.boldFont, theme.regularFont})
        for (const QString &text : {goalLabel(e), QStringLiteral("2 × 1"), QStringLiteral("–")}) {
            const auto line = renderer.line(text, renderer.font(font, 30), RGBA{1, 1, 1, 1});
            // Without any run the loops below would check nothing and the test would pass on text
            // that was never laid out.
            ASSERT_FALSE(line->runs.isEmpty());
            for (const QGlyphRun &run : line->runs)
                for (quint32 glyph : run.glyphIndexes())
                    EXPECT_NE(glyph, 0u) << font.toStdString() << ' ' << text.toStdString();
        }
}

// Chosen panels are drawn ahead on the preparer's thread: the first frame
// on air, entering and standing, then finds every cached piece it needs.
TEST_F(Panels, APreparedPanelsFirstFramesRenderNoCachedPiece)
{
    Match m = panelMatch();
    m.home.coach = QStringLiteral("Técnico");
    m.home.formation = QStringLiteral("4-4-2");
    for (int i = 1; i <= 14; ++i)
        m.home.players.push_back(player(i, i == 1 ? "GOL" : "", i <= 11));
    m.officials = people(4);
    m.events = {goal(Side::home), goal(Side::away)};
    m.homePens = {true, false};
    m.awayPens = {true};
    const auto match = std::make_shared<const Match>(m);
    FootballPreparer preparer(renderer);
    for (SportsPanel kind : {SportsPanel::intro, SportsPanel::lineupHome, SportsPanel::officials, SportsPanel::summary,
                             SportsPanel::penalties, SportsPanel::stats}) {
        // The order counts. The cache is shared, so pieces left by an earlier panel could hide one
        // that the preparer forgot. The wait comes before the misses are read, since the
        // preparer's own drawing on its thread would otherwise still be adding to them. The size
        // prepared must also be the size drawn below.
        Renderer::layerCache().clear();
        preparer.preparePanel(match, kind, {QSize(1280, 720)});
        preparer.wait();
        const quint64 before = Renderer::layerCache().misses();
        for (double a : {0.05, 0.2, 0.6, 1.0})
            panel(m, kind, standing(a), 1280, 720);
        EXPECT_EQ(Renderer::layerCache().misses(), before) << int(kind);
    }
}

// Every football graphic keeps out of the crawl's band, at the bottom as at
// the top: with the crawl and the graphic on air, the band is pixel for pixel
// the crawl's alone.
TEST_F(Panels, EveryGraphicKeepsOutOfTheCrawlsBand)
{
    const Match m = longNames();
    struct Graphic {
        std::string name;
        std::function<void(SportsState &)> put;
    };
    std::vector<Graphic> graphics = {
        {"scorebug", [](SportsState &s) { s.scorebug = standing(1); }},
        {"banner",
         [&](SportsState &s) {
             s.banner = standing(1);
             // Needs at least one event in the match, as front on an empty list is undefined.
             s.bannerData = eventBanner(m, m.events.front());
         }},
        {"ticker",
         [&](SportsState &s) {
             s.ticker = standing(1);
             s.tickerSegments = lineupTickerSegments(m);
         }},
    };
    // The kind is captured by value because the loop variable is gone by the time the function is
    // called; the match can be captured by reference, since it lives until the test ends.
    for (SportsPanel kind : {SportsPanel::intro, SportsPanel::lineupHome, SportsPanel::lineupAway,
                             SportsPanel::officials, SportsPanel::crew, SportsPanel::summary, SportsPanel::penalties,
                             SportsPanel::stats})
        graphics.push_back({storedValue(kind).toStdString(), [kind](SportsState &s) {
                                s.panelKind = kind;
                                s.panel = standing(1);
                            }});
    for (QSize size : {QSize(1920, 1080), QSize(1080, 1920)})
        for (bool top : {false, true}) {
            GraphicsState crawl = onAir(m);
            crawl.crawl = held(1);
            crawl.crawlText = QStringLiteral("Letreiro com as notícias da rodada ").repeated(4);
            crawl.global.crawlAtTop = top;
            const double k = size.height() / 1080.0, barH = 1.7 * crawl.global.crawlSize * k;
            const double bandTop = top ? 0.045 * size.height() : 0.955 * size.height() - barH;
            // Rounded outwards to whole pixels, so that rows the band covers only in part are
            // compared too. At 1080 lines the band begins at 48.6 when at the top and ends at
            // 1031.4 when at the bottom.
            const QRect band = QRectF(0, bandTop, size.width(), barH).toAlignedRect();
            // The frames with a graphic use the same time, 5, because the crawl's text moves and
            // would otherwise differ by itself.
            const QImage crawlAlone = renderFrame(renderer, crawl, size.width(), size.height(), 5);
            for (const Graphic &g : graphics) {
                // A new copy for each graphic, so that they are tested one at a time and do not
                // pile up on the crawl's own state.
                GraphicsState both = crawl;
                g.put(both.edit<SportsState>());
                EXPECT_TRUE(sameIn(renderFrame(renderer, both, size.width(), size.height(), 5), crawlAlone, band))
                    << g.name << " with the crawl " << (top ? "at the top" : "at the bottom") << ", "
                    << size.width() << "x" << size.height();
            }
        }
}
