/*
 * Stores the latest figures and tells the views through two signals, so frequent meter passes do
 * not refresh what listens to changed(). Members are assigned before the signal goes out, so a
 * directly connected slot already reads the new values.
 */
#include "streaming/monitor/StreamMonitor.h"

#include <cmath>

namespace tvx {

void StreamMonitor::setMeters(const QMap<QUuid, MeterLevel> &channels, MeterLevel master)
{
    channels_ = channels;
    master_ = master;
    emit metersChanged();
}

void StreamMonitor::setSendFigures(const QMap<QUuid, double> &kbps,
                                   const QMap<QUuid, quint64> &dropped,
                                   const QMap<QUuid, double> &buffer)
{
    kbps_ = kbps;
    dropped_ = dropped;
    buffer_ = buffer;
    emit changed();
}

void StreamMonitor::setFps(double fps)
{
    fps_ = fps;
    emit changed();
}

// Small wobbles of the limiter would repaint the meters' caption for nothing.
void StreamMonitor::setLimiterGR(double dB)
{
    // The comparison is with the last published value, so a slow drift still gets through: from 0,
    // a reading of 0.06 is ignored and a following 0.12 is published.
    if (std::abs(dB - limiterGR_) <= 0.1)
        return;
    limiterGR_ = dB;
    emit changed();
}

void StreamMonitor::setRecordDropped(quint64 pictures)
{
    if (pictures == recordDropped_)
        return;
    recordDropped_ = pictures;
    emit changed();
}

void StreamMonitor::setVideoKbps(int now, int target)
{
    if (now == videoKbpsNow_ && target == videoKbpsTarget_)
        return;
    videoKbpsNow_ = now;
    videoKbpsTarget_ = target;
    emit changed();
}

void StreamMonitor::setHealth(StreamHealth health, const QString &text)
{
    if (health == health_ && text == healthText_)
        return;
    health_ = health;
    healthText_ = text;
    emit changed();
}

} // namespace tvx
