#pragma once

// Every text of every layer on air, as a table: how to put a text into it
// and how far its layer reaches. The on-air text checks draw each row with
// texts no box can show whole, at 1080 and 720 lines and in 9:16, with the
// crawl at the top and at the bottom.

#include "church/ChurchGraphics.h"
#include "church/offering_fixture.h"
#include "football/SportsState.h"
#include "football/football_drawing.h"
#include "graphics/drawing_support.h"
#include "graphics/renderer/GraphicsState.h"
#include "media/MediaGraphics.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QImage>

#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace tvx::test::onair {

inline const QDateTime wall = QDateTime::fromSecsSinceEpoch(1'797'000'000);
inline constexpr double now = 100;

// How far a layer reaches: a card, all of it inside the safe area, its
// shadows and glows off the picture's outer 24 pixels; a ground across the
// frame (a band, a page, a frame round the programme), whose background may
// cover the frame but whose texts, with all they bring, keep to the card's
// bounds; both off the crawl's band to the pixel, whether drawn above the
// crawl or below its bar; or the crawl, across the frame, all of its ink in
// its band.
enum class Reach { card, ground, frame };

struct TextRow {
    std::string layer;
    std::string text;
    // The record's field the text is put in, as "Record.key" of its field
    // table (or of the state's own members); empty for a text of no field.
    std::string field;
    // Puts the layer on air with short texts, and `text` in this row's place.
    std::function<void(GraphicsState &, const QString &text)> put;
    Reach reach = Reach::card;
    bool scrolls = false;  // the crawl: its cut end is seldom in the picture
    bool fixed = false;    // no cut to see: no text of the operator's (the clock), or only its abbreviation
};

// Named in a test's output by its layer and text.
inline void PrintTo(const TextRow &row, std::ostream *os) { *os << row.layer << " / " << row.text; }

inline QString picturePath(const QString &name, QSize size, QColor color)
{
    const QString path = freshFolder("texts-" + name) + "/" + name + ".png";
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    image.save(path);
    return path;
}

inline Match shortMatch()
{
    Match m = probeMatch();
    m.competition = QStringLiteral("Copa");
    m.venue = QStringLiteral("Estádio");
    m.dateText = QStringLiteral("Domingo");
    m.home.coach = m.away.coach = QStringLiteral("Técnico");
    for (Team *t : {&m.home, &m.away}) {
        t->formation = QStringLiteral("4-4-2");
        for (int i = 1; i <= 11; ++i)
            t->players.push_back(named(i, QStringLiteral("Jogador %1").arg(i)));
        t->players.push_back(named(12, QStringLiteral("Reserva"), false));
    }
    m.events = {event(EventKind::goal, Side::home, "Jogador 9", "12'")};
    m.homePens = {true, false};
    m.awayPens = {true};
    return m;
}

inline void putMatch(GraphicsState &s, const Match &m) { s.edit<SportsState>().match = std::make_shared<const Match>(m); }

inline void panelOn(GraphicsState &s, SportsPanel kind)
{
    s.edit<SportsState>().panelKind = kind;
    s.edit<SportsState>().panel = standing(1);
}

// The banner of each kind on air, built from the match's first event, with
// one of its own texts the row's: a banner holds whatever it was given.
inline void bannerRows(std::vector<TextRow> &all)
{
    using Text = QString SportsBanner::*;
    const std::tuple<const char *, const char *, Text> texts[] = {
        {"title", "title", &SportsBanner::title},       {"first line", "line1", &SportsBanner::line1},
        {"second line", "line2", &SportsBanner::line2}, {"minute", "minute", &SportsBanner::minute},
        {"scoreline", "scoreline", &SportsBanner::scoreline}};
    for (EventKind kind : {EventKind::goal, EventKind::penaltyGoal, EventKind::ownGoal, EventKind::yellow,
                           EventKind::secondYellow, EventKind::red, EventKind::substitution})
        for (bool pairs : {true, false}) {
            // A substitution without pairs shows its two lines as one pair.
            if (!pairs && kind != EventKind::substitution)
                continue;
            for (const auto &[name, key, text] : texts) {
                const bool lines = text == &SportsBanner::line1 || text == &SportsBanner::line2;
                if ((kind == EventKind::substitution && lines == pairs) ||
                    (text == &SportsBanner::scoreline && !isGoal(kind)))
                    continue;
                const std::string layer =
                    "banner " + storedValue(kind).toStdString() + (pairs ? "" : " without pairs");
                all.push_back({layer, name, std::string("SportsBanner.") + key,
                               [kind, pairs, text = text](GraphicsState &s, const QString &t) {
                                   Match m = *s.part<SportsState>().match;
                                   MatchEvent &e = m.events.front();
                                   e.kind = kind;
                                   e.outName = QStringLiteral("Jogador 8");
                                   SportsBanner b = eventBanner(m, e);
                                   if (!pairs)
                                       b.subs.clear();
                                   b.*text = t;
                                   s.edit<SportsState>().banner = standing(1);
                                   s.edit<SportsState>().bannerData = b;
                               }});
            }
        }
}

// The line-up ticker with the row's text in a team's tag or in its run.
inline void tickerRows(std::vector<TextRow> &all)
{
    for (bool tag : {true, false})
        all.push_back({"line-up ticker", tag ? "team tag" : "run", "TickerSegment.text",
                       [tag](GraphicsState &s, const QString &t) {
                           std::vector<TickerSegment> runs = lineupTickerSegments(*s.part<SportsState>().match);
                           runs[tag ? 0 : 1].text = t;
                           s.edit<SportsState>().ticker = standing(1);
                           s.edit<SportsState>().tickerSegments = runs;
                           s.edit<SportsState>().tickerStart = now - 7;
                       },
                       Reach::card, true});
}

// The football rows: a text of the match in a panel, the scorebug, the goal
// word, the banner or the ticker.
inline void footballRows(std::vector<TextRow> &all)
{
    using Edit = std::function<void(Match &, const QString &)>;
    struct Place {
        const char *text;
        const char *field;
        Edit edit;
    };
    // `whole`: the place shows the text itself, so a cut one ends in "…"
    // (a ticker scrolls; some places show only the team's abbreviation).
    const auto row = [&all](const std::string &layer, const Place &place, std::function<void(GraphicsState &)> on,
                            Reach reach, bool whole = true) {
        all.push_back({layer, place.text, place.field,
                       [edit = place.edit, on](GraphicsState &s, const QString &text) {
                           Match m = shortMatch();
                           edit(m, text);
                           putMatch(s, m);
                           on(s);
                       },
                       reach, false, !whole});
    };
    const Place homeName{"home name", "Team.name", [](Match &m, const QString &t) { m.home.name = t; }};
    const Place awayName{"away name", "Team.name", [](Match &m, const QString &t) { m.away.name = t; }};
    const Place competition{"competition", "Match.competition", [](Match &m, const QString &t) { m.competition = t; }};
    const Place venue{"venue", "Match.venue", [](Match &m, const QString &t) { m.venue = t; }};
    const Place date{"date", "Match.dateText", [](Match &m, const QString &t) { m.dateText = t; }};
    const Place player{"player", "Player.name", [](Match &m, const QString &t) { m.home.players[9].name = t; }};
    const Place coach{"coach", "Team.coach", [](Match &m, const QString &t) { m.home.coach = t; }};
    const Place official{"official", "Official.name", [](Match &m, const QString &t) { m.officials.front().name = t; }};
    const Place role{"official's role", "Official.role", [](Match &m, const QString &t) { m.officials.front().role = t; }};
    const Place crew{"crew", "Official.name", [](Match &m, const QString &t) { m.crew.front().name = t; }};
    const Place scorer{"scorer", "MatchEvent.playerName", [](Match &m, const QString &t) { m.events.front().playerName = t; }};
    const Place summaryTitle{"title", "Match.summaryTitle", [](Match &m, const QString &t) { m.summaryTitle = t; }};
    const Place stat{"stat label", "StatLine.label", [](Match &m, const QString &t) { m.stats.front().label = t; }};
    const Place homeShort{"home abbreviation", "Team.short", [](Match &m, const QString &t) { m.home.short_ = t; }};
    const Place awayShort{"away abbreviation", "Team.short", [](Match &m, const QString &t) { m.away.short_ = t; }};
    const Place goalText{"goal word", "SportsTheme.goalText", [](Match &m, const QString &t) { m.theme.goalText = t; }};
    // Drawn into kept pictures, then placed: the crest's letter (the
    // abbreviation's first) and the shirt's number, the largest a shirt takes.
    const Place crestLetter{"crest letter", "Team.short", [](Match &m, const QString &t) { m.home.short_ = t; }};
    const Place shirtNumber{"shirt number", "",
                            [](Match &m, const QString &) { m.home.players[9].number = limits::shirt; }};
    const Place formation{"formation", "Team.formation", [](Match &m, const QString &t) { m.home.formation = t; }};
    const Place minute{"minute", "MatchEvent.minute", [](Match &m, const QString &t) { m.events.front().minute = t; }};
    // A substitution with a further pair, one of its names the row's text.
    const auto substitution = [](Match &m) -> MatchEvent & {
        MatchEvent &e = m.events.front();
        e.kind = EventKind::substitution;
        e.playerName = QStringLiteral("Reserva");
        e.outName = QStringLiteral("Jogador 9");
        e.extraSubs = {SubPair{QStringLiteral("Reserva 2"), 13, QStringLiteral("Jogador 8"), 8}};
        return e;
    };
    const Place goingOff{"player going off", "MatchEvent.outName",
                         [substitution](Match &m, const QString &t) { substitution(m).outName = t; }};
    const Place pairOn{"further player coming on", "SubPair.inName",
                       [substitution](Match &m, const QString &t) { substitution(m).extraSubs.front().inName = t; }};
    const Place pairOff{"further player going off", "SubPair.outName",
                        [substitution](Match &m, const QString &t) { substitution(m).extraSubs.front().outName = t; }};

    for (const Place &p : {homeShort, awayShort, competition})
        row("scorebug", p, [](GraphicsState &s) { s.edit<SportsState>().scorebug = standing(1); }, Reach::card,
            p.text != competition.text);
    const auto panel = [](SportsPanel kind) { return [kind](GraphicsState &s) { panelOn(s, kind); }; };
    for (const Place &p : {homeName, awayName, competition, venue, date})
        row("panel intro", p, panel(SportsPanel::intro), Reach::card);
    for (const Place &p : {homeName, player, coach, formation})
        row("panel lineupHome", p, panel(SportsPanel::lineupHome), Reach::card);
    row("panel lineupHome", shirtNumber, panel(SportsPanel::lineupHome), Reach::card, false);
    row("panel officials", official, panel(SportsPanel::officials), Reach::card);
    row("panel officials", role, panel(SportsPanel::officials), Reach::card, false);
    row("panel crew", crew, panel(SportsPanel::crew), Reach::card);
    for (const Place &p : {homeName, scorer, minute, summaryTitle})
        row("panel summary", p, panel(SportsPanel::summary), Reach::card);
    row("panel penalties", homeName, panel(SportsPanel::penalties), Reach::card, false);
    row("panel penalties", crestLetter, panel(SportsPanel::penalties), Reach::card, false);
    row("panel stats", homeName, panel(SportsPanel::stats), Reach::card, false);
    row("panel stats", stat, panel(SportsPanel::stats), Reach::card);
    for (const Place &p : {scorer, homeName, minute, goingOff, pairOn, pairOff})
        row("banner", p,
            [](GraphicsState &s) {
                const Match &m = *s.part<SportsState>().match;
                s.edit<SportsState>().banner = standing(1);
                s.edit<SportsState>().bannerData = eventBanner(m, m.events.front());
            },
            Reach::card);
    for (GoalAnimStyle style : {GoalAnimStyle::fullscreen, GoalAnimStyle::scorebug})
        row("goal animation " + storedValue(style).toStdString(), goalText,
            [style](GraphicsState &s) {
                Match m = *s.part<SportsState>().match;
                m.theme.goalStyle = style;
                putMatch(s, m);
                s.edit<SportsState>().scorebug = standing(1);
                // Past every letter's entrance, before the fade.
                s.edit<SportsState>().goalAnimStart = now - 2.6;
                s.edit<SportsState>().goalAnimSide = Side::home;
            },
            style == GoalAnimStyle::fullscreen ? Reach::ground : Reach::card, style == GoalAnimStyle::fullscreen);
    bannerRows(all);
    tickerRows(all);
    for (const Place &p : {player, homeName})
        row("line-up ticker", p,
            [](GraphicsState &s) {
                s.edit<SportsState>().ticker = standing(1);
                s.edit<SportsState>().tickerSegments = lineupTickerSegments(*s.part<SportsState>().match);
                s.edit<SportsState>().tickerStart = now - 7;
            },
            Reach::card, false);
}

inline void churchRows(std::vector<TextRow> &all)
{
    using Put = std::function<void(ChurchGraphics &, const QString &)>;
    const auto row = [&all](const std::string &layer, const std::string &text, const std::string &field,
                            const Put &put, Reach reach = Reach::card) {
        all.push_back({layer, text, field, [put](GraphicsState &s, const QString &t) { put(s.edit<ChurchGraphics>(), t); },
                       reach});
    };
    // In a glass card, or on a band across the frame.
    for (LyricsBox box : {LyricsBox::glass, LyricsBox::band})
        for (LyricsPosition at : {LyricsPosition::bottom, LyricsPosition::top, LyricsPosition::center}) {
            const bool band = box == LyricsBox::band;
            const std::string layer = std::string(band ? "lyrics band " : "lyrics ") + storedValue(at).toStdString();
            const auto on = [at, box](ChurchGraphics &c) {
                c.lyrics = held(1);
                c.lyricsStyle.position = at;
                c.lyricsStyle.box = box;
                c.lyricsStyle.showTitle = true;
                c.lyricsTitle = QStringLiteral("Grandioso és tu");
                c.lyricsText = QStringLiteral("Santo, santo, santo");
            };
            const Reach reach = band ? Reach::ground : Reach::card;
            row(layer, "text", "ChurchGraphics.lyricsText",
                [on](ChurchGraphics &c, const QString &t) { on(c), c.lyricsText = t; }, reach);
            row(layer, "title", "ChurchGraphics.lyricsTitle",
                [on](ChurchGraphics &c, const QString &t) { on(c), c.lyricsTitle = t; }, reach);
        }
    // The text going out while the next comes in.
    row("lyrics changing", "previous text", "ChurchGraphics.lyricsPrev", [](ChurchGraphics &c, const QString &t) {
        c.lyrics = held(1);
        c.lyricsText = QStringLiteral("Santo, santo, santo");
        c.lyricsPrev = t;
        c.lyricsChanged = now - 0.1;
    });
    const auto verse = [](ChurchGraphics &c) {
        c.verse = held(1);
        c.verseReference = QStringLiteral("Salmos 23:1");
        c.verseText = QStringLiteral("O Senhor é o meu pastor; nada me faltará.");
    };
    row("verse", "text", "ChurchGraphics.verseText", [verse](ChurchGraphics &c, const QString &t) { verse(c), c.verseText = t; });
    row("verse", "reference", "ChurchGraphics.verseReference", [verse](ChurchGraphics &c, const QString &t) { verse(c), c.verseReference = t; });
    const auto announce = [](ChurchGraphics &c, const QString &title, const QString &body) {
        c.announce = held(1);
        Announcement a;
        a.title = title;
        a.body = body;
        c.announcements = {a};
    };
    row("announcements", "title", "Announcement.title",
        [announce](ChurchGraphics &c, const QString &t) { announce(c, t, QStringLiteral("Inscrições na secretaria")); });
    row("announcements", "body", "Announcement.body",
        [announce](ChurchGraphics &c, const QString &t) { announce(c, QStringLiteral("Encontro"), t); });
    for (bool full : {false, true}) {
        const std::string layer = full ? "countdown full frame" : "countdown";
        const auto on = [full](ChurchGraphics &c) {
            c.countdown = held(1);
            c.countdownSettings.fullscreen = full;
            c.countdownSettings.title = QStringLiteral("O culto começa em");
            c.countdownSettings.endText = QStringLiteral("Bem-vindos");
            // Within the last minute: the full frame shows its track.
            c.countdownEnd = double(wall.toSecsSinceEpoch()) + 45;
        };
        const Reach reach = full ? Reach::ground : Reach::card;
        row(layer, "title", "CountdownSettings.title", [on](ChurchGraphics &c, const QString &t) { on(c), c.countdownSettings.title = t; }, reach);
        row(layer, "end text", "CountdownSettings.endText",
            [on](ChurchGraphics &c, const QString &t) {
                on(c), c.countdownSettings.endText = t, c.countdownEnd = double(wall.toSecsSinceEpoch()) - 1;
            },
            reach);
    }
    using Field = QString OfferingSettings::*;
    const std::tuple<const char *, const char *, Field> fields[] = {
        {"title", "title", &OfferingSettings::title},       {"message", "message", &OfferingSettings::message},
        {"PIX key", "pixKey", &OfferingSettings::pixKey},   {"bank", "bank", &OfferingSettings::bank},
        {"agency", "agency", &OfferingSettings::agency},    {"account", "account", &OfferingSettings::account},
        {"holder", "holder", &OfferingSettings::holder},    {"document", "document", &OfferingSettings::document}};
    for (OfferingLayout layout : {OfferingLayout::card, OfferingLayout::side, OfferingLayout::fullscreen})
        for (const auto &[name, key, field] : fields)
            row("offering " + storedValue(layout).toStdString(), name, std::string("OfferingSettings.") + key,
                [layout, field = field](ChurchGraphics &c, const QString &t) {
                    putOffering(c, layout);
                    OfferingSettings &o = c.offeringSettings;
                    o.qrSource = OfferingQRSource::pix;
                    o.title = QStringLiteral("Dízimos e ofertas");
                    o.message = QStringLiteral("Contribua");
                    o.holder = QStringLiteral("Igreja");
                    o.*field = t;
                },
                layout == OfferingLayout::fullscreen ? Reach::ground : Reach::card);
}

// The lower thirds', the crawl's and the clock's texts.
inline void showRows(std::vector<TextRow> &all)
{
    const std::pair<const char *, LTTemplate> layouts[] = {{"classic", LTTemplate::classic},
                                                           {"box", LTTemplate::box},
                                                           {"minimal", LTTemplate::minimal},
                                                           {"band", LTTemplate::band},
                                                           {"tags", LTTemplate::tags}};
    for (const auto &[name, layout] : layouts)
        for (bool title : {true, false})
            all.push_back({std::string("lower third ") + name, title ? "title" : "subtitle",
                           title ? "GraphicsState.lowerTitle" : "GraphicsState.lowerSubtitle",
                           [layout = layout, title](GraphicsState &s, const QString &t) {
                               s.lower = held(1);
                               s.lowerStyle.template_ = layout;
                               s.lowerTitle = title ? t : QStringLiteral("Maria");
                               s.lowerSubtitle = title ? QStringLiteral("Louvor") : t;
                           },
                           layout == LTTemplate::band ? Reach::ground : Reach::card});
    all.push_back({"crawl", "text", "GraphicsState.crawlText",
                   [](GraphicsState &s, const QString &t) {
                       s.crawl = held(1);
                       s.crawlText = t;
                   },
                   Reach::frame, true});
    all.push_back({"crawl", "label", "GlobalStyle.crawlLabel",
                   [](GraphicsState &s, const QString &t) {
                       s.crawl = held(1);
                       s.crawlText = QStringLiteral("Letreiro");
                       s.global.crawlLabel = t;
                   },
                   Reach::frame});
    all.push_back({"clock", "time and date", "", [](GraphicsState &s, const QString &) {
                       s.clock = held(1);
                       s.clockSeconds = true;
                       s.global.clockShowDate = true;
                   },
                   Reach::card, false, true});
}

inline void mediaRows(std::vector<TextRow> &all)
{
    const QString sponsor = picturePath("sponsor", QSize(300, 150), Qt::blue);
    all.push_back({"sponsors", "label", "MediaGraphics.sponsorLabel", [sponsor](GraphicsState &s, const QString &t) {
                       MediaGraphics &m = s.edit<MediaGraphics>();
                       m.sponsors = held(1);
                       m.sponsorPaths = {sponsor};
                       m.sponsorLabel = t;
                   }});
    all.push_back({"break countdown", "text", "MediaGraphics.countdownText", [](GraphicsState &s, const QString &t) {
                       MediaGraphics &m = s.edit<MediaGraphics>();
                       m.fade = held(1);
                       m.countdownOn = true;
                       m.countdownEnd = now + 95;
                       m.countdownText = t;
                   }});
    const QString side = picturePath("side", QSize(200, 300), Qt::green);
    all.push_back({"L-frame", "bottom text", "LFrameSettings.bottomText",
                   [side](GraphicsState &s, const QString &t) {
                       MediaGraphics &m = s.edit<MediaGraphics>();
                       m.lframe = held(1);
                       m.l.sideImages = {side};
                       m.l.bottomText = t;
                   },
                   Reach::ground});
}

// Every row but football's; the layers that draw no text (the media
// picture, the web source, the logo) are in `pictureRows`.
inline std::vector<TextRow> textRows()
{
    std::vector<TextRow> all;
    showRows(all);
    churchRows(all);
    mediaRows(all);
    return all;
}

inline std::vector<TextRow> footballTextRows()
{
    std::vector<TextRow> all;
    footballRows(all);
    return all;
}

inline std::vector<TextRow> pictureRows()
{
    const QString logo = picturePath("logo", QSize(400, 100), Qt::red);
    return {{"logo", "", "", [logo](GraphicsState &s, const QString &) {
                 s.logo = held(1);
                 s.logoPath = logo;
             }}};
}

// A state for a row: a match on air (the football and media layers read its
// theme), the row's layer with its text.
inline GraphicsState rowState(const TextRow &row, const QString &text)
{
    GraphicsState s = onAir(shortMatch());
    row.put(s, text);
    return s;
}

} // namespace tvx::test::onair
