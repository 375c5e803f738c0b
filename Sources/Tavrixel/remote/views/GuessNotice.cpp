/*
 * Shows the guess notice held by ControlState: each changed signal copies the text again, and an
 * empty text hides the strip.
 */
#include "remote/views/GuessNotice.h"

#include "controller/ControlState.h"
#include "widgets/Tally.h"

namespace tvx {

GuessNotice::GuessNotice(ControlState &state, QWidget *parent) : QLabel(parent), state_(state)
{
    setWordWrap(true);
    setContentsMargins(12, 6, 12, 6);
    setStyleSheet(QStringLiteral("background: %1; color: black; font-weight: 600;").arg(Tally::warning().name()));
    connect(&state_, &ControlState::changed, this, &GuessNotice::refresh);
    // Sets text and visibility at once, without waiting for the first signal.
    refresh();
}

void GuessNotice::refresh()
{
    setText(state_.guessNotice());
    setVisible(!state_.guessNotice().isEmpty());
}

} // namespace tvx
