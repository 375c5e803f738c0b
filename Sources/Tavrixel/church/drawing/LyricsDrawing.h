#pragma once

#include "church/ChurchSettings.h"
#include "church/drawing/TextWrap.h"

#include <QString>
#include <QStringList>

namespace tvx {

class Renderer;

// The lines of one lyrics text and the size chosen for them.
struct LyricsLayout {
    QStringList lines;
    double fontSize = 0;
    double width = 0;      // widest line at fontSize; 0 without lines
    double lineHeight = 0; // fontSize x 1.24
};

// Source lines shrunk to fit `maxW`, or wrapped and shrunk towards four
// lines when they are far too wide; a wrap keeps `most` lines at most (and
// one more, to tell that more follows).
LyricsLayout lyricsLayoutUncached(Renderer &renderer, const QString &text, const LyricsStyle &style,
                                  const QString &font, double k, double maxW, int most = allLines);
// The same through the process-wide layout cache.
LyricsLayout lyricsLayout(Renderer &renderer, const QString &text, const LyricsStyle &style, const QString &font,
                          double k, double maxW, double frameWidth, int most = allLines);

} // namespace tvx
