#pragma once

#include "core/MediaClock.h"
#include "streaming/AMF.h"
#include "streaming/EncodedVideo.h"
#include "streaming/RTMPChunkStream.h"
#include "streaming/RTMPEndpoint.h"
#include "streaming/StreamMetadata.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <deque>
#include <memory>
#include <optional>
#include <set>

namespace tvx {

// The state of one destination, as the stream control shows it.
struct RTMPPublisherState {
    enum Kind { Connecting, Retrying, Failed, Idle, Live, Stopped };
    Kind kind = Idle;
    QString text; // for connecting, retrying and failed

    static RTMPPublisherState connecting(const QString &t) { return {Connecting, t}; }
    static RTMPPublisherState retrying(const QString &t) { return {Retrying, t}; }
    static RTMPPublisherState failed(const QString &t) { return {Failed, t}; }
    static RTMPPublisherState live() { return {Live, {}}; }
    static RTMPPublisherState stopped() { return {Stopped, {}}; }
    bool operator==(const RTMPPublisherState &) const = default;
};

struct RTMPPublisherStats {
    quint64 bytes = 0;
    quint64 dropped = 0;
    double buffer = 0;
    quint64 droppedSends = 0; // frames and sound refused by a full publisher queue
};

// One network connection of a session. Events come back to the session
// through its connection* methods, tagged with the connection's id.
class RTMPConnection {
public:
    virtual ~RTMPConnection() = default;
    virtual void send(const QByteArray &bytes) = 0;
    // Sends what is queued, then closes; the object may be dropped right after.
    virtual void finish() = 0;
};

// What a session needs from its surroundings: connections and timers.
class RTMPSessionHost {
public:
    virtual ~RTMPSessionHost() = default;
    virtual std::unique_ptr<RTMPConnection> open(const RTMPEndpoint &endpoint, quint64 id) = 0;
    // The 1 s health timer, calling checkHealth.
    virtual void setWatchdog(bool running) = 0;
    virtual void after(double seconds, std::function<void()> work) = 0;
};

// The publisher's protocol: handshake, commands, media, flow control and
// health, all on one thread and without sockets of its own.
class RTMPSession final {
public:
    using State = RTMPPublisherState;
    enum class ConnectionFailure { Waiting, Failed, Lost, ClosedByServer, SendError };

    RTMPSession(const RTMPEndpoint &endpoint, const StreamMetadata &meta, bool autoReconnect,
                RTMPSessionHost &host, const MediaClock &clock = MediaClock::system());
    ~RTMPSession();

    std::function<void(const State &)> onState;
    std::function<void()> onNeedKeyframe;

    void start();
    void stop();
    void setAudioConfig(const QByteArray &config) { audioConfig_ = config; }
    void writeVideo(const EncodedVideo &frame);
    void writeAudio(const QByteArray &frame, qint64 timestamp);
    // Frames were lost before reaching the session: wait for a keyframe.
    void noteVideoGap();
    RTMPPublisherStats stats() const;
    std::optional<double> sendLoad() const;
    void checkHealth();

    // Events of the connection with the given id; those of older ones are ignored.
    void connectionReady(quint64 id);
    void connectionReceived(quint64 id, QByteArrayView data);
    void connectionSent(quint64 id, qint64 count);
    void connectionFailed(quint64 id, ConnectionFailure failure, const QString &description);
    void connectionViability(quint64 id, bool viable);

    // Seconds to wait before the next attempt.
    static int retryDelay(int attempt);
    static bool isAlreadyPublishing(const QString &code, const QString &description);
    static qint64 maxPendingFor(const StreamMetadata &meta);

    qint64 pendingBytes() const { return pendingBytes_; }
    qint64 maxPending() const { return maxPending_; }
    bool publishing() const { return publishing_; }
    bool running() const { return shouldRun_; }
    bool connected() const { return conn_ != nullptr; }
    int attempt() const { return attempt_; }
    quint32 streamID() const { return streamID_; }
    int inChunkSize() const { return reader_.inChunkSize(); }
    qint64 windowAck() const { return windowAck_; }
    const rtmp::ChunkReader &reader() const { return reader_; }

private:
    void connect();
    void resetSession();
    void sendConnect();
    void command(const std::vector<AMF> &values, quint32 streamID);
    void handleMessage(quint8 type, const QByteArray &payload);
    void handleCommand(const QByteArray &payload);
    void startPublishing();
    void send(const QByteArray &bytes);
    void fail(const QString &reason, bool fatal);
    void report(const State &state);
    quint32 mediaTime(qint64 timestamp) const;
    QString withoutKey(const QString &serverText) const;

    const RTMPEndpoint endpoint_;
    const StreamMetadata meta_;
    const bool autoReconnect_;
    RTMPSessionHost &host_;
    const MediaClock &clock_;

    std::unique_ptr<RTMPConnection> conn_;
    quint64 connId_ = 0;
    bool shouldRun_ = false;
    int attempt_ = 0;
    int handshakeStage_ = 0;
    QByteArray handshakeBuf_;
    rtmp::ChunkReader reader_;
    qint64 windowAck_ = 2500000;
    qint64 bytesIn_ = 0;
    qint64 lastAck_ = 0;
    quint32 streamID_ = 0;
    bool publishing_ = false;
    qint64 pendingBytes_ = 0;
    const qint64 maxPending_;
    bool waitingKeyframe_ = true;
    bool sentAudioConfig_ = false;
    QByteArray sentAvcC_; // the configuration record the server has now
    std::optional<qint64> baseTimestamp_;
    // Sound that came before the first keyframe (the keyframe's encode may
    // take longer than the sound's): what is not older than the keyframe
    // follows it, so sound starts with the picture.
    std::deque<std::pair<qint64, QByteArray>> earlyAudio_;
    static constexpr qint64 kEarlyAudioMs = 2000;
    static constexpr size_t kEarlyAudioFrames = 256;
    std::optional<QByteArray> audioConfig_;
    quint64 bytesSent_ = 0;
    quint64 droppedFrames_ = 0;
    double connectStarted_;
    double lastProgress_;
    bool videoFlowing_ = false;
    double publishStarted_;
    double lastVideoSent_;
    std::optional<double> unviableSince_;
    std::set<double> awaiting_;            // transactions sent on this connection and not yet answered
};

} // namespace tvx
