/*
 * Shows the preview driver's pictures and tells the driver when drawing is worthwhile. Each
 * finished frame is stored and a repaint requested; painting then places the stored picture,
 * centred, on black. Show, hide and window state events, and each update() from the owner, set the
 * driver's visibility, while a resize sends it the new size in device pixels.
 */
#include "window/StudioPreviewView.h"

#include "graphics/renderer/Renderer.h"
#include "widgets/WindowWatch.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace tvx {

StudioPreviewView::StudioPreviewView(Renderer &renderer, QWidget *parent)
    : QWidget(parent), driver_(std::make_unique<StudioPreviewDriver>(renderer))
{
    setMinimumSize(160, 90);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The signal comes from the drawing thread. With this view as context, Qt queues the lambda to
    // the view's thread, so frame_ and picture_ are touched only there.
    connect(driver_.get(), &StudioPreviewDriver::frameReady, this, [this](const QImage &frame, const QImage &picture) {
        frame_ = frame;
        picture_ = picture;
        QWidget::update();
    });
}

StudioPreviewView::~StudioPreviewView() { driver_->stop(); }

void StudioPreviewView::update(StudioPreviewDriver::Input input, bool active)
{
    driver_->setInput(std::move(input));
    active_ = active;
    updateVisibility();
}

QRectF StudioPreviewView::pictureRect() const
{
    return Renderer::aspectFit(QSize(StudioPreviewDriver::width, StudioPreviewDriver::height), QRectF(rect()));
}

void StudioPreviewView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The whole widget is filled because WA_OpaquePaintEvent promises Qt that no background needs
    // erasing; without it the bars would keep stale pixels.
    p.fillRect(rect(), Qt::black);
    if (picture_.isNull())
        return;
    // Scaled on the drawing thread already, unless the size just changed.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(pictureRect(), picture_);
}

void StudioPreviewView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRectF r = pictureRect();
    const qreal ratio = devicePixelRatioF();
    // The size is in device pixels: a 480 x 270 picture at a ratio of 1.5 asks for 720 x 405.
    driver_->setDisplaySize(QSize(int(std::lround(r.width() * ratio)), int(std::lround(r.height() * ratio))));
}

void StudioPreviewView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followWindow(*this, watchedWindow_);
    // Set before the start, because the first tick comes at once and would draw nothing while the
    // driver is still marked hidden.
    updateVisibility();
    driver_->start();
}

void StudioPreviewView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    driver_->setVisible(false);
    // A page switch never waits for a frame being drawn.
    driver_->pause();
}

void StudioPreviewView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        updateVisibility();
}

bool StudioPreviewView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange)
        updateVisibility();
    // The event is only observed; passing it to the base class lets the window handle it as usual.
    return QWidget::eventFilter(watched, event);
}

void StudioPreviewView::updateVisibility()
{
    const QWidget *w = window();
    driver_->setVisible(active_ && isVisible() && !(w && w->isMinimized()));
}

} // namespace tvx
