#pragma once

#include <QString>

#include <functional>

class QPainter;
class QRect;

namespace tvx {

// Draws what `draw` paints over `area` from a picture kept under `key`
// (which must name everything the drawing depends on), drawing it the first
// time. Qt blends a translucent or shaded fill taller than about a hundred
// rows in parts over its thread pool and waits for them; copying a picture
// is one pass on the painting thread. A painter that is scaled, turned,
// faded or not simply painting over draws straight, as does any thread but
// the window's.
void paintCached(QPainter &painter, const QRect &area, const QString &key, const std::function<void(QPainter &)> &draw);

} // namespace tvx
