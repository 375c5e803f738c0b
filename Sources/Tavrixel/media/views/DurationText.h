#pragma once

#include <QString>

namespace tvx {

// Seconds as minutes and seconds ("1:15", "62:05": no hours), rounded to the
// nearest second; "–" for a length that is none (0, negative, not a number).
QString formatDuration(double seconds);

} // namespace tvx
