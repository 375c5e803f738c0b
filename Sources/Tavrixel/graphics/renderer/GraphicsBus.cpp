/*
 * Hands out rendered frames by output size, so that outputs asking at nearly the same moment share
 * one render. A request first tries the cached frame, waits if its size is already being rendered,
 * and otherwise renders with the lock released and publishes the result. The rendering flag,
 * changed only under the lock, keeps two threads from rendering the same size at once.
 */
#include "graphics/renderer/GraphicsBus.h"

#include "graphics/renderer/Renderer.h"

#include <QPainter>

namespace tvx {

GraphicsBus::GraphicsBus(Renderer &renderer, MediaClock &clock) : renderer_(renderer), clock_(clock) {}

std::shared_ptr<FramePool> GraphicsBus::makePool(int width, int height)
{
    return FramePool::make(width, height);
}

std::shared_ptr<const Frame> GraphicsBus::frame(int width, int height, const Frame *shown)
{
    if (width < 1 || height < 1)
        return nullptr;
    const quint64 k = key(width, height);
    std::unique_lock guard(lock_);
    double now = clock_.now();
    for (;;) {
        const Cached &cached = cache_[k];
        if (cached.frame && cached.frame.get() != shown && now - cached.time < reuseWindow)
            return cached.frame;
        if (!cached.rendering)
            break;
        // Another output of this size is rendering: its frame serves us too.
        rendered_.wait(guard);
        now = clock_.now();
    }
    cache_[k].rendering = true;
    // Copied out so that the render can create the pool through its reference without touching the
    // cache unlocked.
    std::shared_ptr<FramePool> pool = cache_[k].pool;
    guard.unlock();

    std::shared_ptr<Frame> fresh = render(pool, width, height);

    guard.lock();
    Cached &done = cache_[k];
    done.rendering = false;
    done.pool = pool;
    if (fresh) {
        done.frame = fresh;
        // The time read before the render, so a slow render already counts towards the frame's
        // age.
        done.time = now;
        ++renders_;
    }
    // Waiters wake after a failed render too, and one of them then tries itself.
    rendered_.notify_all();
    return fresh;
}

std::shared_ptr<Frame> GraphicsBus::render(std::shared_ptr<FramePool> &pool, int width, int height)
{
    if (!pool)
        pool = makePool(width, height);
    if (!pool)
        return nullptr;
    std::shared_ptr<Frame> fresh = pool->take();
    if (!fresh)
        return nullptr;
    // The outputs always show the live state, never an edit's preview.
    const GraphicsState state = renderer_.snapshot();
    fresh->clear();
    QImage image = fresh->image();
    QPainter painter(&image);
    if (painter.isActive()) {
        const Renderer::DecodeInBackground decodeLater;
        renderer_.draw(painter, width, height, state, clock_.now());
    }
    return fresh;
}

quint64 GraphicsBus::renderCount() const
{
    std::lock_guard guard(lock_);
    return renders_;
}

std::vector<QSize> GraphicsBus::sizes() const
{
    std::lock_guard guard(lock_);
    std::vector<QSize> all;
    for (const auto &[key, cached] : cache_)
        all.push_back(QSize(int(key >> 16), int(key & 0xffff)));
    return all;
}

} // namespace tvx
