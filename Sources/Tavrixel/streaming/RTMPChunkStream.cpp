/*
 * Cuts RTMP messages into chunks for sending and puts received chunks back together into messages.
 * On the way in, bytes are buffered until a chunk is whole, its header is completed from the last
 * one on the same chunk stream, and its payload is added to that stream's state. A finished
 * message updates the reader's own chunk size if it carries one, then goes to the handler. Memory
 * is bounded by limits on message size, on remembered streams and on long messages in progress;
 * what exceeds them is skipped without losing the chunk boundaries.
 */
#include "streaming/RTMPChunkStream.h"

#include <QtEndian>

#include <algorithm>

namespace tvx::rtmp {

namespace {

void put24(QByteArray &out, quint32 v)
{
    const char b[3] = {char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 3);
}

quint32 rd24(const char *p)
{
    return (quint32(quint8(p[0])) << 16) | (quint32(quint8(p[1])) << 8) | quint8(p[2]);
}

} // namespace

// Writes one full header, then a one-byte header before each further chunk. chunkSize must be
// above zero. A csid of 2 to 63 fits the single byte used here; 0 and 1 there announce longer
// forms, as parse() shows.
void appendMessage(QByteArray &out, quint8 csid, quint8 type, quint32 streamID, quint32 timestamp,
                   std::initializer_list<QByteArrayView> parts, int chunkSize)
{
    qsizetype length = 0;
    for (QByteArrayView p : parts)
        length += p.size();
    // 0xFFFFFF itself needs the extended field too, since that value in the 24-bit field is the
    // marker for it.
    const bool extended = timestamp >= 0xFFFFFF;
    // 16 covers the first header (1 + 11 + 4 bytes) and 5 each later one (1 + 4).
    out.reserve(out.size() + length + 16 + (length / chunkSize) * 5);

    out.append(char((csid & 0x3F)));
    put24(out, extended ? 0xFFFFFF : timestamp);
    put24(out, quint32(length));
    out.append(char(type));
    char sid[4];
    // The stream ID is the one little-endian field in the header.
    qToLittleEndian<quint32>(streamID, sid);
    out.append(sid, 4);
    char ext[4];
    qToBigEndian<quint32>(timestamp, ext);
    if (extended)
        out.append(ext, 4);

    // The count runs on across parts, so their borders leave no trace in the chunks: 300 bytes at
    // chunk size 128 go out as 128, 128 and 44.
    qsizetype inChunk = 0;
    bool first = true;
    for (QByteArrayView part : parts) {
        while (!part.isEmpty()) {
            // Checked only while bytes remain, so a message that exactly fills its last chunk is
            // not followed by an empty one.
            if (inChunk == chunkSize) {
                inChunk = 0;
                first = false;
            }
            if (inChunk == 0 && !first) {
                out.append(char(0xC0 | (csid & 0x3F)));
                if (extended)
                    out.append(ext, 4);
            }
            const qsizetype n = std::min<qsizetype>(part.size(), chunkSize - inChunk);
            out.append(part.data(), n);
            part = part.sliced(n);
            inChunk += n;
        }
    }
}

QByteArray message(quint8 csid, quint8 type, quint32 streamID, quint32 timestamp,
                   std::initializer_list<QByteArrayView> parts, int chunkSize)
{
    QByteArray out;
    appendMessage(out, csid, type, streamID, timestamp, parts, chunkSize);
    return out;
}

void ChunkReader::reset()
{
    inbuf_.clear();
    inChunkSize_ = 128;
    states_.clear();
    skipping_ = 0;
    // Tells a parse() that is still running, with this call coming from its handler, that its
    // buffer and states are gone.
    ++generation_;
}

qsizetype ChunkReader::assembledBytes() const
{
    qsizetype total = 0;
    for (const auto &[id, s] : states_)
        total += s.payload.size();
    return total;
}

void ChunkReader::feed(QByteArrayView bytes)
{
    // The rest of a discarded chunk is dropped before it reaches the buffer. With 1000 bytes to
    // skip, a feed of 600 buffers nothing and leaves 400.
    if (skipping_ > 0) {
        const qsizetype n = std::min<qint64>(skipping_, bytes.size());
        skipping_ -= n;
        bytes = bytes.sliced(n);
    }
    inbuf_.append(bytes.data(), bytes.size());
    parse();
}

namespace {

bool isControlOrCommand(quint8 type)
{
    return type <= SetPeerBandwidth || type == Amf0Command || type == Amf3Command;
}

} // namespace

std::map<int, ChunkReader::ChunkState>::iterator ChunkReader::victimFor(int csid, bool keptOnly)
{
    auto victim = states_.end();
    // Pairs compare left to right and false sorts first, so media goes before control and
    // commands, and the oldest within each group. Media started 7th is chosen ahead of a command
    // started 3rd.
    auto rank = [](const Header &h) { return std::pair(isControlOrCommand(h.type), h.started); };
    for (auto it = states_.begin(); it != states_.end(); ++it) {
        const Header &h = it->second.header;
        // Chunk stream 2 is spared because RTMP carries its protocol control messages there.
        if (it->first == csid || it->first == 2 || h.received == 0 || (keptOnly && h.discarding))
            continue;
        if (victim == states_.end() || rank(h) < rank(victim->second.header))
            victim = it;
    }
    return victim;
}

ChunkReader::ChunkState *ChunkReader::stateFor(int csid)
{
    auto it = states_.find(csid);
    if (it != states_.end())
        return &it->second;
    if (int(states_.size()) >= kMaxChunkStreams) {
        // Forget an idle stream to make room, else the oldest partial message
        // (the rest of that message is then not understood).
        auto gone = std::find_if(states_.begin(), states_.end(),
                                 [](const auto &e) { return e.second.header.received == 0; });
        if (gone == states_.end())
            gone = victimFor(csid, false);
        if (gone == states_.end())
            return nullptr;
        states_.erase(gone);
    }
    return &states_[csid];
}

void ChunkReader::parse()
{
    static const int kHeaderSize[4] = {11, 7, 3, 0};
    const quint64 generation = generation_;
    qsizetype p = 0;
    // p moves only past chunks that were dealt with, while q reads ahead. Each break therefore
    // leaves the chunk's start in the buffer, to be parsed again when more bytes arrive.
    while (p < inbuf_.size() && skipping_ == 0) {
        const char *data = inbuf_.constData();
        const qsizetype size = inbuf_.size();
        qsizetype q = p;
        const quint8 b0 = quint8(data[q++]);
        const int fmt = b0 >> 6;
        int csid = b0 & 0x3F;
        if (csid == 0) {
            if (size - q < 1)
                break;
            csid = quint8(data[q]) + 64;
            q += 1;
        } else if (csid == 1) {
            if (size - q < 2)
                break;
            // The low byte comes first: bytes 2 and 3 give 3 × 256 + 2 + 64 = 834.
            csid = quint8(data[q + 1]) * 256 + quint8(data[q]) + 64;
            q += 2;
        }
        if (size - q < kHeaderSize[fmt])
            break;
        // Work on a copy of the header fields: changes are kept only for
        // complete chunks. The payload itself is never copied.
        const auto found = states_.find(csid);
        Header h = found != states_.end() ? found->second.header : Header();
        quint32 field = 0;
        if (fmt <= 2) {
            field = rd24(data + q);
            h.extended = field == 0xFFFFFF;
        }
        if (fmt <= 1) {
            h.length = int(rd24(data + q + 3));
            h.type = quint8(data[q + 6]);
        }
        if (fmt == 0)
            h.streamID = qFromLittleEndian<quint32>(data + q + 7);
        q += kHeaderSize[fmt];
        // A type 3 header has no timestamp field of its own, so the flag comes from the previous
        // header. The four repeated bytes must still be consumed, or they would be taken for
        // payload.
        if (h.extended) {
            if (size - q < 4)
                break;
            const quint32 ext = qFromBigEndian<quint32>(data + q);
            q += 4;
            if (fmt <= 2)
                field = ext;
        }
        if (fmt == 0) {
            h.timestamp = field;
        } else if (fmt <= 2) {
            h.delta = field;
            h.timestamp += field;
        }
        if (h.received == 0) {
            // A chunk parsed again takes a new number; the gaps do no harm, as only the order
            // counts.
            h.started = ++started_;
            h.discarding = h.length > kMaxMessage;
            // A message that fits in one chunk is never left partial, so it does not count towards
            // the limit.
            if (!h.discarding && h.length > inChunkSize_) {
                int inProgress = 0;
                for (const auto &[id, st] : states_)
                    inProgress += (id != csid && st.header.received > 0 && !st.header.discarding) ? 1 : 0;
                if (inProgress >= kMaxInProgress) {
                    // The oldest kept message gives way; its remaining chunks are skipped.
                    auto victim = victimFor(csid, true);
                    // A kept command is never given up for media; the new message is discarded
                    // instead.
                    if (victim != states_.end() &&
                        (isControlOrCommand(h.type) || !isControlOrCommand(victim->second.header.type))) {
                        victim->second.header.discarding = true;
                        victim->second.payload = QByteArray();
                    } else {
                        h.discarding = true;
                    }
                }
            }
        }
        // With length 300 and 256 received, 44 bytes remain. The lower bound of 0 covers a header
        // that restates a length below what has already arrived; the message then ends here.
        const int chunk = std::min(std::max(h.length - h.received, 0), inChunkSize_);
        const char *chunkData = data + q;
        if (h.discarding) {
            // A message that is not kept is skipped as it streams by.
            const qsizetype have = std::min<qsizetype>(chunk, size - q);
            // The chunk counts as received in full at once. If 50 of 128 bytes are here, the other
            // 78 are left for feed() to drop.
            skipping_ = chunk - have;
            q += have;
        } else {
            if (size - q < chunk)
                break;
            q += chunk;
        }
        h.received += chunk;
        p = q;

        ChunkState *stored = stateFor(csid);
        if (!stored)
            continue; // too many chunk streams: this one is not remembered
        stored->header = h;
        if (!h.discarding)
            stored->payload.append(chunkData, chunk);
        if (h.received >= h.length) {
            complete(*stored);
            if (generation != generation_)
                return; // reset by the handler: the buffer is gone
        }
    }
    inbuf_.remove(0, p);
}

void ChunkReader::complete(ChunkState &state)
{
    // The payload is taken out and the state made ready for the next message before the handler
    // runs, because a reset() from there destroys the state.
    const QByteArray payload = std::move(state.payload);
    const bool keep = !state.header.discarding;
    state.payload = QByteArray();
    state.header.received = 0;
    state.header.discarding = false;
    if (!keep)
        return;
    if (state.header.type == SetChunkSize) {
        const quint32 value = payload.size() >= 4 ? qFromBigEndian<quint32>(payload.constData()) : 0;
        // Never below 1, even for a short payload or a zero: with empty chunks no message would
        // ever advance.
        inChunkSize_ = std::max<int>(int(value & 0x7FFFFFFF), 1);
    }
    if (handler_)
        handler_(state.header.type, state.header.timestamp, payload);
}

} // namespace tvx::rtmp
