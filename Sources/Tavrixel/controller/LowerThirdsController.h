#pragma once

#include "controller/DomainServices.h"
#include "controller/LayersState.h"
#include "controller/LiveEditState.h"
#include "controller/LowerThirdsState.h"
#include "controller/OnAirWrites.h"
#include "core/Generation.h"
#include "core/LTStyle.h"
#include "core/LowerThird.h"
#include "core/show/SavedState.h"
#include "remote/RemoteAction.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

namespace tvx {

class JsonEntries;
class Renderer;
struct GraphicsState;
enum class EditTarget;  // graphics/renderer/EditTarget.h

// Lower thirds and their rundown, the crawl, logo and clock, and live editing
// in the preview. Owns the three groups, and is the only one that writes their
// part of the graphics state: each operation reaches the air in one write.
class LowerThirdsController final : public QObject {
    Q_OBJECT
public:
    // What a live edit reads and writes of the other domains, filled by the
    // application: the saved state of the whole show now (the edit's backup),
    // and putting back the look of a graphic another domain owns when an edit
    // of it is cancelled.
    struct ShowAccess {
        std::function<SavedState()> current;
        std::function<void(EditTarget target, const SavedState &backup)> restoreLook;
    };

    LowerThirdsController(const DomainServices &services, ShowAccess show, QObject *parent = nullptr);
    ~LowerThirdsController() override;

    LowerThirdsState &lowerThirds() { return lowerThirds_; }
    const LowerThirdsState &lowerThirds() const { return lowerThirds_; }
    LayersState &layers() { return layers_; }
    const LayersState &layers() const { return layers_; }
    LiveEditState &liveEdit() { return liveEdit_; }
    const LiveEditState &liveEdit() const { return liveEdit_; }

    // Asks for an image file (the logo's, a style's); none when cancelled.
    std::optional<QString> chooseImage(const QString &message) { return services_.chooseImage(message); }
    // Drops the renderer's copy of a file that may have changed on disk.
    void reloadImage(const QString &path);

    // The remote's "GC" rows, in protocol order.
    const RemoteActionTable &remoteActions() const { return remoteActions_; }
    // The lower thirds' and layers' entries of the live-state document.
    void addLiveState(JsonEntries &document) const;
    // Moves the selection `step` items on, stopping at either end.
    void moveLowerThirdSelection(qint64 step);
    // What a take needs (a rundown with an item), what an out needs (a lower
    // third on air), and what a move of the selection needs (an item that
    // way); none when it can act.
    std::optional<QString> takeNeeds() const;
    std::optional<QString> outNeeds() const;
    std::optional<QString> moveNeeds(qint64 step) const;

    // ---- hooks tests replace: the sheet commands' open panel and the rundown
    // export's save panel; none (or an empty path) means cancelled.
    std::function<std::optional<QString>()> sheetChooser;
    std::function<std::optional<QString>()> exportChooser;

    // ---- the saved state: this domain's fields, both ways. Loading writes the
    // on-air look once, at the end.
    void saveInto(SavedState &state) const;
    void load(const SavedState &state);
    // Starts the 2-second watch of the linked sheet.
    void startSheetWatch();

    // ---- lower thirds and rundown (LowerThirdsController.cpp, +Rundown.cpp)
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
    // The lower third on air left with its rundown item: it goes out as the
    // out operation takes it.
    void takeOutMissingLowerThird();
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
    // The items of a sheet; none (and the "Atenção" alert set) when it has none.
    std::optional<std::vector<LowerThird>> readSheet(const QString &path);
    void importSheet();
    void importSheet(const QString &path);
    // Re-reads the linked sheet and replaces the rundown, keeping the place in
    // the list and the item on air.
    void reloadLinkedSheet(bool force = false);
    // One step of the 2-second watch of the linked sheet.
    void checkLinkedSheetStep();
    static std::optional<QDateTime> modificationDate(const QString &path);
    // Asks for a sheet, links it and reads it at once; nothing when cancelled.
    void linkSheet();
    void unlinkSheet();
    void exportRundown();
    bool exportRundown(const QString &path);

    // ---- crawl, logo and clock ---------------------------------------------
    void toggleCrawl();
    void toggleLogo();
    void toggleClock();
    void restartCrawl();
    // This domain's graphics off air; pending takes and outs are voided.
    void clear();

    // ---- live editing in the preview (LowerThirdsController+LiveEdit.cpp) ----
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
    friend struct AppControllerTestAccess;

    using Batch = OnAirWrites::Batch;
    // The crawl's, logo's and clock's look as stored, onto the air.
    void writeLook();
    void restoreEdit(EditTarget target, const SavedState &backup);
    RemoteActionTable makeRemoteActions();
    // The rundown's live-state entry, written again only when the rundown,
    // the selection or the item on air changed.
    const QByteArray &rundownText() const;
    void takeSelection();
    bool takeFromRemote(const QHash<QString, QString> &params);
    void watchSheet();

    DomainServices services_;
    ShowAccess show_;
    Renderer &renderer_;
    LowerThirdsState lowerThirds_;
    LayersState layers_;
    LiveEditState liveEdit_;
    OnAirWrites writes_;
    // What the take's delayed actions (fade-in after a fade-out, the
    // automatic out) were scheduled under.
    Generation lowerGeneration_;
    // The linked file's date at its last read; its date when its last re-read
    // failed, so a broken sheet is reported once per date.
    std::optional<QDateTime> sheetModified_;
    std::optional<QDateTime> sheetFailedModified_;
    // The saved state when the open edit began; none without an edit.
    std::optional<SavedState> editBackup_;
    RemoteActionTable remoteActions_;
    // The live state's rundown entry as last written and what it was written
    // from: a phone polling a long, unchanged rundown reuses its text (and
    // the revisions its digest).
    struct RundownEntry {
        quint64 rundownWrites = 0;
        std::optional<QUuid> selection;
        std::optional<QUuid> onAir;
        QByteArray text;
    };
    mutable std::optional<RundownEntry> rundownEntry_;
};

} // namespace tvx
