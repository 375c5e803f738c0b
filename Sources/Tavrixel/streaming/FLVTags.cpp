/*
 * Builds the metadata message body by appending three AMF0 values to one buffer, where their order
 * is the order the receiver reads them in.
 */
#include "streaming/FLVTags.h"

#include "streaming/AMF.h"

namespace tvx::flv {

QByteArray metadataPayload(const StreamMetadata &meta)
{
    QByteArray out;
    AMF::string("@setDataFrame").write(out);
    AMF::string("onMetaData").write(out);
    // Codec ids 7 and 10 match the low half of 0x17 and 0x27 and the high half of 0xAF in the
    // header's tag prefixes, so they must change together.
    AMF::ecma({
                  {"duration", AMF::number(0)},
                  {"width", AMF::number(meta.width)},
                  {"height", AMF::number(meta.height)},
                  {"videodatarate", AMF::number(meta.videoKbps)},
                  {"framerate", AMF::number(meta.fps)},
                  {"videocodecid", AMF::number(7)},
                  {"audiodatarate", AMF::number(meta.audioKbps)},
                  {"audiosamplerate", AMF::number(48000)},
                  {"audiosamplesize", AMF::number(16)},
                  {"stereo", AMF::boolean(true)},
                  {"audiocodecid", AMF::number(10)},
                  {"encoder", AMF::string("Tavrixel")},
              })
        .write(out);
    return out;
}

} // namespace tvx::flv
