#pragma once

#include "streaming/StreamMetadata.h"

#include <QByteArray>

// FLV tag bodies carried by RTMP media messages.
namespace tvx::flv {

// AVC: frame type and codec in one byte, packet type, composition time 0.
inline const QByteArray kVideoSequenceHeader = QByteArray("\x17\x00\x00\x00\x00", 5);
inline const QByteArray kVideoKeyframe = QByteArray("\x17\x01\x00\x00\x00", 5);
inline const QByteArray kVideoInterframe = QByteArray("\x27\x01\x00\x00\x00", 5);
// AAC, 44 kHz class, 16-bit, stereo; the real rate is in the AudioSpecificConfig.
inline const QByteArray kAudioSequenceHeader = QByteArray("\xAF\x00", 2);
inline const QByteArray kAudioRaw = QByteArray("\xAF\x01", 2);

// "@setDataFrame", "onMetaData" and the stream's description.
QByteArray metadataPayload(const StreamMetadata &meta);

} // namespace tvx::flv
