#pragma once

#include <QImage>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

// A source for trying the programme without a camera: a moving pattern with
// its frame number written on it, fed into a frame slot at a frame rate, and
// a 1 kHz tone fed into the mixer under a source key.
namespace tvx {

class AudioMixer;
class FrameSlot;

class TestSource final {
public:
    // `mixer` may be null (no tone); it must outlive the source.
    TestSource(int width, int height, int fps, AudioMixer *mixer, QString audioKey);
    ~TestSource(); // stops
    TestSource(const TestSource &) = delete;
    TestSource &operator=(const TestSource &) = delete;

    std::shared_ptr<FrameSlot> slot() const { return slot_; }
    void start();
    void stop();

    // The picture with frame number `index`.
    static QImage picture(int width, int height, quint64 index);
    // Tone level (peak, linear).
    static constexpr float kLevel = 0.25f;

private:
    void run();

    const int width_, height_, fps_;
    AudioMixer *mixer_;
    const QString audioKey_;
    std::shared_ptr<FrameSlot> slot_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace tvx
