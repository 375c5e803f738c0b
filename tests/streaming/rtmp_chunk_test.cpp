/*
 * Tests how RTMP messages are cut into chunks and put together again. message() and
 * appendMessage() write the bytes, which are either compared with a known layout or fed to a
 * ChunkReader; its callback hands over each completed message, and a Collector keeps them in
 * order. The reader carries its state from one feed() to the next, so a stream may be cut
 * anywhere. The last tests send too much, too many or random data and watch the reader's own
 * counts against its limits.
 */
#include "streaming/RTMPChunkStream.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace tvx::rtmp;

namespace {

struct Received {
    quint8 type;
    quint32 timestamp;
    QByteArray payload;
};

// The callback holds this, so a Collector must stay where it was made: in a copy, the reader would
// still add to the original's messages.
struct Collector {
    std::vector<Received> messages;
    ChunkReader reader{[this](quint8 type, quint32 ts, const QByteArray &payload) {
        messages.push_back({type, ts, payload});
    }};
};

// Neighbouring bytes always differ (3, 10, 17, ...), so a byte lost or doubled at a chunk border
// changes the payload.
QByteArray pattern(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 7 + 3);
    return b;
}

// The payload is the size as four bytes, highest first, sent on chunk stream 2 and message stream
// 0.
QByteArray setChunkSize(quint32 size)
{
    const char v[4] = {char(size >> 24), char(size >> 16), char(size >> 8), char(size)};
    return message(2, SetChunkSize, 0, 0, {QByteArrayView(v, 4)});
}

} // namespace

TEST(RTMPChunkTest, TenThousandBytePayloadLayout)
{
    const QByteArray payload = pattern(10000);
    const QByteArray out = message(3, Amf0Command, 0, 0, {payload});
    // 10000 is 4096 + 4096 + 1808: a 12-byte header and two continuation headers of one byte make
    // 10014.
    ASSERT_EQ(out.size(), 10014);
    // In order: format 0 on chunk stream 3, timestamp 0, length 0x002710 (10000), type 0x14 and
    // message stream 0.
    EXPECT_EQ(out.left(12).toHex(), "030000000027101400000000");
    EXPECT_EQ(quint8(out[12 + 4096]), 0xC3);
    EXPECT_EQ(quint8(out[12 + 4096 + 1 + 4096]), 0xC3);
    EXPECT_EQ(out.mid(12, 4096) + out.mid(12 + 4097, 4096) + out.mid(12 + 4097 * 2), payload);
}

TEST(RTMPChunkTest, ExtendedTimestampRepeatsAfterEveryContinuation)
{
    // 0xFFFFFF is the first timestamp the three-byte field cannot carry: the field is filled with
    // ff and the real value follows in four bytes. After 4096 bytes of payload, c6 (format 3 on
    // stream 6) repeats those four.
    const QByteArray out = message(6, Video, 1, 0xFFFFFF, {pattern(5000)});
    EXPECT_EQ(out.left(12).toHex(), "06ffffff0013880901000000");
    EXPECT_EQ(out.mid(12, 4).toHex(), "00ffffff");
    EXPECT_EQ(out.mid(16 + 4096, 5).toHex(), "c600ffffff");
    EXPECT_EQ(out.size(), 12 + 4 + 5000 + 5);

    // The largest timestamp that still fits the header, so no extra bytes follow.
    const QByteArray plain = message(6, Video, 1, 0xFFFFFE, {pattern(10)});
    EXPECT_EQ(plain.left(4).toHex(), "06fffffe");
    EXPECT_EQ(plain.size(), 12 + 10);
    // A message without payload is still written, as its header alone.
    EXPECT_EQ(message(2, SetChunkSize, 0, 0, {}).size(), 12);
}

TEST(RTMPChunkTest, PartsAreJoinedIntoOnePayload)
{
    // The first part ends one byte short of a 4096-byte chunk, so the border falls inside the
    // second part.
    const QByteArray a = pattern(4095), b = pattern(3);
    EXPECT_EQ(message(4, Audio, 1, 5, {a, b}), message(4, Audio, 1, 5, {a + b}));
}

TEST(RTMPChunkTest, SplitAndJoinAtOddSizes)
{
    // Every write chunk size and every way of cutting the stream into
    // receives gives back the same messages.
    const int payloadSizes[] = {0, 1, 127, 128, 129, 300, 4095, 4096, 4097, 10000, 65537};
    const int chunkSizes[] = {1, 2, 127, 128, 129, 1000, 4096, 70000};
    const int receiveSizes[] = {1, 3, 13, 128, 4096, 100000};
    for (int chunkSize : chunkSizes) {
        // A reader starts with 128-byte chunks; any other size must be announced first or it would
        // look for headers in the wrong places.
        QByteArray stream = chunkSize == 128 ? QByteArray() : setChunkSize(chunkSize);
        std::vector<QByteArray> sent;
        // The first three messages have 0xFFFFF0, 0xFFFFF7 and 0xFFFFFE; the fourth, at 0x1000005,
        // is the first with an extended timestamp.
        quint32 ts = 0xFFFFF0;
        for (int size : payloadSizes) {
            sent.push_back(pattern(size));
            appendMessage(stream, quint8(3 + size % 3), Amf0Command, 1, ts, {sent.back()}, chunkSize);
            ts += 7; // crosses into extended timestamps
        }
        for (int receive : receiveSizes) {
            Collector c;
            for (int p = 0; p < stream.size(); p += receive)
                c.reader.feed(QByteArrayView(stream).sliced(p, std::min<qsizetype>(receive, stream.size() - p)));
            std::vector<QByteArray> got;
            quint32 expectTs = 0xFFFFF0;
            for (const Received &m : c.messages) {
                // The announcement of the chunk size reaches the callback too, but is not among
                // the sent payloads.
                if (m.type == SetChunkSize)
                    continue;
                got.push_back(m.payload);
                EXPECT_EQ(m.timestamp, expectTs) << chunkSize << "/" << receive;
                expectTs += 7;
            }
            EXPECT_EQ(got, sent) << "chunk " << chunkSize << " receive " << receive;
            // Every byte was used up: nothing is left waiting for the rest of a chunk.
            EXPECT_EQ(c.reader.buffered(), 0);
        }
    }
}

TEST(RTMPChunkTest, BasicHeaderForms)
{
    // 0x00 0x05 -> chunk stream 69; 0x01 0x10 0x02 -> 592; each a one-byte message.
    for (const QByteArray &basic : {QByteArray::fromHex("0005"), QByteArray::fromHex("011002")}) {
        // The longer form stores the id minus 64, low byte first: 0x10 + 0x02 * 256 + 64 = 592.
        Collector c;
        c.reader.feed(basic + QByteArray::fromHex("000010 000001 14 00000000") + "x");
        ASSERT_EQ(c.messages.size(), 1u);
        EXPECT_EQ(c.messages[0].payload, "x");
        EXPECT_EQ(c.reader.chunkStreamCount(), 1);
    }
    // 0x43: format 1 on chunk stream 3 reuses the stream id and adds the delta
    Collector c;
    c.reader.feed(QByteArray::fromHex("03 000010 000001 14 01000000") + "a");
    c.reader.feed(QByteArray::fromHex("43 000005 000002 14") + "bc");
    // Format 2 brings only a new delta; the length of 2 and the type stay those of the message
    // before. The times are 0x10, 0x15 and 0x1A.
    c.reader.feed(QByteArray::fromHex("83 000005") + "de");
    c.reader.feed(QByteArray::fromHex("c3") + "fg");
    ASSERT_EQ(c.messages.size(), 4u);
    EXPECT_EQ(c.messages[1].timestamp, 0x15u);
    EXPECT_EQ(c.messages[2].timestamp, 0x1Au);
    EXPECT_EQ(c.messages[3].timestamp, 0x1Au); // format 3 repeats, never adds
    EXPECT_EQ(c.messages[3].payload, "fg");
}

TEST(RTMPChunkTest, SetChunkSizeTopBitAndZero)
{
    Collector c;
    // The top bit is ignored, which leaves 0x1000, or 4096.
    c.reader.feed(setChunkSize(0x80001000));
    EXPECT_EQ(c.reader.inChunkSize(), 4096);
    // A chunk of no bytes could never carry a message forward, so zero is taken as 1.
    c.reader.feed(setChunkSize(0));
    EXPECT_EQ(c.reader.inChunkSize(), 1);
}

TEST(RTMPChunkTest, ThreeHundredByteCommandIn128ByteChunksIsHandledOnce)
{
    Collector c;
    const QByteArray bytes = message(3, Amf0Command, 0, 0, {pattern(300)}, 128);
    EXPECT_EQ(bytes.size(), 12 + 300 + 2);
    // Tries every place to cut, inside headers too. Even with only the last byte missing, nothing
    // may be delivered.
    for (int cut = 1; cut < bytes.size(); ++cut) {
        Collector split;
        split.reader.feed(bytes.left(cut));
        EXPECT_TRUE(split.messages.empty());
        split.reader.feed(bytes.mid(cut));
        ASSERT_EQ(split.messages.size(), 1u) << cut;
        EXPECT_EQ(split.messages[0].payload, pattern(300));
    }
}

TEST(RTMPChunkTest, OversizedMessagesAreSkippedNotStored)
{
    Collector c;
    // With the largest chunk size the oversized message arrives as one single chunk.
    c.reader.feed(setChunkSize(0x7FFFFFFF));
    const QByteArray big = message(3, Amf0Command, 0, 0, {QByteArray(ChunkReader::kMaxMessage + 1, 'x')}, 0x7FFFFFFF);
    for (int p = 0; p < big.size(); p += 65536) {
        c.reader.feed(QByteArrayView(big).sliced(p, std::min<qsizetype>(65536, big.size() - p)));
        // Little more than one receive is ever held: the skipped payload is dropped as it comes
        // in, not kept until its chunk is complete.
        EXPECT_LT(c.reader.buffered(), 70000);
        EXPECT_EQ(c.reader.assembledBytes(), 0);
    }
    // Read correctly only if the skipping stopped at the exact end of the big message.
    c.reader.feed(message(3, Amf0Command, 0, 0, {QByteArray("after")}, 0x7FFFFFFF));
    ASSERT_EQ(c.messages.size(), 2u); // the chunk size, then only the small one
    EXPECT_EQ(c.messages[1].payload, "after");

    // exactly the limit is still delivered
    Collector edge;
    edge.reader.feed(message(3, Amf0Command, 0, 0, {QByteArray(ChunkReader::kMaxMessage, 'y')}, 128));
    ASSERT_EQ(edge.messages.size(), 1u);
    EXPECT_EQ(edge.messages[0].payload.size(), ChunkReader::kMaxMessage);
}

// A chunk's basic header (format 0) for any chunk stream id.
QByteArray basicHeader(int csid)
{
    // Ids up to 63 fit the first byte and up to 319 a second one. Beyond that come two bytes, low
    // first: 592 - 64 = 0x210 is written as 10 02.
    if (csid < 64)
        return QByteArray(1, char(csid));
    if (csid < 320)
        return QByteArray(1, '\0') + char(csid - 64);
    return QByteArray(1, '\1') + char((csid - 64) & 0xff) + char((csid - 64) >> 8);
}

// Floods of partial messages stay within the caps, and the protocol keeps
// working through them: a ping on the control stream and commands (short and
// long) on the command stream still arrive whole.
TEST(RTMPChunkTest, MessagesInProgressAndChunkStreamsAreCapped)
{
    struct Flood {
        const char *name;
        int streams; // partial messages opened, from chunk stream 4 on
        int length;  // announced length of each
        quint8 type;
    };
    for (const Flood f : {Flood{"65536 streams of 1 MB commands", 65536, 0xfffff, Amf0Command},
                          Flood{"65536 streams of 1 MB video", 65536, 0xfffff, Video},
                          Flood{"200 interleaved 2 kB commands", 200, 2000, Amf0Command}}) {
        SCOPED_TRACE(f.name);
        Collector c;
        // What follows the basic header: timestamp 0, length, type, message stream 0 and one full
        // 128-byte chunk. Every announced length is greater than 128, so no flood message
        // completes.
        const QByteArray rest = QByteArray::fromHex("000000") + char(f.length >> 16) + char(f.length >> 8) +
                                char(f.length) + char(f.type) + QByteArray::fromHex("00000000") + QByteArray(128, 'a');
        for (int csid = 4; csid < 4 + f.streams; ++csid)
            c.reader.feed(basicHeader(csid) + rest);
        EXPECT_LE(c.reader.chunkStreamCount(), ChunkReader::kMaxChunkStreams);
        // Each stream sent a single chunk, so what is stored is at most 128 bytes for every
        // message allowed in progress.
        EXPECT_LE(c.reader.assembledBytes(), ChunkReader::kMaxInProgress * 128);
        EXPECT_TRUE(c.messages.empty());

        const QByteArray ping = QByteArray::fromHex("0006000004d2");
        const QByteArray longCommand = pattern(700); // six chunks of 128 bytes
        c.reader.feed(message(2, UserControl, 0, 0, {ping}, 128));
        c.reader.feed(message(3, Amf0Command, 0, 0, {QByteArray("ok")}, 128));
        // The hardest of the three: it has to be gathered over six chunks (5 * 128 + 60) while the
        // flood's unfinished messages are still open.
        c.reader.feed(message(3, Amf0Command, 0, 0, {longCommand}, 128));
        ASSERT_EQ(c.messages.size(), 3u);
        EXPECT_EQ(c.messages[0].type, UserControl);
        EXPECT_EQ(c.messages[0].payload, ping);
        EXPECT_EQ(c.messages[1].payload, "ok");
        EXPECT_EQ(c.messages[2].payload, longCommand);
    }
}

TEST(RTMPChunkTest, RandomAndTruncatedBytesStayBounded)
{
    QRandomGenerator random(11);
    for (int round = 0; round < 100; ++round) {
        // One reader takes all 200 blocks of a round, so damage from one block carries over into
        // the next.
        Collector c;
        for (int i = 0; i < 200; ++i) {
            QByteArray bytes(int(random.bounded(2000)), Qt::Uninitialized);
            for (char &ch : bytes)
                ch = char(random.bounded(256));
            c.reader.feed(bytes);
            // The largest message, one receive and the longest chunk header: 3 bytes of basic
            // header, 11 of message header and 4 of extended timestamp make 18.
            ASSERT_LE(c.reader.buffered(), ChunkReader::kMaxMessage + 2000 + 18);
            ASSERT_LE(c.reader.assembledBytes(), qsizetype(ChunkReader::kMaxInProgress) * ChunkReader::kMaxMessage);
            ASSERT_LE(c.reader.chunkStreamCount(), ChunkReader::kMaxChunkStreams);
        }
    }
}
