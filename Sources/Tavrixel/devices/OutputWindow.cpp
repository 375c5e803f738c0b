/*
 * Passes pictures from any thread to a borderless full-screen widget. setPicture() stores the
 * newest one under the lock and queues at most one update; paintEvent() moves it into shown_ and
 * draws it. Three pictures arriving before a paint therefore cost one repaint, and only the last
 * is seen.
 */
#include "devices/OutputWindow.h"

#include "graphics/renderer/Renderer.h"

#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace tvx {

OutputWindow::OutputWindow(QScreen *screen, const QColor &background, bool holdClicks)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::WindowDoesNotAcceptFocus
                           | (holdClicks ? Qt::WindowFlags() : Qt::WindowTransparentForInput)),
      screen_(screen), background_(background), holdClicks_(holdClicks)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Qt no longer clears the widget before a paint, so paintEvent() has to cover every pixel
    // itself; both of its branches do.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::BlankCursor);
    setWindowTitle(QStringLiteral("Tavrixel — saída"));
    setGeometry(screen->geometry());
    // The native window must exist before windowHandle() can return it for the screen assignment;
    // the geometry is then set once more for that screen.
    createWinId();
    if (QWindow *window = windowHandle())
        window->setScreen(screen);
    setGeometry(screen->geometry());
}

void OutputWindow::setPicture(const QImage &picture)
{
    {
        std::lock_guard guard(lock_);
        pending_ = picture;
        fresh_ = true;
        if (updatePosted_)
            return;
        updatePosted_ = true;
    }
    // Widgets may be updated only on their own thread, so the call is queued there; Qt drops it if
    // the window is destroyed first.
    QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

QImage OutputWindow::picture() const
{
    std::lock_guard guard(lock_);
    // The flag decides, not a null test, because a null pending picture is a valid request to
    // blank the window.
    return fresh_ ? pending_ : shown_;
}

void OutputWindow::showHint(const QString &text)
{
    hint_ = text;
    update();
    QTimer::singleShot(5000, this, [this] {
        hint_.clear();
        update();
    });
}

void OutputWindow::paintEvent(QPaintEvent *)
{
    {
        std::lock_guard guard(lock_);
        // A repaint without a new picture, such as one for the hint, keeps shown_.
        if (fresh_)
            shown_ = std::move(pending_);
        pending_ = QImage();
        fresh_ = false;
        updatePosted_ = false;
    }
    QPainter painter(this);
    const QRect area = rect();
    // Sizes are compared in device pixels: a 1920x1080 area at ratio 2 needs a 3840x2160 picture.
    const bool exact = !shown_.isNull() && shown_.size() == area.size() * devicePixelRatioF()
        && background_ == QColor(Qt::black);
    if (exact) {
        // Premultiplied colours over black are the colours themselves: one copy.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(area), shown_);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        // Black goes first so that a translucent background colour still ends up opaque.
        painter.fillRect(area, Qt::black);
        painter.fillRect(area, background_);
        if (!shown_.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(Renderer::aspectFit(shown_.size(), QRectF(area)), shown_);
        }
    }
    if (!hint_.isEmpty()) {
        QFont font = painter.font();
        font.setPixelSize(28);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        const QRectF box(area.center().x() - 550.0, area.center().y() - 28.0, 1100, 56);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 191));
        painter.drawRoundedRect(box, 12, 12);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, hint_);
    }
    ++paints_;
}

} // namespace tvx
