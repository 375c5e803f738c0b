#include "devices/PicturePool.h"

namespace tvx {

namespace {
constexpr size_t kMaxPictures = 6;
}

PicturePool::Picture PicturePool::take(int width, int height)
{
    if (width != width_ || height != height_) {
        pictures_.clear();
        width_ = width;
        height_ = height;
    }
    // bits() is taken while the pool holds the only reference, so it never copies.
    for (QImage &picture : pictures_)
        if (picture.isDetached()) {
            uchar *bits = picture.bits(); // before the caller's copy exists
            return {picture, bits, picture.bytesPerLine()};
        }
    QImage picture(width, height, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull())
        return {};
    uchar *bits = picture.bits();
    if (pictures_.size() < kMaxPictures)
        pictures_.push_back(picture);
    return {picture, bits, picture.bytesPerLine()};
}

} // namespace tvx
