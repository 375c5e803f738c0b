#include "graphics/renderer/ElidedText.h"

#include "graphics/renderer/TextLines.h"

#include <QTextBoundaryFinder>

#include <vector>

namespace tvx {

QString elidedText(Renderer &renderer, const QString &text, const QString &fontName, double size, double maxWidth)
{
    if (textWidth(renderer, text, fontName, size) <= maxWidth)
        return text;
    // Cut between whole characters, so an emoji or an accented letter is
    // never split into a broken glyph.
    std::vector<qsizetype> cuts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary())
        cuts.push_back(at);
    const QString ellipsis = QStringLiteral("…");
    size_t lo = 0, hi = cuts.size();  // the answer keeps cuts[0, lo) ... found by bisection
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        const QString candidate = text.left(cuts[mid - 1]) + ellipsis;
        if (textWidth(renderer, candidate, fontName, size) <= maxWidth)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo == 0 ? QString() : text.left(cuts[lo - 1]) + ellipsis;
}

} // namespace tvx
