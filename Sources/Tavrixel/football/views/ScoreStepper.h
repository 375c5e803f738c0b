#pragma once

#include "football/views/FootballForm.h"

class QLabel;

namespace tvx {

class ElidedLabel;

// One team's score on the desk: its abbreviation on a badge in its colours,
// the number between a minus and a plus. A hand correction: no event, no
// animation, no banner; the scorebug still flashes the changed score.
class ScoreStepper final : public FootballForm {
    Q_OBJECT
public:
    ScoreStepper(FootballController &c, Side side, QWidget *parent = nullptr);

    ElidedLabel *badge() const { return badge_; }
    QLabel *score() const { return score_; }
    QPushButton *minus() const { return minus_; }
    QPushButton *plus() const { return plus_; }

private:
    void step(qint64 delta);

    Side side_;
    ElidedLabel *badge_ = nullptr;
    QLabel *score_ = nullptr;
    QPushButton *minus_ = nullptr;
    QPushButton *plus_ = nullptr;
};

} // namespace tvx
