// Rundown spreadsheets: importing a sheet, the linked sheet
// that is re-read whenever it is saved again, and the CSV export.

#include "controller/LowerThirdsController.h"

#include "sheets/LinkedSheetWatcher.h"
#include "sheets/RundownImport.h"

#include <QApplication>
#include <QFileDialog>

namespace tvx {

// The chooser hook, when set, replaces the dialog altogether. Either way none means cancelled, and
// callers then leave everything as it was.
std::optional<QString> LowerThirdsController::pickSheet()
{
    if (sheetChooser)
        return sheetChooser();
    QStringList patterns;
    for (const QString extension : RundownImport::sheetExtensions)
        patterns << "*." + extension;
    const QString path = QFileDialog::getOpenFileName(
        QApplication::activeWindow(), QStringLiteral("Planilha com colunas Nome, Cargo e (opcional) Estilo"),
        QString(), QStringLiteral("Planilhas (%1)").arg(patterns.join(' ')));
    // The dialog answers a cancel with an empty string, turned here into none.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

// Reads the rows against the present style list. A failure is shown to the operator here, so
// callers only need to stop; the rundown is not touched.
std::optional<std::vector<LowerThird>> LowerThirdsController::readSheet(const QString &path)
{
    RundownImport::Read read = RundownImport::readSheet(path, lowerThirds_.styles());
    if (!read.error.isEmpty()) {
        services_.setErrorMessage(read.error);
        return std::nullopt;
    }
    return std::move(read.items);
}

void LowerThirdsController::importSheet()
{
    if (const auto path = pickSheet())
        importSheet(*path);
}

// Appends the sheet's rows to the rundown, unlike a linked sheet's reload, which replaces it.
void LowerThirdsController::importSheet(const QString &path)
{
    const auto items = readSheet(path);
    if (!items)
        return;
    const Batch batch(writes_);
    std::vector<LowerThird> list = lowerThirds_.rundown();
    list.insert(list.end(), items->begin(), items->end());
    lowerThirds_.setRundown(list);
    // Selects the first row that came in, so the next take starts with the imported ones rather
    // than the older items.
    lowerThirds_.setSelection(items->front().id);
    lowerThirds_.setSheetStatus(RundownImport::importStatus(qsizetype(items->size()), path));
}

// Replaces the rundown with the linked sheet's rows. When the read fails, the rundown, the
// selection and what is on air all stay.
void LowerThirdsController::reloadLinkedSheet(bool)
{
    if (!lowerThirds_.linkedSheetPath() || lowerThirds_.linkedSheetPath()->isEmpty())
        return;
    const QString path = *lowerThirds_.linkedSheetPath();
    const auto items = readSheet(path);
    if (!items) {
        // Remembered so the watch does not read and report the same broken
        // file again every two seconds.
        sheetFailedModified_ = modificationDate(path);
        return;
    }
    // A good read forgets the earlier failure, so it no longer counts when the watch compares
    // dates.
    sheetFailedModified_.reset();
    const Batch batch(writes_);
    // Worked out before the new rundown is stored: the selected index and the on-air item are
    // looked up in the old list and could not be found from the new one.
    const RundownImport::Replacement next =
        RundownImport::replace(*items, selectedItemIndex(), onAirItem(), lowerThirds_.onAirID());
    lowerThirds_.setRundown(next.rundown);
    lowerThirds_.setSelection(next.selection);
    // The replacement decides whether the item on air has to leave; the batch joins that fade with
    // the other changes in one write.
    if (next.takeOut)
        outLowerThird();
    // The date of the version now loaded, which the watch compares with the file to notice the
    // next save.
    sheetModified_ = modificationDate(path);
    lowerThirds_.setSheetStatus(RundownImport::reloadStatus(qsizetype(lowerThirds_.rundown().size()), path, QTime::currentTime()));
}

// One round of the watch, run from the repeating timer. Without a linked path it does nothing, so
// the timer can keep running when no sheet is linked.
void LowerThirdsController::checkLinkedSheetStep()
{
    if (!lowerThirds_.linkedSheetPath() || lowerThirds_.linkedSheetPath()->isEmpty())
        return;
    const QString path = *lowerThirds_.linkedSheetPath();
    switch (LinkedSheetWatcher::step(modificationDate(path), sheetModified_, sheetFailedModified_)) {
    case LinkedSheetWatcher::Step::missing:
        lowerThirds_.setSheetStatus(RundownImport::missingStatus(path));
        break;
    case LinkedSheetWatcher::Step::reload:
        // Either outcome records the file's date, as loaded or as failed, for the next round to
        // compare with.
        reloadLinkedSheet(false);
        break;
    case LinkedSheetWatcher::Step::nothing:
        break;
    }
}

std::optional<QDateTime> LowerThirdsController::modificationDate(const QString &path)
{
    return RundownImport::modificationDate(path);
}

// Cancelling the panel keeps the sheet linked before.
void LowerThirdsController::linkSheet()
{
    const auto path = pickSheet();
    if (!path)
        return;
    lowerThirds_.setLinkedSheetPath(*path);
    // The path must be stored first, because the reload reads it from the state. The save follows
    // even if the read failed, so the link itself is kept.
    reloadLinkedSheet(true);
    services_.save();
}

void LowerThirdsController::unlinkSheet()
{
    // Only the link goes: the rows already loaded stay in the rundown. Both dates are dropped too,
    // so a sheet linked later is not compared with this one's.
    lowerThirds_.setLinkedSheetPath(std::nullopt);
    sheetModified_.reset();
    sheetFailedModified_.reset();
    lowerThirds_.setSheetStatus(RundownImport::unlinkStatus());
    services_.save();
}

void LowerThirdsController::exportRundown()
{
    // A hook that returns none cancels the export; it does not fall back to the dialog.
    if (exportChooser) {
        if (const auto path = exportChooser())
            exportRundown(*path);
        return;
    }
    const QString path = QFileDialog::getSaveFileName(QApplication::activeWindow(), QStringLiteral("Exportar roteiro"),
                                                      QStringLiteral("roteiro-gc.csv"),
                                                      QStringLiteral("Texto separado por vírgulas (*.csv)"));
    if (!path.isEmpty())
        exportRundown(path);
}

// Styles go along with the rundown because the items hold only style ids. On failure the reason is
// shown to the operator and false returned.
bool LowerThirdsController::exportRundown(const QString &path)
{
    QString error;
    if (RundownImport::exportTo(path, lowerThirds_.rundown(), lowerThirds_.styles(), &error))
        return true;
    services_.setErrorMessage(error);
    return false;
}

} // namespace tvx
