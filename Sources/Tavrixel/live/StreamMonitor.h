#pragma once

#include <QObject>
#include <QString>

namespace tvx {

enum class StreamHealth { off, good, shaky, bad };

// The live figures of the stream (meters, bitrates, health) that the stream
// views show. The monitor loop that fills them is not built yet: they stay
// at rest.
class StreamMonitor final : public QObject {
    Q_OBJECT
public:
    explicit StreamMonitor(QObject *parent = nullptr) : QObject(parent) {}

    StreamHealth health() const { return health_; }
    QString healthText() const { return healthText_; }

signals:
    void changed();

private:
    StreamHealth health_ = StreamHealth::off;
    QString healthText_;
};

} // namespace tvx
