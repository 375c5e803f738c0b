#pragma once

// A match on air with colours chosen to be told apart in pixel probes.

#include "football/Match.h"
#include "football/SportsState.h"
#include "graphics/drawing_support.h"
#include "graphics/renderer/GraphicsState.h"
#include "graphics/renderer/TextBoxes.h"

#include <QUuid>

#include <memory>

namespace tvx::test {

inline const RGBA red{1, 0, 0, 1};
inline const RGBA green{0, 1, 0, 1};
inline const RGBA blue{0, 0, 1, 1};
inline const RGBA magenta{1, 0, 1, 1};

inline Match probeMatch()
{
    Match m;
    m.home.short_ = QStringLiteral("CAS");
    m.home.name = QStringLiteral("Casa");
    m.home.primary = red;
    m.home.tertiary = blue;
    m.away.short_ = QStringLiteral("VIS");
    m.away.name = QStringLiteral("Visitante");
    m.away.primary = green;
    m.away.tertiary = magenta;
    m.theme.panelColor = RGBA{0.1, 0.1, 0.1, 1};
    return m;
}

// A fade standing at `value` since long ago, so no entry sheen runs.
inline Fade standing(double value) { return Fade{value, value, -100, 0}; }

inline GraphicsState onAir(const Match &match)
{
    GraphicsState s;
    s.global.margin = 0.06;
    s.edit<SportsState>().match = std::make_shared<const Match>(match);
    return s;
}

// Whether two frames agree inside a rectangle (clipped to the frame).
inline bool sameIn(const QImage &a, const QImage &b, const QRect &area)
{
    const QRect r = area.intersected(a.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (rawPixel(a, x, y) != rawPixel(b, x, y))
                return false;
    return true;
}

// The columns where two frames differ, inside the rows of `area`.
inline std::pair<int, int> differingColumns(const QImage &a, const QImage &b, const QRect &area)
{
    int left = a.width(), right = -1;
    const QRect r = area.intersected(a.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (rawPixel(a, x, y) != rawPixel(b, x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return {left, right};
}

inline Player named(int number, const QString &name, bool starter = true)
{
    Player p;
    p.number = number;
    p.name = name;
    p.starter = starter;
    return p;
}

inline MatchEvent event(EventKind kind, Side side, const QString &player, const QString &minute)
{
    MatchEvent e;
    e.kind = kind;
    e.side = side;
    e.playerName = player;
    e.minute = minute;
    return e;
}

// The default colours, long accented names, four 14-letter names on one line.
inline Match longNames()
{
    Match m;
    m.competition = QStringLiteral("Campeonato Brasileiro Série A");
    m.home.name = QStringLiteral("Associação Atlética Paraíso");
    m.home.short_ = QStringLiteral("ÁGU");
    m.home.coach = QStringLiteral("Sebastião Conceição");
    m.away.name = QStringLiteral("Clube Atlético Êxodo de Alcântara");
    m.away.short_ = QStringLiteral("ÊXO");
    m.away.coach = QStringLiteral("Maximiliano Guilherme de Alcântara Albuquerque");
    const QString line[] = {"Albuquerquinho", "Vasconcelários", "Nascimentinhos", "Magalhãesinhos"};
    for (Team *t : {&m.home, &m.away}) {
        t->formation = QStringLiteral("4-4-2");
        t->players.push_back(named(1, QStringLiteral("Ângelo Gonçalves")));
        t->players.back().position = QStringLiteral("GOL");
        for (int i = 0; i < 4; ++i)
            t->players.push_back(named(2 + i, line[i]));
        for (int i = 0; i < 4; ++i)
            t->players.push_back(named(6 + i, line[3 - i]));
        t->players.push_back(named(10, QStringLiteral("Maximiliano Guilherme de Alcântara Albuquerque")));
        t->players.push_back(named(11, QStringLiteral("Ênio")));
        for (int i = 12; i <= 20; ++i)
            t->players.push_back(named(i, QStringLiteral("Reserva Ávila Conceição %1").arg(i), false));
    }
    m.events = {event(EventKind::goal, Side::home, "Maximiliano Guilherme de Alcântara Albuquerque", "12'"),
                event(EventKind::ownGoal, Side::away, "Ênio", "44'"),
                event(EventKind::penaltyGoal, Side::home, "Ângelo Gonçalves", "90+3' 2T"),
                event(EventKind::red, Side::home, "Ênio", "50'"), event(EventKind::red, Side::away, "Ênio", "51'")};
    m.homeScore = 12;
    m.awayScore = 10;
    m.homePens = {true, false, true};
    m.awayPens = {true, true, false};
    m.officials = {Official{QUuid::createUuid(), "Árbitro", "Wilton Pereira Sampaio de Alcântara Júnior"}};
    m.crew = {Official{QUuid::createUuid(), "Narração", "Galvão Conceição"}};
    return m;
}

// The picture sizes every text is judged at.
inline const QSize pictureSizes[] = {QSize(1920, 1080), QSize(1280, 720), QSize(1080, 1920)};

// Whether a noted line stands at the picture's floor (1.4 % of its height)
// or above: its box, from ascent to descent, is at least that high.
inline bool atTheFloor(const TextBox &line, QSize picture)
{
    return line.box.height() >= 0.014 * picture.height() - 0.5;
}

// The first noted line that starts with `start`.
inline const TextBox *lineStarting(const std::vector<TextBox> &lines, const QString &start)
{
    for (const TextBox &line : lines)
        if (line.text.startsWith(start))
            return &line;
    return nullptr;
}

} // namespace tvx::test
