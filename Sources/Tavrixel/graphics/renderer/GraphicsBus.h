#pragma once

#include "core/MediaClock.h"
#include "graphics/Frame.h"

#include <QSize>
#include <QtGlobal>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tvx {

class Renderer;

// Shares one render of the live graphics per output size between every output
// that asks within one frame interval at 60 Hz. The lock covers only the
// cache: a render runs outside it (outputs of another size never wait for
// it), and images it meets for the first time are decoded in the background.
class GraphicsBus final {
public:
    // A frame younger than this (counted from its request) is handed out again.
    static constexpr double reuseWindow = 0.94 / 60;

    GraphicsBus(Renderer &renderer, MediaClock &clock);

    // The shared frame of that size, or null for an empty size or when no
    // memory can be had. Callers only read it, and may keep it as long as they
    // like: a new render always takes another frame from the pool.
    // `shown` is the frame the caller already has: it is never handed back,
    // so an output whose tick woke a little early still gets a new picture.
    std::shared_ptr<const Frame> frame(int width, int height, const Frame *shown = nullptr);

    static std::shared_ptr<FramePool> makePool(int width, int height);

    static quint64 key(int width, int height) { return quint64(height) | (quint64(width) << 16); }

    // Renders done so far (all sizes).
    quint64 renderCount() const;
    // The sizes asked for so far.
    std::vector<QSize> sizes() const;

private:
    std::shared_ptr<Frame> render(std::shared_ptr<FramePool> &pool, int width, int height);

    struct Cached {
        std::shared_ptr<FramePool> pool;
        std::shared_ptr<const Frame> frame;
        double time = 0;  // media-clock time the frame was requested
        bool rendering = false; // an output renders this size now; others wait for its frame
    };

    Renderer &renderer_;
    MediaClock &clock_;
    mutable std::mutex lock_;
    std::condition_variable rendered_;
    std::unordered_map<quint64, Cached> cache_;
    quint64 renders_ = 0;
};

} // namespace tvx
