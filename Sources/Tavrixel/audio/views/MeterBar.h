#pragma once

#include <QWidget>

namespace tvx {

// A peak meter, linear in dB from −60 dBFS (empty) to 0 dBFS (full), lit
// with a green–yellow–red gradient that spans the lit part.
class MeterBar final : public QWidget {
    Q_OBJECT
public:
    explicit MeterBar(bool vertical, QWidget *parent = nullptr);

    void setLevel(float level);
    float level() const { return level_; }

    // The lit share of the meter for a peak level (1.0 = full scale).
    static double fraction(float level);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    bool vertical_;
    float level_ = 0;
};

} // namespace tvx
