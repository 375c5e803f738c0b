#pragma once

#include <QLabel>

namespace tvx {

class ControlState;

// The strip across the top of the window while someone guesses the phone
// control's PIN: how many guesses, from how many addresses, and what to do.
// It wraps rather than cut its text, and takes no focus: nothing waits on it.
class GuessNotice final : public QLabel {
    Q_OBJECT
public:
    explicit GuessNotice(ControlState &state, QWidget *parent = nullptr);

private:
    void refresh();

    ControlState &state_;
};

} // namespace tvx
