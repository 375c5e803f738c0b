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
    if (loading)
        return;
    if (!projectDirty())
        setProjectDirty(true);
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
    s.rundown = rundown_;
    s.styles = styles_;
    s.defaultStyleID = defaultStyleID_;
    s.global = global_;
    s.crawlText = crawlText_;
    s.crawlSpeed = crawlSpeed_;
    s.logoPath = logoPath_;
    s.clockSeconds = clockSeconds_;
    s.transition = transition_;
    s.autoOut = autoOut_;
    s.autoAdvance = autoAdvance_;
    s.premultiplied = premultiplied_;
    s.keyMode = keyMode_;
    // With no SDI device selected the stored device and mode stay, so a start
    // without the device plugged in does not forget them.
    const VideoDevice *device = selectedDevice();
    s.lastDeviceName = device ? std::optional<QString>(device->name) : lastDeviceName;
    s.lastModeID = device ? modeID_ : lastModeID;
    s.screen = screenSettings_;
    s.linkedSheetPath = linkedSheetPath_;
    s.match = match_;
    s.media = media_;
    s.church = church_;
    s.stream = stream_;
    return s;
}

namespace {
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
    const bool wasLoading = loading;
    loading = true;

    setStyles(state.styles);
    setDefaultStyleID(state.defaultStyleID);
    setEditingStyleID(state.styles.empty() ? std::nullopt : std::optional<QUuid>(state.styles.front().id));
    setRundown(state.rundown);
    setSelection(state.rundown.empty() ? std::nullopt : std::optional<QUuid>(state.rundown.front().id));
    setGlobal(state.global);
    setCrawlText(state.crawlText);
    setCrawlSpeed(state.crawlSpeed);
    setLogoPath(state.logoPath);
    setClockSeconds(state.clockSeconds);
    setTransition(state.transition);
    setAutoOut(state.autoOut);
    setAutoAdvance(state.autoAdvance);
    setPremultiplied(state.premultiplied);
    setKeyMode(state.keyMode);
    lastDeviceName = state.lastDeviceName;
    lastModeID = state.lastModeID;
    // What runs keeps its settings.
    if (!running())
        setModeID(state.lastModeID);
    if (!screenRunning())
        setScreenSettings(state.screen);
    setLinkedSheetPath(state.linkedSheetPath);
    setMatch(state.match);
    setMedia(state.media);
    pushMedia();
    setChurch(keepToken(state.church, church_.holyrics.token));
    pushChurch();
    if (!streamLive() && !recording()) {
        setStream(state.stream);
        pushStream();
    }

    loading = wasLoading;
    takeOutMissingLowerThird();
    if (!wasLoading)
        save();
}

// The lower third on air left with its rundown item: it goes out as the out
// operation takes it.
void AppController::takeOutMissingLowerThird()
{
    if (!onAirID_ || onAirItem())
        return;
    lowerGeneration.voidAll();
    const double now = renderer_->clock().now();
    const double length = transition_;
    writeOnAir([now, length](GraphicsState &s) { s.lower.go(0, now, length); });
    setOnAirID(std::nullopt);
}

} // namespace tvx
