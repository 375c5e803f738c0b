#include "church/views/CardList.h"

#include "widgets/ElidedLabel.h"
#include "widgets/ShownText.h"
#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tvx {

namespace {
// A row asks for no width of its own: the list gives it the viewport's, and
// its texts are cut to that with "…", never by the list's edge.
class CardRow final : public QWidget {
public:
    QSize sizeHint() const override { return {0, QWidget::sizeHint().height()}; }
};
} // namespace

CardList::CardList(QWidget *parent) : RowList(true, parent)
{
    setContextMenuPolicy(Qt::CustomContextMenu);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    onSelect = [this](const QVariant &key) {
        if (onChoose)
            onChoose(key.isValid() ? std::optional<QUuid>(key.toUuid()) : std::nullopt);
    };
}

QWidget *CardList::rowWidget(const Row &row)
{
    auto *w = new CardRow;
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
    auto *title = new ElidedLabel;
    title->setObjectName(QStringLiteral("title"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setFullText(row.title);
    auto *line = new ElidedLabel;
    line->setObjectName(QStringLiteral("line"));
    line->setFont(view::captionFont());
    view::setSecondary(line);
    const QString text = shown::head(row.text);
    line->setFullText(text.section(u'\n', 0, 0));
    // The whole text, not only its first line.
    const QString whole = text.trimmed();
    line->setToolTip(whole.size() > ElidedLabel::tooltipRoom ? whole.left(ElidedLabel::tooltipRoom) + QChar(0x2026)
                                                              : whole);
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
        // What the row shows of each text: a card of a book is not copied
        // or compared whole at each refresh.
        const QString signature =
            QStringList{shown::head(row.title), shown::head(row.text), row.icon, row.onAir ? "1" : "0"}.join(
                QChar(0x1f));
        shown.push_back({row.id, signature, [row] { return rowWidget(row); }});
    }
    RowList::setRows(std::move(shown));
    select(selected ? QVariant(*selected) : QVariant());
}

} // namespace tvx
