#include "church/drawing/TextWrap.h"

#include "graphics/renderer/TextLines.h"

#include <cmath>

namespace tvx {

LinesCache &wrapCache()
{
    static LinesCache cache(800, std::numeric_limits<qint64>::max());
    return cache;
}

LinesCache &layoutCache()
{
    static LinesCache cache(64, std::numeric_limits<qint64>::max());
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

QString wrapKey(const QString &text, const QString &font, double size, double maxWidth)
{
    return font + u'|' + QString::number(keyNumber(size * 100)) + u'|' + QString::number(keyNumber(maxWidth)) +
           u'|' + text;
}

QStringList wrapUncached(Renderer &renderer, const QString &text, const QString &font, double size,
                         double maxWidth)
{
    QStringList lines;
    for (const QStringView paragraph : QStringView(text).split(u'\n')) {
        QString current;
        for (const QStringView word : paragraph.split(u' ', Qt::SkipEmptyParts)) {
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
        if (!current.isEmpty())
            lines << current;
    }
    return lines;
}

QStringList wrap(Renderer &renderer, const QString &text, const QString &font, double size, double maxWidth)
{
    const QString key = wrapKey(text, font, size, maxWidth);
    if (auto hit = wrapCache().find(key))
        return (*hit)->lines;
    QStringList lines = wrapUncached(renderer, text, font, size, maxWidth);
    wrapCache().insert(key, std::make_shared<const LinesBox>(LinesBox{lines, 0, 0}));
    return lines;
}

} // namespace tvx
