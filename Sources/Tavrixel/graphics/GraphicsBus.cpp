/*
 * Renders the live graphics state into a frame and shares it between callers asking for the same
 * size within a short window. Each size has its own cache entry, which keeps the pool its frames
 * come from.
 */
#include "graphics/GraphicsBus.h"

#include "graphics/Renderer.h"

#include <QPainter>

namespace tvx {

GraphicsBus::GraphicsBus(Renderer &renderer, MediaClock &clock) : renderer_(renderer), clock_(clock) {}

std::shared_ptr<FramePool> GraphicsBus::makePool(int width, int height)
{
    return FramePool::make(width, height);
}

std::shared_ptr<const Frame> GraphicsBus::frame(int width, int height)
{
    if (width < 1 || height < 1)
        return nullptr;
    const quint64 k = key(width, height);
    // Held through the drawing, so callers arriving together wait and share one render instead of
    // each making their own.
    std::lock_guard guard(lock_);
    const double now = clock_.now();
    auto it = cache_.find(k);
    if (it != cache_.end() && it->second.frame && now - it->second.time < reuseWindow)
        return it->second.frame;

    std::shared_ptr<FramePool> pool = it != cache_.end() ? it->second.pool : nullptr;
    if (!pool)
        pool = makePool(width, height);
    if (!pool)
        return nullptr;
    std::shared_ptr<Frame> fresh = pool->take();
    if (!fresh)
        return nullptr;

    // The outputs always show the live state, never an edit's preview.
    const GraphicsState state = renderer_.snapshot();
    // A pooled frame still holds its last picture, and drawing blends over what is there.
    fresh->clear();
    {
        QImage image = fresh->image();
        QPainter painter(&image);
        if (painter.isActive())
            renderer_.draw(painter, width, height, state, clock_.now());
    }
    // The replaced frame lives on for whoever still holds it.
    cache_[k] = Cached{pool, fresh, now};
    ++renders_;
    return fresh;
}

quint64 GraphicsBus::renderCount() const
{
    std::lock_guard guard(lock_);
    return renders_;
}

} // namespace tvx
