#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <initializer_list>
#include <map>

// The RTMP chunk layer: whole messages out, reassembled messages in.
namespace tvx::rtmp {

// Message type ids used on the wire.
enum MessageType : quint8 {
    SetChunkSize = 1,
    Abort = 2,
    Acknowledgement = 3,
    UserControl = 4,
    WindowAckSize = 5,
    SetPeerBandwidth = 6,
    Audio = 8,
    Video = 9,
    Amf3Command = 17,
    Amf0Data = 18,
    Amf0Command = 20,
};

inline constexpr int kOutChunkSize = 4096;

// The complete chunked form of one message: one format 0 chunk, then format 3
// continuations. The payload is the concatenation of `parts`, so a tag header
// and a frame are framed without first being joined.
QByteArray message(quint8 csid, quint8 type, quint32 streamID, quint32 timestamp,
                   std::initializer_list<QByteArrayView> parts, int chunkSize = kOutChunkSize);
void appendMessage(QByteArray &out, quint8 csid, quint8 type, quint32 streamID, quint32 timestamp,
                   std::initializer_list<QByteArrayView> parts, int chunkSize = kOutChunkSize);

// Reassembles inbound messages from chunks of any header format. What a peer
// sends is bounded: a message over kMaxMessage bytes is skipped without being
// stored, at most kMaxInProgress messages are assembled at once, and at most
// kMaxChunkStreams chunk streams are remembered. At either cap the oldest
// partial message of another chunk stream gives way, never one of the
// protocol control stream (2), and command and control messages before
// media: a flood of partial messages cannot starve pings or commands.
class ChunkReader {
public:
    static constexpr int kMaxMessage = 1 << 20;
    static constexpr int kMaxInProgress = 16;
    static constexpr int kMaxChunkStreams = 64;

    using Handler = std::function<void(quint8 type, quint32 timestamp, const QByteArray &payload)>;

    explicit ChunkReader(Handler handler) : handler_(std::move(handler)) {}

    // Appends received bytes and dispatches every message they complete.
    // Set Chunk Size is acted on here as well as being passed on.
    void feed(QByteArrayView bytes);
    void reset();

    int inChunkSize() const { return inChunkSize_; }
    qsizetype buffered() const { return inbuf_.size(); }
    int chunkStreamCount() const { return int(states_.size()); }
    qsizetype assembledBytes() const;

private:
    struct Header {
        quint32 timestamp = 0;
        quint32 delta = 0;
        int length = 0;
        quint8 type = 0;
        quint32 streamID = 0;
        bool extended = false;
        int received = 0;        // bytes of the current message seen so far
        bool discarding = false; // the current message is not being kept
        quint64 started = 0;     // order in which the current message began
    };
    struct ChunkState {
        Header header;
        QByteArray payload;
    };

    void parse();
    void complete(ChunkState &state);
    ChunkState *stateFor(int csid);
    // The partial message that gives way to one on `csid`: the oldest of
    // another chunk stream, media before commands, never chunk stream 2.
    std::map<int, ChunkState>::iterator victimFor(int csid, bool keptOnly);

    Handler handler_;
    QByteArray inbuf_;
    int inChunkSize_ = 128;
    std::map<int, ChunkState> states_;
    qint64 skipping_ = 0; // bytes of an unkept chunk still to throw away
    quint64 generation_ = 0;
    quint64 started_ = 0;
};

} // namespace tvx::rtmp
