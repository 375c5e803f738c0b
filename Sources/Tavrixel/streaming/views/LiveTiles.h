#pragma once

class QAbstractButton;

namespace tvx {

class StreamController;

// Makes `live` start or stop the transmission and `record` the recording.
// Stopping a live transmission always asks first; a recording stops at once.
void connectLiveTiles(StreamController &c, QAbstractButton *live, QAbstractButton *record);

} // namespace tvx
