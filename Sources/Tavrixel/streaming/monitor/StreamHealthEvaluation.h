#pragma once

#include "streaming/monitor/StreamMonitor.h"
#include "core/StreamSettings.h"

#include <QDateTime>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

namespace tvx {

// The current and target kbps of one format's bitrate control.
using BitrateFigures = std::optional<std::pair<int, int>>;

// What one evaluation reads: the monitor's fresh send figures and the
// controller's view of the destinations.
struct HealthInputs {
    QMap<QUuid, double> buffer;
    bool dropping = false;
    QMap<QUuid, double> kbps;
    bool networkUp = true;
    QSet<QUuid> local;  // destinations on the local network: they need no internet
    QMap<QUuid, DestLight> destState;
    std::optional<QDateTime> streamStartedAt;
    double monitorFps = 0;
    BitrateFigures horizontal;
    BitrateFigures vertical;
    bool live = true;       // off air, only a recording's losses are told
    bool recording = false;
    quint64 recordLost = 0; // pictures the running recordings lost since they started
};

struct HealthVerdict {
    StreamHealth health = StreamHealth::live;
    QString text;
};

// Reduces everything that can go wrong with a transmission to one state and
// one sentence; the first condition that holds, in a fixed order, wins. It
// remembers since when each destination has been shaky and since when the
// frame rate has been low. Pictures the recording lost are told after the
// sentence, and while it keeps losing them the state is a warning at least;
// off air they are the whole of it (ready, or a warning while they grow).
class StreamHealthEvaluation final {
public:
    HealthVerdict evaluate(const HealthInputs &in, const StreamSettings &settings,
                           const QDateTime &now);

    void reset();

private:
    HealthVerdict withRecordingLosses(HealthVerdict verdict, bool normal, const HealthInputs &in,
                                      const QDateTime &now);

    QMap<QUuid, QDateTime> shakySince_;
    std::optional<QDateTime> slowSince_;
    quint64 recordLostSeen_ = 0;
    std::optional<QDateTime> recordLostAt_; // when the recording last lost pictures
};

} // namespace tvx
