#pragma once

#include "streaming/monitor/StreamMonitor.h"

#include <QWidget>

namespace tvx {

// The on-air lamp: grey off, green ready, red live; amber (warning) and red
// (failure) blink with the phase the host passes.
class StatusLamp final : public QWidget {
    Q_OBJECT
public:
    explicit StatusLamp(QWidget *parent = nullptr);

    void setState(StreamHealth state, bool blinkOn);
    StreamHealth state() const { return state_; }
    bool blinkOn() const { return blinkOn_; }

    QColor color() const;
    bool lit() const;
    bool glows() const;

    static constexpr int diameter = 22;
    static constexpr int glowRadius = 7;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    StreamHealth state_ = StreamHealth::off;
    bool blinkOn_ = true;
};

} // namespace tvx
