/*
 * Shows one team's short name and score and lets two buttons correct the score by one. A click
 * goes through step(), which writes a changed copy of the match to the state; the function given
 * to onRefresh reads the match again and repaints the badge and the number. The buttons do not
 * touch the label themselves.
 */
#include "football/views/ScoreStepper.h"

#include "controller/FootballController.h"
#include "widgets/ElidedLabel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tvx {

namespace {

// Style sheet text for a colour with channels from 0 to 1. Red, green and blue are scaled and cut
// to whole numbers, so 0.5 gives 127; alpha stays a fraction.
QString rgba(const RGBA &c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(int(std::clamp(c.r, 0.0, 1.0) * 255))
        .arg(int(std::clamp(c.g, 0.0, 1.0) * 255))
        .arg(int(std::clamp(c.b, 0.0, 1.0) * 255))
        .arg(std::clamp(c.a, 0.0, 1.0));
}

} // namespace

ScoreStepper::ScoreStepper(FootballController &c, Side side, QWidget *parent) : FootballForm(c, parent), side_(side)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    // An abbreviation has no length limit: the badge is as wide as its text
    // while the box has room, and cuts it with "…" where the room ends.
    badge_ = new ElidedLabel(this);
    badge_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QFont bf = badge_->font();
    bf.setBold(true);
    badge_->setFont(bf);
    stack->addWidget(badge_, 0, Qt::AlignHCenter);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    minus_ = button(QString(), [this] { step(-1); }, QStringLiteral("minus"));
    plus_ = button(QString(), [this] { step(1); }, QStringLiteral("plus"));
    score_ = new QLabel(this);
    QFont sf = score_->font();
    sf.setPixelSize(40);
    sf.setBold(true);
    score_->setFont(sf);
    score_->setMinimumWidth(50);
    score_->setAlignment(Qt::AlignCenter);
    row->addWidget(minus_);
    row->addWidget(score_);
    row->addWidget(plus_);
    stack->addLayout(row);
    stack->setAlignment(row, Qt::AlignHCenter);

    // Name, colours and score are read anew each time, so a change of team data shows here too.
    // The widgets must exist before the refresh() below runs this.
    onRefresh([this] {
        const Match &m = c_.state().match();
        const Team &t = m.team(side_);
        badge_->setFullText(fbtext::shortName(m, side_));
        badge_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 4px; padding: 2px 10px; }")
                                  .arg(rgba(t.primary), rgba(t.secondary)));
        score_->setText(QString::number(m.score(side_)));
    });
    refresh();
}

void ScoreStepper::step(qint64 delta)
{
    // Always written, also when the score stays: the observer decides what changed.
    Match m = c_.state().match();
    // The score stays between 0 and limits::score: a minus at 0 gives -1, which is stored as 0.
    m.score(side_) = std::clamp<qint64>(m.score(side_) + delta, 0, limits::score);
    c_.state().setMatch(m);
}

} // namespace tvx
