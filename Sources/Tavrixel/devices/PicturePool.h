#pragma once

#include <QImage>

#include <vector>

// BGRA pictures of one size for a feed's capture thread. A picture is handed
// out again only once nobody else holds it (no slot, no reader), so a reader's
// copy never changes under it. Remade when the size changes.
namespace tvx {

class PicturePool final {
public:
    struct Picture {
        QImage image; // null when none can be had
        uchar *bits = nullptr;
        qsizetype bytesPerLine = 0;
    };
    // A picture of that size that nobody but the pool and the caller holds,
    // with its pixels writable without a copy.
    Picture take(int width, int height);

private:
    std::vector<QImage> pictures_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace tvx
