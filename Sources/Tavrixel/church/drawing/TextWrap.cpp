#include "church/drawing/TextWrap.h"

#include "graphics/renderer/ElidedText.h"
#include "graphics/renderer/TextLines.h"

#include <algorithm>
#include <cmath>

namespace tvx {

LinesCache &wrapCache()
{
    static LinesCache &cache = *new LinesCache(800, std::numeric_limits<qint64>::max());
    return cache;
}

LinesCache &layoutCache()
{
    static LinesCache &cache = *new LinesCache(64, std::numeric_limits<qint64>::max());
    return cache;
}

namespace {
// Truncated toward zero; a value that is not finite or out of range keys as 0
// (no caller passes one, and the key must never be undefined).
long long keyNumber(double value)
{
    if (!std::isfinite(value) || std::abs(value) > 1e15)
        return 0;
    return static_cast<long long>(std::trunc(value));
}
} // namespace

QString wrapKey(const QString &text, const QString &font, double size, double maxWidth, int limit)
{
    const QString key = font + u'|' + QString::number(keyNumber(size * 100)) + u'|' +
                        QString::number(keyNumber(maxWidth)) + u'|' + text;
    return limit == allLines ? key : QString::number(limit) + u'|' + key;
}

QString shownStart(const QString &text, qsizetype characters)
{
    qsizetype used = 0;
    qsizetype blanks = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool blank = c == u' ' || c == u'\n' || c == u'\r';
        if ((blank ? ++blanks : ++used) > characters || blanks > 8 * characters)
            return shownText(text, i + 1);
    }
    return text;
}

QString wrapShown(const QString &text, int lines, double size, double maxWidth)
{
    // A line holds at most so many characters that are not blanks; a word
    // wider than the line uses up the room of the lines it would take.
    const qsizetype perLine = shownCharacters(size, std::max(maxWidth, 0.0));
    return shownStart(text, (qsizetype(std::clamp(lines, 1, 10000)) + 1) * perLine);
}

QStringList wrapUncached(Renderer &renderer, const QString &text, const QString &font, double size,
                         double maxWidth, int limit)
{
    QStringList lines;
    const auto full = [&] { return qsizetype(lines.size()) > qsizetype(limit); };
    // Paragraphs and words are taken one at a time, so a limited wrap reads no
    // further than the lines it keeps.
    const QStringView all(text);
    for (qsizetype start = 0; start <= all.size() && !full();) {
        qsizetype end = all.indexOf(u'\n', start);
        if (end < 0)
            end = all.size();
        const QStringView paragraph = all.mid(start, end - start);
        start = end + 1;
        QString current;
        for (qsizetype at = 0; at < paragraph.size() && !full();) {
            qsizetype stop = paragraph.indexOf(u' ', at);
            if (stop < 0)
                stop = paragraph.size();
            const QStringView word = paragraph.mid(at, stop - at);
            at = stop + 1;
            if (word.isEmpty())
                continue;
            if (current.isEmpty()) {
                current = word.toString();
                continue;
            }
            QString candidate = current;
            candidate += u' ';
            candidate += word;
            if (textWidth(renderer, candidate, font, size) <= maxWidth) {
                current = candidate;
            } else {
                lines << current;
                current = word.toString();
            }
        }
        if (!current.isEmpty() && !full())
            lines << current;
    }
    return lines;
}

QStringList wrap(Renderer &renderer, const QString &text, const QString &font, double size, double maxWidth,
                 int limit)
{
    const QString key = wrapKey(text, font, size, maxWidth, limit);
    if (auto hit = wrapCache().find(key))
        return (*hit)->lines;
    QStringList lines = wrapUncached(renderer, text, font, size, maxWidth, limit);
    wrapCache().insert(key, std::make_shared<const LinesBox>(LinesBox{lines, 0, 0}));
    return lines;
}

} // namespace tvx
