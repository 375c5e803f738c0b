#pragma once

#include "audio/MeterLevel.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

namespace tvx {

// The transmission as a whole. The monitor writes only live, warning and
// failure; off and ready are what readers show from the pipeline flags while
// the programme is not live.
enum class StreamHealth { off, ready, live, warning, failure };

// One destination's light.
enum class DestLight { idle, connecting, live, warning, error };

// The figures the operator watches while the sources are on. Written on the
// main thread only, by the monitor loop; each write publishes `changed()`
// only when the value differs, except the meters, which change every pass.
class StreamMonitor final : public QObject {
    Q_OBJECT
public:
    explicit StreamMonitor(QObject *parent = nullptr) : QObject(parent) {}

    const QMap<QUuid, MeterLevel> &channels() const { return channels_; }
    MeterLevel master() const { return master_; }
    const QMap<QUuid, double> &kbps() const { return kbps_; }
    const QMap<QUuid, quint64> &dropped() const { return dropped_; }
    double fps() const { return fps_; }
    const QMap<QUuid, double> &buffer() const { return buffer_; }
    double limiterGR() const { return limiterGR_; }
    int videoKbpsNow() const { return videoKbpsNow_; }
    int videoKbpsTarget() const { return videoKbpsTarget_; }
    StreamHealth health() const { return health_; }
    const QString &healthText() const { return healthText_; }
    // Pictures the running recordings skipped since they started.
    quint64 recordDropped() const { return recordDropped_; }

    void setMeters(const QMap<QUuid, MeterLevel> &channels, MeterLevel master);
    void setSendFigures(const QMap<QUuid, double> &kbps, const QMap<QUuid, quint64> &dropped,
                        const QMap<QUuid, double> &buffer);
    void setFps(double fps);
    void setLimiterGR(double dB);
    void setVideoKbps(int now, int target);
    void setHealth(StreamHealth health, const QString &text);
    void setRecordDropped(quint64 pictures);

signals:
    // The meters, every pass (about 15 times a second).
    void metersChanged();
    // Everything else, when it changed.
    void changed();

private:
    QMap<QUuid, MeterLevel> channels_;
    MeterLevel master_;
    QMap<QUuid, double> kbps_;
    QMap<QUuid, quint64> dropped_;
    double fps_ = 0;
    QMap<QUuid, double> buffer_;
    double limiterGR_ = 0;
    int videoKbpsNow_ = 0;
    int videoKbpsTarget_ = 0;
    StreamHealth health_ = StreamHealth::live;
    QString healthText_;
    quint64 recordDropped_ = 0;
};

} // namespace tvx
