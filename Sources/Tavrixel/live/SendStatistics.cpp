#include "live/SendStatistics.h"

namespace tvx {
namespace {

// A replaced publisher starts counting again from zero: a reading below the
// previous one is a new counter, not a wrap-around of 2^64 bytes.
quint64 grown(quint64 now, quint64 before) { return now >= before ? now - before : 0; }

} // namespace

SendStatistics::Step SendStatistics::step(const QMap<QUuid, PublisherCounters> &publishers,
                                          quint64 renderedFrames)
{
    Step s;
    s.frames = double(grown(renderedFrames, previousFrames_));
    previousFrames_ = renderedFrames;
    for (auto it = publishers.cbegin(); it != publishers.cend(); ++it) {
        const QUuid &id = it.key();
        const PublisherCounters &c = it.value();
        s.kbps.insert(id, double(grown(c.bytes, previousBytes_.value(id, c.bytes))) * 8.0 / 1000.0);
        previousBytes_.insert(id, c.bytes);
        s.dropped.insert(id, c.dropped);
        s.buffer.insert(id, c.bufferFill);
        if (c.dropped > previousDropped_.value(id, c.dropped))
            s.dropping = true;
        previousDropped_.insert(id, c.dropped);
    }
    return s;
}

} // namespace tvx
