#pragma once

#include "core/MediaClock.h"

#include <QMap>
#include <QUuid>

namespace tvx {

// One destination's publisher counters as the engine reports them.
struct PublisherCounters {
    quint64 bytes = 0;
    quint64 dropped = 0;
    double bufferFill = 0;  // 0 to 1
};

// Turns the publishers' running counters into the figures of one statistics
// interval (about a second). Remembers the previous readings across steps.
// The rates are divided by the interval measured on the clock: a slow loop
// stretches the interval, and undivided counts would then read too high.
class SendStatistics final {
public:
    struct Step {
        QMap<QUuid, double> kbps;
        QMap<QUuid, quint64> dropped;
        QMap<QUuid, double> buffer;
        bool dropping = false;
        double fps = 0;
    };

    // The first interval runs from now (the start of the sources).
    explicit SendStatistics(const MediaClock &clock = MediaClock::system());

    Step step(const QMap<QUuid, PublisherCounters> &publishers, quint64 renderedFrames);

private:
    const MediaClock &clock_;
    double previousAt_;
    QMap<QUuid, quint64> previousBytes_;
    QMap<QUuid, quint64> previousDropped_;
    quint64 previousFrames_ = 0;
};

} // namespace tvx
