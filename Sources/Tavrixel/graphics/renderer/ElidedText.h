#pragma once

#include <QString>

namespace tvx {

class Renderer;

// The longest start of `text` (whole characters) that, with "…", measures
// at most `maxWidth`; the text itself when it fits.
QString elidedText(Renderer &renderer, const QString &text, const QString &fontName, double size, double maxWidth);

// The most characters one line at `size` pixels can show across `room`
// pixels (the widest picture drawn by default): no character is narrower
// than a fifth of the size, and no line is drawn below 6 pixels.
qsizetype shownCharacters(double size, double room = 8192);

// `text` as far as a line of it can show: past `most` characters it is cut
// between whole characters and ends in "…". What cannot show is never
// measured, so a pasted book costs what a line does.
QString shownText(const QString &text, qsizetype most);
// `text` with at most four combining marks on each letter: more stack far
// past any line's height and over what stands above it.
QString withFewMarks(const QString &text);

// `text` as far as any line of it can show, at the smallest size drawn in
// the widest picture: for what a layer reworks on every frame (capitals).
QString shownLine(const QString &text);
// `text` as far as a line at `size` (the smallest it is drawn at) can show
// across `room` pixels, and a character more: what a fit or a cut needs to
// measure, whatever the text's length.
QString shownWithin(const QString &text, double size, double room);

} // namespace tvx
