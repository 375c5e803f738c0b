/*
 * Builds the line of controls for one player and keeps it in step with the match. The constructor
 * gives each control a binding; an edit goes through the binding's write to the match state or the
 * controller, and each control leaves a function in refreshers_ that reads the binding again.
 * FootballState::changed runs refresh(), which calls those functions, so the controls hold nothing
 * of their own beyond unfinished text.
 */
#include "football/views/PlayerRow.h"

#include "controller/FootballController.h"
#include "widgets/ElidedLineEdit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QSignalBlocker>

namespace tvx {

// The returned pair captures copies of the side and the id, not the row, so it does not depend on
// the row staying alive.
template <class T>
Binding<T> PlayerRow::binding(T Player::*member)
{
    // The QPointer turns null when the controller is destroyed; a binding that outlives it then
    // reads the default and writes nothing.
    QPointer<FootballController> c(&c_);
    const Side side = side_;
    const QUuid id = id_;
    return {[c, side, id, member] {
                const auto p = c ? c->state().match().team(side).player(id) : std::nullopt;
                return p ? (*p).*member : Player{}.*member;
            },
            [c, side, id, member](const T &value) {
                if (!c)
                    return;
                // The match is not altered in place: a copy is changed and handed back whole
                // through setMatch, and only when the id was found.
                Match m = c->state().match();
                for (Player &p : m.team(side).players)
                    if (p.id == id) {
                        p.*member = value;
                        c->state().setMatch(m);
                        return;
                    }
            }};
}

// The template's body is visible only in this source file, so other sources link against these
// three instantiations; a Player member of another type needs a line of its own.
template Binding<qint64> PlayerRow::binding(qint64 Player::*);
template Binding<QString> PlayerRow::binding(QString Player::*);
template Binding<bool> PlayerRow::binding(bool Player::*);

// Writes go through the controller's setCaptain instead of setting the field of this one player.
Binding<bool> PlayerRow::captainBinding()
{
    QPointer<FootballController> c(&c_);
    const Side side = side_;
    const QUuid id = id_;
    return {[c, side, id] {
                const auto p = c ? c->state().match().team(side).player(id) : std::nullopt;
                return p && p->captain;
            },
            [c, side, id](const bool &on) {
                if (c)
                    c->setCaptain(side, id, on);
            }};
}

PlayerRow::PlayerRow(FootballController &c, Side side, const QUuid &id, QWidget *parent)
    : QWidget(parent), c_(c), side_(side), id_(id)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    number_ = integerField(binding(&Player::number), limits::shirt, QStringLiteral("Nº"), numberWidth);
    name_ = textField(binding(&Player::name), QStringLiteral("Nome"));
    position_ = textField(binding(&Player::position), QStringLiteral("Pos."));
    position_->setFixedWidth(positionWidth);
    starter_ = flag(binding(&Player::starter), QStringLiteral("Titular"));
    captain_ = flag(captainBinding(), QStringLiteral("Capitão"));
    cards_ = integerField(binding(&Player::yellowCards), limits::count, QStringLiteral("0"), cardsWidth);
    cards_->setToolTip(QStringLiteral("Amarelos acumulados no campeonato"));
    row->addWidget(number_);
    row->addWidget(name_, 1);
    row->addWidget(position_);
    row->addWidget(starter_);
    row->addWidget(captain_);
    row->addWidget(cards_);
    connect(&c.state(), &FootballState::changed, this, &PlayerRow::refresh);
    // The controls are created empty, so the first values are loaded here and not at the next
    // change.
    refresh();
}

void PlayerRow::refresh()
{
    for (const auto &fn : refreshers_)
        fn();
}

// Read in the operator's locale; text that is no number changes nothing, a
// number out of range is kept at its nearest bound, as a saved file would be.
QLineEdit *PlayerRow::integerField(Binding<qint64> value, qint64 hi, const QString &placeholder, int width)
{
    auto *edit = new QLineEdit(this);
    edit->setPlaceholderText(placeholder);
    edit->setFixedWidth(width);
    edit->setAlignment(Qt::AlignCenter);
    // textEdited is emitted for typing but not for setText, so a refresh does not write back. A
    // typed -3 is stored as 0, a number above hi as hi.
    connect(edit, &QLineEdit::textEdited, this, [value, hi](const QString &text) {
        bool ok = false;
        const qlonglong n = QLocale().toLongLong(text.trimmed(), &ok);
        if (ok)
            value.write(std::clamp<qint64>(n, 0, hi));
    });
    // An equal number keeps its spelling: with 7 stored, a typed "07" is left alone. A clamped
    // entry differs from the stored value, so it is replaced even while the field has focus.
    refreshers_.push_back([edit, value] {
        bool ok = false;
        const qlonglong typed = QLocale().toLongLong(edit->text().trimmed(), &ok);
        const qint64 v = value();
        // A field being edited keeps an unfinished text.
        if ((edit->hasFocus() && !ok) || (ok && typed == v))
            return;
        edit->setText(QLocale().toString(v));
    });
    return edit;
}

// A long name or position is cut with "…" where the column ends, whole in
// its tooltip and while being edited.
QLineEdit *PlayerRow::textField(Binding<QString> value, const QString &placeholder)
{
    auto *edit = new ElidedLineEdit(this);
    edit->setPlaceholderText(placeholder);
    connect(edit, &QLineEdit::textEdited, this, [value](const QString &text) { value.write(text); });
    refreshers_.push_back([edit, value] { edit->follow(value()); });
    return edit;
}

QCheckBox *PlayerRow::flag(Binding<bool> value, const QString &help)
{
    auto *box = new QCheckBox(this);
    box->setFixedWidth(flagWidth);
    box->setToolTip(help);
    // The refresh after the write puts the box back to the stored value when the write had no
    // effect, for instance because the player is gone.
    connect(box, &QCheckBox::clicked, this, [this, value](bool on) {
        value.write(on);
        refresh();
    });
    refreshers_.push_back([box, value] {
        const QSignalBlocker block(box);
        box->setChecked(value());
    });
    return box;
}

} // namespace tvx
