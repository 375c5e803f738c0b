// Lower-third and layer operations of the controller: take, out, automatic
// out, auto-advance, rundown and style-list edits, the crawl, logo and clock
// switches and clearing every graphic at once.

#include "controller/AppController.h"

#include "graphics/EditTarget.h"
#include "graphics/Renderer.h"

#include <QApplication>
#include <QFileDialog>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

// Delays come from operator settings; a bad number must never reach a timer.
double delaySeconds(double s) { return std::isfinite(s) ? std::max(s, 0.0) : 0.0; }

} // namespace

// Fade starts and the crawl start in this file are times on the renderer's clock. They must not be
// mixed with wall-clock dates; scheduler delays are plain lengths in seconds.
double AppController::mediaNow() const { return renderer_->clock().now(); }

void AppController::takeLowerThird()
{
    // Done before the selection and the rundown are read, so whatever it changes is already part
    // of this take.
    applyEditIfEditing({EditTarget::lowerStyle});
    const std::optional<int> index = selectedItemIndex();
    if (!index)
        return;
    const int i = *index;
    // A copy, because the delayed bringIn() may run after the rundown has been edited or the
    // selection has moved on.
    const LowerThird item = lowerThirds_.rundown()[size_t(i)];
    // The new ticket retires the delayed steps of an earlier take, its automatic out included. The
    // steps scheduled from here on carry this one.
    const Ticket ticket = lowerGeneration_.renew();
    const double now = mediaNow();
    const double shown = renderer_->withLive([now](Renderer::Live &live) { return live.state.lower.value(now); });

    // A fade at or below 0.01 counts as gone. Taking the item that is already on air goes straight
    // to bringIn(). A style preview leaves the on-air id empty, so it too is faded out first.
    if (shown > 0.01 && lowerThirds_.onAirID() != item.id) {
        // Something else is visible: it leaves first, then the item comes in,
        // unless another take, out or clear has happened by then.
        const double fadeOut = 0.7 * lowerThirds_.transition();
        writeOnAir([now, fadeOut](GraphicsState &s) { s.lower.go(0, now, fadeOut); });
        // With a transition of 0.5 s the old graphic leaves in 0.35 s and the new one starts at
        // 0.40 s. Until then the on-air id is still the old one, since bringIn() is what changes
        // it.
        scheduler_->after(delaySeconds(fadeOut) + 0.05, this, ticket,
                          [this, item, ticket] { bringIn(item, ticket); });
    } else {
        bringIn(item, ticket);
    }

    // Advances at once, even if bringIn() is still waiting. After the last item the selection
    // stays where it is.
    if (lowerThirds_.autoAdvance() && size_t(i) + 1 < lowerThirds_.rundown().size())
        lowerThirds_.setSelection(lowerThirds_.rundown()[size_t(i) + 1].id);
}

// Receives the ticket of the take that called it and passes it on to the automatic out, so a later
// take, out or clear cancels that as well.
void AppController::bringIn(const LowerThird &item, const Ticket &ticket)
{
    lowerThirds_.setOnAirID(item.id);
    // Read again rather than handed over by the take, because this may run after the delay for the
    // outgoing graphic.
    const double now = mediaNow();
    const LTStyle look = style(item);
    const double length = lowerThirds_.transition();
    // Text, style and fade change in a single write, so the new title is not put on air with the
    // old style.
    writeOnAir([&](GraphicsState &s) {
        s.lowerTitle = item.title;
        s.lowerSubtitle = item.subtitle;
        s.lowerStyle = look;
        s.lower.go(1, now, length);
    });
    // The time on air counts from the end of the fade-in: a transition of 0.5 s and an automatic
    // out of 8 s give 8.5 s. Zero, a negative number, NaN or infinity leaves the item up until
    // someone acts.
    if (lowerThirds_.autoOut() > 0 && std::isfinite(lowerThirds_.autoOut())) {
        scheduler_->after(delaySeconds(length) + lowerThirds_.autoOut(), this, ticket, [this] { outLowerThird(); });
    }
}

void AppController::outLowerThird()
{
    // Voiding the tickets first keeps a waiting bringIn() from putting an item back after the out.
    // Title and style stay in the state, because they are still visible during the fade.
    lowerGeneration_.voidAll();
    const double now = mediaNow();
    const double length = lowerThirds_.transition();
    writeOnAir([now, length](GraphicsState &s) { s.lower.go(0, now, length); });
    lowerThirds_.setOnAirID(std::nullopt);
}

// ---- rundown edits ---------------------------------------------------------

void AppController::addItem()
{
    // The new item goes right behind the selected one and takes over its style; with no selection
    // it goes to the end. The list is changed as a copy and handed back whole through
    // setRundown(), as in the other rundown edits.
    const std::optional<int> sel = selectedItemIndex();
    LowerThird item;
    item.title = QStringLiteral("Nome");
    item.subtitle = QStringLiteral("Cargo / Função");
    if (sel)
        item.styleID = lowerThirds_.rundown()[size_t(*sel)].styleID;
    std::vector<LowerThird> list = lowerThirds_.rundown();
    list.insert(sel ? list.begin() + *sel + 1 : list.end(), item);
    lowerThirds_.setRundown(list);
    lowerThirds_.setSelection(item.id);
}

void AppController::duplicateSelected()
{
    const std::optional<int> sel = selectedItemIndex();
    if (!sel)
        return;
    LowerThird copy = lowerThirds_.rundown()[size_t(*sel)];
    // On-air state and selection are matched by id, so a copy with the old id would show as on air
    // and selected together with its source.
    copy.id = QUuid::createUuid();
    std::vector<LowerThird> list = lowerThirds_.rundown();
    list.insert(list.begin() + *sel + 1, copy);
    lowerThirds_.setRundown(list);
    lowerThirds_.setSelection(copy.id);
}

void AppController::deleteSelected()
{
    const std::optional<int> sel = selectedItemIndex();
    if (!sel)
        return;
    const size_t i = size_t(*sel);
    std::vector<LowerThird> list = lowerThirds_.rundown();
    // Saved before the erase, because afterwards list[i] is the following item or past the end.
    const QUuid removed = list[i].id;
    list.erase(list.begin() + *sel);
    lowerThirds_.setRundown(list);
    if (lowerThirds_.onAirID() == removed)
        outLowerThird();
    // The item that moved into the gap is selected, or the new last one. Of four items, deleting
    // index 1 selects the new index 1, and deleting index 3 selects index 2.
    if (lowerThirds_.rundown().empty())
        lowerThirds_.setSelection(std::nullopt);
    else
        lowerThirds_.setSelection(lowerThirds_.rundown()[std::min(i, lowerThirds_.rundown().size() - 1)].id);
}

// ---- style-list edits ------------------------------------------------------

void AppController::addStyle()
{
    const std::optional<int> editingIndex = editingStyleIndex();
    // Starts from the style being edited, or from a default one. Only the id makes it distinct;
    // the name is just the count plus one, so with three styles it becomes "Estilo 4".
    LTStyle added = editingIndex ? lowerThirds_.styles()[size_t(*editingIndex)] : LTStyle();
    added.id = QUuid::createUuid();
    added.name = QStringLiteral("Estilo ") + QString::number(qulonglong(lowerThirds_.styles().size() + 1));
    std::vector<LTStyle> list = lowerThirds_.styles();
    list.push_back(added);
    lowerThirds_.setStyles(list);
    lowerThirds_.setEditingStyleID(added.id);
}

void AppController::deleteEditingStyle()
{
    const std::optional<int> editingIndex = editingStyleIndex();
    // The last style cannot be deleted, which is what keeps front() valid at the end of this
    // method.
    if (!editingIndex || lowerThirds_.styles().size() < 2)
        return;
    std::vector<LTStyle> list = lowerThirds_.styles();
    const QUuid removed = list[size_t(*editingIndex)].id;
    list.erase(list.begin() + *editingIndex);
    lowerThirds_.setStyles(list);
    // Items that named the style fall back to the default one, each as its own write.
    for (size_t i = 0; i < lowerThirds_.rundown().size(); ++i) {
        // The rundown is read afresh in each round because setRundown() replaces it. `i` stays
        // good, since only the style is reset and the length does not change.
        if (lowerThirds_.rundown()[i].styleID != removed)
            continue;
        std::vector<LowerThird> items = lowerThirds_.rundown();
        items[i].styleID.reset();
        lowerThirds_.setRundown(items);
    }
    if (lowerThirds_.defaultStyleID() == removed)
        lowerThirds_.setDefaultStyleID(std::nullopt);
    lowerThirds_.setEditingStyleID(lowerThirds_.styles().front().id);
}

// Presets are matched by name, not by id. An edited preset that kept its name is left alone, while
// a renamed or deleted one is added again at the end.
void AppController::restorePresets()
{
    QSet<QString> names;
    for (const LTStyle &s : lowerThirds_.styles())
        names.insert(s.name);
    for (const LTStyle &preset : LTStyle::presets()) {
        if (names.contains(preset.name))
            continue;
        std::vector<LTStyle> list = lowerThirds_.styles();
        list.push_back(preset);
        lowerThirds_.setStyles(list);
    }
}

// Puts the edited style on air with the text of the selected item, or with sample text, whatever
// style that item names itself.
void AppController::previewEditingStyle()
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
    // No item counts as on air during a preview, and no automatic out is scheduled, so it stays
    // until a take, an out or a clear.
    lowerGeneration_.voidAll();
    lowerThirds_.setOnAirID(std::nullopt);
    const double now = mediaNow();
    const LTStyle look = lowerThirds_.styles()[size_t(*editingIndex)];
    const double length = lowerThirds_.transition();
    writeOnAir([&](GraphicsState &s) {
        s.lowerTitle = shown.title;
        s.lowerSubtitle = shown.subtitle;
        s.lowerStyle = look;
        // A fresh fade makes the preview come in from the start, even when a lower third was
        // already showing.
        s.lower = Fade{};
        s.lower.go(1, now, length);
    });
}

// ---- crawl, logo and clock -------------------------------------------------

void AppController::toggleCrawl()
{
    applyEditIfEditing({EditTarget::crawl});
    const double now = mediaNow();
    const bool on = !layers_.crawlOn();
    layers_.setCrawlOn(on);
    const double length = lowerThirds_.transition();
    writeOnAir([now, on, length](GraphicsState &s) {
        // A crawl that was fully out starts its text again; one still fading
        // out carries on where it is.
        if (on && s.crawl.value(now) < 0.01)
            s.crawlStart = now;
        // Has to follow the test above: go() sets the same fade moving, and the test needs the
        // value from before the switch.
        s.crawl.go(on ? 1 : 0, now, length);
    });
}

void AppController::toggleLogo()
{
    applyEditIfEditing({EditTarget::logo});
    const double now = mediaNow();
    const bool on = !layers_.logoOn();
    layers_.setLogoOn(on);
    // The lower-third transition also times the logo, the clock and the crawl; these have no fade
    // length of their own here.
    const double length = lowerThirds_.transition();
    writeOnAir([now, on, length](GraphicsState &s) { s.logo.go(on ? 1 : 0, now, length); });
}

void AppController::toggleClock()
{
    applyEditIfEditing({EditTarget::clock});
    const double now = mediaNow();
    const bool on = !layers_.clockOn();
    layers_.setClockOn(on);
    const double length = lowerThirds_.transition();
    writeOnAir([now, on, length](GraphicsState &s) { s.clock.go(on ? 1 : 0, now, length); });
}

void AppController::restartCrawl()
{
    const double now = mediaNow();
    // Only the start time moves; the crawl's switch and fade stay as they are.
    writeOnAir([now](GraphicsState &s) { s.crawlStart = now; });
}

void AppController::clearAll()
{
    // Must come before the fades, or a waiting bringIn() could put a lower third back on the
    // cleared picture.
    lowerGeneration_.voidAll();
    lowerThirds_.setOnAirID(std::nullopt);
    layers_.setCrawlOn(false);
    layers_.setLogoOn(false);
    layers_.setClockOn(false);
    const double now = mediaNow();
    const double length = lowerThirds_.transition();
    // The four layers leave in one write with the same start and length. The football, media and
    // church graphics are cleared after it by their own methods.
    writeOnAir([now, length](GraphicsState &s) {
        s.lower.go(0, now, length);
        s.crawl.go(0, now, length);
        s.logo.go(0, now, length);
        s.clock.go(0, now, length);
    });
    footballController_->clear();
    clearMediaGraphics();
    clearChurch();
}

// If imageChooser is set it answers instead of the file dialog. A cancelled dialog gives no value,
// so a caller never receives an empty path from it.
std::optional<QString> AppController::chooseImage(const QString &message)
{
    if (imageChooser)
        return imageChooser(message);
    const QString path = QFileDialog::getOpenFileName(
        QApplication::activeWindow(), message, QString(),
        QStringLiteral("Imagens (*.png *.tif *.tiff *.jpg *.jpeg *.bmp *.gif *.webp);;Todos os arquivos (*)"));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace tvx
