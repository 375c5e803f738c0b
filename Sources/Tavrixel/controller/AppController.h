#pragma once

#include "church/Bible.h"
#include "church/ChurchSettings.h"
#include "church/HolyricsFeed.h"
#include "church/OfferingQR.h"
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
#include "controller/LayersState.h"
#include "controller/LiveEditState.h"
#include "controller/LowerThirdsState.h"
#include "controller/MediaState.h"
#include "controller/ProjectState.h"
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

class ControlController;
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
class HolyricsClient;
struct HolyricsExchange;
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
    LowerThirdsState &lowerThirds() { return lowerThirds_; }
    const LowerThirdsState &lowerThirds() const { return lowerThirds_; }
    LayersState &layers() { return layers_; }
    const LayersState &layers() const { return layers_; }
    ProjectState &project() { return project_; }
    const ProjectState &project() const { return project_; }
    LiveEditState &liveEdit() { return liveEdit_; }
    const LiveEditState &liveEdit() const { return liveEdit_; }
    MediaState &media() { return media_; }
    const MediaState &media() const { return media_; }
    FootballState &football() { return footballController_->state(); }
    const FootballState &football() const { return footballController_->state(); }
    ChurchState &church() { return church_; }
    const ChurchState &church() const { return church_; }
    StreamState &stream() { return stream_; }
    const StreamState &stream() const { return stream_; }
    AudioState &audio() { return audio_; }
    const AudioState &audio() const { return audio_; }
    ControlState &control();
    const ControlState &control() const;
    ControlController &controlController() { return *control_; }
    FootballController &footballController() { return *footballController_; }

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
    std::function<std::optional<QString>()> sheetChooser;   // the sheet commands' open panel
    std::function<std::optional<QString>()> exportChooser;  // the rundown export's save panel
    std::function<std::optional<QString>(const QString &message)> imageChooser;
    std::function<QString(const QString &message)> folderChooser;
    std::function<std::optional<QString>()> bibleChooser;  // the Bible import's open panel
    // The worker-thread Bible load: called with the path, it hands the result
    // to `done` on the main thread, now or later.
    std::function<void(const QString &path, std::function<void(Bible::LoadResult)> done)> bibleLoader;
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

    // ---- project (AppController+Projects.cpp, +ProjectFiles.cpp) --------------
    void loadProjectPrefs();
    QString projectTitle() const;
    // Asks about unsaved project changes; true means go on. When "Salvar"
    // starts a media copy it is false, and `resume` runs once that save ends
    // well.
    bool confirmDiscardChanges(std::function<void()> resume = {});
    // True when the file was written at once. `done` gets the result once,
    // at once or when a media copy ends; refused while another copy runs.
    bool writeProject(const QUrl &url, std::function<void(bool)> done = {});
    bool saveProjectAs(std::function<void(bool)> done = {});
    void remember(const QUrl &url);
    void newProject();
    void openProjectPanel();
    void openProject(const QUrl &url, bool askFirst);
    void revealProjectInFinder();
    // Saves the working state as the project at `url`, gathering its media
    // into the media folder (the body of `writeProject`).
    bool writeProjectWithMedia(const QUrl &url, std::function<void(bool)> done = {});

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

    // ---- lower thirds and rundown (AppController+LowerThirds.cpp, +Rundown.cpp)
    std::optional<int> selectedItemIndex() const;
    std::optional<LowerThird> onAirItem() const;
    std::optional<int> editingStyleIndex() const;
    // The style an item is drawn with: its own, else the default, else the
    // first, else a new one.
    LTStyle style(const LowerThird &item) const;
    // Brings the on-air lower third's texts and style up to date, without a
    // fade and without a save.
    void syncOnAir();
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
    // Open panel for one .xlsx, .csv, .tsv or .txt file; none when cancelled.
    std::optional<QString> pickSheet();
    // The items of a sheet; none (and `errorMessage` set) when it has none.
    std::optional<std::vector<LowerThird>> readSheet(const QString &path);
    void importSheet();
    void importSheet(const QString &path);
    // Re-reads the linked sheet and replaces the rundown, keeping the place in
    // the list and the item on air.
    void reloadLinkedSheet(bool force = false);
    void checkLinkedSheet();
    // One step of the 2-second watch of the linked sheet (the body of
    // `checkLinkedSheet()`).
    void checkLinkedSheetStep();
    static std::optional<QDateTime> modificationDate(const QString &path);
    void unlinkSheet();
    void exportRundown();
    bool exportRundown(const QString &path);

    // ---- crawl, logo and clock (AppController+LowerThirds.cpp) -----------------
    void toggleCrawl();
    void toggleLogo();
    void toggleClock();
    void restartCrawl();

    // ---- live editing in the preview (AppController+LiveEdit.cpp) --------------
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

    // ---- media (AppController+Media.cpp, +MediaLists.cpp) ----------------------
    void setupMedia();
    void pushMedia();
    void clearMediaGraphics();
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
    // The sponsor box and the L-frame on or off air.
    void toggleSponsors();
    void toggleLFrame();
    // Lists and pickers. Video lengths are read off the window's thread;
    // `media().reading()` shows the progress.
    void addMedia(bool toAds);
    void addMedia(const QStringList &paths, bool toAds);
    void removeMedia(const std::optional<QUuid> &id, bool fromAds);
    void addSponsors();
    void addLSideImages();
    void chooseLImage(bool bottom);
    // The media open panel (message, images only, several files); an empty
    // list means cancelled.
    std::function<QStringList(const QString &message, bool imagesOnly, bool multiple)> mediaChooser;

    // ---- church (AppController+Church.cpp, +Bibles.cpp, +Verses.cpp, +Countdown.cpp)
    void setupChurch();
    void pushChurch();
    void clearChurch();
    // Holyrics (AppController+Holyrics.cpp): the poll of the lyrics feed.
    void startHolyrics();
    void stopHolyrics();
    void toggleHolyrics();
    // Ends the Holyrics poll when one runs, changing nothing else (at quit).
    void cancelHolyrics();
    // A typed text on the lyrics layer, which comes on.
    void sendManualLyrics(const QString &text);
    const LyricsNow &lyricsNow() const { return lyricsNow_; }
    // ---- church pages: the lyrics tab's "Limpar texto" (then applyLyrics).
    void setLyricsNow(const LyricsNow &now) { lyricsNow_ = now; }
    // The token shown in the lyrics tab lives in the key file only.
    void setHolyricsToken(const QString &token);
    // Web page: apply, load when needed, capture (the layer coming on); the
    // remote's scroll by pixels.
    void prepareWebPage();
    void webScroll(double px);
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
    // Offering (AppController+Offering.cpp): the ready-made QR picture, the
    // full-screen background, and the PIX text copied to the clipboard.
    void chooseOfferingQRImage();
    void chooseOfferingBackground();
    void copyPixPayload();
    // The payment text the on-air QR was last built from; empty for none.
    const QString &offeringQRKey() const { return offeringQR_.key(); }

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
    void moveLowerThirdSelection(qint64 step);
private:
    void addControlState(JsonEntries &document) const;
    void addMediaState(JsonEntries &document) const;
    void addFootballState(JsonEntries &document, const QDateTime &now) const;
    void addChurchState(JsonEntries &document, const QDateTime &now) const;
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
    friend class LayersState;
    friend class ChurchState;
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
    static QString startupCorrections(const QStringList &reasons);
    void startPeriodic(double period, void (AppController::*operation)());
    void onStateWritten(bool ok, const QString &error);
    void takeOutMissingLowerThird();
    void restoreEdit(EditTarget target, const SavedState &backup);
    void putVerseOnAir();
    void scheduleCountdownHide();
    // Stores changed settings, pushes them and saves (a church action's end).
    void storeChurch(const ChurchSettings &settings);
    void pollHolyrics(const Ticket &ticket);
    void nextHolyricsCycle(const Ticket &ticket);
    void takeHolyricsReply(const HolyricsExchange &exchange, const HolyricsSettings &asked);
    void handleHolyrics(const std::optional<QJsonObject> &presentation);
    void setHolyricsEnabled(bool on);
    // The key file's token into the settings; an old state file's token
    // into the key file.
    void restoreHolyricsToken();
    void keepHolyricsToken(const QString &token);
    // The push's QR step: a new image on air only when the payment text changed.
    void pushOfferingQR(const OfferingSettings &offering);
    void connectDestinations();
    void setDestLight(const QUuid &id, DestLight light, const QString &text);
    void updateDestination(const QUuid &id, const RTMPPublisherState &state);
    void stopPublisher(const QUuid &id, const QString &reason, const char *file, int line);
    void startMonitor();
    void stopMonitor();
    void evaluateHealth(const QMap<QUuid, double> &buffer, bool dropping, const QMap<QUuid, double> &kbps);
    void writePerformanceLine();
    void chooseVerticalPicture(const QString &message, std::optional<QString> VerticalSettings::*field);
    // Media: starts one item; the reason when it cannot (nothing changed).
    std::optional<QString> startMedia(const QUuid &id, bool fromAds);
    // Plays the first item from `index` on that starts, telling of each one
    // skipped; stops when none does.
    void advanceMedia(size_t index, bool fromAds);
    void mediaPlayerEnded(quint64 serial);
    QStringList chooseMediaFiles(const QString &message, bool imagesOnly, bool multiple);

    SdiState sdi_{*this};
    ScreenState screen_{*this};
    LowerThirdsState lowerThirds_{*this};
    LayersState layers_{*this};
    ProjectState project_{*this};
    LiveEditState liveEdit_{*this};
    MediaState media_{*this};
    ChurchState church_{*this};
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
    Generation lowerGeneration_;
    Generation mediaGeneration_;
    Generation mediaReadGeneration_;  // list additions waiting for their files to be read
    Generation verseGeneration_;
    Generation countdownGeneration_;
    // Lower thirds: the linked file's date at its last read; its date when
    // its last re-read failed, so a broken sheet is reported once per date.
    std::optional<QDateTime> sheetModified_;
    std::optional<QDateTime> sheetFailedModified_;
    // Live edit: the saved state when the open edit began; none without an edit.
    std::optional<SavedState> editBackup_;
    // Church: Holyrics' switch of the programme source and its last slide.
    std::optional<QUuid> holyricsReturnSourceID_;
    QString holyricsLastKey_;
    // The Holyrics poll: its client, the running loop's generation, what the
    // lyrics layer shows, and whether the state file read at start still
    // holds the token (it is rewritten without it).
    std::unique_ptr<HolyricsClient> holyricsClient_;
    Generation holyricsGeneration_;
    LyricsNow lyricsNow_;
    bool stateHeldToken_ = false;
    // The Bible in use; none before the first load ends, or when the chosen
    // one is missing or unreadable.
    std::shared_ptr<const Bible> bible_;
    std::optional<QString> loadedBibleFile_;
    QString verseLookupRef_;
    std::optional<Bible::Passage> verseLookupResult_;
    OfferingQR offeringQR_;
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
    ScreenOutput screenOutput_;
    std::unique_ptr<MediaEngine> mediaEngine_;
    std::unique_ptr<MonitorOutput> monitorOutput_;
    std::unique_ptr<StreamMonitor> streamMonitor_;
    std::unique_ptr<WebSource> webSource_;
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
