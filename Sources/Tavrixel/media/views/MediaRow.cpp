/*
 * Turns media items into list rows, each with an icon, a name, a possible problem, a duration and
 * an on-air badge. rows() works out the state of each item and packs it into a signature and a
 * function that makes the widget. A MediaRow does not update itself: when something it shows
 * changes, the signature differs and the list makes a new one.
 */
#include "media/views/MediaRow.h"

#include "media/engine/MediaFiles.h"
#include "media/views/DurationText.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ShownText.h"
#include "widgets/Symbols.h"
#include "widgets/Tally.h"
#include "widgets/ViewStyle.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tvx {

std::vector<RowList::Row> MediaRow::rows(const std::vector<MediaItem> &items, const std::optional<QUuid> &playing)
{
    std::vector<RowList::Row> out;
    out.reserve(items.size());
    for (const MediaItem &item : items) {
        const bool on = playing && *playing == item.id;
        // Looked up once per item, so that the signature and the widget made later agree on the
        // same answer.
        const QString problem = MediaFiles::problemWith(item.path);
        // Anything new that the row displays has to be added here, or a change to it would not
        // reach the screen. Twelve digits keep close durations apart: with the default six,
        // 1234567 and 1234568 would both read 1.23457e+06.
        const QString signature = QStringList{shown::head(item.name), item.path, QString::number(int(item.kind)),
                                              QString::number(item.duration, 'g', 12), on ? "1" : "0", problem}
                                      .join(QChar(0x1f));
        // Captures copies, since the list may call this after the items passed in are gone.
        out.push_back({item.id, signature, [item, on, problem] { return new MediaRow(item, on, problem); }});
    }
    return out;
}

MediaRow::MediaRow(const MediaItem &item, bool playing, const QString &problem, QWidget *parent) : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 3, 4, 3);
    row->setSpacing(8);

    auto *icon = new QLabel(this);
    icon->setFixedWidth(20);
    icon->setAlignment(Qt::AlignCenter);
    const QColor iconColor = playing ? Tally::onAir() : secondaryLabel(this, 1);
    // A problem wins over the kind of media, and its warning colour over the on-air colour, so a
    // broken item that is playing shows the triangle beside its badge.
    const QString symbolName = problem.isEmpty()
                                   ? (item.kind == MediaKind::image ? QStringLiteral("photo") : QStringLiteral("film"))
                                   : QStringLiteral("exclamationmark.triangle");
    icon->setPixmap(symbol(symbolName, problem.isEmpty() ? iconColor : Tally::warning()).pixmap(16, 16));
    row->addWidget(icon);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    name_ = new ElidedLabel(this);
    name_->setFullText(item.name);
    texts->addWidget(name_);
    problem_ = new QLabel(problem, this);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setFont(view::caption2Font());
    problem_->setStyleSheet(QStringLiteral("color: %1;").arg(Tally::onAir().name()));
    problem_->setToolTip(item.path);
    // Hidden when empty, so a row without a problem takes up no second line.
    problem_->setVisible(!problem.isEmpty());
    texts->addWidget(problem_);
    row->addLayout(texts, 1);

    duration_ = new QLabel(formatDuration(item.duration), this);
    QFont digits = view::captionFont();
    digits.setStyleHint(QFont::Monospace);
    duration_->setFont(digits);
    view::setSecondary(duration_);
    row->addWidget(duration_);

    badge_ = new QLabel(QStringLiteral("NO AR"), this);
    QFont bf = view::caption2Font();
    bf.setBold(true);
    badge_->setFont(bf);
    badge_->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 7px; padding: 2px 6px;")
                              .arg(Tally::onAir().name()));
    badge_->setVisible(playing);
    row->addWidget(badge_);
}

QString MediaRow::name() const { return name_->fullText(); }
QString MediaRow::durationText() const { return duration_->text(); }
// isVisibleTo asks whether the label would show if the row did, so the answer is right even before
// the row is on screen, when isVisible would still be false.
QString MediaRow::problemText() const { return problem_->isVisibleTo(this) ? problem_->text() : QString(); }
bool MediaRow::badgeShown() const { return badge_->isVisibleTo(this); }

} // namespace tvx
