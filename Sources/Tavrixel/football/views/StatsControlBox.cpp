/*
 * Builds one row per statistic of the match and keeps the rows in step with it. A refresh first
 * calls rebuildRows(), which recreates the rows only when the list itself changed, and then runs
 * rowRefreshers_ to load labels and values into the widgets. Edits travel the other way: check
 * boxes and sliders write a changed copy of the match through a binding, while the counter buttons
 * and the reset call the controller. shape_, rowWidgets_ and rowRefreshers_ describe the same set
 * of rows and must change together.
 */
#include "football/views/StatsControlBox.h"

#include "controller/FootballController.h"
#include "widgets/ElidedLabel.h"
#include "widgets/WheelGuard.h"
#include "widgets/WrappingCheckBox.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace tvx {

namespace {

// The fixed-width font and the minimum width keep the neighbours from shifting as digits change.
// shownValues() also recognises counter labels by the width given here.
QLabel *monoLabel(QWidget *parent, int width)
{
    auto *l = new QLabel(parent);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    l->setFont(f);
    l->setMinimumWidth(width);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The result points into the match passed in, so use it at once and do not keep it across a write
// to the state.
const StatLine *lineOf(const Match &m, const QUuid &id)
{
    for (const StatLine &s : m.stats)
        if (s.id == id)
            return &s;
    return nullptr;
}

// A share's away value as shown: the rest of 100, never below 0.
qint64 awayShare(qint64 home) { return std::max<qint64>(100 - home, 0); }

} // namespace

StatsControlBox::StatsControlBox(FootballController &c, QWidget *parent) : FootballForm(c, parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto [box, stack] = group(QStringLiteral("Estatísticas"));
    stack->setSpacing(6);
    outer->addWidget(box);

    auto *header = new QHBoxLayout;
    homeShort_ = new ElidedLabel(this);
    awayShort_ = new ElidedLabel(this);
    for (ElidedLabel *l : {homeShort_, awayShort_}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        // The same width as a counter, so each team's name stands above its own column.
        l->setFixedWidth(110);
        l->setAlignment(Qt::AlignCenter);
    }
    header->addWidget(homeShort_);
    header->addStretch(1);
    header->addWidget(awayShort_);
    stack->addLayout(header);

    rows_ = new QVBoxLayout;
    rows_->setSpacing(6);
    stack->addLayout(rows_);
    stack->addWidget(toggle(new WrappingCheckBox(QStringLiteral("Incluir cartões (contados pelos lances)")),
                            fbind::matchField(c, &Match::statsShowCards)));
    QPushButton *reset = button(QStringLiteral("Zerar estatísticas"), [this] { c_.resetStats(); });
    QFont small = reset->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    reset->setFont(small);
    stack->addWidget(reset, 0, Qt::AlignLeft);

    // The rows are brought up to date before their refreshers run, so the loop calls functions
    // that belong to the rows now shown.
    onRefresh([this] {
        const Match &m = c_.state().match();
        homeShort_->setFullText(fbtext::shortName(m, Side::home));
        awayShort_->setFullText(fbtext::shortName(m, Side::away));
        rebuildRows();
        for (const auto &fn : rowRefreshers_)
            fn();
    });
    refresh();
}

// The read and the write each look the id up again; the write stores a copy of the match only when
// the statistic was found.
Binding<bool> StatsControlBox::enabled(const QUuid &id)
{
    FootballController *c = &c_;
    return {[c, id] {
                const StatLine *s = lineOf(c->state().match(), id);
                return s && s->enabled;
            },
            [c, id](const bool &on) {
                Match m = c->state().match();
                for (StatLine &s : m.stats)
                    if (s.id == id) {
                        s.enabled = on;
                        c->state().setMatch(m);
                        return;
                    }
            }};
}

Binding<double> StatsControlBox::percent(const QUuid &id)
{
    FootballController *c = &c_;
    return {[c, id] {
                const StatLine *s = lineOf(c->state().match(), id);
                return s ? double(s->home) : 50.0;
            },
            [c, id](const double &x) {
                // NaN and infinities are dropped here: NaN would pass through round and clamp, and
                // converting it to an integer is undefined.
                if (!std::isfinite(x))
                    return;
                Match m = c->state().match();
                for (StatLine &s : m.stats)
                    if (s.id == id) {
                        // Rounded first, then bounded: 56.5 is stored as 57, and 100.4 and 130
                        // both as 100. Only the home share is written; the away share on screen is
                        // derived from it.
                        s.home = qint64(std::clamp(std::round(x), 0.0, 100.0));
                        c->state().setMatch(m);
                        return;
                    }
            }};
}

// Recreates the rows when a statistic was added, removed, moved or switched between counter and
// share. A new value or label leaves the shape equal, so the widgets, and with them a slider being
// dragged, survive.
void StatsControlBox::rebuildRows()
{
    std::vector<std::pair<QUuid, bool>> shape;
    for (const StatLine &s : c_.state().match().stats)
        shape.emplace_back(s.id, s.isPercent);
    if (shape == shape_)
        return;
    shape_ = shape;
    // deleteLater waits for the event loop, so a row whose signal is still being handled is not
    // destroyed under its own handler.
    for (auto &[id, w] : rowWidgets_)
        w->deleteLater();
    rowWidgets_.clear();
    // These functions hold plain pointers to the widgets of the old rows, so they are dropped
    // together with them.
    rowRefreshers_.clear();
    for (const StatLine &s : c_.state().match().stats) {
        QWidget *w = s.isPercent ? percentRow(s) : counterRow(s);
        rows_->addWidget(w);
        rowWidgets_.emplace_back(s.id, w);
    }
}

// Makes the box that switches a statistic on or off and registers its refresher. The label is read
// again on each refresh, because a renamed statistic does not rebuild its row.
QCheckBox *StatsControlBox::check(const QUuid &id, const QString &label)
{
    auto *box = new QCheckBox(label);
    const Binding<bool> value = enabled(id);
    connect(box, &QCheckBox::clicked, this, [value](bool on) { value.write(on); });
    rowRefreshers_.push_back([box, value, this, id] {
        const QSignalBlocker block(box);
        box->setChecked(value());
        if (const StatLine *s = lineOf(c_.state().match(), id))
            box->setText(s->label);
    });
    return box;
}

// The number's label is handed back through value, and the caller fills it in; a click only calls
// bumpStat with -1 or 1 and leaves the label to the next refresh.
QWidget *StatsControlBox::counter(const QUuid &id, Side side, QLabel *&value)
{
    auto *w = new QWidget;
    w->setFixedWidth(110);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    QPushButton *minus = button(QString(), [this, id, side] { c_.bumpStat(id, side, -1); }, QStringLiteral("minus"));
    QPushButton *plus = button(QString(), [this, id, side] { c_.bumpStat(id, side, 1); }, QStringLiteral("plus"));
    minus->setObjectName(QStringLiteral("minus"));
    plus->setObjectName(QStringLiteral("plus"));
    value = monoLabel(w, 28);
    h->addStretch(1);
    h->addWidget(minus);
    h->addWidget(value);
    h->addWidget(plus);
    h->addStretch(1);
    return w;
}

QWidget *StatsControlBox::counterRow(const StatLine &line)
{
    auto *w = new QWidget(this);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    QLabel *home = nullptr;
    QLabel *away = nullptr;
    QWidget *homeCounter = counter(line.id, Side::home, home);
    QWidget *awayCounter = counter(line.id, Side::away, away);
    // The home counter joins the row before the away counter, and findChildren follows that order,
    // so shownValues() lists home first.
    homeCounter->setParent(w);
    awayCounter->setParent(w);
    h->addWidget(homeCounter);
    h->addStretch(1);
    h->addWidget(check(line.id, line.label));
    h->addStretch(1);
    h->addWidget(awayCounter);
    const QUuid id = line.id;
    // The id is captured, not the line: the reference belongs to a match that a later write may
    // replace. A statistic that is gone shows 0 on both sides.
    rowRefreshers_.push_back([this, id, home, away] {
        const StatLine *s = lineOf(c_.state().match(), id);
        home->setText(QString::number(s ? s->home : 0));
        away->setText(QString::number(s ? s->away : 0));
    });
    return w;
}

QWidget *StatsControlBox::percentRow(const StatLine &line)
{
    auto *w = new QWidget(this);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    auto *h = new QHBoxLayout;
    QLabel *home = monoLabel(w, 50);
    QLabel *away = monoLabel(w, 50);
    home->setObjectName(QStringLiteral("homeShare"));
    away->setObjectName(QStringLiteral("awayShare"));
    h->addWidget(home);
    h->addStretch(1);
    h->addWidget(check(line.id, line.label));
    h->addStretch(1);
    h->addWidget(away);
    v->addLayout(h);
    auto *slider = new QSlider(Qt::Horizontal, w);
    WheelGuard::guard(slider);
    slider->setRange(0, 100);
    slider->setSingleStep(1);
    v->addWidget(slider);
    const Binding<double> value = percent(line.id);
    // valueChanged also comes from the keyboard and from code, not just from dragging, so a
    // position equal to the stored share is not written again.
    connect(slider, &QSlider::valueChanged, this, [value](int x) {
        if (value() != x)
            value.write(x);
    });
    rowRefreshers_.push_back([value, slider, home, away] {
        // The labels show the stored share while the slider shows it bounded: a stored 130 reads
        // "130%" and "0%" with the slider at 100.
        const qint64 share = qint64(value());
        home->setText(QString::number(share) + QStringLiteral("%"));
        away->setText(QString::number(awayShare(share)) + QStringLiteral("%"));
        // Without the blocker, moving the slider from here would emit valueChanged and could write
        // the bounded value back; in the case of 130, a mere refresh would store 100.
        const QSignalBlocker block(slider);
        slider->setValue(int(std::clamp<qint64>(share, 0, 100)));
    });
    return w;
}

QWidget *StatsControlBox::row(const QUuid &id) const
{
    for (const auto &[rowId, w] : rowWidgets_)
        if (rowId == id)
            return w;
    return nullptr;
}

QStringList StatsControlBox::shownValues(const QUuid &id) const
{
    QWidget *w = row(id);
    if (!w)
        return {};
    // Only a share row has labels with these object names, so finding the first one tells the two
    // kinds of row apart.
    if (auto *home = w->findChild<QLabel *>(QStringLiteral("homeShare")))
        return {home->text(), w->findChild<QLabel *>(QStringLiteral("awayShare"))->text()};
    QStringList values;
    // The 28 must match the width that counter() passes to monoLabel(); if one changes alone,
    // counter rows return an empty list.
    for (QLabel *l : w->findChildren<QLabel *>())
        if (l->minimumWidth() == 28)
            values << l->text();
    return values;
}

} // namespace tvx
