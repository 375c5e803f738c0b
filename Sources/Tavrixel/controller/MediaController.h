#pragma once

#include "controller/DomainServices.h"
#include "controller/MediaState.h"
#include "core/Generation.h"
#include "remote/RemoteAction.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace tvx {

class JsonEntries;
class MediaEngine;
struct GraphicsState;
enum class EditTarget;  // graphics/renderer/EditTarget.h

// Media: the player's playlist and the commercial break, what plays and
// when, the sponsor box and the L-frame, and the lists with their file
// panels. It owns the media group and drives the media engine the
// application built.
class MediaController final : public QObject {
    Q_OBJECT
public:
    // `animSeconds`: how long the overlays take to come in and out (the
    // match theme's animation time).
    MediaController(const DomainServices &services, MediaEngine &engine, std::function<double()> animSeconds);
    ~MediaController() override;

    MediaState &state() { return state_; }
    const MediaState &state() const { return state_; }
    // The engine it drives, whose player's position the page shows and seeks.
    MediaEngine &engine() { return engine_; }
    const RemoteActionTable &remoteActions() const { return actions_; }
    // Its entries of the remote's live-state document.
    void writeLiveState(JsonEntries &document) const;

    // Hands the engine to the renderer and follows the player's ends.
    void setupMedia();
    void pushMedia();
    void clearMediaGraphics();
    // A cancelled live edit of the sponsors or the L-frame: its look as it is
    // in `backup` (a media settings document).
    void restoreLook(EditTarget target, const QJsonObject &backup);
    // Playback. A play by the operator that cannot start says why in the
    // "Atenção" alert; the automatic advance skips such items with a status.
    void playMedia(const QUuid &id, bool fromAds);
    void stopMedia();
    void mediaItemEnded();
    void nextMedia();
    void toggleMediaOnAir();
    void takeSelectedMedia();
    void stepMediaSelection(int step);
    void toggleMediaPause();
    void startAdBreak();
    double adBreakTotal() const;
    // What an operation needs that is missing now, in the operator's words;
    // none when it can act. The window's buttons and the remote ask the same.
    std::optional<QString> playlistNeeds() const;  // an item in the playlist
    std::optional<QString> onAirNeeds() const;     // media on air (pause, next)
    std::optional<QString> seekNeeds() const;      // a video on air
    std::optional<QString> adBreakNeeds() const;   // a commercial in the list
    // The sponsor box and the L-frame on or off air.
    void toggleSponsors();
    void toggleLFrame();
    // Lists and pickers. Video lengths are read off the window's thread;
    // `state().reading()` shows the progress.
    void addMedia(bool toAds);
    void addMedia(const QStringList &paths, bool toAds);
    void removeMedia(const std::optional<QUuid> &id, bool fromAds);
    void addSponsors();
    void addLSideImages();
    void chooseLImage(bool bottom);
    // A new show is being applied: list additions still reading their files
    // are dropped when they end.
    void dropPendingReads() { readGeneration_.voidAll(); }
    // The media open panel (message, images only, several files); an empty
    // list means cancelled.
    std::function<QStringList(const QString &message, bool imagesOnly, bool multiple)> mediaChooser;

private:
    friend struct AppControllerTestAccess;

    RemoteActionTable makeActions();
    void writeOnAir(const std::function<void(GraphicsState &)> &change);
    // Starts one item; the reason when it cannot (nothing changed).
    std::optional<QString> startMedia(const QUuid &id, bool fromAds);
    // Plays the first item from `index` on that starts, telling of each one
    // skipped; stops when none does.
    void advanceMedia(size_t index, bool fromAds);
    void mediaPlayerEnded(quint64 serial);
    QStringList chooseMediaFiles(const QString &message, bool imagesOnly, bool multiple);
    bool seekTo(const ControlParams::Params &params);

    DomainServices services_;
    MediaEngine &engine_;
    std::function<double()> animSeconds_;
    MediaState state_;
    // What the delayed actions were scheduled under; an operation that makes
    // them stale voids it.
    Generation generation_;
    Generation readGeneration_;  // list additions waiting for their files to be read
    RemoteActionTable actions_;
};

} // namespace tvx
