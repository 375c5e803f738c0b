/*
 * Paints an area by copying a stored pixmap, drawing it first when Qt's application-wide pixmap
 * cache has none. paintCached draws straight when the area is empty or copiesExactly finds that a
 * plain copy might not give the same pixels.
 */
#include "widgets/PictureCache.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPaintDevice>
#include <QPixmap>
#include <QPixmapCache>
#include <QThread>

#include <cmath>

namespace tvx {

namespace {

bool copiesExactly(const QPainter &painter)
{
    // Pictures and their cache belong to the window's thread.
    if (!qApp || QThread::currentThread() != qApp->thread())
        return false;
    // Transform types are ordered, so this admits no transform or a pure shift. The shift must be
    // whole: at 3.5 pixels a copy would not match what drawing gives.
    const QTransform &t = painter.deviceTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == std::round(t.dx()) && t.dy() == std::round(t.dy())
           && painter.opacity() == 1.0 && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
}

// The pictures of a few pages' cards, buttons and scroll bars together.
constexpr int cacheKilobytes = 64 * 1024;

QPixmap drawPicture(const QPainter &painter, const QRect &area, const std::function<void(QPainter &)> &draw)
{
    const qreal ratio = painter.device()->devicePixelRatio();
    // Sized in device pixels: 100 by 38 at a ratio of 1.5 makes 150 by 57.
    QPixmap picture((QSizeF(area.size()) * ratio).toSize());
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    QPainter into(&picture);
    into.setRenderHints(painter.renderHints());
    into.setFont(painter.font());
    // draw keeps using the caller's coordinates: the area's corner, say (10, 20), lands on the
    // picture's (0, 0).
    into.translate(-area.topLeft());
    draw(into);
    return picture;
}

void copy(QPainter &painter, const QRect &area, const QPixmap &picture)
{
    // Smooth transforms would send even an unscaled copy the slow way.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(area.topLeft(), picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

// The position is left out, so drawings with the same key and size share a picture wherever they
// stand.
QString sizedKey(const QPainter &painter, const QRect &area, const QString &key)
{
    return key + QStringLiteral("@%1,%2x%3").arg(painter.device()->devicePixelRatio()).arg(area.width()).arg(area.height());
}

} // namespace

void paintCached(QPainter &painter, const QRect &area, const QString &key, const std::function<void(QPainter &)> &draw)
{
    if (area.isEmpty() || !copiesExactly(painter)) {
        draw(painter);
        return;
    }
    // Raised only, so a larger limit set elsewhere stays.
    if (QPixmapCache::cacheLimit() < cacheKilobytes)
        QPixmapCache::setCacheLimit(cacheKilobytes);
    const QString fullKey = sizedKey(painter, area, key);
    QPixmap picture;
    if (!QPixmapCache::find(fullKey, &picture)) {
        picture = drawPicture(painter, area, draw);
        QPixmapCache::insert(fullKey, picture);
    }
    copy(painter, area, picture);
}

} // namespace tvx
