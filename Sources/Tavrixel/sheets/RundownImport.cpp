/*
 * Turns a sheet file into rundown items, fits new items to what is selected and on air, and writes
 * a rundown out as CSV. The functions keep no state between calls: each works from its arguments
 * and the file they name. Failures come back as text for the operator or as an empty value. The
 * items of readSheet() have the form replace() takes, and it carries the on-air id and the
 * selection over to them.
 */
#include "sheets/RundownImport.h"

#include "core/SafeFile.h"
#include "sheets/RundownSheet.h"
#include "sheets/SpreadsheetReader.h"

#include <QFileInfo>
#include <QLocale>

namespace tvx {

// Allocated once and never freed, so the reference stays valid while other statics are destroyed
// at exit.
const QString &RundownImport::noRowsMessage =
    *new QString(QStringLiteral("A planilha não tem nenhuma linha com nome ou cargo."));

RundownImport::Read RundownImport::readSheet(const QString &path, const std::vector<LTStyle> &styles)
{
    Read read;
    try {
        // Only ReadError becomes a message; another exception type would pass on to the caller.
        read.items = RundownSheet::items(SpreadsheetReader::rows(path), styles);
    } catch (const SpreadsheetReader::ReadError &e) {
        // Returns here so that the reader's own message is not replaced by the one for an empty
        // sheet.
        read.error = e.description();
        return read;
    }
    if (read.items.empty())
        read.error = noRowsMessage;
    return read;
}

RundownImport::Replacement RundownImport::replace(std::vector<LowerThird> items, std::optional<int> selectedIndex,
                                                  const std::optional<LowerThird> &onAir,
                                                  const std::optional<QUuid> &onAirID)
{
    Replacement r;
    // Has to run before the takeOut check, which looks for this id. Titles must match exactly, and
    // the loop stops at the first match so that two rows with one title do not share an id.
    if (onAir && onAirID) {
        for (LowerThird &item : items) {
            if (item.title == onAir->title) {
                item.id = *onAirID;
                break;
            }
        }
    }
    r.rundown = std::move(items);
    // An empty list leaves selection null and takeOut false, so it does not ask for the on-air
    // item to be taken out.
    if (r.rundown.empty())
        return r;
    // The position is kept, not the item: index 3 selects the fourth of five rows, but with three
    // rows it falls back to the first.
    const bool keepsPlace = selectedIndex && *selectedIndex >= 0 && size_t(*selectedIndex) < r.rundown.size();
    r.selection = r.rundown[keepsPlace ? size_t(*selectedIndex) : 0].id;
    if (onAirID) {
        r.takeOut = std::none_of(r.rundown.begin(), r.rundown.end(),
                                 [&](const LowerThird &i) { return i.id == *onAirID; });
    }
    return r;
}

QString RundownImport::importStatus(qsizetype count, const QString &path)
{
    return QString::number(count) + QStringLiteral(" tarjas importadas de ") + QFileInfo(path).fileName() + ".";
}

QString RundownImport::reloadStatus(qsizetype count, const QString &path, const QTime &now)
{
    // The locale's time with seconds, without the time zone of its long form.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    // A format such as "HH:mm:ss t" becomes "HH:mm:ss " here, and the space left over is trimmed
    // below.
    format.remove(QChar('t'));
    return QString::number(count) + QStringLiteral(" tarjas de ") + QFileInfo(path).fileName()
           + QStringLiteral(" · atualizado às ") + QLocale().toString(now, format.trimmed());
}

QString RundownImport::missingStatus(const QString &path)
{
    return QStringLiteral("Planilha vinculada não encontrada: ") + QFileInfo(path).fileName();
}

QString RundownImport::unlinkStatus()
{
    return QStringLiteral("Planilha desvinculada.");
}

namespace {
QString quoted(const QString &field)
{
    QString doubled = field;
    // A quote inside a field is doubled: say "hi" is written as "say ""hi""". The outer quotes
    // keep semicolons and line breaks within the field.
    doubled.replace(QChar('"'), QStringLiteral("\"\""));
    return QChar('"') + doubled + QChar('"');
}
} // namespace

QByteArray RundownImport::exportText(const std::vector<LowerThird> &rundown, const std::vector<LTStyle> &styles)
{
    // RundownSheet finds its columns by these three names, so an exported header is recognised on
    // import.
    QStringList lines{QStringLiteral("Nome;Cargo;Estilo")};
    for (const LowerThird &item : rundown) {
        QString styleName;
        // An item with no style, or whose style is not in the list, gets an empty third field, so
        // the line still has three columns.
        if (item.styleID) {
            const auto style = std::find_if(styles.begin(), styles.end(),
                                            [&](const LTStyle &s) { return s.id == *item.styleID; });
            if (style != styles.end())
                styleName = style->name;
        }
        lines << quoted(item.title) + ";" + quoted(item.subtitle) + ";" + quoted(styleName);
    }
    return lines.join(QChar('\n')).toUtf8();
}

bool RundownImport::exportTo(const QString &path, const std::vector<LowerThird> &rundown,
                             const std::vector<LTStyle> &styles, QString *error)
{
    QString why;
    if (safefile::write(path, exportText(rundown, styles), safefile::Privacy::Normal, &why))
        return true;
    // The caller may pass null and go by the false alone.
    if (error)
        *error = QStringLiteral("Não consegui exportar o roteiro: ") + why + ".";
    return false;
}

std::optional<QDateTime> RundownImport::modificationDate(const QString &path)
{
    const QFileInfo info(path);
    // A missing file and an invalid date both give none, which LinkedSheetWatcher::step takes as
    // missing.
    if (!info.exists())
        return std::nullopt;
    const QDateTime date = info.lastModified();
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace tvx
