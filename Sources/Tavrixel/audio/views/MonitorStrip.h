#pragma once

#include "audio/views/StripFrame.h"

class QLabel;

namespace tvx {

class AudioController;
class DBReadout;
class LiveDB;
class VerticalFader;

// The headphones: their volume fader and what they carry.
class MonitorStrip final : public StripFrame {
    Q_OBJECT
public:
    explicit MonitorStrip(AudioController &c, QWidget *parent = nullptr);

    void setFaderHeight(int height);
    void refresh();

    VerticalFader *fader() const { return fader_; }
    QLabel *status() const { return status_; }

    // "sem saída", "Desconectado", "ouvindo o master" or "PFL: A, B".
    static QString statusText(const AudioController &c);

private:
    AudioController &c_;
    LiveDB *live_ = nullptr;
    VerticalFader *fader_ = nullptr;
    DBReadout *readout_ = nullptr;
    QLabel *status_ = nullptr;
};

} // namespace tvx
