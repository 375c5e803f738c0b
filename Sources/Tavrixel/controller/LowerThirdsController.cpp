// Lower-third and layer operations: take, out, automatic out, auto-advance,
// rundown and style-list edits, the crawl, logo and clock switches, and this
// domain's part of clearing every graphic at once.

#include "controller/LowerThirdsController.h"

#include "core/Scheduler.h"
#include "graphics/renderer/EditTarget.h"
#include "graphics/renderer/Renderer.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

// Delays come from operator settings; a bad number must never reach a timer.
double delaySeconds(double s) { return std::isfinite(s) ? std::max(s, 0.0) : 0.0; }

// Finds an id's position in the rundown or the style list. None covers both no id and an id no
// longer in the list; if an id occurs twice, the first one wins.
template <typename List>
std::optional<int> indexOf(const List &list, const std::optional<QUuid> &id)
{
    if (!id)
        return std::nullopt;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == *id)
            return int(i);
    return std::nullopt;
}

} // namespace

LowerThirdsController::LowerThirdsController(const DomainServices &services, ShowAccess show, QObject *parent)
    : QObject(parent), services_(services), show_(std::move(show)), renderer_(*services.renderer),
      writes_(services.renderer), remoteActions_(makeRemoteActions())
{
    // The state objects only announce their writes; these connections carry them to the renderer
    // and the save. Any code that writes the state therefore gets both without calling this
    // controller.
    connect(&lowerThirds_, &LowerThirdsState::onAirChanged, this, &LowerThirdsController::syncOnAir);
    connect(&layers_, &LayersState::lookChanged, this, &LowerThirdsController::writeLook);
    connect(&layers_, &LayersState::imageChosen, this, [this](const QString &path) { renderer_.reloadImage(path); });
    connect(&lowerThirds_, &LowerThirdsState::saveRequested, this, [this] { services_.save(); });
    connect(&layers_, &LayersState::saveRequested, this, [this] { services_.save(); });
}

LowerThirdsController::~LowerThirdsController() = default;

void LowerThirdsController::reloadImage(const QString &path) { renderer_.reloadImage(path); }

// Sends all five look values whichever one changed. They are captured by value because inside a
// batch the write runs later, when the operation ends.
void LowerThirdsController::writeLook()
{
    writes_.write([text = layers_.crawlText(), speed = layers_.crawlSpeed(), logo = layers_.logoPath(),
                   seconds = layers_.clockSeconds(), global = layers_.global()](GraphicsState &s) {
        s.crawlText = text;
        s.crawlSpeed = speed;
        s.logoPath = logo;
        s.clockSeconds = seconds;
        s.global = global;
    });
}

// ---- the saved state ----------------------------------------------------------

void LowerThirdsController::saveInto(SavedState &s) const
{
    // The selection, the item on air and the crawl, logo and clock switches are not stored: they
    // belong to the running show, not to its saved settings.
    s.rundown = lowerThirds_.rundown();
    s.styles = lowerThirds_.styles();
    s.defaultStyleID = lowerThirds_.defaultStyleID();
    s.global = layers_.global();
    s.crawlText = layers_.crawlText();
    s.crawlSpeed = layers_.crawlSpeed();
    s.logoPath = layers_.logoPath();
    s.clockSeconds = layers_.clockSeconds();
    s.transition = lowerThirds_.transition();
    s.autoOut = lowerThirds_.autoOut();
    s.autoAdvance = lowerThirds_.autoAdvance();
    s.linkedSheetPath = lowerThirds_.linkedSheetPath();
}

// Puts a saved show into the state. The setters announce their writes as usual, and the batch
// gathers what they send to the renderer into one write.
void LowerThirdsController::load(const SavedState &state)
{
    const Batch batch(writes_);
    lowerThirds_.setStyles(state.styles);
    lowerThirds_.setDefaultStyleID(state.defaultStyleID);
    // The style being edited is not saved, so it starts at the first style, or at none when the
    // list is empty; the selection below does the same with the rundown.
    lowerThirds_.setEditingStyleID(state.styles.empty() ? std::nullopt : std::optional<QUuid>(state.styles.front().id));
    lowerThirds_.setRundown(state.rundown);
    lowerThirds_.setSelection(state.rundown.empty() ? std::nullopt : std::optional<QUuid>(state.rundown.front().id));
    layers_.setGlobal(state.global);
    layers_.setCrawlText(state.crawlText);
    layers_.setCrawlSpeed(state.crawlSpeed);
    layers_.setLogoPath(state.logoPath);
    layers_.setClockSeconds(state.clockSeconds);
    lowerThirds_.setTransition(state.transition);
    lowerThirds_.setAutoOut(state.autoOut);
    lowerThirds_.setAutoAdvance(state.autoAdvance);
    lowerThirds_.setLinkedSheetPath(state.linkedSheetPath);
}

// Call once: each round arms the next after its own check, so a slow read delays the following
// round instead of overlapping with it.
void LowerThirdsController::startSheetWatch()
{
    // Guarded by this controller: the watch ends with it.
    services_.scheduler->after(2.0, this, [this] {
        checkLinkedSheetStep();
        startSheetWatch();
    });
}

// ---- lookups ----------------------------------------------------------------

std::optional<int> LowerThirdsController::selectedItemIndex() const
{
    // Looked up by id on each call, so the selection follows its item when rows are inserted or
    // moved, and gives none once the item is gone.
    return indexOf(lowerThirds_.rundown(), lowerThirds_.selection());
}

// Returns a copy, which stays valid when the rundown is replaced afterwards.
std::optional<LowerThird> LowerThirdsController::onAirItem() const
{
    const auto index = indexOf(lowerThirds_.rundown(), lowerThirds_.onAirID());
    if (!index)
        return std::nullopt;
    return lowerThirds_.rundown()[size_t(*index)];
}

std::optional<int> LowerThirdsController::editingStyleIndex() const
{
    return indexOf(lowerThirds_.styles(), lowerThirds_.editingStyleID());
}

// Resolves an item's look in order: its own style, the default style, the first in the list, then
// a plain one when the list is empty. An id whose style was deleted counts as unset and moves on
// to the next choice.
LTStyle LowerThirdsController::style(const LowerThird &item) const
{
    if (const auto own = indexOf(lowerThirds_.styles(), item.styleID))
        return lowerThirds_.styles()[size_t(*own)];
    if (const auto fallback = indexOf(lowerThirds_.styles(), lowerThirds_.defaultStyleID()))
        return lowerThirds_.styles()[size_t(*fallback)];
    if (!lowerThirds_.styles().empty())
        return lowerThirds_.styles().front();
    return LTStyle();
}

// ---- take and out -------------------------------------------------------------

void LowerThirdsController::syncOnAir()
{
    // While a show is loading, its styles and rundown arrive one after another, and an item
    // resolved halfway could get the wrong look.
    if (services_.loading())
        return;
    // Refreshes only the text and look of an item on air, never its fade. If the item is no longer
    // in the rundown, the graphic keeps what it shows.
    const std::optional<LowerThird> item = onAirItem();
    if (!item)
        return;
    // Resolved before the renderer's lock is taken.
    writes_.write([title = item->title, subtitle = item->subtitle, look = style(*item)](GraphicsState &s) {
        s.lowerTitle = title;
        s.lowerSubtitle = subtitle;
        s.lowerStyle = look;
    });
}

// Puts the selected item on air, through a fade-out first when another one is visible. Nothing
// happens when no item is selected.
void LowerThirdsController::takeLowerThird()
{
    // Comes before the rest, so a style still being edited is applied and the item goes on air
    // with it.
    applyEditIfEditing({EditTarget::lowerStyle});
    const std::optional<int> index = selectedItemIndex();
    if (!index)
        return;
    const int i = *index;
    // Copied because the fade-out may delay its entry, and the rundown can change in the meantime.
    const LowerThird item = lowerThirds_.rundown()[size_t(i)];
    // Replaces the ticket of the take before, so that take's waiting entry or automatic out can no
    // longer act on this one.
    const Ticket ticket = lowerGeneration_.renew();
    const double now = services_.mediaNow();
    // Asks the renderer how visible the graphic really is. The on-air id cannot tell: it is
    // cleared as soon as an out begins, while the picture is still fading.
    const double shown = renderer_.withLive([now](Renderer::Live &live) { return live.state.lower.value(now); });

    // Taking the item already on air skips the fade-out and refreshes it in place. An item taken
    // again while it is fading out does go through it, since its id was already cleared.
    if (shown > 0.01 && lowerThirds_.onAirID() != item.id) {
        // Something else is visible: it leaves first, then the item comes in,
        // unless another take, out or clear has happened by then.
        const double fadeOut = 0.7 * lowerThirds_.transition();
        // With a transition of 0.5 s the old item fades for 0.35 s, and the new one comes in 0.40
        // s from now; the extra 0.05 s lets the fade finish before the text changes.
        writes_.write([now, fadeOut](GraphicsState &s) { s.lower.go(0, now, fadeOut); });
        services_.scheduler->after(delaySeconds(fadeOut) + 0.05, this, ticket,
                                   [this, item, ticket] { bringIn(item, ticket); });
    } else {
        bringIn(item, ticket);
    }

    // Moves the selection on at once, even while the entry still waits for the fade-out; the
    // copied item keeps that harmless. On the last item the selection stays.
    if (lowerThirds_.autoAdvance() && size_t(i) + 1 < lowerThirds_.rundown().size())
        lowerThirds_.setSelection(lowerThirds_.rundown()[size_t(i) + 1].id);
}

// Makes the item the one on air and starts its fade-in. After a delayed take this is the moment
// the state changes; until then it still names the item that was on air.
void LowerThirdsController::bringIn(const LowerThird &item, const Ticket &ticket)
{
    lowerThirds_.setOnAirID(item.id);
    const double now = services_.mediaNow();
    const double length = lowerThirds_.transition();
    // Text, look and fade go in one write, so the new text never appears with the old look.
    writes_.write([title = item.title, subtitle = item.subtitle, look = style(item), now, length](GraphicsState &s) {
        s.lowerTitle = title;
        s.lowerSubtitle = subtitle;
        s.lowerStyle = look;
        s.lower.go(1, now, length);
    });
    // Zero, a negative or a non-finite time means the item stays until taken out. Otherwise the
    // time counts from the end of the fade-in: a transition of 0.5 and an automatic out of 5 give
    // 5.5 s. It shares the take's ticket, so a later take or out cancels it.
    if (lowerThirds_.autoOut() > 0 && std::isfinite(lowerThirds_.autoOut())) {
        services_.scheduler->after(delaySeconds(length) + lowerThirds_.autoOut(), this, ticket,
                                   [this] { outLowerThird(); });
    }
}

// Fades the lower third out; calling it with nothing on air is allowed.
void LowerThirdsController::outLowerThird()
{
    // Voids waiting work first, or an entry still delayed by a fade-out would bring an item back
    // after this out.
    lowerGeneration_.voidAll();
    const double now = services_.mediaNow();
    const double length = lowerThirds_.transition();
    writes_.write([now, length](GraphicsState &s) { s.lower.go(0, now, length); });
    // Cleared as the fade starts, not when it ends, so the item already counts as off air while
    // still partly visible.
    lowerThirds_.setOnAirID(std::nullopt);
}

// Acts only when an id is on air but its item has left the rundown; otherwise nothing changes.
void LowerThirdsController::takeOutMissingLowerThird()
{
    if (!lowerThirds_.onAirID() || onAirItem())
        return;
    outLowerThird();
}

// ---- rundown edits ---------------------------------------------------------

void LowerThirdsController::addItem()
{
    // The new item takes the selected one's style, so a run of additions keeps the same look.
    const std::optional<int> sel = selectedItemIndex();
    LowerThird item;
    item.title = QStringLiteral("Nome");
    item.subtitle = QStringLiteral("Cargo / Função");
    if (sel)
        item.styleID = lowerThirds_.rundown()[size_t(*sel)].styleID;
    std::vector<LowerThird> list = lowerThirds_.rundown();
    // Goes right after the selected item, at index 3 when index 2 is selected, or at the end
    // without a selection.
    list.insert(sel ? list.begin() + *sel + 1 : list.end(), item);
    const Batch batch(writes_);
    lowerThirds_.setRundown(list);
    lowerThirds_.setSelection(item.id);
}

void LowerThirdsController::duplicateSelected()
{
    const std::optional<int> sel = selectedItemIndex();
    if (!sel)
        return;
    LowerThird copy = lowerThirds_.rundown()[size_t(*sel)];
    // The copy needs its own id: lookups stop at the first match, so with a shared id selecting
    // the copy would find the original.
    copy.id = QUuid::createUuid();
    std::vector<LowerThird> list = lowerThirds_.rundown();
    list.insert(list.begin() + *sel + 1, copy);
    const Batch batch(writes_);
    lowerThirds_.setRundown(list);
    lowerThirds_.setSelection(copy.id);
}

void LowerThirdsController::deleteSelected()
{
    const std::optional<int> sel = selectedItemIndex();
    if (!sel)
        return;
    const size_t i = size_t(*sel);
    std::vector<LowerThird> list = lowerThirds_.rundown();
    const QUuid removed = list[i].id;
    list.erase(list.begin() + *sel);
    const Batch batch(writes_);
    lowerThirds_.setRundown(list);
    // Checked after the rundown is stored. The item can no longer be found there by now, so its id
    // was kept from before the removal.
    if (lowerThirds_.onAirID() == removed)
        outLowerThird();
    // The selection keeps its position and so lands on the following item. Deleting index 3 of
    // four leaves three, and min(3, 2) selects the new last one.
    if (lowerThirds_.rundown().empty())
        lowerThirds_.setSelection(std::nullopt);
    else
        lowerThirds_.setSelection(lowerThirds_.rundown()[std::min(i, lowerThirds_.rundown().size() - 1)].id);
}

// ---- style-list edits ------------------------------------------------------

void LowerThirdsController::addStyle()
{
    // Starts from a copy of the style being edited, or from a plain one, and moves the editor to
    // it.
    const std::optional<int> editingIndex = editingStyleIndex();
    LTStyle added = editingIndex ? lowerThirds_.styles()[size_t(*editingIndex)] : LTStyle();
    added.id = QUuid::createUuid();
    // Numbered from the list's size: with three styles the new one is called Estilo 4.
    added.name = QStringLiteral("Estilo ") + QString::number(qulonglong(lowerThirds_.styles().size() + 1));
    std::vector<LTStyle> list = lowerThirds_.styles();
    list.push_back(added);
    const Batch batch(writes_);
    lowerThirds_.setStyles(list);
    lowerThirds_.setEditingStyleID(added.id);
}

void LowerThirdsController::deleteEditingStyle()
{
    const std::optional<int> editingIndex = editingStyleIndex();
    // The last style cannot be deleted, so the list is never emptied here and taking its first
    // entry below is valid.
    if (!editingIndex || lowerThirds_.styles().size() < 2)
        return;
    std::vector<LTStyle> list = lowerThirds_.styles();
    const QUuid removed = list[size_t(*editingIndex)].id;
    list.erase(list.begin() + *editingIndex);
    const Batch batch(writes_);
    lowerThirds_.setStyles(list);
    // Items that named the style fall back to the default one, each as its own write.
    for (size_t i = 0; i < lowerThirds_.rundown().size(); ++i) {
        if (lowerThirds_.rundown()[i].styleID != removed)
            continue;
        // Works on a copy of the whole list, because the state announces a change only when the
        // rundown is set through it.
        std::vector<LowerThird> items = lowerThirds_.rundown();
        items[i].styleID.reset();
        lowerThirds_.setRundown(items);
    }
    // Without a default, items that name no style use the first in the list.
    if (lowerThirds_.defaultStyleID() == removed)
        lowerThirds_.setDefaultStyleID(std::nullopt);
    lowerThirds_.setEditingStyleID(lowerThirds_.styles().front().id);
}

void LowerThirdsController::restorePresets()
{
    // Matches by name alone: a preset the operator edited but did not rename is left as it is,
    // while a renamed one is added again.
    QSet<QString> names;
    for (const LTStyle &s : lowerThirds_.styles())
        names.insert(s.name);
    const Batch batch(writes_);
    for (const LTStyle &preset : LTStyle::presets()) {
        if (names.contains(preset.name))
            continue;
        std::vector<LTStyle> list = lowerThirds_.styles();
        list.push_back(preset);
        lowerThirds_.setStyles(list);
    }
}

// Shows the style being edited on air, on the selected item's text or on sample text, without
// treating it as a take.
void LowerThirdsController::previewEditingStyle()
{
    const std::optional<int> editingIndex = editingStyleIndex();
    if (!editingIndex)
        return;
    LowerThird shown;
    if (const std::optional<int> sel = selectedItemIndex()) {
        shown = lowerThirds_.rundown()[size_t(*sel)];
    } else {
        shown.title = QStringLiteral("Nome de Exemplo");
        shown.subtitle = QStringLiteral("Cargo de exemplo");
    }
    // Keeps a waiting entry or automatic out from replacing or ending the preview.
    lowerGeneration_.voidAll();
    // With no item on air, later rundown or style writes do not overwrite the preview with an
    // item's own text and look. It also means the next take sees something else visible and fades
    // it out first.
    lowerThirds_.setOnAirID(std::nullopt);
    const double now = services_.mediaNow();
    const double length = lowerThirds_.transition();
    writes_.write([title = shown.title, subtitle = shown.subtitle,
                   look = lowerThirds_.styles()[size_t(*editingIndex)], now, length](GraphicsState &s) {
        s.lowerTitle = title;
        s.lowerSubtitle = subtitle;
        s.lowerStyle = look;
        // A fresh fade drops the progress of the one before, so the entry plays from its beginning
        // even if a lower third was already visible.
        s.lower = Fade{};
        s.lower.go(1, now, length);
    });
}

// ---- crawl, logo and clock -------------------------------------------------

void LowerThirdsController::toggleCrawl()
{
    // Applies a crawl edit in progress first, so the switch acts on the applied look; the logo and
    // the clock do the same with their own edits.
    applyEditIfEditing({EditTarget::crawl});
    const double now = services_.mediaNow();
    const bool on = !layers_.crawlOn();
    layers_.setCrawlOn(on);
    const double length = lowerThirds_.transition();
    writes_.write([now, on, length](GraphicsState &s) {
        // A crawl that was fully out starts its text again; one still fading
        // out carries on where it is.
        if (on && s.crawl.value(now) < 0.01)
            s.crawlStart = now;
        s.crawl.go(on ? 1 : 0, now, length);
    });
}

void LowerThirdsController::toggleLogo()
{
    applyEditIfEditing({EditTarget::logo});
    const double now = services_.mediaNow();
    const bool on = !layers_.logoOn();
    layers_.setLogoOn(on);
    const double length = lowerThirds_.transition();
    // Changes only the fade. The logo's path was already sent when it was chosen.
    writes_.write([now, on, length](GraphicsState &s) { s.logo.go(on ? 1 : 0, now, length); });
}

void LowerThirdsController::toggleClock()
{
    applyEditIfEditing({EditTarget::clock});
    const double now = services_.mediaNow();
    const bool on = !layers_.clockOn();
    layers_.setClockOn(on);
    const double length = lowerThirds_.transition();
    writes_.write([now, on, length](GraphicsState &s) { s.clock.go(on ? 1 : 0, now, length); });
}

// Moves only the crawl's start time, so the text begins again without changing whether the crawl
// is on.
void LowerThirdsController::restartCrawl()
{
    const double now = services_.mediaNow();
    writes_.write([now](GraphicsState &s) { s.crawlStart = now; });
}

// Takes out the lower third and all three layers. Their switches are cleared with the fades, so
// the next toggle of each turns it on.
void LowerThirdsController::clear()
{
    // Without this a delayed take could still bring its item in after everything was cleared.
    lowerGeneration_.voidAll();
    lowerThirds_.setOnAirID(std::nullopt);
    layers_.setCrawlOn(false);
    layers_.setLogoOn(false);
    layers_.setClockOn(false);
    const double now = services_.mediaNow();
    const double length = lowerThirds_.transition();
    // One write with one start time and one length, so all four leave together.
    writes_.write([now, length](GraphicsState &s) {
        s.lower.go(0, now, length);
        s.crawl.go(0, now, length);
        s.logo.go(0, now, length);
        s.clock.go(0, now, length);
    });
}

} // namespace tvx
