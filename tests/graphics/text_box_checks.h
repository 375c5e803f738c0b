#pragma once

// Judging the lines the layers note while a TextBoxLog is alive
// (graphics/renderer/TextBoxes.h).

#include "graphics/renderer/TextBoxes.h"

#include <string>

namespace tvx::test {

// Whether two noted lines run into each other: their boxes share more than a
// pixel each way; or a line's ink runs under a band it is not drawn on.
inline bool collide(const TextBox &a, const TextBox &b)
{
    if (a.band && b.band)
        return false;
    const auto meet = [](const QRectF &one, const QRectF &other) {
        const QRectF both = one.intersected(other);
        return both.width() > 1 && both.height() > 1;
    };
    if (!a.band && !b.band)
        return meet(a.box, b.box);
    const TextBox &band = a.band ? a : b, &line = a.band ? b : a;
    return meet(band.box, line.ink) && !band.box.adjusted(-1, -1, 1, 1).contains(line.ink);
}

inline std::string describe(const TextBox &b)
{
    return b.text.left(40).toStdString() + " " + std::to_string(int(b.box.left())) + ","
        + std::to_string(int(b.box.top())) + " " + std::to_string(int(b.box.width())) + "x"
        + std::to_string(int(b.box.height()));
}

} // namespace tvx::test
