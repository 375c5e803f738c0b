#pragma once

#include "graphics/LruCache.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tvx {

class Renderer;

// One cached layout: the lines, and for a whole lyrics layout the size they
// were laid out at and the widest line (both 0 in a plain wrap).
struct LinesBox {
    QStringList lines;
    double size = 0;
    double width = 0;
};

using LinesCache = LruCache<std::shared_ptr<const LinesBox>>;

// Plain wraps shared by every church layer (800 entries), and the lyrics
// layer's complete layouts (64 entries); process-wide and thread-safe.
LinesCache &wrapCache();
LinesCache &layoutCache();

// The lines of `text` in the font at `size` so that, where possible, none is
// wider than `maxWidth`: paragraphs at line feeds, words at spaces, greedy
// fill; a word wider than the width stands alone, unbroken; blank lines
// give no line. Equal inputs from any layer share one cache entry.
QStringList wrap(Renderer &renderer, const QString &text, const QString &font, double size, double maxWidth);
QStringList wrapUncached(Renderer &renderer, const QString &text, const QString &font, double size,
                         double maxWidth);

// The cache key: font, size in truncated hundredths, truncated width, text.
QString wrapKey(const QString &text, const QString &font, double size, double maxWidth);

} // namespace tvx
