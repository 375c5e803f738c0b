#pragma once

#include "football/views/FootballForm.h"

#include <array>

class QComboBox;

namespace tvx {

// Up to three substitutions of one team, registered as one event. Its only
// state is the operator's unfinished choice: the side and the six pickers.
class SubstitutionBox final : public FootballForm {
    Q_OBJECT
public:
    explicit SubstitutionBox(FootballController &c, QWidget *parent = nullptr);

    Side side() const { return side_; }
    void setSide(Side side);
    // Row i (0 to 2): the players going off and coming on.
    QComboBox *outPicker(int row) const { return outs_[size_t(row)]; }
    QComboBox *inPicker(int row) const { return ins_[size_t(row)]; }
    QPushButton *registerButton() const { return register_; }
    void registerSubstitutions();

private:
    void clearChoices();
    void fill(QComboBox *box, const std::vector<Player> &players);
    void updateButton();

    Side side_ = Side::home;
    std::array<QComboBox *, 3> outs_{};
    std::array<QComboBox *, 3> ins_{};
    QPushButton *register_ = nullptr;
};

} // namespace tvx
