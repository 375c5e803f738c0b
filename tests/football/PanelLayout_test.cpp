// The football graphics with long and accented names, as they go on air:
// no two lines run into each other on any panel or the scorebug at 1080 and
// 720 lines, and reference pictures of the cases that once collided. Run
// with TVX_UPDATE_GOLDEN=1 to write the pictures again after an intended
// change.

#include "support/TestSupport.h"

#include "football/SportsState.h"
#include "football/drawing/FootballPaint.h"
#include "football/drawing/SportsLayers.h"
#include "football/drawing/TextBoxes.h"
#include "football_drawing.h"
#include "graphics/golden_support.h"
#include "graphics/text_box_checks.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

namespace {

GraphicsState panelOnAir(const Match &m, SportsPanel kind, double panel, double scorebug = 1)
{
    GraphicsState s = onAir(m);
    s.edit<SportsState>().scorebug = standing(scorebug);
    s.edit<SportsState>().panelKind = kind;
    s.edit<SportsState>().panel = standing(panel);
    return s;
}

struct PanelLayout : ::testing::Test {
    Renderer renderer{MediaClock::system(), showLayers()};
    QImage frame(const GraphicsState &s, int w, int h) { return renderFrame(renderer, s, w, h, 10); }
};

} // namespace

TEST(Readable, TextOnATeamColourKeepsItsColourOnlyWhereItReads)
{
    const Team home, away = Team::awayDefaults();
    const RGBA black{0, 0, 0, 1};
    struct Case {
        const char *what;
        RGBA ground, preferred, expected;
    } cases[] = {
        {"home tag: blue on yellow", home.tertiary, home.primary, home.primary},
        {"away tag: red on near black", away.tertiary, away.primary, textColorOn(away.tertiary)},
        {"away labels: near black on black", black, away.tertiary, RGBA{1, 1, 1, 1}},
        {"home labels: yellow on black", black, home.tertiary, home.tertiary},
        {"white on yellow", home.tertiary, RGBA{1, 1, 1, 1}, textColorOn(home.tertiary)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(readableOn(c.ground, c.preferred), c.expected) << c.what;
}

// Every line of every panel over a standing scorebug, of the scorebug alone,
// and of the goal animation at rest: no two lines' boxes, from their accents'
// ink to their descenders', run into each other, nor a line under a band.
TEST_F(PanelLayout, NoTwoLinesOverlapOnAnyPanelOrTheScorebug)
{
    const Match m = longNames();
    Match goal = m;
    goal.theme.goalStyle = GoalAnimStyle::fullscreen;
    goal.theme.goalText = QStringLiteral("Golaço");
    const SportsPanel kinds[] = {SportsPanel::intro,   SportsPanel::lineupHome, SportsPanel::lineupAway,
                                 SportsPanel::officials, SportsPanel::crew,     SportsPanel::summary,
                                 SportsPanel::penalties, SportsPanel::stats};
    for (QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
        std::vector<GraphicsState> states;
        for (SportsPanel kind : kinds)
            states.push_back(panelOnAir(m, kind, 1));
        states.push_back(panelOnAir(m, SportsPanel::summary, 0));  // the scorebug alone
        for (Side side : {Side::home, Side::away}) {
            GraphicsState s = onAir(goal);
            s.edit<SportsState>().goalAnimStart = 8;  // two seconds in at the frame's time: every letter landed
            s.edit<SportsState>().goalAnimSide = side;
            states.push_back(s);
        }
        for (size_t n = 0; n < states.size(); ++n) {
            TextBoxLog log;
            frame(states[n], size.width(), size.height());
            const std::vector<TextBox> boxes = log.take();
            EXPECT_GE(boxes.size(), 3u) << n;
            for (size_t i = 0; i < boxes.size(); ++i)
                for (size_t j = i + 1; j < boxes.size(); ++j) {
                    EXPECT_FALSE(collide(boxes[i], boxes[j]))
                        << size.height() << "p state " << n << ": " << describe(boxes[i]) << " / "
                        << describe(boxes[j]);
                }
        }
    }
}

TEST_F(PanelLayout, TheScorebugMakesWayForAFullScreenPanel)
{
    const Match m = longNames();
    const QRect corner(115, 65, 410, 60);
    auto painted = [&](double panel) {
        const QImage image = frame(panelOnAir(m, SportsPanel::stats, panel), 1920, 1080).copy(corner);
        return paintedBox(image, 40).isValid();
    };
    EXPECT_TRUE(painted(0));
    EXPECT_FALSE(painted(1));
}

// The red-card marks stand above the accent of the short name's capitals.
TEST_F(PanelLayout, RedCardMarksClearAnAccentedName)
{
    Match m = longNames();
    m.home.short_ = QStringLiteral("ÁÊÁ");
    Match clean = m;
    clean.events.clear();
    const QRect name(115 + 66, 65, 80, 60);
    const QImage marked = frame(panelOnAir(m, SportsPanel::summary, 0), 1920, 1080).copy(name);
    const QImage unmarked = frame(panelOnAir(clean, SportsPanel::summary, 0), 1920, 1080).copy(name);
    int markBottom = -1, textTop = name.height();
    for (int y = 0; y < name.height(); ++y)
        for (int x = 0; x < name.width(); ++x) {
            const QRgb a = rawPixel(marked, x, y), b = rawPixel(unmarked, x, y);
            if (a != b && qRed(a) > 2 * qGreen(a) + 40)
                markBottom = std::max(markBottom, y);
            if (qRed(b) > 200 && qGreen(b) > 200 && qBlue(b) > 200)
                textTop = std::min(textTop, y);
        }
    ASSERT_GE(markBottom, 0);
    EXPECT_LT(markBottom, textTop);
}

TEST_F(PanelLayout, LongAndAccentedNamesLookAsTheyDid)
{
    const Match m = longNames();
    struct Case {
        const char *name;
        SportsPanel kind;
    } cases[] = {{"summary-long-names", SportsPanel::summary},
                 {"lineup-home-long-names", SportsPanel::lineupHome},
                 {"lineup-away-default-colours", SportsPanel::lineupAway}};
    for (const Case &c : cases)
        compareWithGolden(frame(panelOnAir(m, c.kind, 1), 640, 360), "football", c.name);
    // Full-size pictures over a grey ground, for a person to look at.
    if (const QString shots = qEnvironmentVariable("TVX_SHOTS_DIR"); !shots.isEmpty())
        for (const Case &c : cases)
            for (QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
                QImage shot(size, QImage::Format_ARGB32_Premultiplied);
                shot.fill(QColor(58, 66, 74));
                QPainter(&shot).drawImage(0, 0, frame(panelOnAir(m, c.kind, 1), size.width(), size.height()));
                shot.save(QStringLiteral("%1/%2-%3p.png").arg(shots, c.name).arg(size.height()));
            }
    compareWithGolden(frame(panelOnAir(m, SportsPanel::summary, 0), 1280, 720).copy(0, 0, 640, 140), "football",
                      QStringLiteral("scorebug-red-cards-accents"));
}

// A team name of any length on the intro stands on its own half of the card,
// at the picture's floor at least, and is cut with "…": the outer 24 pixels
// of the picture stay empty.
TEST_F(PanelLayout, AnIntroNameOfAnyLengthStaysOnItsHalfOfTheCard)
{
    Match m = longNames();
    m.home.name = QStringLiteral("Paraíso ").repeated(63).left(500);
    m.away.name = QString(20'000, QChar('W'));
    for (QSize size : pictureSizes) {
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        TextBoxLog log;
        const QImage image = frame(panelOnAir(m, SportsPanel::intro, 1, 0), size.width(), size.height());
        const std::vector<TextBox> lines = log.take();
        const TextBox *home = lineStarting(lines, "PARAÍSO"), *away = lineStarting(lines, "WWW"),
                      *badge = lineStarting(lines, "12×10");
        ASSERT_TRUE(home && away && badge) << at;
        for (const TextBox *name : {home, away}) {
            EXPECT_TRUE(name->text.endsWith(QStringLiteral("…"))) << at << ": " << describe(*name);
            EXPECT_TRUE(atTheFloor(*name, size)) << at << ": " << describe(*name);
        }
        EXPECT_LE(home->box.right(), badge->box.left()) << at << ": " << describe(*home);
        EXPECT_GE(away->box.left(), badge->box.right()) << at << ": " << describe(*away);
        EXPECT_TRUE(QRect(24, 24, size.width() - 48, size.height() - 48).contains(paintedBox(image))) << at;
    }
}

// The team's name over the pitch shrinks to a third of its size at most,
// never under the picture's floor, and past that is cut with "…".
TEST_F(PanelLayout, ALineupTeamNameOfAnyLengthIsCutAtItsFloor)
{
    Match m = longNames();
    m.home.name = QString(20'000, QChar('W'));
    for (QSize size : pictureSizes) {
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        TextBoxLog log;
        frame(panelOnAir(m, SportsPanel::lineupHome, 1, 0), size.width(), size.height());
        const std::vector<TextBox> lines = log.take();
        const TextBox *name = lineStarting(lines, "WWW");
        ASSERT_TRUE(name) << at;
        EXPECT_TRUE(name->text.endsWith(QStringLiteral("…"))) << at;
        EXPECT_TRUE(atTheFloor(*name, size)) << at << ": " << describe(*name);
        EXPECT_TRUE(QRectF(QPointF(0, 0), size).contains(name->box)) << at << ": " << describe(*name);
    }
}
