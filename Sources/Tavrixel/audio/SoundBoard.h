#pragma once

#include "audio/AudioFileDecoder.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tvx {

class PulledOutput;
class SerialWorker;
class SteadyTicker;

// Plays short files (the goal sound, the intro) on the system's default
// output; overlapping plays are mixed. Everything it plays is also copied
// into the audio router as "media:vinhetas", so the jingles reach the
// programme through the mixer channel that takes that key. Without a usable
// output device it keeps time on its own, so the programme still gets them.
//
// A file is decoded once, on the board's own thread ("tavrixel.sons"), and
// kept decoded: nobody who plays waits for a decode. A play asked for before
// its file is decoded starts when the decode ends, late. Called on one
// thread, the owner's; `render` runs on the clock's.
class SoundBoard final {
public:
    enum class Clock { device, manual }; // manual: the caller calls render (tests)

    explicit SoundBoard(Clock clock = Clock::device);
    ~SoundBoard();
    SoundBoard(const SoundBoard &) = delete;
    SoundBoard &operator=(const SoundBoard &) = delete;

    // Where a play that waited for its decode learns that the file cannot be
    // played (the same words `play` returns); called on the decoding thread.
    void setProblemHandler(std::function<void(const QString &message)> handler);
    // Starts decoding a file not kept yet; an empty path does nothing.
    void prepare(const QString &path);
    // Lets go of a kept file (chosen no more, or to be read again).
    void release(const QString &path);
    // True once the file is decoded, or known not to be playable.
    bool ready(const QString &path) const;

    // No path or an empty one plays nothing. The error naming a file known
    // not to be playable, or none (a file still decoding plays when it is).
    std::optional<QString> play(const std::optional<QString> &path, double volume);
    // Every voice playing, and every play still waiting for its decode.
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
    // One file asked for: decoding while it has neither a sound nor an error.
    struct Kept {
        std::shared_ptr<const DecodedAudio> sound;
        std::optional<QString> error;
        quint64 serial = 0;  // the decode that fills it
    };
    struct Waiting {
        QString path;
        float volume = 1;
    };
    void startClock();
    void decode(const QString &path, quint64 serial);

    Clock clock_;
    std::unique_ptr<PulledOutput> output_;
    std::unique_ptr<SteadyTicker> steady_;
    bool started_ = false;
    std::unique_ptr<SerialWorker> decoder_;  // made on the first decode
    quint64 decodes_ = 0;

    mutable std::mutex lock_; // guards the fields below
    std::vector<Voice> voices_;
    std::map<QString, Kept> kept_;
    std::vector<Waiting> waiting_;
    std::function<void(const QString &message)> problems_;
};

} // namespace tvx
