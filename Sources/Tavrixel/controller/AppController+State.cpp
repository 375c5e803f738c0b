// The state file: the coalesced save, the snapshot of the controller and
// applying a saved state back.
#include "controller/AppController.h"

#include "core/StateStore.h"
#include "graphics/Renderer.h"

#include <QDebug>

namespace tvx {

QString AppController::stateURL() { return StateStore::defaultPath(); }

void AppController::save()
{
    if (loading_)
        return;
    if (!project_.dirty())
        project_.setDirty(true);
    saver_.request();
}

void AppController::writeStateNow(bool async)
{
    // Encoded here, on the main thread, so the file is one consistent snapshot.
    const QByteArray bytes = currentState().encodeCompact();
    if (async)
        stateStore_->writeLater(bytes);
    else
        stateStore_->writeNow(bytes, nullptr);
}

bool AppController::flushSave()
{
    saver_.cancelPending();
    return stateStore_->writeNow(currentState().encodeCompact(), nullptr);
}

// A failed write is told once, not at every change while the disk stays full;
// the next successful write clears the way for a new warning.
void AppController::onStateWritten(bool ok, const QString &error)
{
    if (ok) {
        saveFailing_ = false;
        return;
    }
    qWarning().noquote() << "estado.json:" << error;
    if (saveFailing_)
        return;
    saveFailing_ = true;
    tellOperator(QStringLiteral("Não foi possível salvar o estado do programa: %1. "
                                "As mudanças continuam valendo nesta sessão; "
                                "a próxima mudança tenta salvar de novo.")
                     .arg(error));
}

SavedState AppController::currentState() const
{
    SavedState s;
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
    s.premultiplied = sdi_.premultiplied();
    s.keyMode = sdi_.keyMode();
    // The device last started, not merely selected; with no SDI device
    // selected the stored mode stays, so a start without the device plugged
    // in does not forget it.
    const VideoDevice *device = selectedDevice();
    s.lastDeviceName = lastDeviceName_;
    s.lastModeID = device ? sdi_.modeID() : lastModeID_;
    s.screen = screen_.settings();
    s.linkedSheetPath = lowerThirds_.linkedSheetPath();
    s.match = football().match();
    s.media = media_.settings().toJson();
    s.church = church_.settings();
    // The token lives in the key file only.
    s.church.holyrics.token.clear();
    s.stream = stream_.settings();
    return s;
}

namespace {
// What of the media settings cannot be read falls back on its own; the rest
// loads, and the reasons go to the log.
MediaSettings readMedia(const QJsonObject &object)
{
    json::Issues issues;
    MediaSettings settings = MediaSettings::fromJson(object, &issues);
    if (!issues.reasons.isEmpty())
        qWarning().noquote() << issues.reasons.join(QStringLiteral("; "));
    return settings;
}

// A loaded show without a Holyrics token keeps the one already set (projects
// never carry it).
ChurchSettings keepToken(ChurchSettings loaded, const QString &current)
{
    if (loaded.holyrics.token.isEmpty())
        loaded.holyrics.token = current;
    return loaded;
}
} // namespace

void AppController::apply(const SavedState &state)
{
    // A new show enters: an open live edit ends first, so its backup (the
    // old show) can never be restored into this one.
    closeLiveEditForNewShow();
    mediaReadGeneration_.voidAll();
    const bool wasLoading = loading_;
    loading_ = true;

    lowerThirds_.setStyles(state.styles);
    lowerThirds_.setDefaultStyleID(state.defaultStyleID);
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
    sdi_.setPremultiplied(state.premultiplied);
    sdi_.setKeyMode(state.keyMode);
    lastDeviceName_ = state.lastDeviceName;
    lastModeID_ = state.lastModeID;
    // What runs keeps its settings.
    if (!sdi_.running())
        sdi_.setModeID(state.lastModeID);
    if (!screen_.running())
        screen_.setSettings(state.screen);
    lowerThirds_.setLinkedSheetPath(state.linkedSheetPath);
    football().setMatch(state.match);
    media_.setSettings(readMedia(state.media));
    pushMedia();
    church_.setSettings(keepToken(state.church, church_.settings().holyrics.token));
    pushChurch();
    if (!stream_.live() && !stream_.recording()) {
        stream_.setSettings(state.stream);
        pushStream();
    }

    loading_ = wasLoading;
    takeOutMissingLowerThird();
    if (!wasLoading)
        save();
}

// The lower third on air left with its rundown item: it goes out as the out
// operation takes it.
void AppController::takeOutMissingLowerThird()
{
    if (!lowerThirds_.onAirID() || onAirItem())
        return;
    lowerGeneration_.voidAll();
    const double now = renderer_->clock().now();
    const double length = lowerThirds_.transition();
    writeOnAir([now, length](GraphicsState &s) { s.lower.go(0, now, length); });
    lowerThirds_.setOnAirID(std::nullopt);
}

} // namespace tvx
