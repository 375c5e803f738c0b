#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace tvx {

// The device side of the headphone output: opens one output by id and pulls
// samples from `render` (frames, left, right) on its own thread until closed.
class HeadphoneSink {
public:
    using Render = std::function<void(int frames, float *left, float *right)>;

    virtual ~HeadphoneSink() = default;
    // An error text for the operator, or none when the device plays. When the
    // device goes away later the sink goes quiet (it never follows the system
    // to another output) and calls `onGone` from its own thread.
    virtual std::optional<QString> open(const QString &deviceID, Render render, std::function<void()> onGone) = 0;
    // Safe when nothing is open; `render` is not called after it returns.
    virtual void close() = 0;

    // The system's outputs through Qt Multimedia, on a thread "tavrixel.fones".
    static std::unique_ptr<HeadphoneSink> system();
};

} // namespace tvx
