/*
 * Drives RTMPSession through whole connections without a socket or a real clock, and checks how
 * RTMPEndpoint parses and classifies addresses. The fixture plays both neighbours of the session:
 * FakeHost hands out connections and collects timers, while the tests feed server bytes and events
 * in by hand. What the session sends lands in a Wire, which splits it back into messages that the
 * tests compare. Calls run synchronously, so the effects of a server reply can be read right after
 * it is fed. Time moves only when a test advances the ManualClock, directly or through runTimers,
 * and events must carry the number of the current connection to count.
 */
#include "streaming/RTMPSession.h"

#include "streaming/AMF.h"
#include "streaming/RTMPChunkStream.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

using namespace tvx;
using State = RTMPPublisherState;
using Failure = RTMPSession::ConnectionFailure;

namespace {

// One message as the session sent it, already joined from its chunks. values() decodes only AMF0
// commands and data, and hands the decoder an empty array for other types, so media bytes are not
// read as AMF. command() gives an empty string when the first value is not a string, so a
// comparison with a command name simply fails.
struct Message {
    quint8 type;
    quint32 timestamp;
    QByteArray payload;
    std::vector<AMF> values() const { return AMF::decodeAll(type == rtmp::Amf0Command || type == rtmp::Amf0Data ? payload : QByteArray()); }
    QString command() const
    {
        const auto v = values();
        return !v.empty() && v[0].isString() ? v[0].toString() : QString();
    }
};

// What the client sends on one connection, split back into messages. It
// outlives the connection object, which the session owns.
struct Wire {
    // raw keeps all the bytes, handshake included, while messages holds only what follows the
    // handshake.
    QByteArray raw;
    std::vector<Message> messages;
    bool finished = false;
    bool alive = true;
    // Bytes of the client's handshake still to come: C0 and C1 (1 + 1536), then C2 (1536), 3073 in
    // all. They are not chunks, so they must not reach the reader.
    qint64 handshakeLeft = 1537 + 1536;
    // The callback captures this Wire's address, so a Wire must stay where it was built. FakeHost
    // therefore makes it in place behind a shared_ptr, and copies share the pointer, not the
    // object.
    rtmp::ChunkReader reader{[this](quint8 type, quint32 ts, const QByteArray &p) { messages.push_back({type, ts, p}); }};
};

// The connection the session owns. It shares its Wire with the host's list, so a test can still
// read what was sent, and see alive turn false, after the session has destroyed the connection.
struct FakeConnection final : RTMPConnection {
    std::shared_ptr<Wire> wire;
    explicit FakeConnection(std::shared_ptr<Wire> w) : wire(std::move(w)) {}
    ~FakeConnection() override { wire->alive = false; }
    void send(const QByteArray &bytes) override
    {
        wire->raw += bytes;
        QByteArrayView rest(bytes);
        // One send may hold the end of the handshake and the first chunks together, so only the
        // part still owed is skipped. After the 1537 bytes of C0 and C1, 1536 are left; a send of
        // C2 plus 100 bytes of chunks then skips 1536 and feeds 100. Once the count is 0, whole
        // sends go to the reader.
        const qint64 skip = std::min<qint64>(wire->handshakeLeft, rest.size());
        wire->handshakeLeft -= skip;
        wire->reader.feed(rest.sliced(skip));
    }
    void finish() override { wire->finished = true; }
};

// Stands in for the event loop. Nothing here happens by itself: the watchdog is just a flag, and
// delayed work waits in timers until a test runs it, so checkHealth must be called by hand.
struct FakeHost final : RTMPSessionHost {
    std::vector<std::shared_ptr<Wire>> opened;
    std::vector<std::pair<double, std::function<void()>>> timers;
    bool watchdog = false;

    std::unique_ptr<RTMPConnection> open(const RTMPEndpoint &, quint64) override
    {
        // The number the session passes is ignored. Tests rely on the session counting its
        // connections from 1, so that the length of this list equals the current connection's
        // number.
        opened.push_back(std::make_shared<Wire>());
        return std::make_unique<FakeConnection>(opened.back());
    }
    void setWatchdog(bool running) override { watchdog = running; }
    void after(double seconds, std::function<void()> work) override { timers.emplace_back(seconds, std::move(work)); }
};

// Builds a server command: the values are written one after another into a single payload and cut
// into chunks of chunkSize. The default of 128 is the protocol's starting chunk size, and these
// tests never announce another one from the server, so it has to stay in step with what the
// session's reader expects.
QByteArray command(std::vector<AMF> values, quint32 streamID = 0, int chunkSize = 128)
{
    QByteArray payload;
    for (const AMF &v : values)
        v.write(payload);
    return rtmp::message(3, rtmp::Amf0Command, streamID, 0, {payload}, chunkSize);
}

// S0 with version 3, then S1 and S2 filled with the same letter. S2 is no echo of C1, so tests
// that go on from here also rely on the session accepting that.
QByteArray serverHandshake()
{
    QByteArray b(1 + 1536 + 1536, 'h');
    b[0] = 3;
    return b;
}

// The level is "status" even where a test uses this for a refusal, so the session has to tell
// refusals by the command name, the code or the description.
AMF status(const QString &code, const QString &description = {})
{
    AMF::Members m{{"level", AMF::string("status")}, {"code", AMF::string(code)}};
    if (!description.isEmpty())
        m.emplace_back("description", AMF::string(description));
    return AMF::object(m);
}

// A fake encoded frame: the letter tells keyframes (K) from the others (P) in the payload, and the
// configuration is the same for each frame, so a new sequence header is not caused by this helper.
EncodedVideo frame(qint64 ts, bool key, int size = 1000)
{
    return {QByteArray(size, key ? 'K' : 'P'), QByteArray::fromHex("01640028ffe1"), key, ts};
}

// Fixture holding the session and what it reports. The session works on the fixture's own host and
// clock, so replacing host restarts the connection numbers at zero; tests that do so call make()
// next, because a new session starts counting from 1 again.
class SessionTest : public ::testing::Test {
public:
    ManualClock clock;
    FakeHost host;
    StreamMetadata meta{1280, 720, 30, 2000, 128};
    RTMPEndpoint endpoint = *RTMPEndpoint::parse("rtmp://127.0.0.1/live", "segredo123");
    std::unique_ptr<RTMPSession> session;
    std::vector<State> states;
    int keyframeRequests = 0;

    // Replaces any earlier session. Callbacks are attached before start(), otherwise the first
    // "connecting" state would be lost.
    void make(bool autoReconnect = true)
    {
        session = std::make_unique<RTMPSession>(endpoint, meta, autoReconnect, host, clock);
        session->onState = [this](const State &s) { states.push_back(s); };
        session->onNeedKeyframe = [this] { ++keyframeRequests; };
    }
    quint64 id() const { return host.opened.size(); }
    Wire &conn() { return *host.opened.back(); }
    void server(const QByteArray &bytes) { session->connectionReceived(id(), bytes); }
    // Start and run the exchange up to the server's publish confirmation.
    void publish(double streamId = 1)
    {
        // Keeps a session the test has already made, with its reconnect setting and audio
        // configuration.
        if (!session)
            make();
        session->start();
        session->connectionReady(id());
        server(serverHandshake());
        // The transaction numbers must match the commands sent: connect is 1, releaseStream 2,
        // FCPublish 3 and createStream 4. Only 1 and 4 need an answer for the exchange to go on.
        server(command({AMF::string("_result"), AMF::number(1), AMF::null(), status("NetConnection.Connect.Success")}));
        server(command({AMF::string("_result"), AMF::number(4), AMF::null(), AMF::number(streamId)}));
        server(command({AMF::string("onStatus"), AMF::number(0), AMF::null(), status("NetStream.Publish.Start")}, 1));
        ASSERT_TRUE(session->publishing());
    }
    // Completes every byte sent so far.
    void drain() { session->connectionSent(id(), session->pendingBytes()); }
    // Selects by message type alone, so sequence headers and the audio configuration count too:
    // one keyframe and one audio frame on a new stream give two messages of each type.
    std::vector<Message> media(quint8 type)
    {
        std::vector<Message> out;
        for (const Message &m : conn().messages)
            if (m.type == type)
                out.push_back(m);
        return out;
    }
    void runTimers()
    {
        // The list is taken out first because the work may schedule new timers, which would change
        // the vector during the loop. New ones wait for the next call. Delays add up: timers of 1
        // s and 2 s would move the clock by 3 s in all.
        auto timers = std::move(host.timers);
        host.timers.clear();
        for (auto &[delay, work] : timers) {
            clock.advance(delay);
            work();
        }
    }
};

} // namespace

TEST(RTMPEndpointTest, ParsesAddressesAndKeys)
{
    struct Case {
        const char *url, *key;
        bool ok;
        int port;
        bool tls;
        const char *app, *tcUrl, *stream;
    };
    const Case cases[] = {
        {"rtmp://H/live2", "K", true, 1935, false, "live2", "rtmp://H/live2", "K"},
        {"rtmps://H:443/rtmp/", "K", true, 443, true, "rtmp", "rtmps://H:443/rtmp", "K"},
        {"H/app/sub/KEY", "", true, 1935, false, "app/sub", "rtmp://H/app/sub", "KEY"},
        {"rtmp://H/live?token=x", "K", true, 1935, false, "live?token=x", "rtmp://H/live?token=x", "K"},
        {"  rtmp://host.example/app \n", " \tK\n", true, 1935, false, "app", "rtmp://host.example/app", "K"},
        {"rtmp://H", "K", false, 0, false, "", "", ""},
        {"rtmp://H/app", "", false, 0, false, "", "", ""},
        {"rtmp://H/app/KEY", "", true, 1935, false, "app", "rtmp://H/app", "KEY"},
        {"http://H/app", "K", false, 0, false, "", "", ""},
        {"RTMPS://H/app", "K", true, 443, true, "app", "rtmps://H/app", "K"},
        {"rtmp://H:1935/app", "K", true, 1935, false, "app", "rtmp://H:1935/app", "K"},
        {"rtmp://127.0.0.1:19350//a//b//", "K", true, 19350, false, "a/b", "rtmp://127.0.0.1:19350/a/b", "K"},
        {"rtmp://H:70000/app", "K", false, 0, false, "", "", ""},
        {"", "K", false, 0, false, "", "", ""},
        {"rtmp:///app", "K", false, 0, false, "", "", ""},
    };
    for (const Case &c : cases) {
        const auto e = RTMPEndpoint::parse(c.url, c.key);
        ASSERT_EQ(e.has_value(), c.ok) << c.url;
        if (!e)
            continue;
        EXPECT_EQ(e->port, c.port) << c.url;
        EXPECT_EQ(e->tls, c.tls) << c.url;
        EXPECT_EQ(e->app, c.app) << c.url;
        EXPECT_EQ(e->tcUrl, c.tcUrl) << c.url;
        EXPECT_EQ(e->streamName, c.stream) << c.url;
    }
}

// A server on this machine or the local network needs no internet.
TEST(RTMPEndpointTest, TellsAServerOnTheLocalNetwork)
{
    const struct {
        const char *url;
        bool local;
    } cases[] = {
        {"rtmp://127.0.0.1:19350/live", true},   {"rtmp://localhost/live", true},
        {"rtmp://[::1]:1935/live", true},        {"rtmp://192.168.0.20/live", true},
        {"rtmp://10.1.2.3/live", true},          {"rtmp://172.20.0.9/live", true},
        {"rtmp://169.254.7.7/live", true},       {"rtmp://[fd00::5]/live", true},
        {"rtmp://estudio.local/live", true},     {"rtmps://a.rtmp.youtube.com/live2", false},
        {"rtmp://172.32.0.1/live", false},       {"rtmp://8.8.8.8/live", false},
        {"rtmp://localhost.example.com/live", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RTMPEndpoint::parse(c.url, "K")->onLocalNetwork(), c.local) << c.url;
}

TEST_F(SessionTest, HandshakeAndCommandSequence)
{
    make();
    session->start();
    EXPECT_TRUE(host.watchdog);
    ASSERT_EQ(states.back(), State::connecting("Conectando a 127.0.0.1…"));
    session->connectionReady(id());
    // Only C0 and C1 go out at first: the version byte 3, then 1536 bytes of which the first eight
    // are zero. C2 has to wait, as it repeats S1.
    ASSERT_EQ(conn().raw.size(), 1537);
    EXPECT_EQ(conn().raw[0], 3);
    EXPECT_EQ(conn().raw.mid(1, 8), QByteArray(8, '\0'));

    // S0, S1, S2 and a first command in one receive.
    QByteArray s = serverHandshake();
    // S1 gets a counting pattern while S2 keeps its filler. With the same letter in both, an echo
    // of the wrong block would pass unnoticed.
    for (int i = 0; i < 1536; ++i)
        s[1 + i] = char(i);
    // 004c4b40 is 5,000,000. Reading it from the same receive proves that bytes after S2 are kept
    // and parsed as chunks, not thrown away with the handshake.
    server(s + rtmp::message(2, rtmp::WindowAckSize, 0, 0, {QByteArray::fromHex("004c4b40")}));
    EXPECT_EQ(conn().raw.mid(1537, 1536), s.mid(1, 1536)); // C2 echoes S1
    EXPECT_EQ(session->windowAck(), 5000000);
    ASSERT_EQ(conn().messages.size(), 2u);
    EXPECT_EQ(conn().messages[0].type, rtmp::SetChunkSize);
    // 0x1000 is 4096: the session announces its larger chunk size before connect, so the receiver
    // knows it when the next chunks arrive.
    EXPECT_EQ(conn().messages[0].payload.toHex(), "00001000");
    const auto connect = conn().messages[1].values();
    ASSERT_EQ(connect.size(), 3u);
    EXPECT_EQ(connect[0], AMF::string("connect"));
    EXPECT_EQ(connect[1], AMF::number(1));
    QStringList keys;
    for (const auto &m : connect[2].members())
        keys << m.first;
    // The order of the keys is pinned too, so adding or moving a field in the connect object
    // breaks this test.
    EXPECT_EQ(keys.join(','), "app,type,flashVer,swfUrl,tcUrl,fpad,capabilities,audioCodecs,videoCodecs,videoFunction,objectEncoding");
    EXPECT_EQ(*connect[2]["tcUrl"], AMF::string("rtmp://127.0.0.1/live"));
    EXPECT_EQ(*connect[2]["capabilities"], AMF::number(239));

    server(command({AMF::string("_result"), AMF::number(1), AMF::null(), status("NetConnection.Connect.Success")}));
    // One connect result releases three commands at once, without waiting between them: two
    // messages before, five now.
    ASSERT_EQ(conn().messages.size(), 5u);
    EXPECT_EQ(conn().messages[2].command(), "releaseStream");
    EXPECT_EQ(conn().messages[2].values()[3], AMF::string("segredo123"));
    EXPECT_EQ(conn().messages[3].command(), "FCPublish");
    EXPECT_EQ(conn().messages[4].command(), "createStream");

    // An _error to FCPublish is ignored; the createStream result without a number means stream 1.
    server(command({AMF::string("_error"), AMF::number(3), AMF::null(), status("NetStream.Publish.BadName")}));
    server(command({AMF::string("_result"), AMF::number(4), AMF::null(), AMF::null()}));
    ASSERT_EQ(conn().messages.size(), 6u);
    EXPECT_EQ(session->streamID(), 1u);
    const auto publish = conn().messages[5].values();
    EXPECT_EQ(publish[0], AMF::string("publish"));
    EXPECT_EQ(publish[4], AMF::string("live"));

    server(command({AMF::string("onStatus"), AMF::number(0), AMF::null(), status("NetStream.Publish.Start")}, 1));
    EXPECT_TRUE(session->publishing());
    // The keyframe is requested as soon as publishing starts, because video can only begin with
    // one. Until it arrives the state stays "connecting", although publishing() is already true.
    EXPECT_EQ(keyframeRequests, 1);
    EXPECT_EQ(states.back(), State::connecting("Conectado — aguardando o primeiro quadro de vídeo…"));
    const auto meta = conn().messages.back().values();
    ASSERT_EQ(meta.size(), 3u);
    EXPECT_EQ(meta[1], AMF::string("onMetaData"));
    EXPECT_EQ(*meta[2]["width"], AMF::number(1280));
    EXPECT_EQ(meta[2].members().back().first, "encoder");
}

TEST_F(SessionTest, ControlMessagesAndAcknowledgements)
{
    publish();
    const size_t before = conn().messages.size();
    server(rtmp::message(2, rtmp::UserControl, 0, 0, {QByteArray::fromHex("000612345678")}));
    server(rtmp::message(2, rtmp::SetPeerBandwidth, 0, 0, {QByteArray::fromHex("004c4b4002")}));
    ASSERT_EQ(conn().messages.size(), before + 2);
    // A ping request is event 0006 with four bytes; the answer is event 0007 with the same four
    // bytes. Set Peer Bandwidth is answered with a Window Acknowledgement Size of the same value,
    // while the session's own window keeps its default of 2,500,000.
    EXPECT_EQ(conn().messages[before].payload.toHex(), "000712345678");
    EXPECT_EQ(conn().messages[before + 1].type, rtmp::WindowAckSize);
    EXPECT_EQ(conn().messages[before + 1].payload.toHex(), "004c4b40");
    EXPECT_EQ(session->windowAck(), 2500000); // peer bandwidth does not change it

    // A 1,000,000-byte window gets an acknowledgement per million bytes.
    server(rtmp::message(2, rtmp::WindowAckSize, 0, 0, {QByteArray::fromHex("000f4240")}));
    const QByteArray filler = rtmp::message(4, rtmp::Audio, 1, 0, {QByteArray(100000, 'a')});
    int acks = 0;
    for (int i = 0; i < 25; ++i)
        server(filler);
    for (const Message &m : conn().messages)
        acks += m.type == rtmp::Acknowledgement;
    // 25 messages of 100,000 bytes pass the one million and two million marks but not the third,
    // hence two. No acknowledgement was due earlier, as the exchange so far is tiny beside the
    // default window.
    EXPECT_EQ(acks, 2);
}

TEST_F(SessionTest, PingFloodFromAServerThatNeverReadsStaysBounded)
{
    publish();
    // A window of one byte makes an acknowledgement due on practically any receive, so both pongs
    // and acknowledgements press on the send buffer. Since nothing is reported as sent, replies
    // have to stop near the limit; the 64 bytes leave room for the last one to cross it.
    server(rtmp::message(2, rtmp::WindowAckSize, 0, 0, {QByteArray::fromHex("00000001")}));
    const QByteArray ping = rtmp::message(2, rtmp::UserControl, 0, 0, {QByteArray::fromHex("000612345678")});
    QByteArray flood;
    for (int i = 0; i < 1000; ++i)
        flood += ping;
    for (int i = 0; i < 200; ++i) // 3.6 MB of pings, nothing acknowledged as sent
        server(flood);
    EXPECT_LE(session->pendingBytes(), session->maxPending() + 64);
}

TEST_F(SessionTest, RefusalsAreFatalAndKeepTheKeyOut)
{
    struct Case {
        QByteArray reply;
        QString text;
        bool streamCreated = false; // the publish command went out
    };
    // The text prefers the server's description, then its code, then "erro". A description may
    // quote the stream key, which must appear as "•••" because states are shown to the user. The
    // last case answers transaction 5, the publish command, so the stream has to be created first
    // for that reply to count.
    const Case cases[] = {
        {command({AMF::string("_error"), AMF::number(1), AMF::null(), status("NetConnection.Connect.Rejected", "app segredo123 not found")}),
         "Servidor recusou: app ••• not found — confira a chave e o servidor e ligue o destino de novo"},
        {command({AMF::string("onStatus"), AMF::number(0), AMF::null(), status("NetStream.Publish.BadName")}),
         "Chave/endereço recusado: NetStream.Publish.BadName — confira a chave e o servidor e ligue o destino de novo"},
        {command({AMF::string("_error"), AMF::number(5), AMF::null(), AMF::object()}),
         "Servidor recusou: erro — confira a chave e o servidor e ligue o destino de novo", true},
    };
    for (const Case &c : cases) {
        states.clear();
        host = FakeHost();
        make(true);
        session->start();
        session->connectionReady(id());
        server(serverHandshake());
        if (c.streamCreated) {
            server(command({AMF::string("_result"), AMF::number(1)}));
            server(command({AMF::string("_result"), AMF::number(4), AMF::null(), AMF::number(1)}));
        }
        server(c.reply);
        EXPECT_EQ(states.back(), State::failed(c.text));
        EXPECT_FALSE(session->running());
        EXPECT_FALSE(host.watchdog);
        // Reconnection is on, yet no timer may be waiting: repeating a refused key would only be
        // refused again.
        EXPECT_TRUE(host.timers.empty());
    }
    // Codes without a refusing word are ignored.
    states.clear();
    server(command({AMF::string("onStatus"), AMF::number(0), AMF::null(), status("NetStream.Unpublish.Success")}));
    EXPECT_TRUE(states.empty());
}

TEST_F(SessionTest, VideoAndAudioTagsAfterPublishStart)
{
    // Times on the wire count from the first keyframe sent, here 1033. Audio at 1036 is held until
    // that keyframe is out and then goes at 3, the audio at 1061 goes at 28 and the frame at 1066
    // at 33. The late frame at 1000 would be negative and is sent at 0. Audio from before the base
    // is discarded without touching the dropped count, which covers the P frame at 1000 only.
    make();
    session->setAudioConfig(QByteArray::fromHex("1190"));
    session->writeVideo(frame(0, true)); // before publishing: not counted
    publish();
    EXPECT_EQ(session->stats().dropped, 0u);
    session->writeAudio("early", 100); // older than the first keyframe: discarded
    session->writeVideo(frame(1000, false));
    EXPECT_EQ(session->stats().dropped, 1u);
    session->writeAudio("held", 1036); // ahead of a keyframe still being encoded
    EXPECT_TRUE(media(rtmp::Audio).empty());
    session->writeVideo(frame(1033, true));
    EXPECT_EQ(states.back(), State::live());
    session->writeAudio("aac1", 1040);
    session->writeAudio("aac2", 1061);
    session->writeAudio("old", 1000); // before the base: discarded
    session->writeVideo(frame(1066, false));
    session->writeVideo(frame(1000, false)); // below the base: time 0

    const auto video = media(rtmp::Video);
    ASSERT_EQ(video.size(), 4u);
    // In the FLV tag, 17 marks an AVC keyframe and 27 another frame; the next byte is 00 for the
    // configuration and 01 for picture data. Three zero bytes of composition time follow. For AAC,
    // af 00 carries the configuration and af 01 sound.
    EXPECT_EQ(video[0].payload.toHex(), "1700000000" + QByteArray("01640028ffe1"));
    EXPECT_EQ(video[0].timestamp, 0u);
    EXPECT_EQ(video[1].payload.left(5).toHex(), "1701000000");
    EXPECT_EQ(video[1].payload.mid(5), QByteArray(1000, 'K'));
    EXPECT_EQ(video[2].payload.left(5).toHex(), "2701000000");
    EXPECT_EQ(video[2].timestamp, 33u);
    EXPECT_EQ(video[3].timestamp, 0u);
    const auto audio = media(rtmp::Audio);
    ASSERT_EQ(audio.size(), 4u);
    // The configuration is sent just ahead of the first audio frame and takes its time, 3.
    EXPECT_EQ(audio[0].payload.toHex(), "af001190");
    EXPECT_EQ(audio[0].timestamp, 3u);
    EXPECT_EQ(audio[1].payload, QByteArray("\xaf\x01" "held"));
    EXPECT_EQ(audio[1].timestamp, 3u);
    EXPECT_EQ(audio[2].payload, QByteArray("\xaf\x01" "aac1"));
    EXPECT_EQ(audio[3].timestamp, 28u);
}

TEST_F(SessionTest, NoAudioWithoutAudioConfig)
{
    publish();
    session->writeVideo(frame(0, true));
    session->writeAudio("aac", 10);
    EXPECT_TRUE(media(rtmp::Audio).empty());
}

TEST_F(SessionTest, SendBufferDropsVideoThenAudioThenFails)
{
    // Three thresholds on the waiting bytes are checked in turn: above 1,500,000 video is dropped,
    // at twice that audio too, and at three times the health check gives the connection up. The
    // limit is tested before a frame is queued, not with its size added, which is why a single 1.6
    // MB keyframe still gets in.
    meta.videoKbps = 1000; // below the floor: 1,500,000 bytes
    make();
    session->setAudioConfig(QByteArray::fromHex("1190"));
    publish();
    ASSERT_EQ(session->maxPending(), 1500000);
    drain();
    session->writeVideo(frame(0, true, 1600000)); // leaves 1.6 MB pending
    ASSERT_GT(session->pendingBytes(), 1500000);
    const size_t videoBefore = media(rtmp::Video).size();
    session->writeVideo(frame(33, false));
    session->writeAudio("a", 40);
    EXPECT_EQ(media(rtmp::Video).size(), videoBefore);
    EXPECT_EQ(session->stats().dropped, 1u);
    EXPECT_EQ(media(rtmp::Audio).size(), 2u); // config and frame still go
    EXPECT_NEAR(*session->sendLoad(), session->pendingBytes() / 1500000.0, 1e-9);

    session->writeVideo(frame(66, true, 1400000)); // still dropped: over the limit
    session->connectionSent(id(), 1600000);
    session->writeAudio("b", 70);
    // There is room again, but this frame refers to ones that were dropped, so it is dropped too.
    // That makes three, with the frames at 33 and 66.
    session->writeVideo(frame(99, false)); // waits for a keyframe
    EXPECT_EQ(session->stats().dropped, 3u);
    // The size is a little short of 3,000,000; chunk headers, the new sequence header and the
    // bytes left from before make up the rest. The total lands just past twice the limit and far
    // below three times.
    session->writeVideo(frame(133, true, 3000000 - 12 - 5 - 1000));
    EXPECT_GE(session->pendingBytes(), 3000000);
    const size_t audioBefore = media(rtmp::Audio).size();
    session->writeAudio("c", 140);
    EXPECT_EQ(media(rtmp::Audio).size(), audioBefore); // audio dropped at twice the limit

    // A fresh sequence header came before the resuming keyframe, same base.
    const auto video = media(rtmp::Video);
    EXPECT_EQ(video[video.size() - 2].payload.left(2).toHex(), "1700");
    EXPECT_EQ(video.back().timestamp, 133u);

    // About 3,000,000 bytes wait, below the 4,500,000 that end a connection. The clock has not
    // moved, so none of the time rules can interfere.
    session->checkHealth();
    EXPECT_TRUE(session->connected());
    // Once under the limit again, one huge keyframe may still go out and
    // leave more than three times the limit waiting.
    drain();
    session->writeVideo(frame(166, true, 4600000));
    ASSERT_GT(session->pendingBytes(), 4500000);
    session->checkHealth();
    EXPECT_EQ(states.back(), State::retrying("Buffer de envio cheio — tentando de novo em 1 s"));
}

TEST_F(SessionTest, StatsAndLoadWhileNotPublishing)
{
    make();
    EXPECT_EQ(session->stats().buffer, 0.0);
    EXPECT_FALSE(session->sendLoad().has_value());
    publish();
    drain();
    EXPECT_EQ(*session->sendLoad(), 0.0);
    // 3073 bytes are the client's handshake alone, so the byte count must include the commands
    // after it.
    EXPECT_GT(session->stats().bytes, 3073u);
}

TEST_F(SessionTest, RetryDelaysAndTexts)
{
    EXPECT_EQ(RTMPSession::retryDelay(0), 1);
    // The wait grows with each failure in a row and stays at 30 s from the sixth on. Each round
    // leaves exactly one timer; running it opens the next connection, so id() rises and the
    // attempt shown is i + 2.
    const int expected[] = {1, 2, 5, 10, 20, 30, 30, 30};
    make();
    session->start();
    for (int i = 0; i < 8; ++i) {
        session->connectionFailed(id(), Failure::Failed, "conexão recusada");
        ASSERT_EQ(host.timers.size(), 1u);
        EXPECT_EQ(host.timers[0].first, expected[i]) << i;
        EXPECT_EQ(states.back(), State::retrying("Falha de conexão: conexão recusada — tentando de novo em " +
                                                 QString::number(expected[i]) + " s"));
        runTimers();
        EXPECT_EQ(states.back(), State::connecting("Reconectando (tentativa " + QString::number(i + 2) + ")…"));
    }
    // Reaching publishing resets the count: the next failure waits 1 s and
    // the next attempt is announced as a first one.
    session->connectionReady(id());
    server(serverHandshake());
    server(command({AMF::string("_result"), AMF::number(1)}));
    server(command({AMF::string("_result"), AMF::number(4), AMF::null(), AMF::number(1)}));
    server(command({AMF::string("onStatus"), AMF::number(0), AMF::null(), status("NetStream.Publish.Start")}));
    session->connectionFailed(id(), Failure::ClosedByServer, {});
    EXPECT_EQ(states.back(), State::retrying("O servidor encerrou a conexão — tentando de novo em 1 s"));
    runTimers();
    EXPECT_EQ(states.back(), State::connecting("Conectando a 127.0.0.1…"));
}

TEST_F(SessionTest, FailureTexts)
{
    const std::pair<Failure, QString> cases[] = {
        {Failure::Waiting, "Sem acesso ao servidor: x"}, {Failure::Failed, "Falha de conexão: x"},
        {Failure::Lost, "Conexão perdida: x"}, {Failure::ClosedByServer, "O servidor encerrou a conexão"},
        {Failure::SendError, "Erro ao enviar: x"},
    };
    // Without reconnection the text stands alone, with no retry suffix. ClosedByServer ignores the
    // detail passed in. The same session can be started again after it failed.
    make(false);
    for (const auto &[failure, text] : cases) {
        session->start();
        session->connectionFailed(id(), failure, "x");
        EXPECT_EQ(states.back(), State::failed(text));
        EXPECT_FALSE(host.watchdog);
    }
}

TEST_F(SessionTest, WatchdogRules)
{
    // Connect time-out with auto-reconnect off: failed, watchdog stopped.
    make(false);
    session->start();
    // The limit is exclusive: at exactly 15 s the connection is still given a chance, at 15.5 s it
    // ends.
    clock.advance(15);
    session->checkHealth();
    EXPECT_TRUE(session->connected());
    clock.advance(0.5);
    session->checkHealth();
    EXPECT_EQ(states.back(), State::failed("O servidor não respondeu em 15 s"));
    EXPECT_FALSE(host.watchdog);

    struct Case {
        std::function<void(SessionTest &)> setup;
        double seconds;
        QString text;
    };
    // Each wait is half a second past its rule. In the second case the keyframe was reported as
    // sent and nothing followed; in the last it is never reported as sent, so the shorter 6 s rule
    // for a stalled network wins over the 12 s one.
    const Case cases[] = {
        {[](SessionTest &) {}, 12.5, "Conectado, mas nenhum vídeo saiu em 12 s"},
        {[](SessionTest &t) { t.session->writeVideo(frame(0, true)); t.drain(); }, 12.5, "O vídeo parou de sair há 12 s"},
        {[](SessionTest &t) { t.session->connectionViability(t.id(), false); }, 4.5, "Conexão de rede perdida"},
        {[](SessionTest &t) { t.session->writeVideo(frame(0, true)); }, 6.5, "A rede travou (nada enviado há 6 s)"},
    };
    for (const Case &c : cases) {
        host = FakeHost();
        keyframeRequests = 0;
        make(true);
        publish();
        drain();
        c.setup(*this);
        // Small steps matter: the extra keyframe request falls due after 2.5 s of silence, and has
        // to happen before the longer rule ends the connection.
        for (double t = 0; t < c.seconds; t += 0.5) {
            clock.advance(0.5);
            session->checkHealth();
        }
        EXPECT_EQ(states.back(), State::retrying(c.text + " — tentando de novo em 1 s")) << c.text.toStdString();
        EXPECT_GE(keyframeRequests, 2); // once at the publish start, then after 2.5 s of silence
    }
}

TEST_F(SessionTest, ViabilityReports)
{
    publish();
    session->writeVideo(frame(0, true));
    // A network report alone does not close the connection: the state changes, without a
    // countdown, and returns to live when the network does. Only the watchdog's 4 s rule turns it
    // into a failure.
    session->connectionViability(id(), false);
    EXPECT_EQ(states.back(), State::retrying("Sem conexão de rede…"));
    session->connectionViability(id(), true);
    EXPECT_EQ(states.back(), State::live());
}

TEST_F(SessionTest, StopSaysGoodbyeWhilePublishing)
{
    publish();
    // The reference outlives the connection because the host's list still shares the Wire. It is
    // valid until host is replaced further down.
    Wire &c = conn();
    session->stop();
    EXPECT_TRUE(c.finished);
    EXPECT_EQ(c.messages[c.messages.size() - 2].command(), "FCUnpublish");
    EXPECT_EQ(c.messages.back().command(), "deleteStream");
    EXPECT_EQ(c.messages.back().values()[3], AMF::number(1));
    EXPECT_EQ(states.back(), State::stopped());
    EXPECT_FALSE(c.alive);
    // Late events of that connection change nothing.
    states.clear();
    session->connectionFailed(1, Failure::Lost, "x");
    session->connectionSent(1, 100);
    EXPECT_TRUE(states.empty());

    // Before publishing, stop just closes.
    host = FakeHost();
    make();
    session->start();
    session->stop();
    // connectionReady never came, so not even the handshake was sent, and there is no stream to
    // say goodbye to.
    EXPECT_TRUE(host.opened[0]->raw.isEmpty());
    EXPECT_EQ(states.back(), State::stopped());
}

TEST_F(SessionTest, StaleConnectionEventsAreIgnored)
{
    make();
    session->start();
    session->connectionFailed(1, Failure::Failed, "x");
    runTimers();
    // The retry opened connection 2. Late events of number 1 must not start a handshake, schedule
    // another retry or change the state of the new connection.
    ASSERT_EQ(id(), 2u);
    const size_t n = states.size();
    session->connectionReady(1);
    session->connectionFailed(1, Failure::Lost, "x");
    session->connectionReceived(1, serverHandshake());
    EXPECT_EQ(states.size(), n);
    EXPECT_TRUE(session->connected());
}

TEST_F(SessionTest, BadStreamIdIsAFailure)
{
    make();
    session->start();
    session->connectionReady(id());
    server(serverHandshake());
    server(command({AMF::string("_result"), AMF::number(1)}));
    // Unlike a null result, which stands for stream 1, a negative number is rejected. It counts as
    // a passing failure and is retried, not as a refusal.
    server(command({AMF::string("_result"), AMF::number(4), AMF::null(), AMF::number(-1)}));
    EXPECT_EQ(states.back().kind, State::Retrying);
}

TEST_F(SessionTest, HostileServerBytesNeverCrash)
{
    // A fixed seed repeats the same bytes on each run. Three kinds of input alternate: pure noise,
    // a valid reply cut at a random length, so that the next bytes are taken as its rest, and
    // whole messages with a random type and chunk stream.
    QRandomGenerator random(3);
    for (int round = 0; round < 40; ++round) {
        host = FakeHost();
        make();
        session->start();
        session->connectionReady(id());
        server(serverHandshake());
        for (int i = 0; i < 100 && session->connected(); ++i) {
            QByteArray bytes;
            switch (random.bounded(3)) {
            case 0:
                bytes.resize(int(random.bounded(3000)));
                for (char &c : bytes)
                    c = char(random.bounded(256));
                break;
            case 1: {
                QByteArray cmd = command({AMF::string("_result"), AMF::number(random.bounded(6)), AMF::null(),
                                          AMF::number(random.bounded(5))});
                bytes = cmd.left(int(random.bounded(cmd.size() + 1)));
                break;
            }
            default:
                bytes = rtmp::message(quint8(2 + random.bounded(60)), quint8(random.bounded(24)), 0, 0,
                                      {QByteArray(int(random.bounded(600)), char(random.bounded(256)))});
                break;
            }
            server(bytes);
            // What waits in the reader may not exceed one largest message plus a margin; a single
            // receive here stays below 3,000 bytes.
            ASSERT_LE(session->reader().buffered(), rtmp::ChunkReader::kMaxMessage + 4000);
        }
    }
}

// After a stall, a crash or a quick stop and start the ingest may still hold
// the previous connection and refuse the new one as "already publishing": that
// is retried with the usual back-off whenever reconnection is on, a first
// connection included; without reconnection it ends the destination.
TEST_F(SessionTest, AlreadyPublishingIsRetriedWheneverReconnectionIsOn)
{
    // The code is the same one that ends the session in the refusals test; here the description
    // says the stream is already being published, and the outcome is a retry.
    const QByteArray alreadyPublishing = command(
        {AMF::string("onStatus"), AMF::number(0), AMF::null(), status("NetStream.Publish.BadName", "Already publishing")}, 1);
    auto connectAndGetRefused = [&] {
        session->connectionReady(id());
        server(serverHandshake());
        server(command({AMF::string("_result"), AMF::number(1)}));
        server(command({AMF::string("_result"), AMF::number(4), AMF::null(), AMF::number(1)}));
        server(alreadyPublishing);
    };

    // A first connection (the program started again after a crash): retried.
    make();
    session->start();
    connectAndGetRefused();
    EXPECT_EQ(states.back(), State::retrying("O servidor ainda mantém a conexão anterior — tentando de novo em " +
                                             QString::number(RTMPSession::retryDelay(0)) + " s"));
    EXPECT_EQ(host.timers.size(), 1u);
    EXPECT_TRUE(session->running());

    // Without reconnection the refusal ends it, saying why.
    host = FakeHost();
    states.clear();
    make(false);
    session->start();
    connectAndGetRefused();
    EXPECT_EQ(states.back(), State::failed("O servidor ainda mantém a conexão anterior"));
    EXPECT_TRUE(host.timers.empty());

    // Live, then the link stalls and the server holds the dead stream for
    // ten minutes: every refusal is retried with the back-off, saying why.
    host = FakeHost();
    states.clear();
    make();
    publish();
    session->connectionFailed(id(), Failure::Lost, "tempo esgotado");
    const double outage = clock.now();
    // Only runTimers moves the clock, by the length of each wait: 1 + 2 + 5 + 10 + 20 = 38 s, then
    // 30 s at a time, so the loop ends after 24 waits at 608 s. A refusal never reaches
    // publishing, so the back-off is not reset between rounds.
    while (clock.now() - outage < 600) {
        ASSERT_EQ(host.timers.size(), 1u);
        runTimers();
        connectAndGetRefused();
        ASSERT_EQ(states.back().kind, State::Retrying);
        ASSERT_TRUE(states.back().text.startsWith("O servidor ainda mantém a conexão anterior — tentando de novo em "));
    }
    EXPECT_EQ(states.back().text, "O servidor ainda mantém a conexão anterior — tentando de novo em 30 s");
    EXPECT_TRUE(session->running());

    // The server lets go in time: the stream is back live unaided.
    host = FakeHost();
    states.clear();
    make();
    publish();
    session->connectionFailed(id(), Failure::Lost, "tempo esgotado");
    for (int i = 0; i < 3; ++i) {
        runTimers();
        connectAndGetRefused();
        // The lost connection used the first wait of 1 s, so the three refusals get the following
        // ones: 2, 5 and 10 s.
        EXPECT_EQ(states.back(), State::retrying("O servidor ainda mantém a conexão anterior — tentando de novo em " +
                                                 QString::number(RTMPSession::retryDelay(i + 1)) + " s"));
    }
    runTimers();
    session->connectionReady(id());
    server(serverHandshake());
    server(command({AMF::string("_result"), AMF::number(1)}));
    server(command({AMF::string("_result"), AMF::number(4), AMF::null(), AMF::number(1)}));
    server(command({AMF::string("onStatus"), AMF::number(0), AMF::null(), status("NetStream.Publish.Start")}, 1));
    EXPECT_TRUE(session->publishing());
}

// Replies to commands this connection never sent (a replay, a confused or
// hostile server) neither answer nor fail anything.
TEST_F(SessionTest, RepliesToCommandsNeverSentAreIgnored)
{
    // On a publishing connection, 1 and 4 have already been answered, publish (5) has been
    // confirmed, and 42 and 5.5 were never used. Obeying the result for 4 again would move the
    // stream to number 9.
    const QByteArray unsolicited[] = {
        command({AMF::string("_error"), AMF::number(1), AMF::null(), status("NetConnection.Connect.Rejected")}),
        command({AMF::string("_error"), AMF::number(4), AMF::null(), AMF::object()}),
        command({AMF::string("_error"), AMF::number(5), AMF::null(), AMF::object()}),
        command({AMF::string("_error"), AMF::number(42), AMF::null(), AMF::object()}),
        command({AMF::string("_result"), AMF::number(1)}),
        command({AMF::string("_result"), AMF::number(4), AMF::null(), AMF::number(9)}),
        command({AMF::string("_result"), AMF::number(5.5)}),
    };
    publish();
    const size_t sent = conn().messages.size();
    states.clear();
    for (const QByteArray &reply : unsolicited)
        server(reply);
    EXPECT_TRUE(session->publishing());
    EXPECT_EQ(session->streamID(), 1u);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(conn().messages.size(), sent);

    // Before the stream exists, an answer to its publish is not one either.
    host = FakeHost();
    make();
    session->start();
    session->connectionReady(id());
    server(serverHandshake());
    // Only connect is outstanding at this point, so errors for 5 and 4 answer nothing. The error
    // for 1 is left out on purpose: here it would be a genuine refusal.
    server(unsolicited[2]);
    server(unsolicited[1]);
    EXPECT_TRUE(session->connected());
    server(command({AMF::string("_result"), AMF::number(1)}));
    server(command({AMF::string("_result"), AMF::number(4), AMF::null(), AMF::number(1)}));
    server(command({AMF::string("onStatus"), AMF::number(0), AMF::null(), status("NetStream.Publish.Start")}, 1));
    EXPECT_TRUE(session->publishing());
}

// A server that opens thousands of partial chunk streams before pinging still
// gets its answer.
TEST_F(SessionTest, PingAfterAChunkStreamFloodIsAnswered)
{
    publish();
    QByteArray flood;
    for (int csid = 4; csid < 4 + 4096; ++csid) {
        // The chunk stream number takes one byte below 64, a zero byte plus number - 64 up to 319,
        // and above that a one byte plus number - 64 with the low byte first. The last one, 4099,
        // gives 4035 or 0x0fc3, written 01 c3 0f.
        const int rest = csid - 64;
        flood += csid < 64 ? QByteArray(1, char(csid))
                           : csid < 320 ? QByteArray(1, '\0') + char(rest) : QByteArray(1, '\1') + char(rest & 0xff) + char(rest >> 8);
        // A full header announcing 1,048,575 bytes, followed by a single 128-byte chunk, so none
        // of the 4096 messages is ever complete. Together they announce over 4 GB while sending
        // about half a megabyte.
        flood += QByteArray::fromHex("000000 0fffff 14 00000000") + QByteArray(128, 'a');
    }
    server(flood);
    // Counted after the flood, since its bytes may themselves have caused replies.
    const size_t before = conn().messages.size();
    server(rtmp::message(2, rtmp::UserControl, 0, 0, {QByteArray::fromHex("000600000929")}));
    ASSERT_EQ(conn().messages.size(), before + 1);
    EXPECT_EQ(conn().messages.back().type, rtmp::UserControl);
    EXPECT_EQ(conn().messages.back().payload.toHex(), "000700000929");
}

// A rebuilt encoder (a bitrate cut) may bring new parameter sets on its
// keyframe: the server gets the new configuration before it; a gap in the
// frames reaching the session waits for a keyframe and asks for one.
TEST_F(SessionTest, NewConfigurationAndGapsWaitForAKeyframe)
{
    publish();
    session->writeVideo(frame(0, true));
    session->writeVideo(frame(33, false));
    session->writeVideo(frame(66, true)); // same configuration: no new header
    EncodedVideo rebuilt = frame(99, true);
    rebuilt.avcC = QByteArray::fromHex("01640029ffe1");
    session->writeVideo(rebuilt);
    // The gap itself must trigger a request at once, without waiting for the next frame to be
    // dropped.
    const int requests = keyframeRequests;
    session->noteVideoGap();
    EXPECT_EQ(keyframeRequests, requests + 1);
    session->writeVideo(frame(132, false)); // undecodable after the gap: dropped
    EncodedVideo next = rebuilt;
    next.timestamp = 165;
    session->writeVideo(next);

    QStringList heads;
    for (const Message &m : media(rtmp::Video))
        heads << QString::fromLatin1(m.payload.left(2).toHex()) + "@" + QString::number(m.timestamp);
    // A header (1700) appears at 99 because the configuration changed, and at 165 because a gap
    // came before, although the configuration is the same as at 99. The keyframe at 66 has neither
    // reason and goes without one.
    EXPECT_EQ(heads, QStringList({"1700@0", "1701@0", "2701@33", "1701@66", "1700@99", "1701@99", "1700@165", "1701@165"}));
    EXPECT_EQ(session->stats().dropped, 1u);
}
