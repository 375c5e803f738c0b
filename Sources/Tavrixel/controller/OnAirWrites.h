#pragma once

#include <functional>
#include <vector>

namespace tvx {

class Renderer;
struct GraphicsState;

// One operator action, one renderer write: while a Batch lives the writes
// wait, and the outermost batch's end hands them all to the renderer at once,
// so no frame shows part of an action. Outside a batch a write goes at once.
class OnAirWrites final {
public:
    using Change = std::function<void(GraphicsState &)>;

    explicit OnAirWrites(Renderer *renderer) : renderer_(renderer) {}
    OnAirWrites(const OnAirWrites &) = delete;
    OnAirWrites &operator=(const OnAirWrites &) = delete;

    void write(Change change);
    // Sends what waits now, even inside a batch: an edit about to be applied
    // must hold what the action changed so far.
    void flush();

    class Batch final {
    public:
        explicit Batch(OnAirWrites &writes) : writes_(writes) { ++writes_.depth_; }
        ~Batch()
        {
            if (--writes_.depth_ == 0)
                writes_.flush();
        }
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        OnAirWrites &writes_;
    };

private:
    Renderer *renderer_;
    std::vector<Change> pending_;
    int depth_ = 0;
};

} // namespace tvx
