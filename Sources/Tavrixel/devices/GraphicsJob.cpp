/*
 * Feeds the fill window, and the key window if there is one, from the graphics bus. Each tick asks
 * the bus for a frame and stops early when it is the one already shown. Otherwise the frame is
 * wrapped as the fill, or copied and made opaque first, and its alpha is drawn as grey into a
 * separate frame for the key.
 */
#include "devices/GraphicsJob.h"

#include "devices/OutputWindow.h"
#include "graphics/OutputConversion.h"
#include "graphics/renderer/GraphicsBus.h"

namespace tvx {

QImage pictureOf(std::shared_ptr<const Frame> frame)
{
    if (!frame)
        return {};
    // QImage does not copy these pixels, so a heap-held reference keeps the frame alive until the
    // last copy of the image runs the cleanup function.
    auto *keep = new std::shared_ptr<const Frame>(std::move(frame));
    const Frame &f = **keep;
    return QImage(
        f.bits(), f.width(), f.height(), f.bytesPerLine(), QImage::Format_ARGB32_Premultiplied,
        [](void *held) { delete static_cast<std::shared_ptr<const Frame> *>(held); }, keep);
}

GraphicsJob::GraphicsJob(GraphicsBus &bus, OutputWindow *fill, OutputWindow *key, int width, int height, bool opaque)
    : bus_(bus), fill_(fill), key_(key), width_(width), height_(height), opaque_(opaque)
{
}

std::shared_ptr<Frame> GraphicsJob::ownFrame()
{
    if (!ownPool_)
        ownPool_ = GraphicsBus::makePool(width_, height_);
    return ownPool_ ? ownPool_->take() : nullptr;
}

void GraphicsJob::makeOpaque(uchar *bgra, int stride, int width, int height)
{
    // Must come first: white at alpha 128 is stored as 128 per colour and would turn grey if only
    // its alpha were raised.
    conversion::unpremultiply(bgra, stride, width, height);
    for (int y = 0; y < height; ++y) {
        auto *px = reinterpret_cast<quint32 *>(bgra + size_t(y) * size_t(stride));
        for (int x = 0; x < width; ++x)
            px[x] = (px[x] >> 24) >= 48 ? (px[x] | 0xff000000u) : 0u;
    }
}

void GraphicsJob::tick()
{
    const std::shared_ptr<const Frame> frame = bus_.frame(width_, height_, lastFrame_.get());
    if (!frame || frame == lastFrame_)
        return;  // nothing new: the windows keep their pictures
    lastFrame_ = frame;

    QImage fill;
    if (!opaque_) {
        fill = pictureOf(frame);
    } else if (auto own = ownFrame()) {
        // The bus frame is const and may have other readers, so the change is made on a copy.
        conversion::copyRows(frame->bits(), frame->bytesPerLine(), own->bits(), own->bytesPerLine(), height_);
        makeOpaque(own->bits(), own->bytesPerLine(), width_, height_);
        fill = pictureOf(std::move(own));
    }
    QImage key;
    if (key_) {
        if (auto own = ownFrame()) {
            conversion::alphaToLuma(frame->bits(), frame->bytesPerLine(), own->bits(), own->bytesPerLine(), width_,
                                    height_);
            key = pictureOf(std::move(own));
        }
    }
    // Where ownFrame() had nothing to give, the window receives a null image.
    fill_->setPicture(fill);
    if (key_)
        key_->setPicture(key);
}

} // namespace tvx
