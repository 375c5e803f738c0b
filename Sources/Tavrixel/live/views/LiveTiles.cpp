/*
 * Turns two buttons into switches that read the current state at each click to choose between
 * starting and stopping.
 */
#include "live/views/LiveTiles.h"

#include "controller/AppController.h"
#include "controller/StreamController.h"

#include <QAbstractButton>

namespace tvx {

void connectLiveTiles(AppController &c, QAbstractButton *live, QAbstractButton *record)
{
    // The connection ends with the button, but the controller is held by reference and must
    // outlive it.
    QObject::connect(live, &QAbstractButton::clicked, live, [&c] {
        if (c.stream().live())
            c.streamController().stopLive(true);
        else
            c.streamController().goLive();
    });
    QObject::connect(record, &QAbstractButton::clicked, record, [&c] {
        if (c.stream().recording())
            c.streamController().stopRecording();
        else
            c.streamController().startRecording();
    });
}

} // namespace tvx
