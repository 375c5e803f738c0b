#pragma once

#include "audio/AudioFileDecoder.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tvx {

class PulledOutput;
class SteadyTicker;

// Plays short files (the goal sound, the intro) on the system's default
// output; overlapping plays are mixed. Everything it plays is also copied
// into the audio router as "media:vinhetas", so the jingles reach the
// programme through the mixer channel that takes that key. Without a usable
// output device it keeps time on its own, so the programme still gets them.
class SoundBoard final {
public:
    enum class Clock { device, manual }; // manual: the caller calls render (tests)

    explicit SoundBoard(Clock clock = Clock::device);
    ~SoundBoard();
    SoundBoard(const SoundBoard &) = delete;
    SoundBoard &operator=(const SoundBoard &) = delete;

    // No path or an empty one plays nothing. An error naming the file, or none.
    std::optional<QString> play(const std::optional<QString> &path, double volume);
    void stopAll();
    // Silences it and ends its clock thread; a later play starts them again.
    void stop();
    int playing() const;

    // The next `frames` samples of every playing jingle, summed at 48 kHz,
    // also pushed to the router.
    void render(int frames, float *left, float *right);

private:
    struct Voice {
        std::shared_ptr<const DecodedAudio> sound;
        size_t position = 0;
        float volume = 1;
    };
    void startClock();

    Clock clock_;
    std::unique_ptr<PulledOutput> output_;
    std::unique_ptr<SteadyTicker> steady_;
    bool started_ = false;

    mutable std::mutex lock_; // guards voices_
    std::vector<Voice> voices_;
};

} // namespace tvx
