// The state file: the coalesced save, the snapshot of the controller and
// applying a saved state back.
#include "controller/AppController.h"

#include "controller/ChurchController.h"
#include "controller/MediaController.h"
#include "controller/OutputsController.h"
#include "controller/StreamController.h"
#include "core/StateStore.h"
#include "graphics/renderer/EditTarget.h"
#include "graphics/renderer/Renderer.h"

#include <QDebug>

namespace tvx {

QString AppController::stateURL() { return StateStore::defaultPath(); }

void AppController::save()
{
    if (loading_)
        return;
    if (!project().dirty())
        project().setDirty(true);
    saver_.request();
}

// The snapshot is taken on the main thread, so the file is one consistent
// show; copying the records shares their texts. The writer encodes it.
std::function<QByteArray()> AppController::stateEncoding() const
{
    return [state = currentState()] { return state.encodeCompact(); };
}

void AppController::writeStateNow(bool async)
{
    if (async)
        stateStore_->writeLater(stateEncoding());
    else
        stateStore_->writeNow(stateEncoding(), nullptr);
}

bool AppController::flushSave()
{
    saver_.cancelPending();
    return stateStore_->writeNow(stateEncoding(), nullptr);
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
    lowerThirdsController_->saveInto(s);
    outputsController_->writeSaved(s);
    s.match = football().match();
    s.media = media().settings().toJson();
    s.church = church().settings();
    // The token lives in the key file only.
    s.church.holyrics.token.clear();
    s.stream = stream().settings();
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
} // namespace

void AppController::apply(const SavedState &state)
{
    // A new show enters: an open live edit ends first, so its backup (the
    // old show) can never be restored into this one.
    lowerThirdsController_->closeLiveEditForNewShow();
    media_->dropPendingReads();
    const bool wasLoading = loading_;
    loading_ = true;

    lowerThirdsController_->load(state);
    outputsController_->applySaved(state);
    football().setMatch(state.match);
    media().setSettings(readMedia(state.media));
    media_->pushMedia();
    churchController_->apply(state.church);
    streamController_->applySaved(state.stream);

    loading_ = wasLoading;
    lowerThirdsController_->takeOutMissingLowerThird();
    if (!wasLoading)
        save();
}

SavedState AppController::emptyShow() const
{
    SavedState state;
    // The output set-up belongs to the room, not to the event.
    state.keyMode = sdi().keyMode();
    state.premultiplied = sdi().premultiplied();
    const VideoDevice *device = outputsController_->selectedDevice();
    state.lastDeviceName = device ? std::optional<QString>(device->name) : std::nullopt;
    state.lastModeID = sdi().modeID();
    state.screen = screen().settings();
    return state;
}

void AppController::restoreLook(EditTarget target, const SavedState &backup)
{
    if (editPage(target) == QLatin1String("church"))
        churchController_->restoreLook(target, backup.church);
    else
        media_->restoreLook(target, backup.media);
}

} // namespace tvx
