/*
 * Shows frames drawn on a worker thread inside a centred 16:9 box. The driver emits each new
 * frame, the widget keeps the latest in frame_ and asks for a repaint, and paintEvent() puts it
 * over a background chosen by the mode. Showing the widget starts the driver and hiding it stops
 * it, while minimising only marks it as not visible, so the timer goes on but its ticks draw
 * nothing.
 */
#include "graphics/views/OperatorPreview.h"

#include "graphics/renderer/Renderer.h"
#include "graphics/views/PreviewDriver.h"
#include "widgets/WindowWatch.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>

#include <algorithm>

namespace tvx {

void paintCheckerboard(QPainter &painter, const QRectF &rect)
{
    painter.fillRect(rect, QColor::fromRgbF(0.28f, 0.28f, 0.28f));
    if (rect.height() <= 0)
        return;
    const QColor light = QColor::fromRgbF(0.36f, 0.36f, 0.36f);
    painter.save();
    // The clip cuts the last squares at the right and bottom edges: at a width of 30, row 0 has
    // squares at 0 and 24, the second cut to 6, and row 1 has one at 12.
    painter.setClipRect(rect);
    int row = 0;
    for (double y = 0; y < rect.height(); y += 12, ++row)
        for (double x = (row % 2) * 12; x < rect.width(); x += 24)
            painter.fillRect(QRectF(rect.x() + x, rect.y() + y, 12, 12), light);
    painter.restore();
}

OperatorPreview::OperatorPreview(Renderer &renderer, std::function<PreviewMode()> mode, QWidget *parent)
    : QWidget(parent), mode_(std::move(mode)), driver_(std::make_unique<PreviewDriver>(renderer))
{
    setMinimumSize(160, 90);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The signal comes from the worker; with this widget as context the lambda is queued to the
    // widget's own thread, so frame_ needs no lock.
    connect(driver_.get(), &PreviewDriver::frameReady, this, [this](const QImage &frame) {
        frame_ = frame;
        update();
    });
    refresh();
}

// Waits for a running tick, so no frame is emitted while the members are destroyed.
OperatorPreview::~OperatorPreview() { driver_->stop(); }

void OperatorPreview::refresh()
{
    // An empty mode function counts as composite, here and in paintEvent(), so picture and
    // background agree.
    driver_->setMode(mode_ ? mode_() : PreviewMode::composite);
    update();
}

QSize OperatorPreview::sizeHint() const
{
    // A width of 400 asks for a height of 225; under the minimum width the hint stays at 90.
    return {320, std::max(width(), minimumWidth()) * 9 / 16};
}

void OperatorPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The hint depends on the width alone, so only a new width makes the layout ask for it again.
    if (event->size().width() != event->oldSize().width())
        updateGeometry();
}

void OperatorPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The 16:9 frame that fits, centred.
    QSizeF box(width(), width() * 9.0 / 16.0);
    // At 320 x 100 the full-width box would be 180 high, so the height decides: about 177.8 x 100,
    // starting 71.1 from the left.
    if (box.height() > height())
        box = QSizeF(height() * 16.0 / 9.0, height());
    const QRectF r((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(), box.height());
    QPainterPath clip;
    clip.addRoundedRect(r, 4, 4);
    p.save();
    p.setClipPath(clip);
    if ((mode_ ? mode_() : PreviewMode::composite) == PreviewMode::composite)
        paintCheckerboard(p, r);
    else
        p.fillRect(r, Qt::black);
    if (!frame_.isNull())
        p.drawImage(r, frame_);
    // The clip ends before the outline is drawn, or it would cut away the outer half of the line.
    p.restore();
    QColor outline = palette().color(QPalette::WindowText);
    outline.setAlphaF(0.6f * 0.4f);
    p.setPen(QPen(outline, 1));
    p.drawPath(clip);
}

void OperatorPreview::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followWindow(*this, watchedWindow_);
    // Visibility is set before start(), whose first tick comes at once and would draw nothing
    // while the loop still counts as hidden.
    updateVisibility();
    driver_->start();
}

void OperatorPreview::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Hidden first, so a tick that begins before the timer stops draws nothing.
    driver_->setVisible(false);
    driver_->stop();
}

void OperatorPreview::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Covers the preview being a window itself; inside another window the state change goes to
    // that window and arrives through eventFilter().
    if (event->type() == QEvent::WindowStateChange)
        updateVisibility();
}

bool OperatorPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange)
        updateVisibility();
    return QWidget::eventFilter(watched, event);
}

void OperatorPreview::updateVisibility()
{
    const QWidget *w = window();
    driver_->setVisible(isVisible() && !(w && w->isMinimized()));
}

} // namespace tvx
