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

// Wall-clock seconds since 1970; the system's when empty.
using WallSeconds = std::function<double()>;

// What staging an edited graphic in a preview state is given: the test
// start, when the edit began, the test animation's length and the clocks.
struct EditStage {
    std::optional<double> testStart;
    double begun = 0;
    double duration = 0;
    const MediaClock *clock = nullptr;
    WallSeconds wallNow;
};

// A domain's share of the live edit: the look of the targets of its page
// (`editPage`) and their staging. Each domain gives its own beside its layers
// (graphics/show/ShowLayers.h gathers them); the renderer knows only the
// lower thirds' own targets.
struct EditLook {
    QString page;
    // Copies the target's look from `source` into `target`, nothing else.
    void (*freeze)(EditTarget which, const GraphicsState &source, GraphicsState &target) = nullptr;
    // Stages the target's graphic: its layer at the test fade, sample content.
    void (*show)(EditTarget which, GraphicsState &state, const EditStage &stage) = nullptr;
};
using EditLooks = std::vector<EditLook>;

// A rotation restarts with the test; without one it runs from the edit's
// start unless it was already running.
void restartRotation(double &start, const EditStage &stage);

// The fields that make up the target's look, copied from `source` into
// `target` and nothing else; a domain's target through its look in `looks`.
void freezeEditedLook(EditTarget which, const GraphicsState &source, GraphicsState &target,
                      const EditLooks &looks = {});

// Stages the edited graphic in a preview state: its layer at the test fade,
// and for a domain's target what its look in `looks` stages. `begun` is when
// the edit began, `duration` the test animation's length.
void showEditedGraphic(EditTarget which, GraphicsState &state, std::optional<double> testStart, double begun,
                       double duration, const MediaClock &clock = MediaClock::system(),
                       const WallSeconds &wallNow = {}, const EditLooks &looks = {});

// The description of one open edit of the target: its freeze and its show.
// Captures plain values, the clock, the wall clock and the looks only; the
// show runs on the preview's own thread.
Renderer::EditSpec editSpec(EditTarget target, double begun, double duration,
                            const MediaClock &clock = MediaClock::system(), WallSeconds wallNow = {},
                            EditLooks looks = {});

} // namespace tvx
