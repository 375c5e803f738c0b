#include "graphics/renderer/ElidedText.h"

#include "graphics/renderer/TextLines.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tvx {

qsizetype shownCharacters(double size, double room)
{
    const double narrowest = 0.2 * (std::isfinite(size) ? std::max(size, 6.0) : 6.0);
    const double fits = std::isfinite(room) ? std::clamp(room, 0.0, 1e6) / narrowest : 0;
    return qsizetype(std::ceil(fits)) + 1;
}

QString shownText(const QString &text, qsizetype most)
{
    most = std::max<qsizetype>(most, 2);
    if (text.size() <= most)
        return text;
    qsizetype cut = most - 1;
    // Never between the halves of a character outside the basic plane, nor
    // before a mark that belongs to the letter kept.
    while (cut > 1 && (text.at(cut).isLowSurrogate() || text.at(cut).isMark()))
        --cut;
    return text.left(cut) + QStringLiteral("…");
}

QString withFewMarks(const QString &text)
{
    constexpr int most = 4;
    QString kept;
    int marks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        marks = c.isMark() ? marks + 1 : 0;
        if (marks == most + 1 && kept.isNull())
            kept = text.left(i);
        if (!kept.isNull() && marks <= most)
            kept += c;
    }
    return kept.isNull() ? text : kept;
}

QString shownLine(const QString &text)
{
    return shownText(text, shownCharacters(6));
}

QString shownWithin(const QString &text, double size, double room)
{
    return shownText(text, shownCharacters(size, room) + 1);
}

QString elidedText(Renderer &renderer, const QString &whole, const QString &fontName, double size, double maxWidth)
{
    // A text with more characters than the width holds is cut without
    // measuring it whole, and only as far as the width could show.
    const QString text = shownWithin(whole, size, maxWidth);
    if (text.size() == whole.size() && textWidth(renderer, text, fontName, size) <= maxWidth)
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
