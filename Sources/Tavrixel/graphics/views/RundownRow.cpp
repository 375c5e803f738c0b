/*
 * Builds a rundown line as a widget: bar, title over subtitle, style name and, on air, a badge.
 * The constructor does it all, copying the texts into labels and fixing the on-air state in the
 * bar. The row is the parent of the bar and labels, so they are destroyed with it.
 */
#include "graphics/views/RundownRow.h"

#include "widgets/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tvx {

namespace {

// The red (or clear) 4 x 30 bar at the row's start.
class OnAirBar final : public QWidget {
public:
    // The size is the same on and off air, so the texts start at the same place in both cases.
    OnAirBar(bool on, QWidget *parent) : QWidget(parent), on_(on) { setFixedSize(4, 30); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!on_)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(215, 40, 40));
        p.drawRoundedRect(rect(), 2, 2);
    }

private:
    bool on_;
};

// A space gives an empty label one line of height, so a row without a subtitle is as tall as the
// others.
QString shown(const QString &text) { return text.isEmpty() ? QStringLiteral(" ") : text; }

} // namespace

RundownRow::RundownRow(const LowerThird &item, const QString &styleName, bool onAir, QWidget *parent)
    : QWidget(parent), onAir_(onAir)
{
    auto *row = new QHBoxLayout(this);
    row->setSpacing(10);
    row->setContentsMargins(0, 2, 0, 2);
    bar_ = new OnAirBar(onAir, this);
    row->addWidget(bar_);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(shown(item.title), this);
    QFont tf = title->font();
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    auto *subtitle = new QLabel(shown(item.subtitle), this);
    subtitle->setFont(view::calloutFont());
    view::setSecondary(subtitle);
    texts->addWidget(title);
    texts->addWidget(subtitle);
    row->addLayout(texts);
    // The stretch takes the spare width and pushes the style name and badge to the right edge.
    row->addStretch(1);

    auto *style = new QLabel(styleName, this);
    style->setFont(view::caption2Font());
    view::setSecondary(style);
    row->addWidget(style);

    // Off air no badge is created and badge_ is not assigned here, so the style name ends the row.
    if (onAir) {
        badge_ = new QLabel(QStringLiteral("NO AR"), this);
        QFont bf = view::caption2Font();
        bf.setBold(true);
        badge_->setFont(bf);
        badge_->setStyleSheet(QStringLiteral("QLabel { color: white; background: #d72828; border-radius: 8px;"
                                             " padding: 2px 6px; }"));
        row->addWidget(badge_);
    }
}

} // namespace tvx
