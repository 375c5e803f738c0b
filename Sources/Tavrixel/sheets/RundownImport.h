#pragma once

#include "core/LTStyle.h"
#include "core/LowerThird.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QUuid>

#include <array>
#include <optional>
#include <vector>

namespace tvx {

// Bringing a spreadsheet into the rundown and writing the rundown back out:
// the steps of the import, the linked-sheet re-read and the CSV export that
// do not touch the controller, so the controller's operations stay short.
class RundownImport {
public:
    RundownImport() = delete;

    // The extensions the open panel offers, in order.
    static constexpr std::array<QLatin1StringView, 4> sheetExtensions{
        QLatin1StringView("xlsx"), QLatin1StringView("csv"), QLatin1StringView("tsv"), QLatin1StringView("txt")};
    static const QString &noRowsMessage;

    // The items of a sheet, or the operator's message when there are none.
    struct Read {
        std::vector<LowerThird> items;
        QString error;
    };
    static Read readSheet(const QString &path, const std::vector<LTStyle> &styles);

    // The rundown after a re-read of the linked sheet: the operator keeps the
    // same position in the list, and the item on air stays on air when a row
    // with its title is still there (the first such row takes its id).
    struct Replacement {
        std::vector<LowerThird> rundown;
        QUuid selection;
        bool takeOut = false;  // the on-air item's row is gone
    };
    static Replacement replace(std::vector<LowerThird> items, std::optional<int> selectedIndex,
                               const std::optional<LowerThird> &onAir, const std::optional<QUuid> &onAirID);

    // Status lines.
    static QString importStatus(qsizetype count, const QString &path);
    static QString reloadStatus(qsizetype count, const QString &path, const QTime &now);
    static QString missingStatus(const QString &path);
    static QString unlinkStatus();

    // "Nome;Cargo;Estilo" and one quoted line per item, LF between lines.
    static QByteArray exportText(const std::vector<LowerThird> &rundown, const std::vector<LTStyle> &styles);
    // Writes the export atomically; false with the operator's message.
    static bool exportTo(const QString &path, const std::vector<LowerThird> &rundown,
                         const std::vector<LTStyle> &styles, QString *error);

    static std::optional<QDateTime> modificationDate(const QString &path);
};

} // namespace tvx
