#pragma once

#include "streaming/StreamMetadata.h"

#include <QByteArray>
#include <QByteArrayView>

// FLV tag bodies carried by RTMP media messages.
namespace tvx::flv {

// Views of literals: nothing of theirs dies at exit while an RTMP thread
// still sends them.
// AVC: frame type and codec in one byte, packet type, composition time 0.
inline constexpr QByteArrayView kVideoSequenceHeader("\x17\x00\x00\x00\x00", 5);
inline constexpr QByteArrayView kVideoKeyframe("\x17\x01\x00\x00\x00", 5);
inline constexpr QByteArrayView kVideoInterframe("\x27\x01\x00\x00\x00", 5);
// AAC, 44 kHz class, 16-bit, stereo; the real rate is in the AudioSpecificConfig.
inline constexpr QByteArrayView kAudioSequenceHeader("\xAF\x00", 2);
inline constexpr QByteArrayView kAudioRaw("\xAF\x01", 2);

// "@setDataFrame", "onMetaData" and the stream's description.
QByteArray metadataPayload(const StreamMetadata &meta);

} // namespace tvx::flv
