#pragma once

#include <QColor>

class QWidget;

namespace tvx {

// The status colours every view of the show shares: on air, ready, warning
// and off. Built once, read-only afterwards.
struct Tally {
    static const QColor &onAir();
    static const QColor &ready();
    static const QColor &warning();
    static const QColor &off();
};

// The desktop's standard grey, fully opaque (mute keys, quiet lights).
QColor standardGray();
// The standard purple (a destination that failed for good).
QColor standardPurple();
// The secondary text colour of `w`'s palette at `opacity` (tracks, hairlines).
QColor secondaryLabel(const QWidget *w, double opacity);
// `c` with its alpha multiplied by `opacity`.
QColor withOpacity(QColor c, double opacity);

} // namespace tvx
