/*
 * Each tick() draws one complete multiview picture and hands it to the output window. It takes a
 * frame from the pool first, then asks the feed for the description and the programme picture, and
 * gives both with the current time to draw(). That function paints from back to front: the two
 * large panes, the small tiles, then the clock and status text. All sizes derive from the image,
 * so any resolution gets the same layout. Drawing keeps no state between ticks; only the pool is
 * reused.
 */
#include "devices/MultiviewJob.h"

#include "devices/OutputWindow.h"
#include "graphics/renderer/GraphicsBus.h"
#include "graphics/renderer/Renderer.h"

#include <QFontMetricsF>
#include <QPainter>

namespace tvx {

// Tally colours: red marks on air, green marks preview, and idle frames a tile that is neither.
// Red also colours the status text.
const QColor MultiviewJob::red = QColor::fromRgbF(0.93f, 0.16f, 0.16f);
const QColor MultiviewJob::green = QColor::fromRgbF(0.16f, 0.80f, 0.35f);
const QColor MultiviewJob::idle = QColor::fromRgbF(0.32f, 0.32f, 0.32f);

namespace {

struct TileLook {
    QColor border = MultiviewJob::idle;
    double borderWidth = 1;
};

// Paint order matters: the label strip covers the bottom of the picture, and the border comes last
// so neither can hide it. A null picture leaves the dark box, with label and border still drawn.
void drawTile(QPainter &p, const QRectF &box, const QImage &picture, const QString &label, const TileLook &look,
              double fontSize)
{
    p.fillRect(box, QColor::fromRgbF(0.06f, 0.06f, 0.06f));
    if (!picture.isNull())
        p.drawImage(Renderer::aspectFit(picture.size(), box.adjusted(3, 3, -3, -3)), picture);
    const double strip = 1.7 * fontSize;
    const QRectF labelBox(box.x() + 3, box.bottom() - 3 - strip, box.width() - 6, strip);
    p.fillRect(labelBox, QColor(0, 0, 0, qRound(0.62 * 255)));
    QFont font = p.font();
    // Qt accepts only pixel sizes above zero, so a very small image still gets a 1 px font.
    font.setPixelSize(std::max(1, qRound(fontSize)));
    font.setWeight(QFont::DemiBold);
    p.setFont(font);
    p.setPen(Qt::white);
    const QString shown = QFontMetricsF(font).elidedText(label, Qt::ElideRight, labelBox.width());
    p.drawText(labelBox, Qt::AlignCenter, shown);
    const double w = look.borderWidth;
    p.setPen(QPen(look.border, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    // A pen stroke is centred on its path, so the rectangle moves in by half the width. With w = 4
    // it moves in 2 px and the stroke fills the outer 4 px of the box without touching the
    // neighbouring tile.
    p.drawRect(box.adjusted(w / 2, w / 2, -w / 2, -w / 2));
}

void drawShadowedText(QPainter &p, const QRectF &box, int flags, const QString &text, const QColor &color)
{
    // Each of the three offset copies has about 30% opacity; where they overlap the shadow gets
    // darker.
    p.setPen(QColor(0, 0, 0, qRound(0.9 * 255 / 3)));
    for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, 1)})
        p.drawText(box.translated(offset), flags, text);
    p.setPen(color);
    p.drawText(box, flags, text);
}

} // namespace

MultiviewJob::MultiviewJob(ProgramFeed feed, OutputWindow *window, QSize size, std::function<QDateTime()> now)
    : feed_(std::move(feed)), window_(window), size_(size), now_(std::move(now))
{
    if (!now_)
        now_ = [] { return QDateTime::currentDateTime(); };
}

QString MultiviewJob::elapsed(const std::optional<QDateTime> &since, const QDateTime &now)
{
    if (!since || !since->isValid())
        return {};
    // A start time later than now counts as zero. 3725 s gives " 01:02:05"; hours do not wrap at
    // 24 and take a third digit from 100 on.
    const qint64 s = std::max<qint64>(0, since->secsTo(now));
    return QStringLiteral(" %1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString MultiviewJob::statusText(const MultiviewInfo &info, const QDateTime &now)
{
    QString text;
    if (info.live)
        text = QStringLiteral("● NO AR") + elapsed(info.liveSince, now);
    if (info.recording)
        text += QStringLiteral("   ● REC");
    return text;
}

void MultiviewJob::draw(QImage &image, const MultiviewInfo &info, const QImage &program, const QDateTime &now)
{
    const double W = image.width();
    const double H = image.height();
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);

    // At a height of 1080 these give 28 px for the large panes and 19 px for the tiles after
    // rounding.
    const double big = H * 0.026;
    const double small = H * 0.018;
    const QString pvwName = info.previewName.isEmpty() ? QStringLiteral("PRÉVIA")
                                                       : QStringLiteral("PRÉVIA · ") + info.previewName;
    const QString pgmName = info.programName.isEmpty() ? QStringLiteral("PROGRAMA")
                                                       : QStringLiteral("PROGRAMA · ") + info.programName;
    drawTile(p, QRectF(0, 0, W / 2, H / 2), info.previewSlot ? info.previewSlot->buffer() : QImage(), pvwName,
             {green, 4}, big);
    drawTile(p, QRectF(W / 2, 0, W / 2, H / 2), program, pgmName, {red, 4}, big);

    // Tiles past the eighth are not drawn. The integer division i / 4 picks the row: on 1920x1080,
    // i = 5 is column 1, row 1, so its box starts at (480, 810) and measures 480x270.
    for (size_t i = 0; i < std::min<size_t>(8, info.tiles.size()); ++i) {
        const MultiviewTile &tile = info.tiles[i];
        const QRectF box((W / 4) * double(i % 4), H / 2 + (H / 4) * double(i / 4), W / 4, H / 4);
        TileLook look;
        // A source both on air and in preview shows red, since programme is tested first.
        if (tile.program)
            look = {red, 4};
        else if (tile.preview)
            look = {green, 4};
        drawTile(p, box, tile.slot ? tile.slot->buffer() : QImage(),
                 QString::number(i + 1) + QStringLiteral("  ") + tile.name, look, small);
    }

    QFont font = p.font();
    font.setPixelSize(std::max(1, qRound(H * 0.024)));
    font.setBold(true);
    font.setStyleHint(QFont::Monospace);
    p.setFont(font);
    const QRectF strip(W / 2 + 14, 10, W / 2 - 28, 1.4 * H * 0.024);
    drawShadowedText(p, strip, Qt::AlignLeft | Qt::AlignVCenter, now.toString(QStringLiteral("HH:mm:ss")),
                     Qt::white);
    const QString status = statusText(info, now);
    if (!status.isEmpty())
        drawShadowedText(p, strip, Qt::AlignRight | Qt::AlignVCenter, status,
                         info.live || info.recording ? red : QColor(Qt::white));
}

void MultiviewJob::tick()
{
    // Made on the first tick, and tried again on later ticks for as long as there is no pool.
    if (!pool_)
        pool_ = GraphicsBus::makePool(size_.width(), size_.height());
    // Without a frame the tick ends before the feed is read, and the window keeps its last
    // picture.
    auto frame = pool_ ? pool_->take() : nullptr;
    if (!frame)
        return;
    const MultiviewInfo info = feed_.multiview ? feed_.multiview() : MultiviewInfo{};
    const QImage program = feed_.programFrame ? feed_.programFrame() : QImage();
    QImage image = frame->image();
    // The painter lives inside draw(), so painting has ended before the frame is moved on to the
    // window.
    draw(image, info, program, now_());
    window_->setPicture(pictureOf(std::move(frame)));
}

} // namespace tvx
