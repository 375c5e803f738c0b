// Live editing in the studio preview: the edited look stays off air until it
// is applied in one step, or comes back from the backup on cancel.

#include "controller/AppController.h"

#include "graphics/EditTarget.h"
#include "graphics/Renderer.h"

#include <algorithm>

namespace tvx {

namespace {

// The keys of the media settings document that make up a target's look,
// restored one by one on cancel.
QStringList mediaKeys(EditTarget target)
{
    switch (target) {
    case EditTarget::sponsors:
        return {"sponsors", "sponsorSeconds", "sponsorPlacement", "sponsorLabel", "sponsorStyle"};
    case EditTarget::lframe:
        return {"lframe"};
    default:
        return {};
    }
}

// `current` with the target's look as it is in `from`.
ChurchSettings withChurchLookFrom(ChurchSettings current, const ChurchSettings &from, EditTarget target)
{
    current.theme = from.theme;
    switch (target) {
    case EditTarget::verse:
        current.versePlacement = from.versePlacement;
        break;
    case EditTarget::announce:
        current.announcements = from.announcements;
        current.announceSeconds = from.announceSeconds;
        current.announcePlacement = from.announcePlacement;
        break;
    case EditTarget::countdown:
        current.countdown = from.countdown;
        break;
    case EditTarget::offering:
        current.offering = from.offering;
        break;
    default:
        current.lyrics = from.lyrics;
        break;
    }
    return current;
}

bool isChurchTarget(EditTarget t)
{
    return editPage(t) == QLatin1String("church");
}

// `document` with `key` as it is in `from` (absent there: absent here too).
QJsonObject withKeyFrom(QJsonObject document, const QJsonObject &from, const QString &key)
{
    if (from.contains(key))
        document.insert(key, from.value(key));
    else
        document.remove(key);
    return document;
}

} // namespace

void AppController::beginEdit(EditTarget target)
{
    if (liveEdit_.editing() == target)
        return;
    if (liveEdit_.editing())
        applyEdit();
    editBackup_ = currentState();
    liveEdit_.setEditing(target);
    const double begun = mediaNow();
    const double duration = std::max(lowerThirds_.transition(), 0.4);
    renderer_->beginEdit(editSpec(target, begun, duration, renderer_->clock()), duration);
}

void AppController::applyEdit()
{
    if (!liveEdit_.editing())
        return;
    renderer_->applyEdit();
    liveEdit_.setEditing(std::nullopt);
    editBackup_.reset();
}

void AppController::cancelEdit()
{
    if (!liveEdit_.editing())
        return;
    const EditTarget target = *liveEdit_.editing();
    // The renderer's edit goes first, so the restoring writes reach the air directly.
    renderer_->dropEdit();
    liveEdit_.setEditing(std::nullopt);
    const std::optional<SavedState> backup = std::move(editBackup_);
    editBackup_.reset();
    if (backup)
        restoreEdit(target, *backup);
}

void AppController::applyEditIfEditing(std::initializer_list<EditTarget> targets)
{
    if (liveEdit_.editing() && std::find(targets.begin(), targets.end(), *liveEdit_.editing()) != targets.end())
        applyEdit();
}

void AppController::startEditTest() { renderer_->startEditTest(mediaNow()); }

void AppController::closeLiveEditForNewShow()
{
    if (!liveEdit_.editing() && !editBackup_)
        return;
    // Neither applied nor restored: the new show's settings are what goes on
    // air, and the old show's backup must never be written into it.
    renderer_->dropEdit();
    editBackup_.reset();
    liveEdit_.setEditing(std::nullopt);
}

void AppController::restoreEdit(EditTarget target, const SavedState &backup)
{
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
        break;
    }
    if (isChurchTarget(target)) {
        church().setSettings(withChurchLookFrom(church().settings(), backup.church, target));
        return;
    }
    for (const QString &key : mediaKeys(target))
        media().setSettings(MediaSettings::fromJson(withKeyFrom(media().settings().toJson(), backup.media, key)));
}

} // namespace tvx
