#pragma once

#include "audio/AudioOutputDevice.h"

#include <QObject>
#include <vector>

namespace tvx {

// Audio beside the stream: the headphone output devices.
// Every write stores the value, then emits `changed`.
class AudioState final : public QObject {
    Q_OBJECT
public:

    const std::vector<AudioOutputDevice> &outputs() const { return outputs_; }
    void setOutputs(const std::vector<AudioOutputDevice> &value)
    {
        outputs_ = value;
        publish();
    }

signals:
    void changed();

private:
    void publish();

    std::vector<AudioOutputDevice> outputs_;
};

} // namespace tvx
