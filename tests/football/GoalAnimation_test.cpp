#include "support/TestSupport.h"

#include "core/show/SavedState.h"
#include "football/SportsState.h"
#include "football/drawing/Crest.h"
#include "football/drawing/FootballPreparer.h"
#include "football/drawing/SportsLayers.h"
#include "football_drawing.h"
#include "graphics/renderer/DrawContext.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/renderer/TextBoxes.h"
#include "graphics/show/ShowLayers.h"
#include "graphics/show/StillRender.h"

#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

namespace {

struct GoalAnimation : ::testing::Test {
    Renderer renderer{MediaClock::system(), showLayers()};

    QImage at(double e, GoalAnimStyle style = GoalAnimStyle::fullscreen, QSize size = QSize(1920, 1080))
    {
        Match m = probeMatch();
        m.theme.goalStyle = style;
        GraphicsState s = onAir(m);
        s.edit<SportsState>().goalAnimStart = 100;
        s.edit<SportsState>().goalAnimSide = Side::home;
        return renderFrame(renderer, s, size.width(), size.height(), 100 + e);
    }

    // One crest drawn on its own into a 200 x 200 picture.
    QImage crest(const Team &team, const QRectF &rect)
    {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        DrawContext dc{p, 200, 200, 1, 0, QDateTime::currentDateTime(), renderer};
        drawCrest(dc, team, rect, 1, 1);
        return image;
    }
};

} // namespace

TEST_F(GoalAnimation, DrawsOnlyInTheFullScreenStyleInsideItsWindow)
{
    const struct {
        double e;
        GoalAnimStyle style;
        bool painted;
    } cases[] = {
        {1.0, GoalAnimStyle::fullscreen, true}, {1.0, GoalAnimStyle::scorebug, false},
        {1.0, GoalAnimStyle::off, false},       {-0.01, GoalAnimStyle::fullscreen, false},
        {3.4, GoalAnimStyle::fullscreen, false}, {3.39, GoalAnimStyle::fullscreen, true},
        {1100, GoalAnimStyle::fullscreen, false},  // the idle start, long ago
    };
    for (const auto &c : cases)
        EXPECT_EQ(!isTransparent(at(c.e, c.style, QSize(480, 270))), c.painted) << c.e << " " << int(c.style);
}

TEST_F(GoalAnimation, FirstStripeSweepsAtItsPlaceAtEverySize)
{
    // e = 0.15: stripe 1 at P = E(0.1477); its band at mid-height runs from
    // x + s/2 to x + w - s/2 with s = 0.45 H.
    const double P = 1 - std::pow(1 - 0.13 / 0.88, 3);
    for (QSize size : {QSize(1920, 1080), QSize(1280, 720)}) {
        const double W = size.width(), H = size.height(), w = 0.34 * W, s = 0.45 * H;
        const double x = -0.4 * W - w + P * (1.8 * W + w);
        const QImage image = at(0.15, GoalAnimStyle::fullscreen, size);
        const int mid = int(H / 2);
        const QRgb inside = rawPixel(image, int(x + w / 2), mid);
        EXPECT_GT(qRed(inside), 220) << H;
        EXPECT_LT(qGreen(inside), 30) << H;
        EXPECT_GT(qAlpha(inside), 225) << H;
        EXPECT_LT(qAlpha(rawPixel(image, int(x + s / 2) - 6, mid)), 200) << H;
        EXPECT_LT(qAlpha(rawPixel(image, int(x + w - s / 2) + 6, mid)), 200) << H;
    }
}

// The glow, rays and stripes are blended straight into an unclipped frame;
// a clipped painter takes Qt's own draws. Both must give the same picture,
// at moments with the stripes sweeping, with the rays alone at full
// strength and fading out, over nothing and over a layer below.
TEST_F(GoalAnimation, DirectFillMatchesThePaintersFill)
{
    Match m = probeMatch();
    m.theme.goalStyle = GoalAnimStyle::fullscreen;
    GraphicsState s = onAir(m);
    s.edit<SportsState>().goalAnimStart = 100;
    s.edit<SportsState>().goalAnimSide = Side::home;
    const QColor below(40, 90, 160, 200);
    const struct {
        double e;
        QColor background;
    } cases[] = {{0.3, Qt::transparent}, {0.6, Qt::transparent}, {2.0, Qt::transparent}, {2.0, below}, {3.1, below}};
    for (const auto &[e, background] : cases) {
        QImage direct(1920, 1080, QImage::Format_ARGB32_Premultiplied), painted = direct;
        direct.fill(background);
        painted.fill(background);
        renderer.draw(direct, s, 100 + e);
        {
            QPainter p(&painted);
            p.setClipRect(painted.rect());
            renderer.draw(p, 1920, 1080, s, 100 + e);
        }
        double sum = 0;
        int far = 0;
        for (int y = 0; y < 1080; ++y)
            for (int x = 0; x < 1920; ++x) {
                const QRgb a = rawPixel(direct, x, y), b = rawPixel(painted, x, y);
                int worst = 0;
                for (int d : {qRed(a) - qRed(b), qGreen(a) - qGreen(b), qBlue(a) - qBlue(b), qAlpha(a) - qAlpha(b)}) {
                    sum += double(d) * d;
                    worst = std::max(worst, std::abs(d));
                }
                far += worst > 48;
            }
        const double psnr = 10 * std::log10(255.0 * 255.0 / std::max(sum / (4.0 * 1920 * 1080), 1e-9));
        EXPECT_GE(psnr, 40.0) << e;
        EXPECT_LT(far, 200) << e;  // only edge pixels may differ much
    }
}

TEST_F(GoalAnimation, CrestWithoutAReadableImageIsADiscAndIsReportedOnce)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath("escudo.png");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("não é uma imagem");
    }
    int reports = 0;
    renderer.setImageProblemHandler([&](const QString &, const QString &reason) {
        ++reports;
        EXPECT_FALSE(reason.isEmpty());
    });
    Team team = probeMatch().home;
    team.crestPath = broken;
    team.short_ = QStringLiteral("fla");
    QImage image;
    for (int i = 0; i < 3; ++i)
        image = crest(team, QRectF(40, 20, 120, 160));  // not square: the disc takes the shorter side
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(near(rawPixel(image, 100 - 42, 100), premultiplied(team.primary)));   // disc body
    EXPECT_TRUE(near(rawPixel(image, 100 - 55, 100), premultiplied(team.tertiary), 40));  // its ring
    EXPECT_EQ(alphaAt(image, 100, 100 - 65), 0);  // outside the 120 disc
    EXPECT_EQ(alphaAt(image, 100, 100 + 65), 0);

    // A readable image is fitted into the rectangle.
    const QString good = dir.filePath("bom.png");
    QImage square(50, 50, QImage::Format_ARGB32);
    square.fill(QColor(0, 0, 255));
    ASSERT_TRUE(square.save(good));
    team.crestPath = good;
    const QImage drawn = crest(team, QRectF(40, 20, 120, 160));
    EXPECT_TRUE(near(rawPixel(drawn, 100, 100), qRgba(0, 0, 255, 255)));
    EXPECT_TRUE(near(rawPixel(drawn, 45, 100), qRgba(0, 0, 255, 255)));
    EXPECT_FALSE(near(rawPixel(drawn, 100, 35), qRgba(0, 0, 255, 255), 60));  // above the fitted square
    EXPECT_EQ(reports, 1);
}

TEST_F(GoalAnimation, RenderToolPutsTheSavedMatchsGraphicsOnAir)
{
    SavedState saved;
    saved.match = probeMatch();
    saved.match.theme.goalStyle = GoalAnimStyle::fullscreen;
    saved.transition = 0.5;
    StillRequest request;
    request.size = QSize(480, 270);
    request.time = 1.0;
    request.state = stateFromSaved(saved, StillTake{});
    EXPECT_TRUE(isTransparent(renderStill(renderer, request)));

    StillTake take;
    take.goal = true;
    request.state = stateFromSaved(saved, take);
    const QImage goal = renderStill(renderer, request);
    EXPECT_GT(qRed(rawPixel(goal, 240, 135)), 100);  // the home side's glow at the centre

    take = StillTake{};
    take.scorebug = true;
    request.state = stateFromSaved(saved, take);
    const QImage bug = renderStill(renderer, request);
    const double u = 270 / 1080.0;
    EXPECT_TRUE(near(rawPixel(bug, int(480 * 0.06 + 100 * u), int(270 * 0.06 + 57.5 * u)),
                     premultiplied(saved.match.home.primary)));

    // The ticker and the banners, with the texts the desk would put on air.
    MatchEvent goalEvent, card;
    goalEvent.side = Side::home;
    card.kind = EventKind::yellow;
    card.side = Side::away;
    card.playerName = QStringLiteral("Zagueiro");
    card.playerNumber = 5;
    saved.match.events = {goalEvent, card};
    take = StillTake{};
    take.ticker = true;
    take.banner = 2;
    request.state = stateFromSaved(saved, take);
    const SportsState &s = request.state.part<SportsState>();
    EXPECT_EQ(s.tickerSegments, lineupTickerSegments(saved.match));
    ASSERT_TRUE(s.bannerData);
    EXPECT_EQ(*s.bannerData, eventBanner(saved.match, card));
    EXPECT_EQ(s.banner.start, 0);
    const QImage both = renderStill(renderer, request);
    EXPECT_GT(qAlpha(rawPixel(both, 240, int(270 * 0.94 - 31 * u))), 0) << "the ticker bar";
    EXPECT_GT(qAlpha(rawPixel(both, 240, int(270 * 0.78))), 0) << "the banner card";

    take.goal = true;  // the goal's banner waits for the full-screen animation
    take.banner = 1;
    request.state = stateFromSaved(saved, take);
    EXPECT_EQ(request.state.part<SportsState>().bannerData->title, "GOL");
    EXPECT_EQ(request.state.part<SportsState>().banner.start, 3.1);
}

// The desk prepares a goal when it is scored: no frame of the animation then
// paints a cached piece (glow, crest, letters) itself.
TEST_F(GoalAnimation, APreparedGoalsFramesRenderNoCachedPiece)
{
    Match m = probeMatch();
    m.theme.goalStyle = GoalAnimStyle::fullscreen;
    Renderer::layerCache().clear();
    FootballPreparer preparer(renderer);
    preparer.prepareGoal(std::make_shared<const Match>(m), Side::home, {QSize(1280, 720)});
    preparer.wait();
    const quint64 before = Renderer::layerCache().misses();
    for (double e = 0; e < 3.4; e += 0.1)
        at(e, GoalAnimStyle::fullscreen, QSize(1280, 720));
    EXPECT_EQ(Renderer::layerCache().misses(), before);
}

// Letters set one by one from the left read a Hebrew word backwards: its
// first letters (the wide ones here) stand on the right.
TEST_F(GoalAnimation, AWordReadRightToLeftStandsInItsOrder)
{
    Match m = probeMatch();
    m.theme.goalStyle = GoalAnimStyle::fullscreen;
    GraphicsState s = onAir(m);
    s.edit<SportsState>().goalAnimStart = 100;
    s.edit<SportsState>().goalAnimSide = Side::home;
    const struct {
        QString word;
        bool wideOnTheRight;
    } cases[] = {{QStringLiteral("MMMM I"), false}, {QStringLiteral("שששש ו"), true}};
    for (const auto &c : cases) {
        s.edit<SportsState>().match = [&] {
            Match changed = m;
            changed.theme.goalText = c.word;
            return std::make_shared<const Match>(changed);
        }();
        const QImage frame = renderFrame(renderer, s, 960, 540, 102.7);
        // The white of the letters, over the word's centre line (the crest
        // stands above, the name bar below).
        double sum = 0, count = 0;
        for (int y = 270; y < 290; ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const QRgb px = frame.pixel(x, y);
                if (qRed(px) > 230 && qGreen(px) > 230 && qBlue(px) > 230) {
                    sum += x;
                    ++count;
                }
            }
        ASSERT_GT(count, 0) << c.word.toStdString();
        EXPECT_EQ(sum / count > frame.width() / 2.0, c.wideOnTheRight) << c.word.toStdString() << " " << sum / count;
    }
}

// A goal word at its longest has all its letters standing before the fade:
// whole where it fits, shrunk in a narrower frame, cut with "…" past the
// smallest size.
TEST_F(GoalAnimation, ALongWordStandsWholeOrCutBeforeTheFade)
{
    Match m = probeMatch();
    m.theme.goalStyle = GoalAnimStyle::fullscreen;
    m.theme.goalText = QStringLiteral("GOLAÇO DE PLACA DO CAMISA DEZ NO ÂNGULO!");
    ASSERT_EQ(m.theme.goalText.size(), 40);
    GraphicsState s = onAir(m);
    s.edit<SportsState>().goalAnimStart = 100;
    s.edit<SportsState>().goalAnimSide = Side::home;
    const struct {
        QSize size;
        bool whole;
    } cases[] = {{QSize(1920, 1080), true}, {QSize(1280, 720), true}, {QSize(1080, 1920), false}};
    for (const auto &c : cases) {
        TextBoxLog log;
        renderFrame(renderer, s, c.size.width(), c.size.height(), 102.7);
        const std::vector<TextBox> lines = log.take();
        const auto word = std::find_if(lines.begin(), lines.end(), [](const TextBox &b) { return b.text.startsWith("GOL"); });
        ASSERT_NE(word, lines.end()) << c.size.height();
        if (c.whole)
            EXPECT_EQ(word->text.toStdString(), m.theme.goalText.toStdString()) << c.size.height();
        else
            EXPECT_TRUE(word->text.endsWith(QStringLiteral("…")) && word->text.size() > 20)
                << word->text.toStdString();
        EXPECT_GE(word->box.left(), 0.06 * c.size.width() - 1) << c.size.height();
        EXPECT_LE(word->box.right(), 0.94 * c.size.width() + 1) << c.size.height();
    }
}
