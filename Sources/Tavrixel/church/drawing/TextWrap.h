#pragma once

#include "graphics/LruCache.h"

#include <QString>
#include <QStringList>

#include <limits>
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

// No limit to the lines a wrap gives.
inline constexpr int allLines = std::numeric_limits<int>::max();

// The lines of `text` in the font at `size` so that, where possible, none is
// wider than `maxWidth`: paragraphs at line feeds, words at spaces, greedy
// fill; a word wider than the width stands alone, unbroken; blank lines
// give no line. Equal inputs from any layer share one cache entry. With a
// `limit` the wrap stops once the line after the limit is full: a text that
// needs more lines gives limit + 1, and the rest is never measured.
QStringList wrap(Renderer &renderer, const QString &text, const QString &font, double size, double maxWidth,
                 int limit = allLines);
QStringList wrapUncached(Renderer &renderer, const QString &text, const QString &font, double size,
                         double maxWidth, int limit = allLines);

// The cache key: font, size in truncated hundredths, truncated width, text;
// a limited wrap's key starts with its limit.
QString wrapKey(const QString &text, const QString &font, double size, double maxWidth, int limit = allLines);

// The start of `text` that holds `characters` characters other than blanks
// (and eight times as many blanks at most); a longer text is cut there and
// ends in "…". Layers wrap and key this, never a pasted book.
QString shownStart(const QString &text, qsizetype characters);
// The start of `text` that a wrap into `lines` lines of `maxWidth` at `size`
// or larger can show, with room to tell that more follows.
QString wrapShown(const QString &text, int lines, double size, double maxWidth);

} // namespace tvx
