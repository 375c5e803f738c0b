#include "streaming/monitor/SendStatistics.h"

namespace tvx {
namespace {

// A replaced publisher starts counting again from zero: a reading below the
// previous one is a new counter, not a wrap-around of 2^64 bytes.
quint64 grown(quint64 now, quint64 before) { return now >= before ? now - before : 0; }

} // namespace

SendStatistics::SendStatistics(const MediaClock &clock) : clock_(clock), previousAt_(clock.now()) {}

SendStatistics::Step SendStatistics::step(const QMap<QUuid, PublisherCounters> &publishers,
                                          quint64 renderedFrames)
{
    const double now = clock_.now();
    // A clock that did not move measures nothing; count the nominal second.
    const double seconds = now > previousAt_ ? now - previousAt_ : 1.0;
    previousAt_ = now;

    Step s;
    s.fps = double(grown(renderedFrames, previousFrames_)) / seconds;
    previousFrames_ = renderedFrames;
    for (auto it = publishers.cbegin(); it != publishers.cend(); ++it) {
        const QUuid &id = it.key();
        const PublisherCounters &c = it.value();
        const double bits = double(grown(c.bytes, previousBytes_.value(id, c.bytes))) * 8.0;
        s.kbps.insert(id, bits / 1000.0 / seconds);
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
