#pragma once

#include "controller/AudioState.h"
#include "controller/ChurchState.h"
#include "controller/ControlState.h"
#include "controller/DomainServices.h"
#include "controller/FootballController.h"
#include "controller/LowerThirdsController.h"
#include "controller/MediaState.h"
#include "controller/ProjectController.h"
#include "controller/ScreenState.h"
#include "controller/SdiState.h"
#include "controller/StreamState.h"
#include "core/MediaClock.h"
#include "core/SaveCoalescer.h"
#include "core/Scheduler.h"
#include "core/ShowEnums.h"
#include "core/show/SavedState.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tvx {

class AudioController;
class ChurchController;
class ControlController;
class JsonEntries;
class MediaController;
class MediaEngine;
class MonitorOutput;
class OutputsController;
class Renderer;
class ScreenOutput;
class SoundBoard;
class StateStore;
class StreamController;
class StreamEngine;
class StreamMonitor;
class WebPage;
enum class EditTarget;  // graphics/renderer/EditTarget.h

// The one object that holds everything the operator works with. It builds
// the engines and the domain controllers, wires them, starts and stops them,
// and keeps the saved state; every operation lives on its domain's
// controller (<Domain>Controller.h). It lives on the main thread for the
// whole process.
class AppController final : public QObject {
    Q_OBJECT
public:
    // What tests replace: the main-thread timers, the state file and the
    // modal confirmation (the window's; without one nothing is confirmed).
    struct Services {
        Scheduler *scheduler = nullptr;  // default: the main-thread Qt timers
        QString stateFile;               // default: "estado.json" in the data folder
        std::function<bool(const QString &title, const QString &message)> confirm;
        MediaClock *clock = nullptr;  // default: the system media clock (fades, delays of the take)
        // Wall-clock seconds since 1970 (the countdown's end); default: the
        // controller's `wallClock`, else the system clock.
        std::function<double()> wallClock;
        SoundBoard *soundBoard = nullptr;  // plays the stings; default: one of the controller's own
        // The audio and capture device lists wait for finishStartup() (the
        // application shows its window first); default: listed at once.
        bool devicesLater = false;
        // Makes the web layer's page; default: an OfflineWebPage. The app
        // hands in the browser's (WebSource::make), linked by nothing below it.
        std::function<std::unique_ptr<WebPage>()> webPage;
    };

    // Builds and starts everything, in start-up order; cannot fail.
    AppController();
    explicit AppController(Services services, QObject *parent = nullptr);
    ~AppController() override;

    // Lists the devices when they waited (Services::devicesLater); once.
    void finishStartup();

    // Stops the outputs, media, Holyrics, streaming and remote control, then
    // writes the state file synchronously. Called once, when quitting; while
    // a recording still reaches its file (bounded), `whileRecordingsFinish`
    // runs every tenth of a second with the time left.
    void shutdown(std::function<void(int msLeft)> whileRecordingsFinish = {});

    // ---- the fields, by group ---------------------------------------------
    SdiState &sdi();
    const SdiState &sdi() const;
    ScreenState &screen();
    const ScreenState &screen() const;
    LowerThirdsState &lowerThirds() { return lowerThirdsController_->lowerThirds(); }
    const LowerThirdsState &lowerThirds() const { return lowerThirdsController_->lowerThirds(); }
    LayersState &layers() { return lowerThirdsController_->layers(); }
    const LayersState &layers() const { return lowerThirdsController_->layers(); }
    ProjectState &project() { return projectController_->state(); }
    const ProjectState &project() const { return projectController_->state(); }
    LiveEditState &liveEdit() { return lowerThirdsController_->liveEdit(); }
    const LiveEditState &liveEdit() const { return lowerThirdsController_->liveEdit(); }
    MediaState &media();
    const MediaState &media() const;
    FootballState &football() { return footballController_->state(); }
    const FootballState &football() const { return footballController_->state(); }
    ChurchState &church();
    const ChurchState &church() const;
    StreamState &stream();
    const StreamState &stream() const;
    AudioState &audio();
    const AudioState &audio() const;
    ControlState &control();
    const ControlState &control() const;

    // ---- the domains -------------------------------------------------------
    LowerThirdsController &lowerThirdsController() { return *lowerThirdsController_; }
    const LowerThirdsController &lowerThirdsController() const { return *lowerThirdsController_; }
    ProjectController &projectController() { return *projectController_; }
    const ProjectController &projectController() const { return *projectController_; }
    FootballController &footballController() { return *footballController_; }
    MediaController &mediaController() { return *media_; }
    ChurchController &churchController() { return *churchController_; }
    ControlController &controlController() { return *control_; }
    StreamController &streamController() { return *streamController_; }
    const StreamController &streamController() const { return *streamController_; }
    OutputsController &outputsController() { return *outputsController_; }
    const OutputsController &outputsController() const { return *outputsController_; }
    AudioController &audioController() { return *audioController_; }
    const AudioController &audioController() const { return *audioController_; }
    // The message of the "Atenção" alert; cleared when dismissed.
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    void setErrorMessage(const std::optional<QString> &value);
    // Adds to the message the "Atenção" alert shows, keeping one not yet seen.
    void tellOperator(const QString &message);
    // What the operator preview shows: the composite, the fill or the key.
    const PreviewMode &previewMode() const { return previewMode_; }
    void setPreviewMode(const PreviewMode &value);

    // ---- engines and tasks -------------------------------------------------
    Renderer *renderer() const { return renderer_.get(); }
    ScreenOutput &screenOutput();
    MediaEngine &mediaEngine() { return *mediaEngine_; }
    WebPage &webSource() { return *webSource_; }
    MonitorOutput &monitorOutput() { return *monitorOutput_; }
    StreamMonitor &streamMonitor() { return *streamMonitor_; }
    // The stream's engine, built on the first read (StreamController::engine).
    StreamEngine &streamEngine();
    bool streamEngineBuilt() const;
    StateStore &stateStore() { return *stateStore_; }
    Scheduler &scheduler() { return *scheduler_; }

    // ---- hooks tests replace -------------------------------------------------
    // The image panel of every domain (the window's); none means cancelled.
    std::function<std::optional<QString>(const QString &message)> imageChooser;
    // The date the match clock and event minutes read; when unset, the
    // services' `wallClock`, else the current one.
    std::function<QDateTime()> wallClock;

    // ---- the whole application ------------------------------------------------
    // Asks "Sim"/"Cancelar" in a modal alert; true only for "Sim".
    bool confirm(const QString &title, const QString &message);
    // The media-clock time now (the renderer's clock).
    double mediaNow() const;
    // Wall-clock seconds since 1970 (the services' `wallClock`, else `wallDate()`).
    double wallNow() const;
    // The date the match clock and event minutes read (`wallClock`, else the
    // services' one, else now).
    QDateTime wallDate() const;
    // Every graphic of every domain off air; pending takes and outs are voided.
    void clearAll();
    // Asks for an image file; none when cancelled. Stores nothing itself.
    std::optional<QString> chooseImage(const QString &message);

    // ---- state file (AppController+State.cpp) ----------------------------------
    // Marks the project changed and writes the state file 0.5 s after the
    // last request; nothing while a state is being applied.
    void save();
    void writeStateNow(bool async);
    // Cancels pending requests and writes at once, waiting for the write.
    // False when the write failed (the operator has been told).
    bool flushSave();
    int saveGeneration() const { return saver_.generation(); }
    static QString stateURL();
    SavedState currentState() const;
    void apply(const SavedState &state);

signals:
    // After any write to any group, and after the two fields above.
    void changed();
    void errorMessageChanged();
    void previewChanged();

private:
    // What a write of the state file encodes, on the writer's thread.
    std::function<QByteArray()> stateEncoding() const;
    friend struct AppControllerTestAccess;

    void publish(void (AppController::*signal)())
    {
        emit(this->*signal)();
        emit changed();
    }
    DomainServices domainServices();
    // The domains, each wired to the engines and to the domains below it.
    void buildStream();
    void buildChurch();
    void buildFootball();
    void buildControl();
    std::optional<SavedState> loadStartupState();
    static QString startupCorrections(const QStringList &reasons);
    void startPeriodic(double period, const std::function<void()> &operation);
    void watchScreens();
    void onStateWritten(bool ok, const QString &error);
    // A cancelled live edit of another domain's graphic: its look from `backup`.
    void restoreLook(EditTarget target, const SavedState &backup);
    // A new show that keeps this room's output set-up.
    SavedState emptyShow() const;

    std::optional<QString> errorMessage_;
    PreviewMode previewMode_ = PreviewMode::composite;
    // True while a saved state is being applied: saves and the on-air
    // refresh do nothing then.
    bool loading_ = true;
    bool devicesWatched_ = false;

    Scheduler *scheduler_;
    std::function<bool(const QString &, const QString &)> confirmHandler_;
    std::function<double()> wallClock_;
    std::unique_ptr<StateStore> stateStore_;
    SaveCoalescer saver_;
    bool saveFailing_ = false;

    std::unique_ptr<Renderer> renderer_;
    // The domains; after the renderer, so they go before it.
    std::unique_ptr<LowerThirdsController> lowerThirdsController_;
    std::unique_ptr<ProjectController> projectController_;
    std::unique_ptr<MediaEngine> mediaEngine_;
    std::unique_ptr<MediaController> media_;
    std::unique_ptr<MonitorOutput> monitorOutput_;
    std::unique_ptr<StreamMonitor> streamMonitor_;
    std::unique_ptr<WebPage> webSource_;
    // The stream is below the outputs, the audio and the church, which
    // follow it; the outputs stop their threads first, as they go.
    std::unique_ptr<StreamController> streamController_;
    std::unique_ptr<AudioController> audioController_;
    std::unique_ptr<OutputsController> outputsController_;
    std::unique_ptr<ChurchController> churchController_;
    std::unique_ptr<FootballController> footballController_;
    // The remote control; last of the domains, so no request outlives one.
    std::unique_ptr<ControlController> control_;
    // The stings' player (a test's, or our own); last, so it stops before the engines go.
    SoundBoard *soundBoard_ = nullptr;
    std::unique_ptr<SoundBoard> ownSoundBoard_;
};

} // namespace tvx
