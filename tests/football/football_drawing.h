#pragma once

// A match on air with colours chosen to be told apart in pixel probes.

#include "football/Match.h"
#include "football/SportsState.h"
#include "graphics/drawing_support.h"
#include "graphics/renderer/GraphicsState.h"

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

} // namespace tvx::test
