#pragma once

#include "devices/ScreenJob.h"

namespace tvx {

class GraphicsBus;
class OutputWindow;

// Graphics for a vision mixer: the fill (and, with a key window, the alpha as
// a grey key) from the graphics bus at the render size. `opaque` turns the
// art fully opaque for a luma key over a solid colour.
class GraphicsJob final : public ScreenJob {
public:
    GraphicsJob(GraphicsBus &bus, OutputWindow *fill, OutputWindow *key, int width, int height, bool opaque);
    void tick() override;

    // The opaque-art rule on one BGRA frame: straight colours, and pixels
    // under 48 of alpha dropped to nothing, the rest fully opaque.
    static void makeOpaque(uchar *bgra, int stride, int width, int height);

private:
    std::shared_ptr<Frame> ownFrame();

    GraphicsBus &bus_;
    OutputWindow *fill_;
    OutputWindow *key_;
    int width_;
    int height_;
    bool opaque_;
    std::shared_ptr<FramePool> ownPool_;
    // Held, so the pool cannot hand the same memory back as a new frame.
    std::shared_ptr<const Frame> lastFrame_;
};

} // namespace tvx
