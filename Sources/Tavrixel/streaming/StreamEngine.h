#pragma once

#include <functional>

namespace tvx {

class Renderer;
struct StreamSettings;

// Composes the programme and feeds the encoders, publishers and recorders.
// Only the controls the controller uses exist so far; none of them has
// anything running to act on.
class StreamEngine final {
public:
    explicit StreamEngine(Renderer &renderer);

    void applySettings(const StreamSettings &settings);
    // Stops every publisher.
    void stopOutputs();
    // Finishes the running recordings; `done` is called on any thread once
    // every file is complete.
    void finishRecordings(std::function<void()> done);
    void stopTimers();
    void closeAllFeeds();

private:
    Renderer &renderer_;
};

} // namespace tvx
