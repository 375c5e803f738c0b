#pragma once

#include "football/views/FootballForm.h"

class QCheckBox;
class QSlider;
class QVBoxLayout;

namespace tvx {

class ElidedLabel;

// The match statistics: counters with minus and plus per team, shares with a
// slider, whether the statistics panel shows each one, the card rows and a
// reset. Rows find their statistic by id on every read and write.
class StatsControlBox final : public FootballForm {
    Q_OBJECT
public:
    explicit StatsControlBox(FootballController &c, QWidget *parent = nullptr);

    // Reads false for a statistic that is gone; writing one changes nothing.
    Binding<bool> enabled(const QUuid &id);
    // Reads 50 for a statistic that is gone; writes `home` rounded to a whole
    // share between 0 and 100.
    Binding<double> percent(const QUuid &id);

    // The widget of the row of that statistic; none when it has no row.
    QWidget *row(const QUuid &id) const;
    // "57%" / "43%" of a share row, or the two counter values.
    QStringList shownValues(const QUuid &id) const;

private:
    void rebuildRows();
    QWidget *counterRow(const StatLine &line);
    QWidget *percentRow(const StatLine &line);
    QWidget *counter(const QUuid &id, Side side, QLabel *&value);
    QCheckBox *check(const QUuid &id, const QString &label);

    QVBoxLayout *rows_ = nullptr;
    ElidedLabel *homeShort_ = nullptr;
    ElidedLabel *awayShort_ = nullptr;
    std::vector<std::pair<QUuid, bool>> shape_;  // the rows shown: id, share
    std::vector<std::pair<QUuid, QWidget *>> rowWidgets_;
    std::vector<std::function<void()>> rowRefreshers_;
};

} // namespace tvx
