#pragma once

#include "church/Bible.h"
#include "church/HolyricsFeed.h"
#include "church/OfferingQR.h"
#include "controller/ChurchState.h"
#include "controller/DomainServices.h"
#include "controller/OnAirWrites.h"
#include "core/Generation.h"
#include "remote/RemoteAction.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUuid>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace tvx {

class HolyricsClient;
class JsonEntries;
class StreamController;
class WebPage;
struct GraphicsState;
struct HolyricsExchange;
enum class EditTarget;  // graphics/renderer/EditTarget.h

// The church: verse cards and the Bibles they come from, Holyrics' lyrics,
// the web page, the countdown, the announcements and the offering. Lives on
// the main thread; each operation puts its result on air in one renderer
// write (ChurchController+Holyrics.cpp, +Bibles.cpp, +Verses.cpp,
// +Countdown.cpp and +Offering.cpp hold the rest).
class ChurchController final : public QObject {
    Q_OBJECT
public:
    // The stream is below the church: Holyrics switches its programme and its
    // key file keeps the Holyrics token.
    ChurchController(const DomainServices &services, WebPage &web, StreamController &stream,
                     QObject *parent = nullptr);
    ~ChurchController() override;

    ChurchState &state() { return state_; }
    const ChurchState &state() const { return state_; }

    // ---- what the application lends, set before `setup` ----------------------
    // Writes the state file again at once.
    std::function<void()> rewriteState;

    // ---- hooks tests replace ---------------------------------------------------
    std::function<std::optional<QString>()> bibleChooser;  // the Bible import's open panel
    // The worker-thread Bible load: called with the path, it hands the result
    // to `done` on the main thread, now or later.
    std::function<void(const QString &path, std::function<void(Bible::LoadResult)> done)> bibleLoader;

    // ---- the settings on air ------------------------------------------------
    void setup();
    void pushChurch();
    void clearChurch();
    // A saved or opened show's settings; one without a Holyrics token keeps
    // the one already set (projects never carry it).
    void apply(const ChurchSettings &loaded);
    // A cancelled live edit of one of the church's targets: its look as it
    // is in `backup`.
    void restoreLook(EditTarget target, const ChurchSettings &backup);

    // ---- Holyrics (ChurchController+Holyrics.cpp): the poll of the lyrics feed
    void startHolyrics();
    void stopHolyrics();
    void toggleHolyrics();
    // Ends the Holyrics poll when one runs, changing nothing else (at quit).
    void cancelHolyrics();
    // A typed text on the lyrics layer, which comes on.
    void sendManualLyrics(const QString &text);
    const LyricsNow &lyricsNow() const { return lyricsNow_; }
    // The lyrics tab's "Limpar texto" (then applyLyrics).
    void setLyricsNow(const LyricsNow &now) { lyricsNow_ = now; }
    // The token shown in the lyrics tab lives in the key file only.
    void setHolyricsToken(const QString &token);
    // The lyrics layer follows the lyrics switch and the current lyrics.
    void applyLyrics();

    // ---- web page: apply, load when needed, capture (the layer coming on);
    // the remote's scroll by pixels.
    void prepareWebPage();
    void webScroll(double px);

    // ---- layer switches (each fades its layer, or hands over to the verse,
    // lyrics or countdown operations).
    void toggleLyrics();
    void toggleWeb();
    void toggleVerse();
    void toggleOffering();
    void toggleCountdown();
    void toggleAnnouncements();

    // ---- Bibles (ChurchController+Bibles.cpp): the "Biblias" folder of the
    // data folder and the built-in one.
    static QString biblesFolder();
    static std::optional<QString> builtInBiblePath();
    void refreshBibleList();
    void loadBible();
    // Open panel, check, then copy into the Bibles folder. The check and the
    // copy run on a worker thread, one import after the other; the status
    // line says which file is being read.
    void importBible();
    void importBible(const QString &path);
    bool importingBible() const { return !imports_.empty(); }

    // ---- verse cards (ChurchController+Verses.cpp). Returns none, or the
    // message for the reference field.
    std::optional<QString> addVersesFromBible(const QString &reference, bool split, bool goLive);
    void showVerse(const QUuid &id);
    void nextVerse();
    void previousVerse();
    // What stepping the verse on air `step` cards on needs: a verse on air
    // with a card that way; none when it can step.
    std::optional<QString> verseStepNeeds(int step) const;
    QUuid addVerse();
    void removeVerse(const std::optional<QUuid> &id);
    void hideVerse();
    std::optional<Bible::Passage> cachedLookup(const QString &reference);

    // ---- countdown and announcements (ChurchController+Countdown.cpp) --------
    void startCountdown();
    void stopCountdown();
    // The longest a countdown may have left, in seconds.
    static constexpr double longestCountdown = 100 * 3600.0;
    void addCountdownTime(double seconds);
    void chooseCountdownBackground();
    QUuid addAnnouncement();
    void removeAnnouncement(const std::optional<QUuid> &id);
    void chooseAnnouncementImage(const QUuid &id);
    void nextAnnouncement();
    // What the announcements need: some to show (on), on air (next).
    std::optional<QString> announceNeeds() const;
    std::optional<QString> nextAnnouncementNeeds() const;

    // ---- offering (ChurchController+Offering.cpp): the ready-made QR
    // picture, the full-screen background, and the PIX text copied to the
    // clipboard.
    void chooseOfferingQRImage();
    void chooseOfferingBackground();
    void copyPixPayload();
    // The payment text the on-air QR was last built from; empty for none.
    const QString &offeringQRKey() const { return offeringQR_.key(); }
    // While the tab's "Valor" holds a text that is no amount, its reason:
    // the stored amount is not the operator's, so no QR goes on air.
    void setRefusedOfferingAmount(const QString &reason);
    const QString &refusedOfferingAmount() const { return refusedAmount_; }

    // The church's rows of the remote actions and its entries of the live
    // state document (ChurchController+Remote.cpp).
    const RemoteActionTable &remoteActions() const { return remoteActions_; }
    void addLiveState(JsonEntries &document, const QDateTime &now) const;

private:
    friend struct ChurchControllerTestAccess;

    using Batch = OnAirWrites::Batch;

    // An open edit applies over what the operation changed so far.
    void applyEditIfEditing(std::initializer_list<EditTarget> targets);
    double mediaNow() const { return services_.mediaNow(); }
    double wallNow() const { return services_.wallNow(); }
    double transition() const { return services_.transition(); }
    std::optional<QString> chooseImage(const QString &message);
    // Every store of the settings: the token to the key file, the air, a save.
    void settingsStored();
    // Stores changed settings, pushes them and saves (a church action's end).
    void storeChurch(const ChurchSettings &settings);

    void putVerseOnAir();
    void scheduleCountdownHide();
    void pollHolyrics(const Ticket &ticket);
    void nextHolyricsCycle(const Ticket &ticket);
    void takeHolyricsReply(const HolyricsExchange &exchange, const HolyricsSettings &asked);
    void handleHolyrics(const std::optional<QJsonObject> &presentation);
    void setHolyricsEnabled(bool on);
    // The key file's token into the settings; an old state file's token
    // into the key file.
    void restoreHolyricsToken();
    void keepHolyricsToken(const QString &token);
    // The Bible's status line; while an import reads, the line after it.
    void setBibleStatus(const QString &status);
    void startImport();
    // The import's end: the file's name in the Bibles folder, or why it failed.
    void importEnded(const QString &name, const std::optional<QString> &failure);
    // The key file's Holyrics token; writing it answers why it failed, or none.
    QString keptToken() const;
    std::optional<QString> keepToken(const QString &token);
    // The push's QR step: a new image on air only when the payment text changed.
    void pushOfferingQR(const OfferingSettings &offering);
    RemoteActionTable makeRemoteActions();

    DomainServices services_;
    WebPage &web_;
    StreamController &stream_;
    ChurchState state_;
    OnAirWrites writes_;
    // What the delayed verse and countdown steps were scheduled under.
    Generation verseGeneration_;
    Generation countdownGeneration_;
    // The Holyrics poll: its client, the running loop's generation, its last
    // slide, what the lyrics layer shows, and whether the state file read at
    // start still holds the token (it is rewritten without it).
    std::unique_ptr<HolyricsClient> holyricsClient_;
    Generation holyricsGeneration_;
    QString holyricsLastKey_;
    LyricsNow lyricsNow_;
    bool stateHeldToken_ = false;
    // The Bible in use; none before the first load ends, or when the chosen
    // one is missing or unreadable.
    std::shared_ptr<const Bible> bible_;
    std::optional<QString> loadedBibleFile_;
    // The imports asked for, the running one first, and the status line
    // they cover while they read.
    std::deque<QString> imports_;
    QString statusBeforeImport_;
    QString verseLookupRef_;
    std::optional<Bible::Passage> verseLookupResult_;
    OfferingQR offeringQR_;
    QString refusedAmount_;
    RemoteActionTable remoteActions_;
};

} // namespace tvx
