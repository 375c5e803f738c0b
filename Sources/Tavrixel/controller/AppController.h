#pragma once

#include "church/Bible.h"
#include "church/ChurchSettings.h"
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
#include "streaming/StreamSettings.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QObject>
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

class ControlServer;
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

// A published field: every write stores the value, then emits the field
// group's signal and `changed()`. Fields with an observer have hand-written
// setters that run it after that.
#define TVX_PUBLISHED(Type, name, Setter, Signal)                                                  \
public:                                                                                            \
    const Type &name() const { return name##_; }                                                   \
    void Setter(const Type &value)                                                                 \
    {                                                                                              \
        name##_ = value;                                                                           \
        publish(&AppController::Signal);                                                           \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    Type name##_

#define TVX_OBSERVED(Type, name, Setter)                                                           \
public:                                                                                            \
    const Type &name() const { return name##_; }                                                   \
    void Setter(const Type &value);                                                                \
                                                                                                   \
private:                                                                                           \
    Type name##_

// The one object that holds everything the operator works with: the engines,
// the show, and every live value the views show. It lives on the main thread
// for the whole process. Each domain adds its operations in a source file of
// its own (AppController+<Domain>.cpp beside the domain's code).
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
        SoundBoard *soundBoard = nullptr;  // plays the stings; default: the shared one
    };

    using PlayerPicks = QMap<Side, QUuid>;
    using DestinationTexts = QMap<QUuid, QString>;
    using DestinationLights = QMap<QUuid, DestLight>;

    // Builds and starts everything, in start-up order; cannot fail.
    AppController();
    explicit AppController(Services services, QObject *parent = nullptr);
    ~AppController() override;

    // Stops the outputs, media, Holyrics, streaming and remote control, then
    // writes the state file synchronously. Called once, when quitting.
    void shutdown();

    // ---- engines -------------------------------------------------------
    Renderer *renderer() const { return renderer_.get(); }
    ScreenOutput &screenOutput() { return screenOutput_; }
    MediaEngine &mediaEngine() { return *mediaEngine_; }
    WebSource &webSource() { return *webSource_; }
    MonitorOutput &monitorOutput() { return *monitorOutput_; }
    StreamMonitor &streamMonitor() { return *streamMonitor_; }
    // Built on the first read, then the same engine every time.
    StreamEngine &streamEngine();
    bool streamEngineBuilt() const { return streamEngine_ != nullptr; }
    ControlServer *controlServer() const { return controlServer_.get(); }
    StateStore &stateStore() { return *stateStore_; }
    Scheduler &scheduler() { return *scheduler_; }

    // ---- SDI output ----------------------------------------------------
    TVX_PUBLISHED(std::vector<VideoDevice>, devices, setDevices, sdiChanged);
    TVX_OBSERVED(std::optional<int>, deviceIndex, setDeviceIndex);
    TVX_OBSERVED(std::optional<quint32>, modeID, setModeID);
    TVX_OBSERVED(KeyMode, keyMode, setKeyMode) = KeyMode::external;
    TVX_OBSERVED(bool, premultiplied, setPremultiplied) = true;
    TVX_PUBLISHED(bool, running, setRunning, sdiChanged) = false;
    TVX_PUBLISHED(QString, status, setStatus, sdiChanged);
    TVX_PUBLISHED(quint64, lateFrames, setLateFrames, sdiChanged) = 0;
    TVX_PUBLISHED(quint64, droppedFrames, setDroppedFrames, sdiChanged) = 0;
    TVX_PUBLISHED(quint32, bufferedFrames, setBufferedFrames, sdiChanged) = 0;

public:
    std::optional<QString> lastDeviceName;
    std::optional<quint32> lastModeID;

    // ---- whole application and preview ---------------------------------
    TVX_PUBLISHED(std::optional<QString>, errorMessage, setErrorMessage, errorMessageChanged);
    TVX_PUBLISHED(PreviewMode, previewMode, setPreviewMode, previewChanged) = PreviewMode::composite;

    // ---- screen output -------------------------------------------------
    TVX_OBSERVED(ScreenSettings, screenSettings, setScreenSettings);
    TVX_PUBLISHED(std::vector<DisplayInfo>, displays, setDisplays, screenChanged);
    TVX_PUBLISHED(bool, screenRunning, setScreenRunning, screenChanged) = false;
    TVX_PUBLISHED(QString, screenStatus, setScreenStatus, screenChanged);

    // ---- lower thirds and rundown --------------------------------------
    TVX_OBSERVED(std::vector<LowerThird>, rundown, setRundown);
    TVX_PUBLISHED(std::optional<QUuid>, selection, setSelection, lowerThirdsChanged);
    TVX_PUBLISHED(std::optional<QUuid>, onAirID, setOnAirID, lowerThirdsChanged);
    TVX_OBSERVED(std::vector<LTStyle>, styles, setStyles) = LTStyle::presets();
    TVX_OBSERVED(std::optional<QUuid>, defaultStyleID, setDefaultStyleID);
    TVX_PUBLISHED(std::optional<QUuid>, editingStyleID, setEditingStyleID, lowerThirdsChanged);
    TVX_OBSERVED(double, transition, setTransition) = 0.5;
    TVX_OBSERVED(double, autoOut, setAutoOut) = 0;
    TVX_OBSERVED(bool, autoAdvance, setAutoAdvance) = true;
    TVX_PUBLISHED(std::optional<QString>, linkedSheetPath, setLinkedSheetPath, lowerThirdsChanged);
    TVX_PUBLISHED(QString, sheetStatus, setSheetStatus, lowerThirdsChanged);

public:
    std::optional<QDateTime> sheetModified;
    Generation lowerGeneration;

    // ---- crawl, logo and clock -----------------------------------------
    TVX_OBSERVED(QString, crawlText, setCrawlText);
    TVX_OBSERVED(double, crawlSpeed, setCrawlSpeed) = 140;
    TVX_PUBLISHED(bool, crawlOn, setCrawlOn, layersChanged) = false;
    TVX_OBSERVED(std::optional<QString>, logoPath, setLogoPath);
    TVX_PUBLISHED(bool, logoOn, setLogoOn, layersChanged) = false;
    TVX_OBSERVED(bool, clockSeconds, setClockSeconds) = false;
    TVX_PUBLISHED(bool, clockOn, setClockOn, layersChanged) = false;
    TVX_OBSERVED(GlobalStyle, global, setGlobal);

    // ---- project and saving --------------------------------------------
    TVX_PUBLISHED(QUrl, projectURL, setProjectURL, projectChanged);
    TVX_PUBLISHED(bool, projectDirty, setProjectDirty, projectChanged) = false;
    TVX_PUBLISHED(QStringList, recentProjects, setRecentProjects, projectChanged);

public:
    // True while a saved state is being applied: saves and the on-air
    // refresh do nothing then.
    bool loading = true;
    int saveGeneration() const { return saver_.generation(); }

    // ---- media ---------------------------------------------------------
    // The media settings document ("media" of the saved state).
    TVX_OBSERVED(QJsonObject, media, setMedia);
    TVX_PUBLISHED(bool, mediaOnAir, setMediaOnAir, mediaChanged) = false;
    TVX_PUBLISHED(std::optional<QUuid>, nowPlaying, setNowPlaying, mediaChanged);
    TVX_PUBLISHED(bool, playingFromAds, setPlayingFromAds, mediaChanged) = false;
    TVX_PUBLISHED(bool, mediaPaused, setMediaPaused, mediaChanged) = false;
    TVX_PUBLISHED(bool, sponsorsOn, setSponsorsOn, mediaChanged) = false;
    TVX_PUBLISHED(bool, lframeOn, setLframeOn, mediaChanged) = false;
    TVX_PUBLISHED(std::optional<QUuid>, mediaSelection, setMediaSelection, mediaChanged);

public:
    Generation mediaGeneration;

    // ---- football ------------------------------------------------------
    // The match document ("match" of the saved state); its observer puts it
    // on air, times score changes and requests a save.
    TVX_OBSERVED(Match, match, setMatch);
    TVX_PUBLISHED(bool, scorebugOn, setScorebugOn, footballChanged) = false;
    TVX_PUBLISHED(std::optional<SportsPanel>, sportsPanelOn, setSportsPanelOn, footballChanged);
    TVX_PUBLISHED(bool, sportsBannerOn, setSportsBannerOn, footballChanged) = false;
    TVX_PUBLISHED(bool, lineupTickerOn, setLineupTickerOn, footballChanged) = false;
    TVX_PUBLISHED(bool, autoShowEvents, setAutoShowEvents, footballChanged) = true;
    TVX_PUBLISHED(PlayerPicks, pickedPlayer, setPickedPlayer, footballChanged);

public:
    Generation sportsPanelGeneration;
    Generation sportsBannerGeneration;

    // ==== football (football/AppController+Football.cpp) ====
    // The sound board's play(path, volume): none, or the text of why it could
    // not play. Set to the sound board at start; without one, a chosen sting
    // is reported as unplayable, never lost quietly.
    std::function<std::optional<QString>(const QString &path, double volume)> playSound;
    // Replaces the audio file panel when set (tests).
    std::function<std::optional<QString>(const QString &message)> soundChooser;
    // The date the match clock and event minutes read; the current one when unset.
    std::function<QDateTime()> wallClock;
    QDateTime wallDate() const;
    void noteScoreChange(const Match &old);
    void refreshLineupTicker();
    // Clock and events.
    void toggleMatchClock();
    void setPeriod(MatchPeriod period);
    void adjustClock(double seconds);
    void resetPeriodClock();
    void addGoal(Side playerSide, const std::optional<QUuid> &playerID, EventKind kind);
    void addCard(Side side, const std::optional<QUuid> &playerID, bool red);
    struct SubChoice {
        std::optional<QUuid> out;
        std::optional<QUuid> into;
    };
    void addSubstitutions(Side side, const std::vector<SubChoice> &pairs);
    void deleteEvent(const QUuid &id);
    void addPenalty(Side side, bool scored);
    void undoPenalty(Side side);
    void resetPenalties();
    void bumpStat(const QUuid &id, Side side, qint64 delta);
    void resetStats();
    // Graphics control (toggleScorebug and hideSportsOverlays are above).
    void showPanel(SportsPanel panel);
    void hidePanel();
    double panelDuration(SportsPanel panel) const;
    void showBanner(const SportsBanner &banner, double delay);
    void bringInBanner(const SportsBanner &banner, const Ticket &ticket);
    void hideBanner();
    void toggleLineupTicker();
    void playGoalAnimation(Side side);
    void celebrateGoal(const MatchEvent &event, bool showBanner);
    void testGoalAnimation();
    void playGoalSound();
    void playIntroSound();
    void chooseSound(bool goal);
    // Banner and ticker texts.
    SportsBanner banner(const MatchEvent &event) const;
    std::vector<TickerSegment> lineupTickerSegments() const;
    // Teams, squads and placement.
    void chooseCrest(Side side);
    void importSquad(Side side);
    void importSquad(Side side, const QString &path);
    QUuid addPlayer(Side side);
    void removePlayer(Side side, const std::optional<QUuid> &id);
    void movePlayers(Side side, const std::vector<int> &offsets, int destination);
    void setCaptain(Side side, const QUuid &id, bool on);
    void newMatchKeepingTeams();
    void swapTeams();
    void setPlacement(PlaceTarget target, const Placement &placement);
    void resetPlacement(PlaceTarget target);
    // ==== end of football ====

    // ---- church --------------------------------------------------------
    TVX_PUBLISHED(std::optional<QUuid>, lastVerseID, setLastVerseID, churchChanged);
    // The church settings ("church" of the saved state). The setter stores,
    // pushes to the air, then saves.
    TVX_OBSERVED(ChurchSettings, church, setChurch);
    TVX_PUBLISHED(bool, lyricsOn, setLyricsOn, churchChanged) = false;
    TVX_PUBLISHED(bool, holyricsRunning, setHolyricsRunning, churchChanged) = false;
    TVX_PUBLISHED(bool, holyricsOK, setHolyricsOK, churchChanged) = false;
    TVX_PUBLISHED(QString, holyricsStatus, setHolyricsStatus, churchChanged) = QStringLiteral("Desconectado");
    TVX_PUBLISHED(QString, holyricsType, setHolyricsType, churchChanged);
    TVX_PUBLISHED(QString, holyricsTitle, setHolyricsTitle, churchChanged);
    TVX_PUBLISHED(QString, holyricsText, setHolyricsText, churchChanged);
    TVX_PUBLISHED(QString, holyricsRaw, setHolyricsRaw, churchChanged);
    TVX_PUBLISHED(bool, webOn, setWebOn, churchChanged) = false;
    TVX_PUBLISHED(std::optional<QUuid>, verseOnID, setVerseOnID, churchChanged);
    TVX_PUBLISHED(bool, countdownOn, setCountdownOn, churchChanged) = false;
    TVX_PUBLISHED(double, countdownEnd, setCountdownEnd, churchChanged) = 0;
    TVX_PUBLISHED(bool, announceOn, setAnnounceOn, churchChanged) = false;
    TVX_PUBLISHED(bool, offeringOn, setOfferingOn, churchChanged) = false;
    TVX_PUBLISHED(QString, bibleStatus, setBibleStatus, churchChanged);
    TVX_PUBLISHED(QStringList, bibleNames, setBibleNames, churchChanged);

public:
    std::optional<QUuid> holyricsReturnSourceID;
    QString holyricsLastKey;
    // The Bible in use; none before the first load ends, or when the chosen
    // one is missing or unreadable.
    std::shared_ptr<const Bible> bible;
    QString verseLookupRef;
    std::optional<Bible::Passage> verseLookupResult;
    Generation verseGeneration;
    Generation countdownGeneration;
    std::optional<QString> loadedBibleFile;
    QString offeringQRKey;

    // ---- streaming and capture -----------------------------------------
    TVX_OBSERVED(StreamSettings, stream, setStream);
    TVX_OBSERVED(bool, streamPipelineOn, setStreamPipelineOn) = false;
    TVX_OBSERVED(bool, streamLive, setStreamLive) = false;
    TVX_PUBLISHED(std::optional<QDateTime>, streamStartedAt, setStreamStartedAt, streamChanged);
    TVX_OBSERVED(bool, recording, setRecording) = false;
    TVX_PUBLISHED(std::optional<QDateTime>, recordStartedAt, setRecordStartedAt, streamChanged);
    TVX_PUBLISHED(QString, streamMessage, setStreamMessage, streamChanged);
    TVX_PUBLISHED(DestinationTexts, destStatus, setDestStatus, streamChanged);
    TVX_OBSERVED(bool, showVerticalPreview, setShowVerticalPreview) = false;
    TVX_PUBLISHED(std::optional<QDateTime>, transitionStartedAt, setTransitionStartedAt, streamChanged);
    TVX_PUBLISHED(bool, networkUp, setNetworkUp, streamChanged) = true;
    TVX_PUBLISHED(DestinationLights, destState, setDestState, streamChanged);
    // The devices the source and channel pickers offer.
    TVX_PUBLISHED(std::vector<CaptureDeviceInfo>, videoDevices, setVideoDevices, streamChanged);
    TVX_PUBLISHED(std::vector<CaptureDeviceInfo>, audioDevices, setAudioDevices, streamChanged);
    TVX_PUBLISHED(std::vector<CaptureDeviceInfo>, deckLinkInputs, setDeckLinkInputs, streamChanged);
    TVX_PUBLISHED(std::vector<CaptureDeviceInfo>, ndiSources, setNdiSources, streamChanged);
    TVX_PUBLISHED(bool, ndiAvailable, setNdiAvailable, streamChanged) = false;
    TVX_PUBLISHED(std::vector<AudioOutputDevice>, audioOutputs, setAudioOutputs, streamChanged);

public:
    // Destination id (as text) to stream key, from the stream-key file.
    QMap<QString, QString> streamKeys;

    // ---- remote control ------------------------------------------------
    TVX_PUBLISHED(QString, controlStatus, setControlStatus, controlChanged) = QStringLiteral("Desligado");
    TVX_PUBLISHED(bool, controlOK, setControlOK, controlChanged) = false;
    TVX_PUBLISHED(std::optional<QDateTime>, liveArmedUntil, setLiveArmedUntil, controlChanged);
    TVX_PUBLISHED(std::optional<QDateTime>, recArmedUntil, setRecArmedUntil, controlChanged);

public:
    // ---- lookups -------------------------------------------------------
    std::optional<int> selectedItemIndex() const;
    std::optional<LowerThird> onAirItem() const;
    std::optional<int> editingStyleIndex() const;
    // The style an item is drawn with: its own, else the default, else the
    // first, else a new one.
    LTStyle style(const LowerThird &item) const;
    // Brings the on-air lower third's texts and style up to date, without a
    // fade and without a save.
    void syncOnAir();

    // Asks "Sim"/"Cancelar" in a modal alert; true only for "Sim".
    bool confirm(const QString &title, const QString &message);

    // ---- state file (AppController+State.cpp) --------------------------
    // Marks the project changed and writes the state file 0.5 s after the
    // last request; nothing while a state is being applied.
    void save();
    void writeStateNow(bool async);
    // Cancels pending requests and writes at once, waiting for the write.
    // False when the write failed (the operator has been told).
    bool flushSave();
    static QString stateURL();
    SavedState currentState() const;
    void apply(const SavedState &state);

    // ---- projects (AppController+Projects.cpp) -------------------------
    void loadProjectPrefs();
    QString projectTitle() const;
    // Asks about unsaved project changes; true means go on.
    bool confirmDiscardChanges();
    bool writeProject(const QUrl &url);
    bool saveProjectAs();
    void remember(const QUrl &url);

    // ---- SDI and screen outputs (devices/AppController+Output.cpp) -----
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
    // The key filter that lets Esc leave an output covering the window; set
    // only while one runs.
    std::unique_ptr<QObject> escapeMonitor;

    // ---- media (media/AppController+Media.cpp) -------------------------
    void setupMedia();
    void pushMedia();

    // ==== church (church/AppController+Church*.cpp) ====
    void setupChurch();
    void pushChurch();
    // Ends the Holyrics poll when one runs.
    void cancelHolyrics();
    // Layer switches (each fades its layer, or hands over to the verse,
    // lyrics or countdown operations).
    void toggleLyrics();
    void toggleWeb();
    void toggleVerse();
    void toggleOffering();
    void toggleCountdown();
    void toggleAnnouncements();
    // The lyrics layer follows the lyrics switch and the current lyrics.
    void applyLyrics();

    // Bibles: the "Biblias" folder of the data folder and the built-in one.
    static QString biblesFolder();
    static std::optional<QString> builtInBiblePath();
    void refreshBibleList();
    void loadBible();
    // Open panel, check, then copy into the Bibles folder.
    void importBible();
    void importBible(const QString &path);
    // Replaces the open panel of the import when set (tests).
    std::function<std::optional<QString>()> bibleChooser;
    // Replaces the worker-thread load when set (tests): called with the path,
    // it hands the result to `done` on the main thread, now or later.
    std::function<void(const QString &path, std::function<void(Bible::LoadResult)> done)> bibleLoader;

    // Verse cards. Returns none, or the message for the reference field.
    std::optional<QString> addVersesFromBible(const QString &reference, bool split, bool goLive);
    void showVerse(const QUuid &id);
    void nextVerse();
    void previousVerse();
    QUuid addVerse();
    void removeVerse(const std::optional<QUuid> &id);
    void hideVerse();
    std::optional<Bible::Passage> cachedLookup(const QString &reference);

    // Countdown and announcements.
    void startCountdown();
    void stopCountdown();
    void addCountdownTime(double seconds);
    void chooseCountdownBackground();
    QUuid addAnnouncement();
    void removeAnnouncement(const std::optional<QUuid> &id);
    void chooseAnnouncementImage(const QUuid &id);
    void nextAnnouncement();
    // Wall-clock seconds since 1970.
    double wallNow() const;

private:
    void putVerseOnAir();
    void scheduleCountdownHide();
    // Stores changed settings, pushes them and saves (a church action's end).
    void storeChurch(const ChurchSettings &settings);
    std::function<double()> wallClock_;

public:
    // ==== end of church ====

    // ---- stream control (live/AppController+StreamControl.cpp) ---------
    void setupStream();
    void pushStream();
    void pushMultiview();
    void shutdownStream();
    // Turns the sources on (engine timers, capture feeds, monitor loop).
    void startStreamPipeline();
    // Turns them off, asking first while live or recording.
    void stopStreamPipeline();
    void refreshCaptureDevices();
    void refreshNDISources();
    // A 9:16 picture is wanted: recorded, sent, or shown.
    bool needsVertical() const;
    static QString joinedNdiExtraIPs(const QString &raw);

    // ---- programme switcher (live/AppController+Switcher.cpp) ----------
    std::optional<QUuid> previewSourceID() const;
    void selectPreview(QUuid id);
    // None: the configured transition.
    void takeSource(QUuid id, std::optional<TransitionKind> transition = std::nullopt);
    void swapPreview(TransitionKind kind);
    void holyricsVideoSwitch(const QString &from, const QString &to);

    // ---- sources and mixer channels (live/AppController+Sources.cpp) ---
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

    // ---- going live and destinations (live/AppController+GoLive.cpp) ---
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

    // ---- recording (live/AppController+Recording.cpp) ------------------
    void startRecording();
    void stopRecording();
    void chooseRecordFolder();
    void chooseVerticalBackground();
    void chooseVerticalOverlay();
    // Replaces the folder panel when set (tests); empty means cancelled.
    std::function<QString(const QString &message)> folderChooser;

    // ---- stream monitor (live/AppController+Monitor.cpp) ---------------
    void bitrateUp();
    // One pass of the monitor loop (meters every pass, figures every 15th,
    // the performance line every 450th).
    void monitorPass();

    // The slot last handed to the engine as the programme.
    std::shared_ptr<FrameSlot> currentProgramSlot;
    // The publisher most recently started per destination; reports of a
    // replaced or stopped one are dropped.
    std::map<QUuid, Generation> destToken;

private:
    void connectDestinations();
    void setDestLight(const QUuid &id, DestLight light, const QString &text);
    void updateDestination(const QUuid &id, const RTMPPublisherState &state);
    void stopPublisher(const QUuid &id, const QString &reason, const char *file, int line);
    void startMonitor();
    void stopMonitor();
    void evaluateHealth(const QMap<QUuid, double> &buffer, bool dropping, const QMap<QUuid, double> &kbps);
    void writePerformanceLine();
    void chooseVerticalPicture(const QString &message, std::optional<QString> VerticalSettings::*field);
    std::unique_ptr<StreamHealthEvaluation> healthEvaluation_;
    std::unique_ptr<SendStatistics> sendStatistics_;
    // Deleting it cancels the monitor loop's next pass.
    std::unique_ptr<QObject> monitorGuard_;
    int monitorPasses_ = 0;

public:

    // ---- audio (audio/AppController+Audio.cpp) --------------------------
    // The mixer's headphones, the router of the program's own sound into
    // the mixer, the device lists and the meter loop.
    void setupAudio();
    // The headphone part of pushStream: the volume, and the device when its
    // choice changed.
    void pushAudio();
    // One pass of the meter loop: the mixer's levels into the stream monitor.
    void sampleAudioMeters();

    // ---- remote control (remote/AppController+Control.cpp) -------------
    void restartControl();
    void stopControl();

    // ---- linked spreadsheet ----------------------------------------------
    void checkLinkedSheet();

    // ==== rundown spreadsheets and project files (graphics/AppController+Rundown.cpp,
    //      core/AppController+ProjectFiles.cpp) ====
    // Open panel for one .xlsx, .csv, .tsv or .txt file; none when cancelled.
    std::optional<QString> pickSheet();
    // Replace the open panel of the sheet commands and the save panel of the
    // export when set (tests); none means cancelled.
    std::function<std::optional<QString>()> sheetChooser;
    std::function<std::optional<QString>()> exportChooser;
    // The items of a sheet; none (and `errorMessage` set) when it has none.
    std::optional<std::vector<LowerThird>> readSheet(const QString &path);
    void importSheet();
    void importSheet(const QString &path);
    // Re-reads the linked sheet and replaces the rundown, keeping the place in
    // the list and the item on air.
    void reloadLinkedSheet(bool force = false);
    // One step of the 2-second watch of the linked sheet (the body of
    // `checkLinkedSheet()`).
    void checkLinkedSheetStep();
    static std::optional<QDateTime> modificationDate(const QString &path);
    void unlinkSheet();
    void exportRundown();
    bool exportRundown(const QString &path);
    // The linked file's date when its last re-read failed, so a broken sheet
    // is reported once per date, not at every check.
    std::optional<QDateTime> sheetFailedModified;

    void newProject();
    void openProjectPanel();
    void openProject(const QUrl &url, bool askFirst);
    void revealProjectInFinder();
    // Saves the working state as the project at `url`, gathering its media
    // into the media folder (the body of `writeProject`).
    bool writeProjectWithMedia(const QUrl &url);
    // Share of the media copied while a project is saved; none otherwise.
    TVX_PUBLISHED(std::optional<double>, mediaCopyProgress, setMediaCopyProgress, projectChanged);

public:
    // ==== end of rundown spreadsheets and project files ====

    // ==== lower-third and layer operations (graphics/AppController+LowerThirds.cpp) ====
    // Takes the selected item on air, after a short fade-out of another one
    // still visible; then selects the next item when auto-advance is on.
    void takeLowerThird();
    // Puts one item on air and schedules its automatic out (internal to the take).
    void bringIn(const LowerThird &item, const Ticket &ticket);
    void outLowerThird();
    void addItem();
    void duplicateSelected();
    void deleteSelected();
    void addStyle();
    void deleteEditingStyle();
    void restorePresets();
    // Shows the style being edited on the lower-third layer, with no automatic out.
    void previewEditingStyle();
    void toggleCrawl();
    void toggleLogo();
    void toggleClock();
    void restartCrawl();
    // Every graphic of every domain off air; pending takes and outs are voided.
    void clearAll();
    // Asks for an image file; none when cancelled. Stores nothing itself.
    std::optional<QString> chooseImage(const QString &message);
    // Replaces the file panel when set (tests).
    std::function<std::optional<QString>(const QString &message)> imageChooser;
    // The media-clock time now (the renderer's clock).
    double mediaNow() const;
    // The domain clears that clearAll() calls (football, media, church).
    void hideSportsOverlays();
    void toggleScorebug();
    void clearMediaGraphics();
    void clearChurch();
    // ==== end of lower-third and layer operations ====

    // ==== live editing in the preview (graphics/AppController+LiveEdit.cpp) ====
    TVX_PUBLISHED(std::optional<EditTarget>, editing, setEditing, editingChanged);

public:
    // The saved state when the open edit began; none without an edit.
    std::optional<SavedState> editBackup;
    void beginEdit(EditTarget target);
    void applyEdit();
    void cancelEdit();
    // Applies the open edit when its target is one of these; called first by
    // every operation that takes one of these graphics on or off air.
    void applyEditIfEditing(std::initializer_list<EditTarget> targets);
    // "Testar animação": the staged graphic's entrance plays from now.
    void startEditTest();
    // A new show is entering (new or opened project): the open edit closes
    // without restoring anything, so a later cancel cannot bring the old
    // show's look into the new one.
    void closeLiveEditForNewShow();

private:
    void restoreEdit(EditTarget target, const SavedState &backup);

signals:
    void editingChanged();

public:
    // ==== end of live editing in the preview ====

signals:
    // One signal per group of published fields, and `changed` after any.
    void changed();
    void sdiChanged();
    void errorMessageChanged();
    void previewChanged();
    void screenChanged();
    void lowerThirdsChanged();
    void layersChanged();
    void projectChanged();
    void mediaChanged();
    void footballChanged();
    void churchChanged();
    void streamChanged();
    void controlChanged();

private:
    void publish(void (AppController::*groupSignal)())
    {
        emit(this->*groupSignal)();
        emit changed();
    }
    // The edit-aware write of one on-air value under the renderer's lock.
    void writeOnAir(const std::function<void(GraphicsState &)> &change);
    void forgetImage(const QString &path);
    void readStreamKeys();
    // Adds to the message the "Atenção" alert shows, keeping one not yet seen.
    void tellOperator(const QString &message);
    void loadStartupState();
    void startPeriodic(double period, void (AppController::*operation)());
    void onStateWritten(bool ok, const QString &error);
    void takeOutMissingLowerThird();

    Scheduler *scheduler_;
    std::function<bool(const QString &, const QString &)> confirmHandler_;
    // The match last put on air; released outside the renderer's lock.
    std::shared_ptr<const Match> onAirMatch_;
    std::unique_ptr<StateStore> stateStore_;
    SaveCoalescer saver_;
    bool saveFailing_ = false;

    std::unique_ptr<Renderer> renderer_;
    ScreenOutput screenOutput_;
    std::unique_ptr<MediaEngine> mediaEngine_;
    std::unique_ptr<MonitorOutput> monitorOutput_;
    std::unique_ptr<StreamMonitor> streamMonitor_;
    std::unique_ptr<WebSource> webSource_;
    std::unique_ptr<StreamEngine> streamEngine_;
    // Disconnects the router of the program's own sound from the mixer, first.
    std::shared_ptr<void> audioRouting_;
    std::unique_ptr<ControlServer> controlServer_;
};

#undef TVX_PUBLISHED
#undef TVX_OBSERVED

} // namespace tvx
