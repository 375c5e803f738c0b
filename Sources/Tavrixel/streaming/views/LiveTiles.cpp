/*
 * Connects two buttons to the controller, each click choosing start or stop from the state at that
 * moment; the controller is held by reference and must outlive both buttons.
 */
#include "streaming/views/LiveTiles.h"

#include "controller/StreamController.h"

#include <QAbstractButton>

namespace tvx {

void connectLiveTiles(StreamController &c, QAbstractButton *live, QAbstractButton *record)
{
    QObject::connect(live, &QAbstractButton::clicked, live, [&c] {
        if (c.state().live())
            c.stopLive(true);
        else
            c.goLive();
    });
    QObject::connect(record, &QAbstractButton::clicked, record, [&c] {
        if (c.state().recording())
            c.stopRecording();
        else
            c.startRecording();
    });
}

} // namespace tvx
