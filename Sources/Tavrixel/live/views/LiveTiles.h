#pragma once

class QAbstractButton;

namespace tvx {

class AppController;

// Makes `live` start or stop the transmission and `record` the recording.
// Stopping a live transmission always asks first; a recording stops at once.
void connectLiveTiles(AppController &c, QAbstractButton *live, QAbstractButton *record);

} // namespace tvx
