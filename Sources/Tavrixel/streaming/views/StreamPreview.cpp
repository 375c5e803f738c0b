/*
 * Draws one preview frame and fits either a live picture or a text label into it. The picture
 * widget exists only while the pipeline is on: refresh, run on each StreamState::changed, creates
 * or deletes it. Resizing and creation both go through place, and paintEvent uses the same
 * frameRect, so picture, label and outline stay aligned.
 */
#include "streaming/views/StreamPreview.h"

#include "controller/StreamController.h"
#include "widgets/ViewStyle.h"
#include "streaming/views/FrameMonitor.h"
#include "widgets/Tally.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace tvx {

namespace {
constexpr double radius = 6;
}

StreamPreview::StreamPreview(StreamController &c, bool vertical, QWidget *parent)
    : QWidget(parent), c_(c), vertical_(vertical)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumSize(vertical ? QSize(90, 160) : QSize(160, 90));
    off_ = new QLabel(QStringLiteral("Fontes desligadas"), this);
    off_->setAlignment(Qt::AlignCenter);
    off_->setFont(view::captionFont());
    QPalette pal = off_->palette();
    pal.setColor(QPalette::WindowText, QColor(255, 255, 255, 150));
    off_->setPalette(pal);
    connect(&c_.state(), &StreamState::changed, this, &StreamPreview::refresh);
    refresh();
}

int StreamPreview::heightForWidth(int width) const
{
    return vertical_ ? width * 16 / 9 : width * 9 / 16;
}

QSize StreamPreview::sizeHint() const { return vertical_ ? QSize(203, 360) : QSize(640, 360); }

// Takes the full width first, falls back to the full height when that is too tall, then centres
// the box. At 640 x 300 a 16:9 frame would need a height of 360, so it becomes 533.3 x 300 at x =
// 53.3. The final inset of 1 is half the live pen, which keeps the outline inside the widget.
QRectF StreamPreview::frameRect() const
{
    const double aspect = vertical_ ? 9.0 / 16.0 : 16.0 / 9.0;
    QSizeF box(width(), width() / aspect);
    if (box.height() > height())
        box = QSizeF(height() * aspect, height());
    return QRectF((width() - box.width()) / 2, (height() - box.height()) / 2, box.width(), box.height())
        .adjusted(1, 1, -1, -1);
}

void StreamPreview::refresh()
{
    const bool on = c_.state().pipelineOn();
    if (on && !monitor_) {
        monitor_ = new FrameMonitor(FrameMonitor::engineSource(c_.engine()), vertical_, this);
        // Placed before it is shown, and shown explicitly because a child added to a visible
        // parent starts hidden.
        place();
        monitor_->show();
    } else if (!on && monitor_) {
        delete monitor_;
        monitor_ = nullptr;
    }
    off_->setVisible(!on);
    update();
}

void StreamPreview::place()
{
    // Inside the outline, so the red line stays visible around the picture.
    const QRect inner = frameRect().adjusted(1.5, 1.5, -1.5, -1.5).toAlignedRect();
    off_->setGeometry(inner);
    if (monitor_) {
        monitor_->setGeometry(inner);
        // The mask rounds off the child, which would otherwise cover the frame's corners; it is in
        // the monitor's own coordinates, hence the start at 0, 0.
        QPainterPath corners;
        corners.addRoundedRect(QRectF(0, 0, inner.width(), inner.height()), radius - 2, radius - 2);
        monitor_->setMask(QRegion(corners.toFillPolygon().toPolygon()));
    }
}

void StreamPreview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void StreamPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = frameRect();
    QPainterPath shape;
    shape.addRoundedRect(r, radius, radius);
    p.fillPath(shape, Qt::black);
    if (c_.state().live())
        p.setPen(QPen(QColor(255, 59, 48), 2));
    else
        p.setPen(QPen(secondaryLabel(this, 0.3), 1));
    p.drawPath(shape);
}

} // namespace tvx
