// A megabyte pasted into any text on air costs the programme no picture: the
// engine runs on its own timer while each layer goes on air with such texts;
// its pictures keep coming, and their draws lay out no more text than one
// picture can show, however long the texts (a count, not a clock: a loaded
// machine draws slower, never more).

#include "streaming/StreamEngine.h"

#include "church/ChurchGraphics.h"
#include "devices/FrameSlot.h"
#include "football/SportsState.h"
#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"
#include "media/MediaGraphics.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>

#include <functional>
#include <string>

using namespace tvx;

namespace {

constexpr int fps = 5;
const Fade on{1, 1, 0, 0};

// About a megabyte of prose in lines of a few words; `n` makes each text
// its own, so no layer finds another's measurements in a cache.
QString prose(int n)
{
    const QString line =
        QStringLiteral("Aviso %1: culto de oração às 19h30 na igreja matriz, todos convidados\n").arg(n);
    return line.repeated(1'048'576 / int(line.size()) + 1);
}

// A megabyte with no blank and no line break: one word.
QString word(int n)
{
    return QString::number(n) + QString(1'048'576, QLatin1Char('W'));
}

struct Texts {
    std::function<QString(int)> make;
    int next = 0;
    QString operator()() { return make(next++); }
};

Match megaMatch(Texts &t)
{
    Match m;
    m.competition = t();
    m.venue = t();
    m.dateText = t();
    m.summaryTitle = t();
    m.theme.goalText = t();
    for (Team *team : {&m.home, &m.away}) {
        team->name = t();
        team->short_ = t();
        team->coach = t();
        team->formation = t();
        team->players.clear();
        for (int i = 0; i < 14; ++i)
            team->players.push_back(Player{.number = i + 1, .name = t(), .position = t(), .starter = i < 11});
    }
    MatchEvent goal;
    goal.kind = EventKind::goal;
    goal.minute = t();
    goal.playerName = t();
    m.events = {goal};
    for (StatLine &line : m.stats)
        line.label = t();
    for (auto *people : {&m.officials, &m.crew})
        for (Official &o : *people) {
            o.role = t();
            o.name = t();
        }
    m.homePens = {true, false, true};
    m.awayPens = {true, true};
    return m;
}

using Put = std::function<void(GraphicsState &, Texts &, double now)>;

struct Case {
    std::string what;
    Put put;
};

std::vector<Case> cases(const QString &logo)
{
    std::vector<Case> all = {
        {"lower third", [](GraphicsState &s, Texts &t, double) {
             s.lower = on;
             s.lowerTitle = t();
             s.lowerSubtitle = t();
         }},
        {"crawl", [](GraphicsState &s, Texts &t, double now) {
             s.crawl = on;
             s.crawlText = t();
             s.crawlStart = now;
         }},
        {"lyrics", [](GraphicsState &s, Texts &t, double now) {
             ChurchGraphics &c = s.edit<ChurchGraphics>();
             c.lyrics = on;
             c.lyricsStyle.showTitle = true;
             c.lyricsTitle = t();
             c.lyricsPrev = c.lyricsText;
             c.lyricsText = t();
             c.lyricsChanged = now;
         }},
        {"verse", [](GraphicsState &s, Texts &t, double) {
             ChurchGraphics &c = s.edit<ChurchGraphics>();
             c.verse = on;
             c.verseReference = t();
             c.verseText = t();
         }},
        {"announcements", [](GraphicsState &s, Texts &t, double now) {
             ChurchGraphics &c = s.edit<ChurchGraphics>();
             c.announce = on;
             c.announcements = {{.title = t(), .body = t(), .imagePath = {}},
                                {.title = t(), .body = t(), .imagePath = {}}};
             c.announceSeconds = 2;
             c.announceStart = now - 1.7;  // the change to the second card is under way
         }},
        {"countdown", [](GraphicsState &s, Texts &t, double) {
             ChurchGraphics &c = s.edit<ChurchGraphics>();
             c.countdown = on;
             c.countdownSettings.title = t();
             c.countdownSettings.endText = t();
             c.countdownEnd = double(QDateTime::currentSecsSinceEpoch() + 300);
         }},
        {"countdown at its end, full screen", [](GraphicsState &s, Texts &t, double) {
             ChurchGraphics &c = s.edit<ChurchGraphics>();
             c.countdown = on;
             c.countdownSettings.fullscreen = true;
             c.countdownSettings.title = t();
             c.countdownSettings.endText = t();
             c.countdownEnd = 1;
         }},
        {"break countdown", [](GraphicsState &s, Texts &t, double now) {
             MediaGraphics &m = s.edit<MediaGraphics>();
             m.fade = on;
             m.countdownOn = true;
             m.countdownEnd = now + 300;
             m.countdownText = t();
         }},
        {"sponsors", [logo](GraphicsState &s, Texts &t, double) {
             MediaGraphics &m = s.edit<MediaGraphics>();
             m.sponsors = on;
             m.sponsorPaths = {logo};
             m.sponsorLabel = t();
         }},
        {"L-frame", [](GraphicsState &s, Texts &t, double) {
             MediaGraphics &m = s.edit<MediaGraphics>();
             m.lframe = on;
             m.l.bottomText = t();
         }},
        {"scorebug, banner and ticker", [](GraphicsState &s, Texts &t, double now) {
             SportsState &sports = s.edit<SportsState>();
             auto match = std::make_shared<const Match>(megaMatch(t));
             sports.match = match;
             sports.scorebug = on;
             sports.banner = on;
             sports.bannerData = eventBanner(*match, match->events.front());
             sports.ticker = on;
             sports.tickerSegments = lineupTickerSegments(*match);
             sports.tickerStart = now;
         }},
    };
    for (const SportsPanel kind : {SportsPanel::intro, SportsPanel::lineupHome, SportsPanel::lineupAway,
                                   SportsPanel::officials, SportsPanel::crew, SportsPanel::summary,
                                   SportsPanel::penalties, SportsPanel::stats})
        all.push_back({"football panel " + storedValue(kind).toStdString(), [kind](GraphicsState &s, Texts &t, double) {
                           SportsState &sports = s.edit<SportsState>();
                           sports.match = std::make_shared<const Match>(megaMatch(t));
                           sports.panelKind = kind;
                           sports.panel = on;
                       }});
    for (const OfferingLayout layout : {OfferingLayout::card, OfferingLayout::side, OfferingLayout::fullscreen})
        all.push_back({"offering " + storedValue(layout).toStdString(), [layout](GraphicsState &s, Texts &t, double) {
                           ChurchGraphics &c = s.edit<ChurchGraphics>();
                           c.offering = on;
                           OfferingSettings &o = c.offeringSettings;
                           o.layout = layout;
                           o.title = t();
                           o.message = t();
                           o.pixKey = t();
                           o.bank = t();
                           o.holder = t();
                       }});
    return all;
}

// Every layer goes out again, so the next case draws only its own.
void clear(GraphicsState &s)
{
    s.lower = s.crawl = Fade{};
    ChurchGraphics &c = s.edit<ChurchGraphics>();
    c.lyrics = c.verse = c.announce = c.countdown = c.offering = Fade{};
    MediaGraphics &m = s.edit<MediaGraphics>();
    m.fade = m.sponsors = m.lframe = Fade{};
    m.countdownOn = false;
    SportsState &sports = s.edit<SportsState>();
    sports.scorebug = sports.banner = sports.ticker = sports.panel = Fade{};
}

struct Kind {
    const char *name;
    QString (*make)(int);
};
const Kind kinds[] = {{"prose", prose}, {"one_word", word}};
// The layers are shared out among a few entries, a kind of text each, so that
// each finishes in its own time on a loaded machine and they run side by side.
constexpr int parts = 3;

} // namespace

class LongTextsOnAir : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(LongTextsOnAir, AMegabyteInEveryTextOfEveryLayerCostsTheProgrammeNoPicture)
{
    const Kind &kind = kinds[std::get<0>(GetParam())];
    const int part = std::get<1>(GetParam());
    const QString logo = test::freshFolder("longos") + "/logo.png";
    QImage square(64, 64, QImage::Format_ARGB32);
    square.fill(Qt::red);
    ASSERT_TRUE(square.save(logo));

    Renderer renderer{MediaClock::system(), showLayers()};
    StreamEngine engine(renderer);
    StreamEngine::VideoConfig config;
    config.width = 640;
    config.height = 360;
    config.fps = fps;
    engine.configure(config);
    QImage grey(640, 360, QImage::Format_ARGB32_Premultiplied);
    grey.fill(QColor(60, 60, 60));
    auto programme = std::make_shared<FrameSlot>();
    programme->set(grey);
    engine.setProgram(programme, 0);
    engine.start();

    // Each layer first with short texts, so its cards, fonts and pictures are
    // made before the long ones come.
    const auto waitForPictures = [&engine](qint64 count) {
        const qint64 until = engine.renderedFrames() + count;
        return test::processEventsUntil([&] { return engine.renderedFrames() >= until; });
    };
    const Texts shortTexts{[](int n) { return QStringLiteral("Texto %1").arg(n); }};
    // One picture filled with lines of the smallest size drawn (6 px high, no
    // character narrower than a fifth of that): a line laid out whole, or cut
    // and measured again, passes it many times over.
    const quint64 pictureOfText = quint64(shownCharacters(6, config.width)) * quint64(config.height / 6);
    int made = 0;  // counts on across cases: no case finds the texts of another
    const std::vector<Case> all = cases(logo);
    for (size_t i = part; i < all.size(); i += parts) {
        const Case &c = all[i];
        SCOPED_TRACE(c.what + ", " + kind.name);
        // Made outside the renderer's lock, as an operation makes what it
        // writes; the texts it replaces are let go here too, after the write.
        GraphicsState previous = renderer.snapshot();
        GraphicsState next = previous;
        clear(next);
        Texts shortOnes = shortTexts;
        c.put(next, shortOnes, renderer.clock().now());
        renderer.write([&](GraphicsState &s) { s = next; });
        ASSERT_TRUE(waitForPictures(2));
        Texts t{kind.make, made};
        previous = next;
        c.put(next, t, renderer.clock().now());
        made = t.next;
        engine.takeVideoStats();
        const quint64 laidOut = renderer.charactersLaidOutInDraws();
        renderer.write([&](GraphicsState &s) { s = next; });
        ASSERT_TRUE(waitForPictures(3)) << "the programme stood still";
        EXPECT_LE(renderer.charactersLaidOutInDraws() - laidOut, pictureOfText)
            << "longest picture " << engine.takeVideoStats().maxMs << " ms";
    }
    engine.stop();
}

INSTANTIATE_TEST_SUITE_P(EveryLayer, LongTextsOnAir,
                         ::testing::Combine(::testing::Range(0, 2), ::testing::Range(0, parts)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>> &info) {
                             return std::string(kinds[std::get<0>(info.param)].name) + "_part"
                                 + std::to_string(std::get<1>(info.param));
                         });
