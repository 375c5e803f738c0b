#pragma once

#include "core/Generation.h"
#include "core/GlobalStyle.h"
#include "core/LTStyle.h"
#include "core/LowerThird.h"
#include "core/MediaClock.h"
#include "core/SaveCoalescer.h"
#include "core/SavedState.h"
#include "core/Scheduler.h"
#include "core/ScreenSettings.h"
#include "core/ShowEnums.h"
#include "audio/AudioOutputDevice.h"
#include "devices/CaptureDeviceInfo.h"
#include "devices/DeckLinkOutput.h"
#include "devices/ScreenOutput.h"
#include "football/SportsState.h"
#include "live/StreamMonitor.h"
#include "core/StreamSettings.h"
#include "controller/AudioState.h"
#include "controller/ChurchState.h"
#include "controller/ControlState.h"
#include "controller/DomainServices.h"
#include "remote/RemoteAction.h"
#include "controller/FootballController.h"
#include "controller/LowerThirdsController.h"
#include "controller/MediaState.h"
#include "controller/ProjectController.h"
#include "controller/ScreenState.h"
#include "controller/SdiState.h"
#include "controller/StreamState.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace tvx {

class ChurchController;
class ControlController;
class MediaController;
class JsonEntries;
class FrameSlot;
class SendStatistics;
class StreamHealthEvaluation;
struct RTMPPublisherState;
class MediaEngine;
class MonitorOutput;
class Renderer;
class SoundBoard;
class StateStore;
class StreamEngine;
class StreamMonitor;
class WebSource;
struct GraphicsState;
enum class EditTarget;  // graphics/EditTarget.h

// The one object that holds everything the operator works with: the engines,
// the show, and every live value the views show. It lives on the main thread
// for the whole process. Its fields live in groups, one object per group with
// its own `changed` signal (SdiState.h and its neighbours); each group's
// operations are in source files of their own (AppController+<Domain>.cpp).
class AppController final : public QObject {
    Q_OBJECT
public:
    // What tests replace: the main-thread timers, the state file and the
    // modal confirmation.
    struct Services {
        Scheduler *scheduler = nullptr;  // default: the main-thread Qt timers
        QString stateFile;               // default: "estado.json" in the data folder
        std::function<bool(const QString &title, const QString &message)> confirm;
        MediaClock *clock = nullptr;  // default: the system media clock (fades, delays of the take)
        // Wall-clock seconds since 1970 (the countdown's end); default: the system clock.
        std::function<double()> wallClock;
        SoundBoard *soundBoard = nullptr;  // plays the stings; default: one of the controller's own
    };

    // Builds and starts everything, in start-up order; cannot fail.
    AppController();
    explicit AppController(Services services, QObject *parent = nullptr);
    ~AppController() override;

    // Stops the outputs, media, Holyrics, streaming and remote control, then
    // writes the state file synchronously. Called once, when quitting.
    void shutdown();

    // ---- the fields, by group ---------------------------------------------
    SdiState &sdi() { return sdi_; }
    const SdiState &sdi() const { return sdi_; }
    ScreenState &screen() { return screen_; }
    const ScreenState &screen() const { return screen_; }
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
    MediaController &mediaController() { return *media_; }
    FootballState &football() { return footballController_->state(); }
    const FootballState &football() const { return footballController_->state(); }
    ChurchState &church();
    const ChurchState &church() const;
    ChurchController &churchController() { return *churchController_; }
    StreamState &stream() { return stream_; }
    const StreamState &stream() const { return stream_; }
    AudioState &audio() { return audio_; }
    const AudioState &audio() const { return audio_; }
    ControlState &control();
    const ControlState &control() const;
    ControlController &controlController() { return *control_; }
    FootballController &footballController() { return *footballController_; }

    // ---- the domains -------------------------------------------------------
    LowerThirdsController &lowerThirdsController() { return *lowerThirdsController_; }
    const LowerThirdsController &lowerThirdsController() const { return *lowerThirdsController_; }
    ProjectController &projectController() { return *projectController_; }
    const ProjectController &projectController() const { return *projectController_; }

    // The message of the "Atenção" alert; cleared when dismissed.
    const std::optional<QString> &errorMessage() const { return errorMessage_; }
    void setErrorMessage(const std::optional<QString> &value);
    // What the operator preview shows: the composite, the fill or the key.
    const PreviewMode &previewMode() const { return previewMode_; }
    void setPreviewMode(const PreviewMode &value);

    // ---- engines and tasks -------------------------------------------------
    Renderer *renderer() const { return renderer_.get(); }
    ScreenOutput &screenOutput() { return screenOutput_; }
    MediaEngine &mediaEngine() { return *mediaEngine_; }
    WebSource &webSource() { return *webSource_; }
    MonitorOutput &monitorOutput() { return *monitorOutput_; }
    StreamMonitor &streamMonitor() { return *streamMonitor_; }
    // Built on the first read, then the same engine every time.
    StreamEngine &streamEngine();
    bool streamEngineBuilt() const { return streamEngine_ != nullptr; }
    StateStore &stateStore() { return *stateStore_; }
    Scheduler &scheduler() { return *scheduler_; }

    // ---- hooks tests replace -------------------------------------------------
    // Each replaces a file panel, a worker or a clock when set; none (or an
    // empty path) means cancelled.
    std::function<std::optional<QString>(const QString &message)> imageChooser;
    std::function<QString(const QString &message)> folderChooser;
    // The date the match clock and event minutes read; the current one when unset.
    std::function<QDateTime()> wallClock;
    // ---- the whole application ------------------------------------------------
    // Asks "Sim"/"Cancelar" in a modal alert; true only for "Sim".
    bool confirm(const QString &title, const QString &message);
    // The media-clock time now (the renderer's clock).
    double mediaNow() const;
    // Wall-clock seconds since 1970.
    double wallNow() const;
    // The date the match clock and event minutes read (`wallClock`, else now).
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

    // ---- SDI and screen outputs (AppController+Output.cpp) ---------------------
    void refreshDevices();
    void pickDefaultMode();
    const VideoDevice *selectedDevice() const;
    const VideoMode *selectedMode() const;
    void toggleOutput();
    void startOutput();
    void updateStats();
    void refreshDisplays();
    void toggleScreenOutput();
    void startScreenOutput();
    void stopScreenOutput();
    // Where the screen output takes the programme and the multiview from.
    ProgramFeed programFeed();



    // ---- stream (AppController+StreamControl.cpp, +Switcher.cpp, +Sources.cpp,
    //      +GoLive.cpp, +Recording.cpp, +Monitor.cpp) ----------------------------
    void setupStream();
    void pushStream();
    void pushMultiview();
    void shutdownStream();
    // Turns the sources on (engine timers, capture feeds, monitor loop).
    void startStreamPipeline();
    // Turns them off, asking first while live or recording.
    void stopStreamPipeline();
    void refreshCaptureDevices();
    // Opens the inputs the settings name (again, once a lost one is back) and follows the programme's slot.
    void reconcileCapture();
    void refreshNDISources();
    // A 9:16 picture is wanted: recorded, sent, or shown.
    bool needsVertical() const;
    static QString joinedNdiExtraIPs(const QString &raw);
    // Programme switcher.
    std::optional<QUuid> previewSourceID() const;
    void selectPreview(QUuid id);
    // None: the configured transition.
    void takeSource(QUuid id, std::optional<TransitionKind> transition = std::nullopt);
    void swapPreview(TransitionKind kind);
    void holyricsVideoSwitch(const QString &from, const QString &to);
    // Sources and mixer channels.
    struct InternalAudio {
        QString id;
        QString name;
    };
    static const std::vector<InternalAudio> &internalAudio();
    void addVideoSource(const std::optional<CaptureDeviceInfo> &device);
    void removeVideoSource(QUuid id);
    void addAudioChannel(const CaptureDeviceInfo &device);
    void addInternalAudio(const QString &id, const QString &name);
    void removeAudioChannel(QUuid id);
    QString audioDeviceName(const QString &deviceID) const;
    static QString ndiShortName(const QString &name);
    // Going live and destinations.
    void goLive();
    void stopLive(bool ask);
    void startDestination(const StreamDestination &destination);
    void reconnectDestination(QUuid id);
    void ensureDestinationsRunning();
    void addDestination(StreamPlatform platform);
    void removeDestination(QUuid id);
    void setDestinationEnabled(QUuid id, bool on);
    QString streamKey(const QUuid &id) const;
    // Stores one destination's key and writes the whole key file.
    void setStreamKey(const QUuid &id, const QString &key);
    double uploadNeededMbps() const;
    // Recording.
    void startRecording();
    void stopRecording();
    // A recording that failed while running ends at once: what it wrote is
    // finished and kept, and the live control shows why.
    void recordingFailed(const QString &path, const QString &reason);
    void chooseRecordFolder();
    void chooseVerticalBackground();
    void chooseVerticalOverlay();
    // Stream monitor.
    void bitrateUp();
    // One pass of the monitor loop (meters every pass, figures every 15th,
    // the performance line every 450th).
    void monitorPass();

    // ---- audio (AppController+Audio.cpp) ---------------------------------------
    // The mixer's headphones, the router of the program's own sound into
    // the mixer, the device lists and the meter loop.
    void setupAudio();
    // The headphone part of pushStream: the volume, and the device when its
    // choice changed.
    void pushAudio();
    // One pass of the meter loop: the mixer's levels into the stream monitor.
    void sampleAudioMeters();

    // ---- remote actions not yet in their domain (AppController+RemoteActions.cpp,
    //      +FootballRemote.cpp, +LiveState.cpp) -----------------------------------
    // The rows of one catalog group that still run here, in protocol order.
    RemoteActionTable unmovedActions(const QString &group);
    QByteArray controlMetersJSON();
    QString streamHealthName() const;
    // The stream source at the 1-based "index"; none when out of range.
    std::optional<QUuid> sourceID(const QHash<QString, QString> &params) const;
private:
    void addControlState(JsonEntries &document) const;
    void addFootballState(JsonEntries &document, const QDateTime &now) const;
    void buildFootball();
    void buildControl();
    DomainServices domainServices();
public:

signals:
    // After any write to any group, and after the two fields above.
    void changed();
    void errorMessageChanged();
    void previewChanged();

private:
    // The groups run the controller's side of their observers.
    friend class SdiState;
    friend struct AppControllerTestAccess;

    void publish(void (AppController::*signal)())
    {
        emit(this->*signal)();
        emit changed();
    }
    // The edit-aware write of one on-air value under the renderer's lock.
    void writeOnAir(const std::function<void(GraphicsState &)> &change);
    void forgetImage(const QString &path);
    void readStreamKeys();
    // Adds to the message the "Atenção" alert shows, keeping one not yet seen.
    void tellOperator(const QString &message);
    void loadStartupState();
    // Builds the church and lends it the stream domain and the key file.
    void buildChurch();
    static QString startupCorrections(const QStringList &reasons);
    void startPeriodic(double period, void (AppController::*operation)());
    void onStateWritten(bool ok, const QString &error);
    // A cancelled live edit of another domain's graphic: its look from `backup`.
    void restoreLook(EditTarget target, const SavedState &backup);
    // A new show that keeps this room's output set-up.
    SavedState emptyShow() const;
    void connectDestinations();
    void setDestLight(const QUuid &id, DestLight light, const QString &text);
    void updateDestination(const QUuid &id, const RTMPPublisherState &state);
    void stopPublisher(const QUuid &id, const QString &reason, const char *file, int line);
    void startMonitor();
    void stopMonitor();
    void evaluateHealth(const QMap<QUuid, double> &buffer, bool dropping, const QMap<QUuid, double> &kbps);
    void writePerformanceLine();
    void chooseVerticalPicture(const QString &message, std::optional<QString> VerticalSettings::*field);

    SdiState sdi_{*this};
    ScreenState screen_{*this};
    StreamState stream_{*this};
    AudioState audio_{*this};
    std::optional<QString> errorMessage_;
    PreviewMode previewMode_ = PreviewMode::composite;

    // ---- state only the controller writes ---------------------------------------
    // True while a saved state is being applied: saves and the on-air
    // refresh do nothing then.
    bool loading_ = true;
    // SDI: the device and mode last chosen, kept while the device is away.
    std::optional<QString> lastDeviceName_;
    std::optional<quint32> lastModeID_;
    // The key filter that lets Esc leave an output covering the window; set
    // only while one runs.
    std::unique_ptr<QObject> escapeMonitor_;
    // What each group's delayed actions were scheduled under; an operation
    // that makes them stale voids its group's generation.
    // Holyrics' switch of the programme source: where it goes back to.
    std::optional<QUuid> holyricsReturnSourceID_;
    // Stream: destination id (as text) to stream key, from the stream-key file.
    QMap<QString, QString> streamKeys_;
    // The slot last handed to the engine as the programme.
    std::shared_ptr<FrameSlot> currentProgramSlot_;
    // The publisher most recently started per destination; reports of a
    // replaced or stopped one are dropped.
    std::map<QUuid, Generation> destToken_;

    Scheduler *scheduler_;
    std::function<bool(const QString &, const QString &)> confirmHandler_;
    std::function<double()> wallClock_;
    std::unique_ptr<StateStore> stateStore_;
    SaveCoalescer saver_;
    bool saveFailing_ = false;
    std::unique_ptr<StreamHealthEvaluation> healthEvaluation_;
    std::unique_ptr<SendStatistics> sendStatistics_;
    // Deleting it cancels the monitor loop's next pass.
    std::unique_ptr<QObject> monitorGuard_;
    int monitorPasses_ = 0;

    std::unique_ptr<Renderer> renderer_;
    // The domains; after the renderer, so they go before it.
    std::unique_ptr<LowerThirdsController> lowerThirdsController_;
    std::unique_ptr<ProjectController> projectController_;
    ScreenOutput screenOutput_;
    std::unique_ptr<MediaEngine> mediaEngine_;
    std::unique_ptr<MediaController> media_;
    std::unique_ptr<MonitorOutput> monitorOutput_;
    std::unique_ptr<StreamMonitor> streamMonitor_;
    std::unique_ptr<WebSource> webSource_;
    std::unique_ptr<ChurchController> churchController_;
    std::unique_ptr<StreamEngine> streamEngine_;
    // Disconnects the router of the program's own sound from the mixer, first.
    std::shared_ptr<void> audioRouting_;
    std::unique_ptr<FootballController> footballController_;
    // The remote control; last of the domains, so no request outlives one.
    std::unique_ptr<ControlController> control_;
    // The stings' player (a test's, or our own); last, so it stops before the engines go.
    SoundBoard *soundBoard_ = nullptr;
    std::unique_ptr<SoundBoard> ownSoundBoard_;
};

} // namespace tvx
