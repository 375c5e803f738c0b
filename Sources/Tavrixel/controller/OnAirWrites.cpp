#include "controller/OnAirWrites.h"

#include "graphics/renderer/Renderer.h"

#include <utility>

namespace tvx {

void OnAirWrites::write(Change change)
{
    if (depth_ > 0) {
        pending_.push_back(std::move(change));
        return;
    }
    renderer_->write(change);
}

void OnAirWrites::flush()
{
    if (pending_.empty())
        return;
    // What the changes hold (a replaced match) is let go after the lock.
    const std::vector<Change> changes = std::exchange(pending_, {});
    renderer_->write([&changes](GraphicsState &s) {
        for (const Change &change : changes)
            change(s);
    });
}

} // namespace tvx
