#pragma once

#include "football/Match.h"
#include "widgets/Binding.h"

#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace tvx {

class FootballController;

// One editable line of a squad: number, name, position, starter, captain and
// the yellow cards of the championship. It holds the player's id and side
// only; every read finds the player again (a default player when gone) and a
// write to a player that is gone changes nothing.
class PlayerRow final : public QWidget {
    Q_OBJECT
public:
    PlayerRow(FootballController &c, Side side, const QUuid &id, QWidget *parent = nullptr);

    const QUuid &id() const { return id_; }
    void refresh();

    template <class T>
    Binding<T> binding(T Player::*member);
    Binding<bool> captainBinding();

    QLineEdit *number() const { return number_; }
    QLineEdit *name() const { return name_; }
    QLineEdit *position() const { return position_; }
    QCheckBox *starter() const { return starter_; }
    QCheckBox *captain() const { return captain_; }
    QLineEdit *yellowCards() const { return cards_; }

    // The widths of the columns, shared with the header row above the list.
    static constexpr int numberWidth = 44, positionWidth = 56, flagWidth = 34, cardsWidth = 46, spacing = 8;

private:
    QLineEdit *integerField(Binding<qint64> value, qint64 hi, const QString &placeholder, int width);
    QLineEdit *textField(Binding<QString> value, const QString &placeholder);
    QCheckBox *flag(Binding<bool> value, const QString &help);

    FootballController &c_;
    Side side_;
    QUuid id_;
    std::vector<std::function<void()>> refreshers_;
    QLineEdit *number_ = nullptr;
    QLineEdit *name_ = nullptr;
    QLineEdit *position_ = nullptr;
    QCheckBox *starter_ = nullptr;
    QCheckBox *captain_ = nullptr;
    QLineEdit *cards_ = nullptr;
};

} // namespace tvx
