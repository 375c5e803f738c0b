#pragma once

#include <QString>

namespace tvx {

// The clock text of the seconds left, rounded up: "MM:SS" below an hour,
// "H:MM:SS" from there; "00:00" for nothing left or a value that is not finite.
QString countdownString(double seconds);

} // namespace tvx
