// The 9:16 version: a background (colour, optional image, cached), the
// programme scaled to a share of the width at a chosen height, and an overlay
// image over everything.
#include "streaming/StreamEngine.h"

#include "graphics/Frame.h"
#include "graphics/renderer/Renderer.h"
#include "streaming/PictureOps.h"
#include "streaming/PictureScaler.h"

#include <QPainter>

#include <charconv>
#include <cmath>
#include <cstring>

namespace tvx {

namespace {

// The shortest text that reads back as the same double, always with a point.
QString shortest(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    QString s = QString::fromLatin1(text, int(result.ptr - text));
    if (!s.contains('.') && !s.contains('e') && !s.contains("inf") && !s.contains("nan"))
        s += QStringLiteral(".0");
    return s;
}

} // namespace

std::shared_ptr<Frame> StreamEngine::composeVertical(const Frame &frame, const VideoConfig &config)
{
    const VerticalSettings &vs = config.vertical;
    const int W = int(std::clamp<qint64>(vs.width, 16, 16384));
    const int H = int(std::clamp<qint64>(vs.height, 16, 16384));
    std::shared_ptr<Frame> out = makeBuffer(vPool_, W, H);
    if (!out)
        return nullptr;
    const int R = out->bytesPerLine();
    // The tick never reads a file: a picture not decoded yet is drawn absent
    // until the renderer's decoder has it. The controller decodes a newly
    // chosen one before publishing it.
    const Renderer::DecodeInBackground decodeLater;
    const QImage image = renderer_.image(vs.bgImagePath);
    // Keyed by the decoded picture itself: a file read again (chosen anew
    // under the same name) is a new picture.
    const QString key = QStringLiteral("%1x%2|%3|%4|%5,%6,%7")
                            .arg(W)
                            .arg(H)
                            .arg(R)
                            .arg(image.cacheKey())
                            .arg(shortest(vs.bgColor.r), shortest(vs.bgColor.g), shortest(vs.bgColor.b));
    if (key != vBackgroundKey_ || vBackground_.size() != size_t(R) * size_t(H)) {
        vBackground_.assign(size_t(R) * size_t(H), 0);
        QImage canvas(vBackground_.data(), W, H, R, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&canvas);
        if (painter.isActive()) {
            painter.fillRect(QRectF(0, 0, W, H), QColor::fromRgbF(float(std::clamp(vs.bgColor.r, 0.0, 1.0)),
                                                                  float(std::clamp(vs.bgColor.g, 0.0, 1.0)),
                                                                  float(std::clamp(vs.bgColor.b, 0.0, 1.0)), 1.0f));
            if (!image.isNull()) {
                const double a = double(image.width()) / std::max(image.height(), 1);
                const QSizeF drawn = W / a < H ? QSizeF(a * H, H) : QSizeF(W, W / a);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(QRectF((W - drawn.width()) / 2, (H - drawn.height()) / 2, drawn.width(), drawn.height()),
                                  image);
            }
        }
        vBackgroundKey_ = key;
    }
    std::memcpy(out->bits(), vBackground_.data(), vBackground_.size());

    const double sw = frame.width(), sh = frame.height();
    const double s = std::max(vs.videoScale, 0.2);
    const double dw = s * W;
    const double dh = dw * sh / std::max(sw, 1.0);
    const double x = (W - dw) / 2;
    const double y = vs.videoY * H - dh / 2;
    const QRectF visible = QRectF(x, y, dw, dh).intersected(QRectF(0, 0, W, H));
    if (std::isfinite(y) && visible.isValid()) {
        const int vx0 = int(std::floor(visible.left())), vy0 = int(std::floor(visible.top()));
        const int vx1 = int(std::ceil(visible.right())), vy1 = int(std::ceil(visible.bottom()));
        if (vx1 - vx0 >= 2 && vy1 - vy0 >= 2) {
            const PixelView view{out->bits() + std::ptrdiff_t(vy0) * R + std::ptrdiff_t(vx0) * 4, vx1 - vx0, vy1 - vy0, R};
            const QRectF source((vx0 - x) / dw * sw, (vy0 - y) / dh * sh, (vx1 - vx0) / dw * sw, (vy1 - vy0) / dh * sh);
            const QImage programme = frame.constImage();
            inStripes(view.height, [&](StripeScalers &scalers, int first, int end) {
                scalers.programme.scale(programme, view, source, {first, end});
            });
        }
    }

    const QImage overlay = renderer_.image(vs.overlayImagePath);
    if (!overlay.isNull()) {
        QImage canvas = out->image();
        QPainter painter(&canvas);
        if (painter.isActive()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(0, 0, W, H), overlay);
        }
    }
    return out;
}

} // namespace tvx
