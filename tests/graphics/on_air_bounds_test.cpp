// Every layer on air with long texts, at 1080 and 720 lines and in 9:16, at
// several scales: no two of its lines run into each other, every line and
// card stays inside the safe area (a composition made for the whole frame
// inside the picture), and a crawl at the top pushes what stands at the top
// below its band.

#include "church/ChurchGraphics.h"
#include "football/SportsState.h"
#include "football/football_drawing.h"
#include "graphics/drawing_support.h"
#include "graphics/on_air_texts.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "graphics/text_box_checks.h"
#include "media/MediaGraphics.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace tvx;
using namespace tvx::test;
using namespace tvx::test::onair;

namespace {

// Repeats the words and cuts the result to exactly `length` characters. For "GOLAÇO DE PLACA "
// (16) and 60, 60 / 16 + 1 = 4 repeats give 64 characters, cut to 60. The words must not be empty,
// as their size is the divisor, and they end in a space so that the repeats stay separate words.
QString longText(const QString &words, int length = 300)
{
    return words.repeated(length / int(words.size()) + 1).left(length);
}

// A layer's state at a placement scale.
struct Layer {
    std::string name;
    // Called when the layer is checked, with the scale under test. Layers without a placement
    // scale ignore the argument.
    std::function<GraphicsState(double scale)> state;
    // Chooses the checks: card and ground keep the text in the safe area, frame allows it the
    // whole picture, and only card has its painted pixels measured too.
    Reach reach = Reach::card;
    // Compared in both directions, so a layer that should draw text and draws none fails, and so
    // does the reverse.
    bool lines = true;  // draws some text
};

// Title and subtitle are both 300 characters, so each layout has to fit two overlong lines at the
// same time.
GraphicsState lowerThird(LTTemplate layout)
{
    GraphicsState s;
    s.lower = held(1);
    s.lowerStyle.template_ = layout;
    s.lowerTitle = longText(QStringLiteral("Maria Aparecida Conceição "));
    s.lowerSubtitle = longText(QStringLiteral("Coordenadora do ministério de louvor "));
    return s;
}

// Applies `set` to the church part of an otherwise empty state, so that no other layer's text gets
// into the checks.
GraphicsState church(const std::function<void(ChurchGraphics &)> &set)
{
    GraphicsState s;
    set(s.edit<ChurchGraphics>());
    return s;
}

// A panel's scale lives in the match theme, under the stored name of its place. It is written
// before onAir(), because the state holds the match as a shared const object.
GraphicsState football(SportsPanel kind, double scale)
{
    Match m = longNames();
    m.competition = longText(QStringLiteral("Campeonato da Região Metropolitana "), 80);
    m.venue = longText(QStringLiteral("Estádio Municipal Professor Conceição "));
    m.dateText = QStringLiteral("Domingo, 12 de outubro de 2026 · 16h");
    // Starts from the theme's current placement and changes only the scale, so the panel keeps its
    // normal position.
    Placement p = m.theme.placement(placeTarget(kind));
    p.scale = scale;
    m.theme.placements.insert(storedValue(placeTarget(kind)), p);
    GraphicsState s = onAir(m);
    s.edit<SportsState>().panelKind = kind;
    s.edit<SportsState>().panel = standing(1);
    return s;
}

// Builds the list of layers to check. The entries run after this function has returned and its
// loop variables are gone, so the lambdas capture by value.
std::vector<Layer> layers()
{
    std::vector<Layer> all;
    const std::pair<const char *, LTTemplate> layouts[] = {{"classic", LTTemplate::classic},
                                                           {"box", LTTemplate::box},
                                                           {"minimal", LTTemplate::minimal},
                                                           {"tags", LTTemplate::tags}};
    // The layout is captured by an initializer because a structured binding cannot be captured by
    // plain name before C++20.
    for (const auto &[name, layout] : layouts)
        all.push_back({std::string("lower third ") + name, [layout = layout](double) { return lowerThird(layout); }});
    // Kept out of the table above because its band may leave the safe area: as ground, only its
    // text is held to it.
    all.push_back({"lower third band", [](double) { return lowerThird(LTTemplate::band); }, Reach::ground});
    // The crawl runs across the picture, so its text is checked against the whole frame. Its label
    // is overlong too and must not run into the moving text.
    for (bool top : {false, true})
        all.push_back({top ? "crawl at the top" : "crawl", [top](double) {
                           GraphicsState s;
                           s.crawl = held(1);
                           s.crawlText = longText(QStringLiteral("Avisos da semana e horários "));
                           s.global.crawlLabel = longText(QStringLiteral("Plantão de notícias "));
                           s.global.crawlAtTop = top;
                           return s;
                       },
                       Reach::frame});
    // Seconds and date are both switched on, so the clock is checked at its fullest.
    all.push_back({"clock", [](double) {
                       GraphicsState s;
                       s.clock = held(1);
                       s.clockSeconds = true;
                       s.global.clockShowDate = true;
                       s.global.clockCorner = Corner::topRight;
                       return s;
                   }});
    const QString logo = picturePath("logo", QSize(400, 100), Qt::red);
    // The only entry with `lines` false: nothing may be logged as text, and the check rests on its
    // painted pixels.
    all.push_back({"logo",
                   [logo](double) {
                       GraphicsState s;
                       s.logo = held(1);
                       s.logoPath = logo;
                       return s;
                   },
                   Reach::card, false});

    // Two boxes times two positions make four entries. Those on a band count as ground, so the
    // band itself may pass the safe area while its lines may not.
    for (LyricsBox box : {LyricsBox::glass, LyricsBox::band})
        for (LyricsPosition at : {LyricsPosition::bottom, LyricsPosition::top})
            all.push_back({box == LyricsBox::band ? "lyrics on a band" : "lyrics",
                           [at, box](double) {
                               return church([at, box](ChurchGraphics &c) {
                                   c.lyrics = held(1);
                                   c.lyricsStyle.position = at;
                                   c.lyricsStyle.box = box;
                                   c.lyricsTitle = longText(QStringLiteral("Grandioso és tu, Senhor meu Deus "));
                                   c.lyricsText = longText(QStringLiteral("Então minh'alma canta a ti, Senhor "), 400);
                               });
                           },
                           box == LyricsBox::band ? Reach::ground : Reach::card});
    all.push_back({"verse", [](double scale) {
                       return church([scale](ChurchGraphics &c) {
                           c.verse = held(1);
                           c.versePlacement.scale = scale;
                           c.verseReference = longText(QStringLiteral("Salmos 119:1-176 leitura responsiva "));
                           // 1200 characters against 300 for the reference: the body has to be
                           // fitted without reaching the reference line, even at scale 1.5.
                           c.verseText = longText(QStringLiteral("Bem-aventurados os retos em seus caminhos "), 1200);
                       });
                   }});
    all.push_back({"announcements", [](double scale) {
                       return church([scale](ChurchGraphics &c) {
                           c.announce = held(1);
                           c.announcePlacement.scale = scale;
                           Announcement a;
                           a.title = longText(QStringLiteral("Encontro de casais no salão social "));
                           a.body = longText(QStringLiteral("Inscrições com a secretaria da igreja até sexta "), 1200);
                           // A list of one leaves no doubt about which announcement is showing.
                           c.announcements = {a};
                       });
                   }});
    // 299 s before the end is a running countdown at 4:59; -1 puts the end one second in the past,
    // so that the finished state is checked as well. With the two frame modes that makes four
    // entries.
    for (bool full : {false, true})
        for (double left : {299.0, -1.0})
            all.push_back({full ? "countdown full frame" : "countdown", [full, left](double scale) {
                               return church([=](ChurchGraphics &c) {
                                   c.countdown = held(1);
                                   c.countdownSettings.fullscreen = full;
                                   c.countdownSettings.placement.scale = scale;
                                   c.countdownSettings.title = longText(QStringLiteral("O culto da família começa "), 200);
                                   c.countdownSettings.endText = longText(QStringLiteral("Bem-vindos à celebração "), 200);
                                   // This end is in wall-clock seconds since the epoch, and has to
                                   // be reckoned from the same `wall` that is handed to
                                   // renderFrame().
                                   c.countdownEnd = double(wall.toSecsSinceEpoch()) + left;
                               });
                           },
                           full ? Reach::ground : Reach::card});
    // QImage shares its pixels until one copy is written to, so the copies held by the lambdas are
    // cheap and stay valid after this function returns.
    QImage qr(300, 300, QImage::Format_ARGB32);
    qr.fill(Qt::black);
    // One row per layout. `reach` goes with the layout: the card and the side panel are measured
    // as cards, the full-screen ones only by their text.
    struct Offering {
        const char *name;
        OfferingLayout layout;
        OfferingQRSource source;
        Reach reach;
    };
    const Offering offerings[] = {
        {"offering card", OfferingLayout::card, OfferingQRSource::pix, Reach::card},
        {"offering side panel", OfferingLayout::side, OfferingQRSource::pix, Reach::card},
        {"offering full screen", OfferingLayout::fullscreen, OfferingQRSource::pix, Reach::ground},
        // Its text column is wider and further left.
        {"offering full screen without a QR", OfferingLayout::fullscreen, OfferingQRSource::none, Reach::ground}};
    for (const Offering &offering : offerings)
        all.push_back({offering.name, [qr, offering](double scale) {
                           return church([=](ChurchGraphics &c) {
                               c.offering = held(1);
                               // A reference into the graphics state, so the assignments below
                               // fill in the offering itself and not a copy.
                               OfferingSettings &o = c.offeringSettings;
                               o.layout = offering.layout;
                               o.qrSource = offering.source;
                               o.placement.scale = scale;
                               o.title = longText(QStringLiteral("Dízimos e ofertas da comunidade "));
                               o.message = longText(QStringLiteral("Cada um contribua segundo propôs no coração "), 900);
                               o.pixKey = longText(QStringLiteral("tesouraria.igreja.batista@exemplo.org.br "), 120);
                               o.bank = longText(QStringLiteral("Banco Cooperativo do Brasil "), 120);
                               o.holder = longText(QStringLiteral("Igreja Batista Central de São Paulo "), 120);
                               c.offeringQR = qr;
                           });
                       },
                       offering.reach});

    all.push_back({"scorebug", [](double scale) {
                       Match m = longNames();
                       // The scorebug has its own scale in the theme, not a placement, and it too
                       // must be set before the match goes into the state.
                       m.theme.scorebugScale = scale;
                       m.period = MatchPeriod::second;
                       // Stoppage time in the second period gives the scorebug more to place than
                       // a plain clock.
                       m.stoppage = 5;
                       GraphicsState s = onAir(m);
                       s.edit<SportsState>().scorebug = standing(1);
                       return s;
                   }});
    // Eight panels go through football(), each named by its stored value so that a failure message
    // says which one it was.
    for (SportsPanel kind : {SportsPanel::intro, SportsPanel::lineupHome, SportsPanel::lineupAway,
                             SportsPanel::officials, SportsPanel::crew, SportsPanel::summary, SportsPanel::penalties,
                             SportsPanel::stats})
        all.push_back({"panel " + storedValue(kind).toStdString(), [kind](double scale) { return football(kind, scale); }});
    all.push_back({"goal animation", [](double) {
                       Match m = longNames();
                       m.theme.goalStyle = GoalAnimStyle::fullscreen;
                       m.theme.goalText = longText(QStringLiteral("GOLAÇO DE PLACA "), 60);
                       GraphicsState s = onAir(m);
                       // Past every letter's entrance, before the fade.
                       s.edit<SportsState>().goalAnimStart = now - 2.6;
                       s.edit<SportsState>().goalAnimSide = Side::away;
                       return s;
                   },
                   Reach::ground});
    all.push_back({"line-up ticker",
                   [](double) {
                       const Match m = longNames();
                       GraphicsState s = onAir(m);
                       s.edit<SportsState>().ticker = standing(1);
                       // The segments are made from the same match that is on air, and the ticker
                       // is seven seconds into its run, not at its first frame.
                       s.edit<SportsState>().tickerSegments = lineupTickerSegments(m);
                       s.edit<SportsState>().tickerStart = now - 7;
                       return s;
                   }});
    all.push_back({"banner", [](double scale) {
                       Match m = longNames();
                       // As in football(), only the scale of the existing placement is changed,
                       // and before onAir() takes the match.
                       Placement p = m.theme.placement(PlaceTarget::banner);
                       p.scale = scale;
                       m.theme.placements.insert(storedValue(PlaceTarget::banner), p);
                       GraphicsState s = onAir(m);
                       s.edit<SportsState>().banner = standing(1);
                       // Needs a match with at least one event, since front() on an empty list is
                       // undefined; longNames() has to supply it.
                       s.edit<SportsState>().bannerData = eventBanner(m, m.events.front());
                       return s;
                   }});

    const QString sponsor = picturePath("sponsor", QSize(300, 150), Qt::blue);
    all.push_back({"sponsors", [sponsor](double scale) {
                       GraphicsState s = onAir(longNames());
                       MediaGraphics &m = s.edit<MediaGraphics>();
                       m.sponsors = held(1);
                       m.sponsorPaths = {sponsor};
                       m.sponsorPlacement.scale = scale;
                       m.sponsorLabel = longText(QStringLiteral("Patrocínio oficial da transmissão "));
                       return s;
                   }});
    all.push_back({"break countdown", [](double) {
                       GraphicsState s = onAir(longNames());
                       MediaGraphics &m = s.edit<MediaGraphics>();
                       m.fade = held(1);
                       m.countdownOn = true;
                       // Unlike the church countdown, this end is on the media clock, so it is
                       // reckoned from `now`. 95 s leaves 1:35 to go.
                       m.countdownEnd = now + 95;
                       m.countdownText = longText(QStringLiteral("Voltamos em instantes com o segundo tempo "));
                       return s;
                   }});
    all.push_back({"L-frame",
                   [](double) {
                       GraphicsState s = onAir(longNames());
                       MediaGraphics &m = s.edit<MediaGraphics>();
                       // The frame's ground reaches beyond the safe area by design, so only its
                       // long bottom text is held inside.
                       m.lframe = held(1);
                       m.l.bottomText = longText(QStringLiteral("Promoção da semana no mercado do bairro "));
                       return s;
                   },
                   Reach::ground});
    return all;
}

QRectF safeOf(QSize size)
{
    return QRectF(0.06 * size.width(), 0.06 * size.height(), 0.88 * size.width(), 0.88 * size.height());
}

// Both arrays are indexed by the test's parameters, so the ranges given where the suite is
// instantiated must match their lengths.
const QSize sizes[] = {QSize(1920, 1080), QSize(1280, 720), QSize(1080, 1920)};
const double scales[] = {0.6, 1.0, 1.5};

} // namespace

// One entry per picture size and scale, so that each finishes in its own
// time on a loaded machine and they run side by side.
class OnAirBoundsAt : public ::testing::TestWithParam<std::tuple<int, int>> {};

// Draws each layer alone with a fresh renderer, collects the boxes of its text lines, and checks
// them against the allowed area and against each other. Cards have their pixels measured as well.
// The checks are expectations, not assertions, so one run reports the failures of all layers.
TEST_P(OnAirBoundsAt, EveryLayerKeepsItsLinesApartAndInsideTheSafeArea)
{
    const QSize thisSize = sizes[std::get<0>(GetParam())];
    const double thisScale = scales[std::get<1>(GetParam())];
    for (const Layer &layer : layers())
        for (QSize size : {thisSize})
            for (double scale : {thisScale}) {
                const std::string at = layer.name + " at " + std::to_string(size.width()) + "x"
                    + std::to_string(size.height()) + ", scale " + std::to_string(scale);
                const GraphicsState state = layer.state(scale);
                Renderer renderer{MediaClock::system(), showLayers()};
                // Has to exist before the frame is drawn, as it gathers the text boxes during the
                // drawing; take() then hands them over.
                TextBoxLog log;
                const QImage frame = renderFrame(renderer, state, size.width(), size.height(), now, wall);
                const std::vector<TextBox> lines = log.take();
                const QRectF area = layer.reach == Reach::frame ? QRectF(QPointF(0, 0), size) : safeOf(size);
                // One pixel of slack on each side, so that rounding in the layout does not fail a
                // line that sits on the edge.
                const QRectF within = area.adjusted(-1, -1, 1, 1);
                // Without this a layer that drew nothing would pass the loops below, which have
                // nothing to check when the list is empty.
                EXPECT_EQ(lines.empty(), !layer.lines) << at;
                for (size_t i = 0; i < lines.size(); ++i) {
                    // Boxes marked as a band are exempt from the bounds, but the loop below still
                    // compares them with the other lines.
                    if (!lines[i].band) {
                        EXPECT_TRUE(within.contains(lines[i].box)) << at << ": " << describe(lines[i]);
                    }
                    // Starting at i + 1 compares each pair once and no line with itself.
                    for (size_t j = i + 1; j < lines.size(); ++j) {
                        EXPECT_FALSE(collide(lines[i], lines[j]))
                            << at << ": " << describe(lines[i]) << " / " << describe(lines[j]);
                    }
                }
                if (layer.reach == Reach::card) {
                    // The threshold of 128 leaves out soft shadows, so this measures the card's
                    // solid part, with two pixels of slack. A card that painted nothing fails too,
                    // because Qt's contains() is false for a null rectangle.
                    const QRect painted = paintedBox(frame, 128);
                    EXPECT_TRUE(area.adjusted(-2, -2, 2, 2).contains(QRectF(painted))) << at << ": card " << painted.x() << ","
                                                                  << painted.y() << " " << painted.width() << "x"
                                                                  << painted.height();
                    // Its shadows and glows too stay off the picture's outer 24 pixels.
                    const QRect ink = paintedBox(frame);
                    // For 1920x1080 the ink must lie within columns 24 to 1895 and rows 24 to
                    // 1055.
                    EXPECT_TRUE(QRect(QPoint(0, 0), size).adjusted(24, 24, -24, -24).contains(ink))
                        << at << ": ink " << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
                }
            }
}

// Three sizes times three scales give nine tests. GoogleTest allows only letters, digits and
// underscores in these names, so the scale is multiplied by ten to lose its point: 0.6 becomes
// "1920x1080_scale6".
INSTANTIATE_TEST_SUITE_P(EverySize, OnAirBoundsAt, ::testing::Combine(::testing::Range(0, 3), ::testing::Range(0, 3)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
                             const QSize size = sizes[std::get<0>(info.param)];
                             return std::to_string(size.width()) + "x" + std::to_string(size.height()) + "_scale"
                                 + std::to_string(int(scales[std::get<1>(info.param)] * 10));
                         });

// With an invisible crawl on air at the top, each graphic that stands at the
// top starts below its band (0.045 of the height, 1.7 × 34 design pixels).
TEST(OnAirBounds, ACrawlAtTheTopPushesWhatStandsThereBelowItsBand)
{
    const QString logo = picturePath("top-logo", QSize(300, 100), Qt::red);
    Match top = longNames();
    // Moves the summary up to 0.2 of the height; the other cases keep the placements that
    // longNames() comes with.
    top.theme.placements.insert(storedValue(PlaceTarget::summary), Placement{0.5, 0.2, 1});
    struct Case {
        const char *what;
        // Adds the graphic under test to a state where the crawl is already on air at the top.
        std::function<void(GraphicsState &)> set;
        QString line;  // a line that must clear the band, or the whole picture when empty
    };
    const Case cases[] = {
        {"scorebug", [](GraphicsState &s) { s.edit<SportsState>().scorebug = standing(1); }, {}},
        {"logo",
         [&](GraphicsState &s) {
             s.logo = held(1);
             s.logoPath = logo;
             s.global.logoCorner = Corner::topLeft;
         },
         {}},
        {"clock",
         [](GraphicsState &s) {
             s.clock = held(1);
             s.global.clockCorner = Corner::topRight;
         },
         {}},
        {"summary placed at the top",
         [&](GraphicsState &s) {
             // The match in the state is const and shared, so a changed theme means putting a new
             // match in its place.
             s.edit<SportsState>().match = std::make_shared<const Match>(top);
             s.edit<SportsState>().panelKind = SportsPanel::summary;
             s.edit<SportsState>().panel = standing(1);
         },
         {}},
        {"line-up",
         [](GraphicsState &s) {
             s.edit<SportsState>().panelKind = SportsPanel::lineupHome;
             // This case is judged by one line of text, so the string below must equal the drawn
             // one exactly, capitals included.
             s.edit<SportsState>().panel = standing(1);
         },
         longNames().home.name.toUpper()},
        {"countdown placed at the top",
         [](GraphicsState &s) {
             ChurchGraphics &c = s.edit<ChurchGraphics>();
             c.countdown = held(1);
             // 0.04 of 1080 is 43.2 lines, well inside the band of 106.4, so the countdown can
             // clear it only by being pushed down.
             c.countdownSettings.placement.y = 0.04;
             c.countdownEnd = double(wall.toSecsSinceEpoch()) + 300;
         },
         {}},
        {"lyrics at the top",
         [](GraphicsState &s) {
             ChurchGraphics &c = s.edit<ChurchGraphics>();
             c.lyrics = held(1);
             c.lyricsStyle.position = LyricsPosition::top;
             c.lyricsText = QStringLiteral("Santo, santo, santo");
         },
         {}},
        {"sponsors",
         [&](GraphicsState &s) {
             s.edit<MediaGraphics>().sponsors = held(1);
             s.edit<MediaGraphics>().sponsorPaths = {logo};
         },
         {}},
    };
    for (QSize size : {QSize(1920, 1080), QSize(1280, 720)})
        for (const Case &c : cases) {
            // A new state for each case and size, so that graphics set by one case do not show up
            // in the next.
            GraphicsState s = onAir(longNames());
            s.crawl = held(1);
            s.crawlText = QStringLiteral("Letreiro");
            s.global.crawlAtTop = true;
            // The label is emptied and both colours are fully transparent, so the crawl takes up
            // its band but adds no pixels, and whatever is painted belongs to the graphic under
            // test.
            s.global.crawlLabel.clear();
            s.global.crawlBarColor = s.global.crawlTextColor = RGBA{0, 0, 0, 0};
            c.set(s);
            // At 1080 lines the band is 48.6 + 57.8 = 106.4 pixels high; at 720 it shrinks in
            // proportion to about 70.9.
            const double band = (0.045 * 1080 + 1.7 * 34) * size.height() / 1080.0;
            Renderer renderer{MediaClock::system(), showLayers()};
            TextBoxLog log;
            const QImage frame = renderFrame(renderer, s, size.width(), size.height(), now, wall);
            const std::vector<TextBox> lines = log.take();
            if (c.line.isEmpty()) {
                const QRect painted = paintedBox(frame, 40);
                // Stops here if nothing was drawn: a null box has its top at 0 and would look like
                // a graphic that was not pushed down.
                ASSERT_FALSE(painted.isNull()) << c.what;
                EXPECT_GE(painted.top(), band) << c.what << " at " << size.height() << "p";
                continue;
            }
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const TextBox &b) { return b.text == c.line; });
            // Must be an assertion, since the next line dereferences the iterator and the end of
            // the list may not be read.
            ASSERT_NE(line, lines.end()) << c.what;
            // Measures the ink and not the line's box, because what matters is where the letters
            // themselves begin.
            EXPECT_GE(line->ink.top(), band) << c.what << " at " << size.height() << "p";
        }
}
