// The renderer's side of a live edit: the working copy, the open edit and
// the test animation, all under the renderer's lock.

#include "graphics/renderer/Renderer.h"

namespace tvx {

// While an edit is open, the draft holds the edited look and the on-air state keeps the old one,
// until applying copies the look across or dropping abandons it.
void Renderer::beginEdit(EditSpec edit, double duration)
{
    std::lock_guard guard(lock_);
    ++revision_;
    live_.draft = live_.state;
    live_.edit = std::move(edit);
    // Closing an edit leaves its test time behind, so a new edit must clear it here.
    live_.editTest.reset();
    live_.editDuration = duration;
}

void Renderer::applyEdit()
{
    std::lock_guard guard(lock_);
    ++revision_;
    // Only the look is copied: write() has already put other changes into the on-air state.
    if (live_.edit && live_.edit->freeze)
        live_.edit->freeze(live_.draft, live_.state);
    live_.edit.reset();
}

void Renderer::dropEdit()
{
    std::lock_guard guard(lock_);
    ++revision_;
    live_.edit.reset();
}

bool Renderer::editOpen() const
{
    std::lock_guard guard(lock_);
    return live_.edit.has_value();
}

void Renderer::startEditTest(double time)
{
    std::lock_guard guard(lock_);
    ++revision_;
    live_.editTest = time;
}

GraphicsState Renderer::previewState(quint64 *revision) const
{
    std::lock_guard guard(lock_);
    if (revision)
        *revision = revision_.load();
    GraphicsState copy = live_.state;
    if (live_.edit) {
        if (live_.edit->freeze)
            live_.edit->freeze(live_.draft, copy);
        // Staging follows the freeze, which could otherwise overwrite it.
        if (live_.edit->show)
            live_.edit->show(copy, live_.editTest);
    }
    return copy;
}

} // namespace tvx
