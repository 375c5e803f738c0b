#pragma once

#include <QtGlobal>

#include <optional>

// Decides, picture by picture, whether the recordings take the programme's
// picture or give way to the streams. When the machine cannot encode every
// output in time, the audience watching now comes first: while a stream
// encoder is behind, the recorders skip pictures, and so they do while their
// own encoder holds all it may. A skipped picture keeps the previous one on
// screen longer, so a file's length stays right. A recording never goes
// longer than `longestGapMs` without a picture, so it keeps moving even when
// the streams alone are more than the machine can do.
namespace tvx {

class RecordingYield final {
public:
    static constexpr qint64 kLongestGapMs = 1000;

    // A stream encoder holding `behindAt` pictures or more is behind: one
    // being encoded and two more waiting. One waiting is no sign of a
    // machine short of time (a keyframe takes longer than other pictures).
    explicit RecordingYield(int behindAt = 3, qint64 longestGapMs = kLongestGapMs);

    // True when the recorders take the picture of engine time `ms`;
    // `streamBacklog` is the most pictures any stream encoder holds now;
    // `recorderFull`: a recorder's own encoder has no room for another.
    bool recordersTake(int streamBacklog, bool recorderFull, qint64 ms);
    // As for a recording behind: true only when skipping the picture of
    // `ms` would let the gap pass the longest (slots the time line jumps over).
    bool takesForTheGap(qint64 ms) { return recordersTake(behindAt_, true, ms); }

private:
    const int behindAt_;
    const qint64 longestGapMs_;
    std::optional<qint64> lastTakenMs_;
    std::optional<qint64> lastSeenMs_;
};

} // namespace tvx
