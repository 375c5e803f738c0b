#pragma once

#include <QString>

namespace tvx {

class Renderer;

// The longest start of `text` (whole characters) that, with "…", measures
// at most `maxWidth`; the text itself when it fits.
QString elidedText(Renderer &renderer, const QString &text, const QString &fontName, double size, double maxWidth);

} // namespace tvx
