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

double AppController::mediaNow() const { return renderer_->clock().now(); }

void AppController::takeLowerThird()
{
    applyEditIfEditing({EditTarget::lowerStyle});
    const std::optional<int> index = selectedItemIndex();
    if (!index)
        return;
    const int i = *index;
    const LowerThird item = rundown_[size_t(i)];
    const Ticket ticket = lowerGeneration.renew();
    const double now = mediaNow();
    const double shown = renderer_->withLive([now](Renderer::Live &live) { return live.state.lower.value(now); });

    if (shown > 0.01 && onAirID_ != item.id) {
        // Something else is visible: it leaves first, then the item comes in,
        // unless another take, out or clear has happened by then.
        const double fadeOut = 0.7 * transition_;
        writeOnAir([now, fadeOut](GraphicsState &s) { s.lower.go(0, now, fadeOut); });
        scheduler_->after(delaySeconds(fadeOut) + 0.05, this, ticket,
                          [this, item, ticket] { bringIn(item, ticket); });
    } else {
        bringIn(item, ticket);
    }

    if (autoAdvance_ && size_t(i) + 1 < rundown_.size())
        setSelection(rundown_[size_t(i) + 1].id);
}

void AppController::bringIn(const LowerThird &item, const Ticket &ticket)
{
    setOnAirID(item.id);
    const double now = mediaNow();
    const LTStyle look = style(item);
    const double length = transition_;
    writeOnAir([&](GraphicsState &s) {
        s.lowerTitle = item.title;
        s.lowerSubtitle = item.subtitle;
        s.lowerStyle = look;
        s.lower.go(1, now, length);
    });
    if (autoOut_ > 0 && std::isfinite(autoOut_)) {
        scheduler_->after(delaySeconds(length) + autoOut_, this, ticket, [this] { outLowerThird(); });
    }
}

void AppController::outLowerThird()
{
    lowerGeneration.voidAll();
    const double now = mediaNow();
    const double length = transition_;
    writeOnAir([now, length](GraphicsState &s) { s.lower.go(0, now, length); });
    setOnAirID(std::nullopt);
}

// ---- rundown edits ---------------------------------------------------------

void AppController::addItem()
{
    const std::optional<int> sel = selectedItemIndex();
    LowerThird item;
    item.title = QStringLiteral("Nome");
    item.subtitle = QStringLiteral("Cargo / Função");
    if (sel)
        item.styleID = rundown_[size_t(*sel)].styleID;
    std::vector<LowerThird> list = rundown_;
    list.insert(sel ? list.begin() + *sel + 1 : list.end(), item);
    setRundown(list);
    setSelection(item.id);
}

void AppController::duplicateSelected()
{
    const std::optional<int> sel = selectedItemIndex();
    if (!sel)
        return;
    LowerThird copy = rundown_[size_t(*sel)];
    copy.id = QUuid::createUuid();
    std::vector<LowerThird> list = rundown_;
    list.insert(list.begin() + *sel + 1, copy);
    setRundown(list);
    setSelection(copy.id);
}

void AppController::deleteSelected()
{
    const std::optional<int> sel = selectedItemIndex();
    if (!sel)
        return;
    const size_t i = size_t(*sel);
    std::vector<LowerThird> list = rundown_;
    const QUuid removed = list[i].id;
    list.erase(list.begin() + *sel);
    setRundown(list);
    if (onAirID_ == removed)
        outLowerThird();
    if (rundown_.empty())
        setSelection(std::nullopt);
    else
        setSelection(rundown_[std::min(i, rundown_.size() - 1)].id);
}

// ---- style-list edits ------------------------------------------------------

void AppController::addStyle()
{
    const std::optional<int> editingIndex = editingStyleIndex();
    LTStyle added = editingIndex ? styles_[size_t(*editingIndex)] : LTStyle();
    added.id = QUuid::createUuid();
    added.name = QStringLiteral("Estilo ") + QString::number(qulonglong(styles_.size() + 1));
    std::vector<LTStyle> list = styles_;
    list.push_back(added);
    setStyles(list);
    setEditingStyleID(added.id);
}

void AppController::deleteEditingStyle()
{
    const std::optional<int> editingIndex = editingStyleIndex();
    if (!editingIndex || styles_.size() < 2)
        return;
    std::vector<LTStyle> list = styles_;
    const QUuid removed = list[size_t(*editingIndex)].id;
    list.erase(list.begin() + *editingIndex);
    setStyles(list);
    // Items that named the style fall back to the default one, each as its own write.
    for (size_t i = 0; i < rundown_.size(); ++i) {
        if (rundown_[i].styleID != removed)
            continue;
        std::vector<LowerThird> items = rundown_;
        items[i].styleID.reset();
        setRundown(items);
    }
    if (defaultStyleID_ == removed)
        setDefaultStyleID(std::nullopt);
    setEditingStyleID(styles_.front().id);
}

void AppController::restorePresets()
{
    QSet<QString> names;
    for (const LTStyle &s : styles_)
        names.insert(s.name);
    for (const LTStyle &preset : LTStyle::presets()) {
        if (names.contains(preset.name))
            continue;
        std::vector<LTStyle> list = styles_;
        list.push_back(preset);
        setStyles(list);
    }
}

void AppController::previewEditingStyle()
{
    const std::optional<int> editingIndex = editingStyleIndex();
    if (!editingIndex)
        return;
    LowerThird shown;
    if (const std::optional<int> sel = selectedItemIndex()) {
        shown = rundown_[size_t(*sel)];
    } else {
        shown.title = QStringLiteral("Nome de Exemplo");
        shown.subtitle = QStringLiteral("Cargo de exemplo");
    }
    lowerGeneration.voidAll();
    setOnAirID(std::nullopt);
    const double now = mediaNow();
    const LTStyle look = styles_[size_t(*editingIndex)];
    const double length = transition_;
    writeOnAir([&](GraphicsState &s) {
        s.lowerTitle = shown.title;
        s.lowerSubtitle = shown.subtitle;
        s.lowerStyle = look;
        s.lower = Fade{};
        s.lower.go(1, now, length);
    });
}

// ---- crawl, logo and clock -------------------------------------------------

void AppController::toggleCrawl()
{
    applyEditIfEditing({EditTarget::crawl});
    const double now = mediaNow();
    const bool on = !crawlOn_;
    setCrawlOn(on);
    const double length = transition_;
    writeOnAir([now, on, length](GraphicsState &s) {
        // A crawl that was fully out starts its text again; one still fading
        // out carries on where it is.
        if (on && s.crawl.value(now) < 0.01)
            s.crawlStart = now;
        s.crawl.go(on ? 1 : 0, now, length);
    });
}

void AppController::toggleLogo()
{
    applyEditIfEditing({EditTarget::logo});
    const double now = mediaNow();
    const bool on = !logoOn_;
    setLogoOn(on);
    const double length = transition_;
    writeOnAir([now, on, length](GraphicsState &s) { s.logo.go(on ? 1 : 0, now, length); });
}

void AppController::toggleClock()
{
    applyEditIfEditing({EditTarget::clock});
    const double now = mediaNow();
    const bool on = !clockOn_;
    setClockOn(on);
    const double length = transition_;
    writeOnAir([now, on, length](GraphicsState &s) { s.clock.go(on ? 1 : 0, now, length); });
}

void AppController::restartCrawl()
{
    const double now = mediaNow();
    writeOnAir([now](GraphicsState &s) { s.crawlStart = now; });
}

void AppController::clearAll()
{
    lowerGeneration.voidAll();
    setOnAirID(std::nullopt);
    setCrawlOn(false);
    setLogoOn(false);
    setClockOn(false);
    const double now = mediaNow();
    const double length = transition_;
    writeOnAir([now, length](GraphicsState &s) {
        s.lower.go(0, now, length);
        s.crawl.go(0, now, length);
        s.logo.go(0, now, length);
        s.clock.go(0, now, length);
    });
    hideSportsOverlays();
    if (scorebugOn())
        toggleScorebug();
    clearMediaGraphics();
    clearChurch();
}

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
