/*
 * Turns the controller's match into bindings and builds the shared controls that read and write
 * through them. A control writes its binding, which ends in setMatch on the football state; the
 * state's changed signal then runs the refresh callbacks, and these read the bindings again.
 * Values changed elsewhere therefore reach the controls by the same path. Team and theme bindings
 * are layers over the match binding and have no storage of their own.
 */
#include "football/views/FootballForm.h"

#include "controller/FootballController.h"
#include "widgets/ElidedButton.h"
#include "widgets/ShownText.h"
#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"
#include "widgets/WheelGuard.h"

#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>

namespace tvx {

namespace fbind {

Binding<Match> match(FootballController &c)
{
    // The binding may outlive the controller, so it holds a QPointer: once the controller is gone,
    // reads give an empty Match and writes do nothing.
    QPointer<FootballController> ctl(&c);
    return {[ctl] { return ctl ? ctl->state().match() : Match{}; },
            [ctl](const Match &m) {
                if (ctl)
                    ctl->state().setMatch(m);
            }};
}

Binding<Team> team(FootballController &c, Side side)
{
    // Copied by value into both lambdas, so the team binding stays usable after this call and
    // keeps the guard against a destroyed controller.
    const Binding<Match> m = match(c);
    return {[m, side] { return m().team(side); },
            [m, side](const Team &t) {
                Match copy = m();
                copy.team(side) = t;
                m.write(copy);
            }};
}

Binding<SportsTheme> theme(FootballController &c) { return matchField(c, &Match::theme); }

} // namespace fbind

namespace fbtext {

// A label shows a line at most: a name read from a file is copied no further.
QString player(const Player &p)
{
    const QString name = shown::head(p.name);
    // A number below 1 counts as none: 0 with "Nome" gives just "Nome".
    return p.number >= 1 ? QString::number(p.number) + QStringLiteral("  ") + name : name;
}

QString teamName(const Match &m, Side side) { return shown::head(m.team(side).name); }

QString shortName(const Match &m, Side side) { return shown::head(m.team(side).short_).toUpper(); }

} // namespace fbtext

FootballForm::FootballForm(FootballController &c, QWidget *parent) : BoundForm(parent), c_(c)
{
    connect(&c.state(), &FootballState::changed, this, &BoundForm::refresh);
}

QWidget *FootballForm::sidePicker(Binding<Side> value)
{
    // A club's official name would widen the desk past its column.
    QWidget *row = segmented(value, {{Side::home, QString()}, {Side::away, QString()}},
                             [](QWidget *parent) { return new ElidedButton(parent); });
    // The entries were given empty texts. The buttons are collected once here, so that each
    // refresh can fill in the names.
    const auto buttons = row->findChildren<ElidedButton *>();
    FootballController *c = &c_;
    onRefresh([buttons, c] {
        // The "segment" property was set by segmented to the number of the side, so the order in
        // which findChildren lists the buttons does not matter.
        for (ElidedButton *b : buttons)
            b->setFullText(fbtext::teamName(c->state().match(), Side(b->property("segment").toInt())));
    });
    return row;
}

QSpinBox *FootballForm::stepper(Binding<qint64> value, qint64 lo, qint64 hi, const QString &prefix,
                                const QString &suffix)
{
    auto *box = new QSpinBox(this);
    WheelGuard::guard(box);
    // The bounds are narrowed to int for the spin box, so lo and hi must fit one.
    box->setRange(int(lo), int(hi));
    box->setPrefix(prefix);
    box->setSuffix(suffix);
    connect(box, &QSpinBox::valueChanged, this, [value, lo, hi](int v) {
        if (value() != v)
            value.write(std::clamp<qint64>(v, lo, hi));
    });
    // A bound value outside the range is shown at the nearest bound: 45 with a range of 0 to 30
    // shows 30. Without the blocker, setValue would write that 30 back, and merely showing the
    // form would change the match.
    onRefresh([box, value, lo, hi] {
        const int v = int(std::clamp(value(), lo, hi));
        if (box->value() != v) {
            const QSignalBlocker block(box);
            box->setValue(v);
        }
    });
    return box;
}

QPushButton *FootballForm::button(const QString &text, std::function<void()> action, const QString &icon)
{
    auto *b = new QPushButton(text, this);
    if (!icon.isEmpty())
        b->setIcon(symbol(icon));
    connect(b, &QPushButton::clicked, this, [action] { action(); });
    return b;
}

QPushButton *FootballForm::tinted(const QString &text, const QColor &tint, std::function<void()> action,
                                  const QString &icon)
{
    QPushButton *b = button(text, std::move(action), icon);
    // Replaces the icon that button has just set with a white one.
    if (!icon.isEmpty())
        b->setIcon(symbol(icon, Qt::white));
    setTint(b, tint);
    return b;
}

QLabel *FootballForm::caption(const QString &text)
{
    auto *l = new QLabel(text, this);
    l->setFont(view::captionFont());
    l->setWordWrap(true);
    view::setSecondary(l);
    return l;
}

void setTint(QPushButton *b, const QColor &tint)
{
    // Weighs the channels by how bright they look: the desk's yellow comes to about 0.76 and gets
    // dark text, its green to about 0.48 and gets white.
    const QColor ink = 0.299 * tint.redF() + 0.587 * tint.greenF() + 0.114 * tint.blueF() > 0.6 ? QColor(16, 18, 26)
                                                                                                  : Qt::white;
    b->setProperty("tint", tint);
    // Each call replaces the whole sheet, so nothing of an earlier tint is left. The disabled look
    // needs its own rule here, because the first rule would otherwise colour a disabled button
    // like an enabled one.
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; border-radius: 5px;"
                                    " padding: 4px 10px; font-weight: bold; }"
                                    "QPushButton:disabled { background: rgba(128,128,128,0.25); color: rgba(128,128,128,0.8);"
                                    " border-color: rgba(128,128,128,0.3); }")
                         .arg(tint.name(), ink.name(), tint.darker(130).name()));
}

} // namespace tvx
