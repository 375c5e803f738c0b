/*
 * Turns Qt's current list of audio outputs into id and name pairs, and finds the device for a
 * stored id by comparing the same UTF-8 decoding; both functions ask Qt afresh on each call.
 */
#include "audio/AudioOutputDevice.h"

#include <QMediaDevices>

namespace tvx {

std::vector<AudioOutputDevice> AudioOutputs::list()
{
    std::vector<AudioOutputDevice> out;
    for (const QAudioDevice &d : QMediaDevices::audioOutputs()) {
        const QString id = QString::fromUtf8(d.id());
        if (id.isEmpty() || d.description().isEmpty() || d.maximumChannelCount() < 1)
            continue;
        out.push_back({id, d.description()});
    }
    return out;
}

std::optional<QAudioDevice> AudioOutputs::find(const QString &id)
{
    for (const QAudioDevice &d : QMediaDevices::audioOutputs())
        if (QString::fromUtf8(d.id()) == id)
            return d;
    return std::nullopt;
}

} // namespace tvx
