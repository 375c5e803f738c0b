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
    if (editing_ == target)
        return;
    if (editing_)
        applyEdit();
    editBackup = currentState();
    setEditing(target);
    const double begun = mediaNow();
    const double duration = std::max(transition_, 0.4);
    renderer_->beginEdit(editSpec(target, begun, duration, renderer_->clock()), duration);
}

void AppController::applyEdit()
{
    if (!editing_)
        return;
    renderer_->applyEdit();
    setEditing(std::nullopt);
    editBackup.reset();
}

void AppController::cancelEdit()
{
    if (!editing_)
        return;
    const EditTarget target = *editing_;
    // The renderer's edit goes first, so the restoring writes reach the air directly.
    renderer_->dropEdit();
    setEditing(std::nullopt);
    const std::optional<SavedState> backup = std::move(editBackup);
    editBackup.reset();
    if (backup)
        restoreEdit(target, *backup);
}

void AppController::applyEditIfEditing(std::initializer_list<EditTarget> targets)
{
    if (editing_ && std::find(targets.begin(), targets.end(), *editing_) != targets.end())
        applyEdit();
}

void AppController::startEditTest() { renderer_->startEditTest(mediaNow()); }

void AppController::closeLiveEditForNewShow()
{
    if (!editing_ && !editBackup)
        return;
    // Neither applied nor restored: the new show's settings are what goes on
    // air, and the old show's backup must never be written into it.
    renderer_->dropEdit();
    editBackup.reset();
    setEditing(std::nullopt);
}

void AppController::restoreEdit(EditTarget target, const SavedState &backup)
{
    switch (target) {
    case EditTarget::crawl:
        setGlobal(backup.global);
        setCrawlText(backup.crawlText);
        setCrawlSpeed(backup.crawlSpeed);
        return;
    case EditTarget::clock:
        setGlobal(backup.global);
        setClockSeconds(backup.clockSeconds);
        return;
    case EditTarget::logo:
        setGlobal(backup.global);
        setLogoPath(backup.logoPath);
        return;
    case EditTarget::lowerStyle:
        setStyles(backup.styles);
        setDefaultStyleID(backup.defaultStyleID);
        // The default's own observer only saves: without this an item that
        // names no style would stay on air in the edited default's look.
        syncOnAir();
        return;
    default:
        break;
    }
    if (isChurchTarget(target)) {
        setChurch(withChurchLookFrom(church_, backup.church, target));
        return;
    }
    for (const QString &key : mediaKeys(target))
        setMedia(withKeyFrom(media_, backup.media, key));
}

} // namespace tvx
