#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace tvx {

// One encoded H.264 frame, as the encoder hands it to the publishers.
struct EncodedVideo {
    QByteArray data;      // NAL units, each preceded by a 4-byte big-endian length
    QByteArray avcC;      // AVCDecoderConfigurationRecord valid for this frame
    bool keyframe = false;
    qint64 timestamp = 0; // milliseconds on the engine clock
};

} // namespace tvx
