#pragma once

#include "audio/AudioOutputDevice.h"

#include <QObject>
#include <vector>

namespace tvx {

class AppController;

// Audio beside the stream: the headphone output devices.
// Every write stores the value, then emits `changed` and the controller's
// `changed`; the fields with an observer then run it, whoever wrote them.
class AudioState final : public QObject {
    Q_OBJECT
public:
    explicit AudioState(AppController &owner) : owner_(owner) {}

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

    AppController &owner_;
    std::vector<AudioOutputDevice> outputs_;
};

} // namespace tvx
