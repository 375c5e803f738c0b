/*
 * Setters whose writes have a second observer: each stores the value, then emits the general
 * signal, then its own, so directly connected slots already read the new value. Writing an equal
 * value is announced too.
 */
#include "controller/StreamState.h"

namespace tvx {

void StreamState::publish() { emit changed(); }

void StreamState::setSettings(const StreamSettings &value)
{
    settings_ = value;
    publish();
    emit settingsWritten();
}

void StreamState::setPipelineOn(const bool &value)
{
    pipelineOn_ = value;
    publish();
    emit multiviewWritten();
}

void StreamState::setLive(const bool &value)
{
    live_ = value;
    publish();
    emit multiviewWritten();
}

void StreamState::setRecording(const bool &value)
{
    recording_ = value;
    publish();
    emit multiviewWritten();
}

void StreamState::setShowVerticalPreview(const bool &value)
{
    showVerticalPreview_ = value;
    publish();
    emit verticalPreviewWritten();
}

} // namespace tvx
