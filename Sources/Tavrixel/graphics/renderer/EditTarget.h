#pragma once

#include "core/MediaClock.h"
#include "graphics/renderer/Renderer.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace tvx {

// The graphics whose look can be edited live in the studio preview.
enum class EditTarget {
    crawl,
    clock,
    logo,
    lowerStyle,
    verse,
    announce,
    countdown,
    offering,
    lyrics,
    churchLook,
    sponsors,
    lframe,
};

// Every target, in menu order.
const std::vector<EditTarget> &allEditTargets();

// The stored value, which is also the target's identity.
QString storedValue(EditTarget target);
std::optional<EditTarget> editTargetFromStoredValue(const QString &text);

// The name shown to the operator ("Letreiro", "Estilo de tarja", ...).
QString label(EditTarget target);

// The page of the main window whose edit menu offers the target.
QString editPage(EditTarget target);

// The layer fade of the staged graphic: fully shown and still without a test
// start; from 0 to 1 from the test start over max(duration, 0.1) s with one.
Fade editTestFade(std::optional<double> testStart, double duration);

// The fields that make up the target's look, copied from `source` into
// `target` and nothing else.
void freezeEditedLook(EditTarget which, const GraphicsState &source, GraphicsState &target);

// Wall-clock seconds since 1970; the system's when empty.
using WallSeconds = std::function<double()>;

// The texts a preview shows in place of an empty lyric or verse. They live in
// preview states only.
QString sampleLyric();
QString sampleVerseReference();
QString sampleVerseText();

// Stages the edited graphic in a preview state: its layer at the test fade,
// a sample text where it has none, a countdown that has not ended, and the
// rotations restarted by a test. `begun` is when the edit began, `duration`
// the test animation's length.
void showEditedGraphic(EditTarget which, GraphicsState &state, std::optional<double> testStart, double begun,
                       double duration, const MediaClock &clock = MediaClock::system(),
                       const WallSeconds &wallNow = {});

// The description of one open edit of the target: its freeze and its show.
// Captures plain values, the clock and the wall clock only; the show runs on
// the preview's own thread.
Renderer::EditSpec editSpec(EditTarget target, double begun, double duration,
                            const MediaClock &clock = MediaClock::system(), WallSeconds wallNow = {});

} // namespace tvx
