/*
 * Gives the live edit its media share as two functions under the name "media". One copies the
 * edited look from a source state into a target state; the other puts a test fade on the same part
 * and restarts its image rotation. Both switch on the edit target and leave the state as it is for
 * any other target.
 */
#include "media/drawing/MediaEditLook.h"

#include "graphics/renderer/GraphicsState.h"
#include "media/MediaGraphics.h"

namespace tvx {

namespace {

void freeze(EditTarget which, const GraphicsState &source, GraphicsState &target)
{
    const MediaGraphics &from = source.part<MediaGraphics>();
    switch (which) {
    case EditTarget::sponsors: {
        // The fade and the rotation's start are not part of the look, so they stay the target's
        // own.
        MediaGraphics &into = target.edit<MediaGraphics>();
        into.sponsorPaths = from.sponsorPaths;
        into.sponsorSeconds = from.sponsorSeconds;
        into.sponsorPlacement = from.sponsorPlacement;
        into.sponsorLabel = from.sponsorLabel;
        into.sponsorStyle = from.sponsorStyle;
        break;
    }
    case EditTarget::lframe:
        target.edit<MediaGraphics>().l = from.l;
        break;
    default:
        break;
    }
}

void show(EditTarget which, GraphicsState &state, const EditStage &stage)
{
    const Fade test = editTestFade(stage.testStart, stage.duration);
    switch (which) {
    case EditTarget::sponsors:
        state.edit<MediaGraphics>().sponsors = test;
        restartRotation(state.edit<MediaGraphics>().sponsorStart, stage);
        break;
    case EditTarget::lframe:
        state.edit<MediaGraphics>().lframe = test;
        restartRotation(state.edit<MediaGraphics>().lStart, stage);
        break;
    default:
        break;
    }
}

} // namespace

EditLook mediaEditLook() { return {QStringLiteral("media"), freeze, show}; }

} // namespace tvx
