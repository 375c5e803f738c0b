#pragma once

#include "football/Match.h"
#include "graphics/views/BoundForm.h"
#include "graphics/views/FieldBindings.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

#include <functional>
#include <optional>

class QLabel;
class QSpinBox;

namespace tvx {

class FootballController;

// Links from the football screens to the controller's match: every write
// takes the match as it is now, changes one thing and assigns it back, so
// the match's observer (air, score flash, ticker, save) runs once per change.
namespace fbind {

Binding<Match> match(FootballController &c);
Binding<Team> team(FootballController &c, Side side);
Binding<SportsTheme> theme(FootballController &c);

template <class Field>
Binding<Field> matchField(FootballController &c, Field Match::*member)
{
    return bind::field(match(c), member);
}

} // namespace fbind

// Option and label texts shared by the football screens, as much of each
// as a line can show.
namespace fbtext {

// "7  Nome", or the name alone without a number.
QString player(const Player &p);
// The side's team name.
QString teamName(const Match &m, Side side);
// The team's abbreviation upper-cased.
QString shortName(const Match &m, Side side);

} // namespace fbtext

// The base of the football screens: a bound form that reads every value again
// whenever the football group publishes, whatever changed it.
class FootballForm : public BoundForm {
    Q_OBJECT
public:
    explicit FootballForm(FootballController &c, QWidget *parent = nullptr);

protected:
    FootballController &c_;

    // A row of exclusive buttons bound to an enumeration, made by `make`
    // (plain push buttons without it).
    template <class E>
    QWidget *segmented(Binding<E> value, const std::vector<std::pair<E, QString>> &entries,
                       const std::function<QPushButton *(QWidget *)> &make = {})
    {
        auto *row = new QWidget(this);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        auto *group = new QButtonGroup(row);
        for (const auto &[v, text] : entries) {
            QPushButton *b = make ? make(row) : new QPushButton(row);
            b->setText(text);
            b->setCheckable(true);
            b->setProperty("segment", int(v));
            group->addButton(b, int(v));
            h->addWidget(b);
        }
        connect(group, &QButtonGroup::idClicked, this, [value](int id) { value.write(E(id)); });
        onRefresh([group, value] {
            if (QAbstractButton *b = group->button(int(value())))
                b->setChecked(true);
        });
        return row;
    }
    // Like `segmented`, with the two teams' names read again on every
    // refresh; a name wider than its half of the row is cut with "…" and
    // told whole in its tooltip.
    QWidget *sidePicker(Binding<Side> value);

    // A whole-number stepper over a closed range; what it writes is kept inside it.
    QSpinBox *stepper(Binding<qint64> value, qint64 lo, qint64 hi, const QString &prefix, const QString &suffix);
    QPushButton *button(const QString &text, std::function<void()> action, const QString &icon = {});
    // A prominent bordered button tinted with `tint`.
    QPushButton *tinted(const QString &text, const QColor &tint, std::function<void()> action,
                        const QString &icon = {});
    QLabel *caption(const QString &text);
};

void setTint(QPushButton *b, const QColor &tint);

// Shared tints of the desk.
namespace fbcolor {
inline const QColor green{52, 168, 83};
inline const QColor orange{242, 140, 40};
inline const QColor red{208, 48, 44};
inline const QColor yellow{240, 200, 40};
inline const QColor grey{110, 110, 115};
} // namespace fbcolor

} // namespace tvx
