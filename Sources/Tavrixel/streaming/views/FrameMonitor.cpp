/*
 * Shows composed frames in a widget, with the costly work kept off the GUI thread. On each tick
 * the worker copies the flags and target size under the lock, asks the source for a frame, scales
 * it unlocked, then swaps the result in under the lock and queues a repaint. The GUI thread paints
 * from a shared copy of that picture and feeds visibility and size back through its event
 * handlers. The mutex is not recursive, so the accessors that take it must not be called while it
 * is held.
 */
#include "streaming/views/FrameMonitor.h"

#include "graphics/Frame.h"
#include "widgets/WindowWatch.h"
#include "streaming/PictureOps.h"
#include "streaming/StreamEngine.h"

#include <QEvent>
#include <QMetaObject>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <vector>

namespace tvx {

// Allocated and never deleted, so it stays usable while other statics are being destroyed at exit.
std::function<double()> &FrameMonitor::clock = *new std::function<double()>([] {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
});

namespace {

// The largest size of `frame`'s aspect that fits in `box`.
QSize fitted(QSize frame, QSize box)
{
    if (frame.isEmpty() || box.isEmpty())
        return {};
    // A 1920 x 1080 frame in a 640 x 400 box gives 640 x 360. The floor of one pixel keeps a very
    // long, thin frame from scaling to an empty size.
    return frame.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// Shrinks `source` into `out` by averaging the 2 x 2 pixels around each
// destination pixel's centre: what a graphics card's linear minification
// does, at a fraction of a general scaler's cost (one 1080p frame into a
// 640 x 360 monitor reads under a fifth of its pixels).
void shrinkInto(const QImage &source, QImage &out)
{
    const int sw = source.width(), sh = source.height(), dw = out.width(), dh = out.height();
    // The two source columns for each destination column, worked out once for all rows. From 1920
    // to 640 wide, column 0 has its centre at 0.5 * 3 - 0.5 = 1 and reads columns 1 and 2.
    // Clamping keeps both inside the image at the edges.
    std::vector<int> xs(size_t(dw) * 2);
    for (int x = 0; x < dw; ++x) {
        const int x0 = std::clamp(int(std::floor((x + 0.5) * sw / dw - 0.5)), 0, sw - 1);
        xs[size_t(x) * 2] = x0;
        xs[size_t(x) * 2 + 1] = std::min(x0 + 1, sw - 1);
    }
    for (int y = 0; y < dh; ++y) {
        const int y0 = std::clamp(int(std::floor((y + 0.5) * sh / dh - 0.5)), 0, sh - 1);
        // Both images must have 32 bits per pixel, as rows are read and written as whole quint32
        // values.
        const auto *a = reinterpret_cast<const quint32 *>(source.constScanLine(y0));
        const auto *b = reinterpret_cast<const quint32 *>(source.constScanLine(std::min(y0 + 1, sh - 1)));
        auto *row = reinterpret_cast<quint32 *>(out.scanLine(y));
        for (int x = 0; x < dw; ++x) {
            const quint32 p[4] = {a[xs[size_t(x) * 2]], a[xs[size_t(x) * 2 + 1]], b[xs[size_t(x) * 2]],
                                  b[xs[size_t(x) * 2 + 1]]};
            // Two channels per 32-bit lane, each sum of four fits in ten bits.
            quint32 rb = 0, ga = 0;
            for (quint32 v : p) {
                rb += v & 0x00FF00FFu;
                ga += (v >> 8) & 0x00FF00FFu;
            }
            // Four times 255 is 1020, and shifting by two gives 255 again. The shift also pushes
            // the upper lane's two lowest bits into the lower lane, and the mask clears them.
            row[x] = ((rb >> 2) & 0x00FF00FFu) | (((ga >> 2) & 0x00FF00FFu) << 8);
        }
    }
}

} // namespace

FrameMonitor::FrameMonitor(FrameSource source, bool vertical, QWidget *parent)
    : QWidget(parent), source_(std::move(source)), vertical_(vertical),
      timer_(QStringLiteral("tavrixel.monitor"))
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMinimumSize(64, 36);
}

FrameMonitor::~FrameMonitor() { stop(); }

// The returned function holds the engine by reference, so the engine must outlive every monitor
// that uses it.
FrameSource FrameMonitor::engineSource(StreamEngine &engine)
{
    return [&engine](bool vertical) { return vertical ? engine.lastV() : engine.lastH(); };
}

void FrameMonitor::setVertical(bool vertical)
{
    std::lock_guard guard(lock_);
    vertical_ = vertical;
}

bool FrameMonitor::vertical() const
{
    std::lock_guard guard(lock_);
    return vertical_;
}

void FrameMonitor::start()
{
    // 1/120 s in whole milliseconds.
    timer_.start(std::chrono::nanoseconds(0), std::chrono::milliseconds(8), [this](long long) { tick(); });
}

void FrameMonitor::stop()
{
    if (!timer_.stop())
        return;
    // The scaler belongs to the worker, so it is freed there, and waitIdle lets that finish before
    // the frames are released. With shown_ empty, the first frame after a restart counts as new
    // even if it is the same one.
    timer_.post([this] { scaler_.reset(); });
    timer_.waitIdle();
    std::lock_guard guard(lock_);
    shown_.reset();
    previous_.reset();
}

void FrameMonitor::tick()
{
    bool vertical;
    QSize box;
    {
        // The values are copied so that neither the source nor the scaling runs under the lock,
        // which would hold up painting.
        std::lock_guard guard(lock_);
        if (!visible_ || !active_)
            return;
        vertical = vertical_;
        box = target_;
    }
    std::shared_ptr<const Frame> frame = source_ ? source_(vertical) : nullptr;
    bool repaint = false;
    if (frame && frame != shownFrame()) {
        // Scaling happens outside the lock: the paint keeps the old picture meanwhile.
        QImage image = scaled(*frame, fitted(QSize(frame->width(), frame->height()), box));
        std::lock_guard guard(lock_);
        previous_ = std::move(shown_);
        shown_ = std::move(frame);
        // The outgoing picture becomes the spare, whose buffer scaled can fill for the next frame.
        spare_ = std::move(picture_);
        picture_ = std::move(image);
        arrivedAt_ = clock();
        staleShown_ = 0;
        repaint = true;
    } else {
        // Nothing new: repaint only when the age on screen must change.
        std::lock_guard guard(lock_);
        if (shown_) {
            const int age = int(std::floor(clock() - arrivedAt_));
            // staleShown_ holds the age last asked to be drawn, so a frozen frame costs one
            // repaint a second instead of one per tick.
            if (age >= 1 && age != staleShown_) {
                staleShown_ = age;
                repaint = true;
            }
        }
    }
    // Widgets may be touched only on the GUI thread, so the update is queued there.
    if (repaint)
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
}

QImage FrameMonitor::scaled(const Frame &frame, QSize target)
{
    const QImage source = frame.constImage();
    // The target is empty until the view has a size; the frame is then kept at full size. The deep
    // copy leaves the picture independent of the frame's pixels.
    if (target.isEmpty() || target == source.size())
        return source.copy();
    QImage out;
    {
        std::lock_guard guard(lock_);
        // isDetached is false while a paint still holds this picture; a new image is then made, as
        // writing to the shared one would first copy all its pixels.
        if (!spare_.isNull() && spare_.size() == target && spare_.isDetached())
            out = std::move(spare_);
        spare_ = QImage();
    }
    if (out.isNull())
        out = QImage(target, QImage::Format_ARGB32_Premultiplied);
    // The fast path needs both sides to shrink; enlarging 1280 x 720 to 1920 x 1080 goes to the
    // general scaler.
    if (target.width() < source.width() && target.height() < source.height()) {
        shrinkInto(source, out);
        return out;
    }
    if (!scaler_)
        scaler_ = std::make_unique<PictureScaler>();
    scaler_->scale(source, PixelView{out.bits(), out.width(), out.height(), int(out.bytesPerLine())});
    return out;
}

std::shared_ptr<const Frame> FrameMonitor::shownFrame() const
{
    std::lock_guard guard(lock_);
    return shown_;
}

QImage FrameMonitor::picture() const
{
    std::lock_guard guard(lock_);
    return picture_;
}

int FrameMonitor::staleSeconds() const
{
    std::lock_guard guard(lock_);
    // Tested on the picture, not the frame: stop() drops the frame but leaves the picture, whose
    // age keeps growing.
    if (picture_.isNull())
        return 0;
    const int age = int(std::floor(clock() - arrivedAt_));
    return age >= 1 ? age : 0;
}

bool FrameMonitor::looking() const
{
    std::lock_guard guard(lock_);
    return active_ && visible_;
}

void FrameMonitor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // A shared copy, so the lock is not held while drawing and the worker can swap in a new
    // picture meanwhile.
    const QImage image = picture();
    if (image.isNull())
        return;
    const double dpr = devicePixelRatioF();
    const QSizeF size = QSizeF(image.size()) / dpr;
    const QRectF at((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
    if (image.size() == (at.size() * dpr).toSize())
        p.drawImage(at.topLeft(), image);
    else {
        // The widget changed size since: draw this one scaled until the next frame.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize fit = fitted(image.size(), size.toSize());
        p.drawImage(QRectF((width() - fit.width()) / 2.0, (height() - fit.height()) / 2.0, fit.width(), fit.height()),
                    image);
    }
    if (const int age = staleSeconds()) {
        p.fillRect(rect(), QColor(0, 0, 0, 150));
        QFont f = font();
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Sem imagem há %1 s").arg(age));
    }
}

void FrameMonitor::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    std::lock_guard guard(lock_);
    // Device pixels: 640 x 360 at a ratio of 2 asks for 1280 x 720. It takes effect with the next
    // new frame, as the one on screen is not scaled again.
    target_ = (QSizeF(size()) * devicePixelRatioF()).toSize();
}

void FrameMonitor::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    followWindow(*this, watchedWindow_);
    updateFlags();
    start();
}

void FrameMonitor::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateFlags();
}

void FrameMonitor::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Qt sends this event to the window itself, so this covers a monitor that is its own window;
    // eventFilter covers one inside another window.
    if (event->type() == QEvent::WindowStateChange)
        updateFlags();
}

bool FrameMonitor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == watchedWindow_ &&
        (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Hide || event->type() == QEvent::Show))
        updateFlags();
    return QWidget::eventFilter(watched, event);
}

// Runs on the GUI thread, where widget state may be read; the worker sees only the two copied
// flags.
void FrameMonitor::updateFlags()
{
    const QWidget *w = window();
    std::lock_guard guard(lock_);
    active_ = isVisible();
    visible_ = !(w && w->isMinimized());
}

} // namespace tvx
