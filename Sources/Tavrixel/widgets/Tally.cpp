#include "widgets/Tally.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace tvx {

const QColor &Tally::onAir()
{
    static const QColor c = QColor::fromRgbF(0.9f, 0.1f, 0.12f);
    return c;
}

const QColor &Tally::ready()
{
    static const QColor c = QColor::fromRgbF(0.13f, 0.75f, 0.3f);
    return c;
}

const QColor &Tally::warning()
{
    static const QColor c = QColor::fromRgbF(1.0f, 0.7f, 0.0f);
    return c;
}

const QColor &Tally::off()
{
    static const QColor c = withOpacity(standardGray(), 0.45);
    return c;
}

QColor standardGray() { return QColor(142, 142, 147); }

QColor standardPurple() { return QColor(175, 82, 222); }

QColor secondaryLabel(const QWidget *w, double opacity)
{
    const QColor text = w ? w->palette().color(QPalette::WindowText) : QColor(Qt::black);
    // Secondary text is the primary one at 60 %.
    return withOpacity(text, 0.6 * opacity);
}

QColor withOpacity(QColor c, double opacity)
{
    c.setAlphaF(float(std::clamp(c.alphaF() * opacity, 0.0, 1.0)));
    return c;
}

} // namespace tvx
