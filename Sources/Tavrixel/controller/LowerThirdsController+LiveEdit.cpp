// Live editing in the studio preview: the edited look stays off air until it
// is applied in one step, or comes back from the backup on cancel.

#include "controller/LowerThirdsController.h"

#include "graphics/renderer/EditTarget.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/show/ShowLayers.h"

#include <algorithm>

namespace tvx {

void LowerThirdsController::beginEdit(EditTarget target)
{
    if (liveEdit_.editing() == target)
        return;
    if (liveEdit_.editing())
        applyEdit();
    editBackup_ = show_.current();
    liveEdit_.setEditing(target);
    const double begun = services_.mediaNow();
    const double duration = std::max(lowerThirds_.transition(), 0.4);
    renderer_.beginEdit(editSpec(target, begun, duration, renderer_.clock(), services_.wallNow, showEditLooks()),
                        duration);
}

void LowerThirdsController::applyEdit()
{
    if (!liveEdit_.editing())
        return;
    renderer_.applyEdit();
    liveEdit_.setEditing(std::nullopt);
    editBackup_.reset();
}

void LowerThirdsController::cancelEdit()
{
    if (!liveEdit_.editing())
        return;
    const EditTarget target = *liveEdit_.editing();
    // The renderer's edit goes first, so the restoring writes reach the air directly.
    renderer_.dropEdit();
    liveEdit_.setEditing(std::nullopt);
    const std::optional<SavedState> backup = std::move(editBackup_);
    editBackup_.reset();
    if (backup)
        restoreEdit(target, *backup);
}

void LowerThirdsController::applyEditIfEditing(std::initializer_list<EditTarget> targets)
{
    if (liveEdit_.editing() && std::find(targets.begin(), targets.end(), *liveEdit_.editing()) != targets.end())
        applyEdit();
}

void LowerThirdsController::startEditTest() { renderer_.startEditTest(services_.mediaNow()); }

void LowerThirdsController::closeLiveEditForNewShow()
{
    if (!liveEdit_.editing() && !editBackup_)
        return;
    // Neither applied nor restored: the new show's settings are what goes on
    // air, and the old show's backup must never be written into it.
    renderer_.dropEdit();
    editBackup_.reset();
    liveEdit_.setEditing(std::nullopt);
}

void LowerThirdsController::restoreEdit(EditTarget target, const SavedState &backup)
{
    const Batch batch(writes_);
    switch (target) {
    case EditTarget::crawl:
        layers_.setGlobal(backup.global);
        layers_.setCrawlText(backup.crawlText);
        layers_.setCrawlSpeed(backup.crawlSpeed);
        return;
    case EditTarget::clock:
        layers_.setGlobal(backup.global);
        layers_.setClockSeconds(backup.clockSeconds);
        return;
    case EditTarget::logo:
        layers_.setGlobal(backup.global);
        layers_.setLogoPath(backup.logoPath);
        return;
    case EditTarget::lowerStyle:
        lowerThirds_.setStyles(backup.styles);
        lowerThirds_.setDefaultStyleID(backup.defaultStyleID);
        // The default's own observer only saves: without this an item that
        // names no style would stay on air in the edited default's look.
        syncOnAir();
        return;
    default:
        // Another domain's graphic: that domain's look comes back.
        show_.restoreLook(target, backup);
        return;
    }
}

} // namespace tvx
