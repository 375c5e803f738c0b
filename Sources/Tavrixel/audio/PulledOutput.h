#pragma once

#include <QAudioDevice>
#include <QAudioFormat>
#include <QString>
#include <QThread>

#include <functional>
#include <optional>

class QAudioSink;

namespace tvx {

class RenderDevice;

// One Qt audio output at 48 kHz stereo float that takes its samples from a
// render callback as fast as the device plays them, on a thread of its own
// (so a busy main thread never starves it).
class PulledOutput final {
public:
    using Render = std::function<void(int frames, float *left, float *right)>;

    explicit PulledOutput(const QString &threadName);
    ~PulledOutput();
    PulledOutput(const PulledOutput &) = delete;
    PulledOutput &operator=(const PulledOutput &) = delete;

    // Plays on `device`; the reason in words for the operator when it cannot, else none.
    // Should the device leave the system's list, the output goes quiet at once
    // and `onGone` runs on the output's thread (the sound server would
    // otherwise carry the stream on to its default output).
    std::optional<QString> open(const QAudioDevice &device, Render render, std::function<void()> onGone = {});
    void close();
    bool isOpen() const { return sink_ != nullptr; }

    static constexpr int kRate = 48000;
    static QAudioFormat format();

private:
    QThread thread_;
    QObject *anchor_ = nullptr; // lives on thread_, to run work there
    QAudioSink *sink_ = nullptr;
    RenderDevice *device_ = nullptr;
};

} // namespace tvx
