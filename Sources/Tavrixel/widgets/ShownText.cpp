/*
 * Elides text by measuring only its head.
 */
#include "widgets/ShownText.h"

namespace tvx::shown {

QString elided(const QFontMetrics &metrics, const QString &text, int width)
{
    const QString measured = head(text);
    const QString shown = metrics.elidedText(measured, Qt::ElideRight, width);
    // The head fits but text was dropped: the mark is added and the width checked again.
    if (shown == measured && measured.size() < text.size())
        return metrics.elidedText(measured + QChar(0x2026), Qt::ElideRight, width);
    return shown;
}

} // namespace tvx::shown
