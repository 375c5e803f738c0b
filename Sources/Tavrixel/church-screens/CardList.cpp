/*
 * Turns cards into list rows. setRows() gives the base list an id, a signature of the visible
 * content and a function that builds the row's widget, then restores the selection. A choice made
 * in the list comes back through onSelect and goes on to onChoose as an optional id.
 */
#include "church-screens/CardList.h"

#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tvx {

CardList::CardList(QWidget *parent) : RowList(true, parent)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    onSelect = [this](const QVariant &key) {
        // An invalid key means that nothing is selected and becomes an empty optional.
        if (onChoose)
            onChoose(key.isValid() ? std::optional<QUuid>(key.toUuid()) : std::nullopt);
    };
}

QWidget *CardList::rowWidget(const Row &row)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(6, 3, 6, 3);
    if (!row.icon.isEmpty()) {
        auto *icon = new QLabel;
        icon->setObjectName(QStringLiteral("icon"));
        icon->setProperty("symbol", row.icon);
        icon->setPixmap(symbol(row.icon, QColor(128, 128, 128)).pixmap(16, 16));
        h->addWidget(icon);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(row.title);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto *line = new QLabel(row.text.section(u'\n', 0, 0));
    line->setObjectName(QStringLiteral("line"));
    line->setFont(view::captionFont());
    view::setSecondary(line);
    // The line's own width is ignored, so a long text is cut off instead of widening the list.
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title);
    texts->addWidget(line);
    h->addLayout(texts, 1);
    if (row.onAir) {
        auto *badge = new QLabel(QStringLiteral("NO AR"));
        badge->setObjectName(QStringLiteral("badge"));
        QFont f = view::caption2Font();
        f.setBold(true);
        badge->setFont(f);
        badge->setStyleSheet(
            QStringLiteral("color: white; background: #ff3b30; border-radius: 7px; padding: 2px 6px;"));
        h->addWidget(badge);
    }
    return w;
}

void CardList::setRows(const std::vector<Row> &rows, const std::optional<QUuid> &selected)
{
    rows_ = rows;
    std::vector<RowList::Row> shown;
    for (const Row &row : rows) {
        // Holds what rowWidget() shows, so a newly shown field belongs here too. An edit to the
        // second line of text leaves it unchanged. The separator keeps "ab" + "c" apart from "a" +
        // "bc".
        const QString signature = QStringList{row.title, row.text.section(u'\n', 0, 0), row.icon, row.onAir ? "1" : "0"}
                                      .join(QChar(0x1f));
        // The row is captured by value, so the builder can run after the caller's vector is gone.
        shown.push_back({row.id, signature, [row] { return rowWidget(row); }});
    }
    RowList::setRows(std::move(shown));
    // Comes after the rows are set, so that the selected id can be found among them.
    select(selected ? QVariant(*selected) : QVariant());
}

} // namespace tvx
