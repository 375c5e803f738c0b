#pragma once

#include <QtGlobal>

#include <optional>

// Decides, picture by picture, whether the recordings take the programme's
// picture or give way to the streams. When the machine cannot encode every
// output in time, the audience watching now comes first: while a stream
// encoder is behind, the recorders skip pictures. A skipped picture keeps the
// previous one on screen longer, so a file's length stays right. A recording
// never skips for longer than `longestGapMs`, so it keeps moving even when
// the streams alone are more than the machine can do.
namespace tvx {

class RecordingYield final {
public:
    // A stream encoder holding `behindAt` pictures or more is behind: one
    // being encoded and at least one more waiting.
    explicit RecordingYield(int behindAt = 2, qint64 longestGapMs = 1000);

    // True when the recorders take the picture of engine time `ms`;
    // `streamBacklog` is the most pictures any stream encoder holds now.
    bool recordersTake(int streamBacklog, qint64 ms);

private:
    const int behindAt_;
    const qint64 longestGapMs_;
    std::optional<qint64> lastTakenMs_;
};

} // namespace tvx
