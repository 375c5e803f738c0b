#pragma once

#include <QColor>

// The status colours of every light in the window: red on air, green ready
// or running, grey off.
namespace tvx::tally {

inline QColor onAir() { return QColor(235, 59, 48); }
inline QColor ready() { return QColor(52, 199, 89); }
inline QColor off() { return QColor(142, 142, 147); }

} // namespace tvx::tally
