#include "controller/StreamState.h"

#include "controller/AppController.h"

namespace tvx {

void StreamState::publish()
{
    emit changed();
    emit owner_.changed();
}

void StreamState::setSettings(const StreamSettings &value)
{
    settings_ = value;
    publish();
    owner_.pushStream();
    owner_.save();
}

void StreamState::setPipelineOn(const bool &value)
{
    pipelineOn_ = value;
    publish();
    owner_.pushMultiview();
}

void StreamState::setLive(const bool &value)
{
    live_ = value;
    publish();
    owner_.pushMultiview();
}

void StreamState::setRecording(const bool &value)
{
    recording_ = value;
    publish();
    owner_.pushMultiview();
}

void StreamState::setShowVerticalPreview(const bool &value)
{
    showVerticalPreview_ = value;
    publish();
    owner_.pushStream();
}

} // namespace tvx
