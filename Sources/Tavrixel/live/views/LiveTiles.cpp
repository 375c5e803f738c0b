#include "live/views/LiveTiles.h"

#include "controller/AppController.h"

#include <QAbstractButton>

namespace tvx {

void connectLiveTiles(AppController &c, QAbstractButton *live, QAbstractButton *record)
{
    QObject::connect(live, &QAbstractButton::clicked, live, [&c] {
        if (c.stream().live())
            c.stopLive(true);
        else
            c.goLive();
    });
    QObject::connect(record, &QAbstractButton::clicked, record, [&c] {
        if (c.stream().recording())
            c.stopRecording();
        else
            c.startRecording();
    });
}

} // namespace tvx
