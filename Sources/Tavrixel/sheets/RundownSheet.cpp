/*
 * Maps sheet rows to rundown items. Blank rows are dropped, then the first row left is searched
 * for a name header, which decides both the columns to read and whether that row is data. Style
 * names become ids through their folded form.
 */
#include "sheets/RundownSheet.h"

#include "sheets/SheetText.h"

#include <QHash>

namespace tvx {

using namespace sheettext;

std::vector<LowerThird> RundownSheet::items(const SheetRows &rows, const std::vector<LTStyle> &styles)
{
    const SheetRows kept = keptRows(rows);
    if (kept.empty())
        return {};

    QStringList header;
    for (const QString &c : kept.front())
        header << fold(c);
    std::optional<qsizetype> name = findColumn(header, {u"nome", u"titulo", u"name", u"title", u"linha 1", u"gc"});
    std::optional<qsizetype> role, style;
    size_t first = 0;
    // Only a name column makes the row a header. A first row of just "Cargo" and "Estilo" is read
    // by position and becomes an item.
    if (name) {
        role = findColumn(header, {u"cargo", u"funcao", u"subtitulo", u"descricao", u"subtitle", u"linha 2", u"credito"});
        style = findColumn(header, {u"estilo", u"modelo", u"style", u"template"});
        first = 1;
    } else {
        name = 0;
        role = 1;
        style = 2;
    }

    QHash<QString, QUuid> styleIDs;
    for (const LTStyle &s : styles) {
        const QString key = fold(s.name);
        // When two style names fold alike, the first in the list wins.
        if (!styleIDs.contains(key))
            styleIDs.insert(key, s.id);
    }

    std::vector<LowerThird> items;
    for (size_t r = first; r < kept.size(); ++r) {
        const QStringList &row = kept[r];
        LowerThird item;
        item.title = cell(row, name);
        item.subtitle = cell(row, role);
        // A row that holds only a style gives no item.
        if (item.title.isEmpty() && item.subtitle.isEmpty())
            continue;
        const QString styleName = fold(cell(row, style));
        // An unknown style name leaves styleID unset and the item is still kept.
        if (!styleName.isEmpty() && styleIDs.contains(styleName))
            item.styleID = styleIDs.value(styleName);
        items.push_back(std::move(item));
    }
    return items;
}

} // namespace tvx
