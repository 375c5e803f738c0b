/*
 * Runs the client side of one RTMP publish as a state machine driven by connection events, media
 * writes and health checks. Received bytes finish the handshake and then go through reader_ to
 * handleMessage and handleCommand, whose replies lead from connect through createStream to
 * publish; only after that do writeVideo and writeAudio send anything. send adds to pendingBytes_
 * and connectionSent subtracts from it, and that backlog decides when replies, video and audio are
 * held back. Failures of a connection end in fail, which either schedules another connect or stops
 * for good. Nothing here takes a lock, so calls must not overlap.
 */
#include "streaming/RTMPSession.h"

#include "streaming/FLVTags.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tvx {

namespace {

constexpr int kHandshakeSize = 1536;
// These limits are in seconds of clock_. The messages in checkHealth spell out 15, 12 and 6, so
// change them together with the values.
constexpr double kConnectTimeout = 15;
constexpr double kKeyframeAfterSilence = 2.5;
constexpr double kUnviableLimit = 4;
constexpr double kSilenceLimit = 12;
constexpr double kStallLimit = 6;

QByteArray be32(quint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToBigEndian<quint32>(v, b.data());
    return b;
}

// Bytes after the fourth are ignored, and a payload that is too short reads as 0, so callers must
// cope with a zero.
quint32 value32(const QByteArray &payload)
{
    return payload.size() >= 4 ? qFromBigEndian<quint32>(payload.constData()) : 0;
}

// Null covers a missing info, a missing member and a member that is not a string, so callers need
// a single check before falling back to other text.
const QString *stringMember(const AMF *info, const char *key)
{
    if (!info)
        return nullptr;
    const AMF *v = (*info)[QString::fromLatin1(key)];
    return v && v->isString() ? &v->toString() : nullptr;
}

} // namespace

// The reader's callback captures this, so the session must stay at one address for as long as it
// lives. Inbound timestamps are not used.
RTMPSession::RTMPSession(const RTMPEndpoint &endpoint, const StreamMetadata &meta, bool autoReconnect,
                         RTMPSessionHost &host, const MediaClock &clock)
    : endpoint_(endpoint), meta_(meta), autoReconnect_(autoReconnect), host_(host), clock_(clock),
      reader_([this](quint8 type, quint32, const QByteArray &payload) { handleMessage(type, payload); }),
      maxPending_(maxPendingFor(meta))
{
    const double now = clock_.now();
    connectStarted_ = lastProgress_ = publishStarted_ = lastVideoSent_ = now;
}

RTMPSession::~RTMPSession() = default;

// Attempts 1 to 6 wait 1, 2, 5, 10, 20 and 30 s, and later ones stay at 30. Attempt 0, the count
// after a successful publish, also waits 1 s.
int RTMPSession::retryDelay(int attempt)
{
    static const int kDelays[] = {1, 2, 5, 10, 20, 30};
    return kDelays[std::clamp(attempt - 1, 0, 5)];
}

qint64 RTMPSession::maxPendingFor(const StreamMetadata &meta)
{
    // Three seconds of the stream in bytes, counting at least 500000 per second. For 6000 kbps of
    // video and 160 of audio that is 770000 per second and a limit of 2310000; below 4000 kbps in
    // total the limit is 1500000. Widening to 64 bits first keeps the product from overflowing.
    const qint64 perSecond = (qint64(meta.videoKbps) + meta.audioKbps) * 1000 / 8;
    return 3 * std::max<qint64>(perSecond, 500000);
}

void RTMPSession::report(const State &state)
{
    if (onState)
        onState(state);
}

QString RTMPSession::withoutKey(const QString &serverText) const
{
    // A server may echo the stream name; the key is never shown. (A key of a
    // character or three would only garble the text and hides nothing.)
    QString text = serverText;
    if (endpoint_.streamName.size() >= 4)
        text.replace(endpoint_.streamName, QStringLiteral("•••"));
    return text;
}

// ---- lifecycle -------------------------------------------------------------

void RTMPSession::start()
{
    shouldRun_ = true;
    // connect counts up from here, so the first try is reported as a connection and later ones as
    // reconnections.
    attempt_ = 0;
    host_.setWatchdog(true);
    connect();
}

void RTMPSession::stop()
{
    // Cleared first, so that a retry still waiting in the host's timer finds it false and does
    // nothing.
    shouldRun_ = false;
    host_.setWatchdog(false);
    if (conn_) {
        if (publishing_) {
            QByteArray goodbye;
            QByteArray unpublish, remove;
            // Transactions 6 and 7 are written without command(), so they are not entered in
            // awaiting_: the connection is released right after and no answer is handled.
            for (const AMF &v : {AMF::string("FCUnpublish"), AMF::number(6), AMF::null(), AMF::string(endpoint_.streamName)})
                v.write(unpublish);
            for (const AMF &v : {AMF::string("deleteStream"), AMF::number(7), AMF::null(), AMF::number(streamID_)})
                v.write(remove);
            rtmp::appendMessage(goodbye, 3, rtmp::Amf0Command, 0, 0, {unpublish});
            rtmp::appendMessage(goodbye, 3, rtmp::Amf0Command, 0, 0, {remove});
            conn_->send(goodbye);
        }
        conn_->finish();
        conn_.reset();
    }
    publishing_ = false;
    report(State::stopped());
}

// Puts back what belongs to a single connection. The totals bytesSent_ and droppedFrames_ keep
// counting across reconnects, and audioConfig_ is kept because the next connection has to send it
// again.
void RTMPSession::resetSession()
{
    handshakeBuf_.clear();
    handshakeStage_ = 0;
    awaiting_.clear();
    reader_.reset();
    streamID_ = 0;
    publishing_ = false;
    pendingBytes_ = 0;
    bytesIn_ = 0;
    lastAck_ = 0;
    waitingKeyframe_ = true;
    sentAudioConfig_ = false;
    baseTimestamp_.reset();
    earlyAudio_.clear();
    videoFlowing_ = false;
}

void RTMPSession::connect()
{
    if (!shouldRun_)
        return;
    resetSession();
    connectStarted_ = lastProgress_ = clock_.now();
    unviableSince_.reset();
    attempt_ += 1;
    report(State::connecting(attempt_ < 2 ? "Conectando a " + endpoint_.host + "…"
                                          : "Reconectando (tentativa " + QString::number(attempt_) + ")…"));
    // A URL may spell out port 0, which no retry can cure, so this ends the run before anything is
    // opened.
    if (endpoint_.port == 0) {
        shouldRun_ = false;
        host_.setWatchdog(false);
        report(State::failed("Porta inválida"));
        return;
    }
    // Events carry the id of their connection, so late ones from an earlier connection no longer
    // match and are dropped. conn_ is also null until open returns, so an event raised during open
    // is ignored too.
    const quint64 id = ++connId_;
    conn_.reset();
    conn_ = host_.open(endpoint_, id);
}

// ---- connection events -----------------------------------------------------

void RTMPSession::connectionReady(quint64 id)
{
    if (id != connId_ || !conn_)
        return;
    // C0 is the version byte 3. C1 follows with eight zero bytes, for its time and zero fields,
    // and random bytes from index 9 to the end, 1537 bytes in all.
    QByteArray c0c1(1 + kHandshakeSize, '\0');
    c0c1[0] = 0x03;
    QRandomGenerator *random = QRandomGenerator::global();
    for (int i = 9; i < c0c1.size(); ++i)
        c0c1[i] = char(random->generate() & 0xFF);
    send(c0c1);
}

// Stage 0 waits for S0 and S1 (1537 bytes), stage 1 for S2 (1536 bytes), and stage 2 passes
// everything to the chunk reader. Data may be split anywhere: a short read returns and waits for
// more, while one large read can pass through both handshake stages at once.
void RTMPSession::connectionReceived(quint64 id, QByteArrayView data)
{
    if (id != connId_ || !conn_)
        return;
    lastProgress_ = clock_.now();
    bytesIn_ += data.size();
    if (handshakeStage_ < 2) {
        handshakeBuf_.append(data.data(), data.size());
        if (handshakeStage_ == 0) {
            if (handshakeBuf_.size() < 1 + kHandshakeSize)
                return;
            const QByteArray s1 = handshakeBuf_.mid(1, kHandshakeSize);
            handshakeBuf_.remove(0, 1 + kHandshakeSize);
            send(s1); // C2 echoes S1
            handshakeStage_ = 1;
        }
        if (handshakeBuf_.size() < kHandshakeSize)
            return;
        // The server may send chunks right behind S2 in the same read. They are saved before the
        // buffer is cleared and fed only after connect has gone out.
        const QByteArray rest = handshakeBuf_.mid(kHandshakeSize);
        handshakeBuf_.clear();
        handshakeStage_ = 2;
        sendConnect();
        reader_.feed(rest);
    } else {
        reader_.feed(data);
    }
    // Feeding the reader can run fail, so conn_ is checked again. While the backlog is over its
    // limit lastAck_ stays put, and the acknowledgement goes out on a later read. The count sent
    // is the low 32 bits of bytesIn_.
    if (conn_ && bytesIn_ - lastAck_ >= windowAck_ && pendingBytes_ <= maxPending_) {
        lastAck_ = bytesIn_;
        send(rtmp::message(2, rtmp::Acknowledgement, 0, 0, {be32(quint32(bytesIn_))}));
    }
}

void RTMPSession::connectionSent(quint64 id, qint64 count)
{
    if (id != connId_ || !conn_)
        return;
    pendingBytes_ -= count;
    bytesSent_ += quint64(std::max<qint64>(count, 0));
    // Both sending and receiving count as progress for the stall check in checkHealth.
    lastProgress_ = clock_.now();
}

void RTMPSession::connectionFailed(quint64 id, ConnectionFailure failure, const QString &description)
{
    if (id != connId_ || !conn_)
        return;
    // All of these are passed as not fatal, so with reconnection on they lead to a retry; only
    // refusals by the server in handleCommand are fatal.
    switch (failure) {
    case ConnectionFailure::Waiting:
        fail("Sem acesso ao servidor: " + description, false);
        break;
    case ConnectionFailure::Failed:
        fail("Falha de conexão: " + description, false);
        break;
    case ConnectionFailure::Lost:
        fail("Conexão perdida: " + description, false);
        break;
    case ConnectionFailure::ClosedByServer:
        fail("O servidor encerrou a conexão", false);
        break;
    case ConnectionFailure::SendError:
        fail("Erro ao enviar: " + description, false);
        break;
    }
}

void RTMPSession::connectionViability(quint64 id, bool viable)
{
    if (id != connId_ || !conn_)
        return;
    if (viable) {
        unviableSince_.reset();
        if (publishing_ && videoFlowing_)
            report(State::live());
    } else {
        // Repeated reports keep the first time, so the limit in checkHealth runs from the start of
        // the outage. The connection stays open meanwhile, as the network may come back.
        if (!unviableSince_)
            unviableSince_ = clock_.now();
        report(State::retrying("Sem conexão de rede…"));
    }
}

// ---- commands --------------------------------------------------------------

void RTMPSession::send(const QByteArray &bytes)
{
    if (!conn_)
        return;
    // Counted before the bytes are handed over, so the matching connectionSent always has
    // something to subtract from.
    pendingBytes_ += bytes.size();
    conn_->send(bytes);
}

void RTMPSession::command(const std::vector<AMF> &values, quint32 streamID)
{
    QByteArray payload;
    for (const AMF &v : values)
        v.write(payload);
    // The second value is the transaction number. It is noted before sending because handleCommand
    // drops any _result or _error whose number is not waiting here.
    if (values.size() > 1 && values[1].isNumber())
        awaiting_.insert(values[1].toNumber());
    send(rtmp::message(3, rtmp::Amf0Command, streamID, 0, {payload}));
}

void RTMPSession::sendConnect()
{
    // Must come before any longer message: the server assumes chunks of 128 bytes until told
    // otherwise, while rtmp::message cuts at 4096.
    send(rtmp::message(2, rtmp::SetChunkSize, 0, 0, {be32(rtmp::kOutChunkSize)}));
    command({AMF::string("connect"), AMF::number(1),
             AMF::object({
                 {"app", AMF::string(endpoint_.app)},
                 {"type", AMF::string("nonprivate")},
                 {"flashVer", AMF::string("FMLE/3.0 (compatible; FMSc/1.0)")},
                 {"swfUrl", AMF::string(endpoint_.tcUrl)},
                 {"tcUrl", AMF::string(endpoint_.tcUrl)},
                 {"fpad", AMF::boolean(false)},
                 {"capabilities", AMF::number(239)},
                 {"audioCodecs", AMF::number(3575)},
                 {"videoCodecs", AMF::number(252)},
                 {"videoFunction", AMF::number(1)},
                 {"objectEncoding", AMF::number(0)},
             })},
            0);
}

void RTMPSession::handleMessage(quint8 type, const QByteArray &payload)
{
    // One feed can deliver several messages, and an earlier one may have ended the connection; the
    // rest are then ignored.
    if (!conn_)
        return;
    // A server that keeps asking for replies but never reads them could make
    // the unsent backlog grow without end: past the send limit, none is sent.
    const bool mayReply = pendingBytes_ <= maxPending_;
    switch (type) {
    case rtmp::UserControl:
        // Event 6 is a ping request; the answer is event 7 with the same four bytes that followed
        // the event type.
        if (mayReply && payload.size() >= 6 && payload[0] == 0 && payload[1] == 6)
            send(rtmp::message(2, rtmp::UserControl, 0, 0, {QByteArrayView("\x00\x07", 2), QByteArrayView(payload).sliced(2, 4)}));
        break;
    case rtmp::WindowAckSize:
        // At least 1, so a zero or short value makes every read due for an acknowledgement.
        windowAck_ = std::max<qint64>(value32(payload), 1);
        break;
    case rtmp::SetPeerBandwidth:
        if (mayReply)
            send(rtmp::message(2, rtmp::WindowAckSize, 0, 0, {be32(value32(payload))}));
        break;
    case rtmp::Amf3Command:
        // An AMF3 command has one leading byte before values that are read here as AMF0.
        if (payload.size() >= 2)
            handleCommand(payload.mid(1));
        break;
    case rtmp::Amf0Command:
        handleCommand(payload);
        break;
    default:
        break;
    }
}

void RTMPSession::handleCommand(const QByteArray &payload)
{
    const std::vector<AMF> values = AMF::decodeAll(payload);
    if (values.empty() || !values[0].isString())
        return;
    const QString &name = values[0].toString();
    // A missing number counts as 0, which is never sent, so such a reply is dropped below. A match
    // is also erased, so a repeated _result for connect cannot issue createStream twice.
    const double transaction = values.size() > 1 && values[1].isNumber() ? values[1].toNumber() : 0;
    const AMF *info = values.size() > 3 ? &values[3] : nullptr;
    // A reply to nothing we asked on this connection says nothing about it.
    if ((name == "_result" || name == "_error") && !awaiting_.erase(transaction))
        return;

    if (name == "_result") {
        if (transaction == 1) {
            // The three go out without waiting for each other. Only the answer to createStream,
            // number 4, moves the session on; errors for 2 and 3 are ignored.
            command({AMF::string("releaseStream"), AMF::number(2), AMF::null(), AMF::string(endpoint_.streamName)}, 0);
            command({AMF::string("FCPublish"), AMF::number(3), AMF::null(), AMF::string(endpoint_.streamName)}, 0);
            command({AMF::string("createStream"), AMF::number(4), AMF::null()}, 0);
        } else if (transaction == 4) {
            quint32 id = 1;
            if (info && info->isNumber()) {
                const double v = info->toNumber();
                // Checked before the cast, since converting a double outside the range of quint32
                // is undefined. A reply without a number leaves the id at 1.
                if (!std::isfinite(v) || v < 0 || v >= 4294967296.0) {
                    fail("Servidor respondeu com um fluxo inválido", false);
                    return;
                }
                id = quint32(v);
            }
            streamID_ = id;
            command({AMF::string("publish"), AMF::number(5), AMF::null(), AMF::string(endpoint_.streamName),
                     AMF::string("live")},
                    streamID_);
        }
    } else if (name == "_error") {
        if (transaction == 1 || transaction == 4 || transaction == 5) {
            const QString *description = stringMember(info, "description");
            const QString *code = stringMember(info, "code");
            const QString text = description ? *description : code ? *code : QStringLiteral("erro");
            fail("Servidor recusou: " + withoutKey(text), true);
        }
    } else if (name == "onStatus") {
        const QString *codeText = stringMember(info, "code");
        const QString code = codeText ? *codeText : QString();
        if (code == "NetStream.Publish.Start") {
            awaiting_.erase(5); // the publish command's answer
            startPublishing();
            return;
        }
        const QString *description = stringMember(info, "description");
        // Must come before the word list below: a BadName code whose description says "already
        // publishing" would otherwise match there and be fatal.
        if (isAlreadyPublishing(code, description ? *description : QString())) {
            // After a stall, a crash or a quick stop and start the server may
            // hold our previous connection for minutes until it notices it is
            // gone: a refusal for that is retried for as long as reconnection
            // is on, however long, also on a first connection.
            fail(QStringLiteral("O servidor ainda mantém a conexão anterior"), false);
            return;
        }
        for (const char *word : {"BadName", "Failed", "Rejected", "Unauthorized", "Denied"}) {
            if (code.contains(QLatin1String(word))) {
                fail("Chave/endereço recusado: " + withoutKey(description ? *description : code), true);
                return;
            }
        }
    }
}

// ---- media -----------------------------------------------------------------

void RTMPSession::startPublishing()
{
    // A repeated start status must not reset the time base or send the metadata again in the
    // middle of a stream.
    if (publishing_)
        return;
    publishing_ = true;
    // The connection has proved itself, so the next drop starts again from the shortest delay.
    attempt_ = 0;
    waitingKeyframe_ = true;
    sentAudioConfig_ = false;
    baseTimestamp_.reset();
    send(rtmp::message(5, rtmp::Amf0Data, streamID_, 0, {flv::metadataPayload(meta_)}));
    videoFlowing_ = false;
    publishStarted_ = clock_.now();
    report(State::connecting("Conectado — aguardando o primeiro quadro de vídeo…"));
    if (onNeedKeyframe)
        onNeedKeyframe();
}

quint32 RTMPSession::mediaTime(qint64 timestamp) const
{
    // With a base of 5000, a timestamp of 5040 gives 40 and one of 4990 gives 0. Without a base
    // the result is 0.
    const qint64 t = timestamp - baseTimestamp_.value_or(timestamp);
    return quint32(std::clamp<qint64>(t, 0, 0xFFFFFFFFLL));
}

void RTMPSession::writeVideo(const EncodedVideo &frame)
{
    if (!publishing_)
        return;
    if (pendingBytes_ > maxPending_) {
        droppedFrames_ += 1;
        // Later interframes depend on the dropped one, so sending resumes only at a keyframe.
        waitingKeyframe_ = true;
        return;
    }
    if (waitingKeyframe_) {
        if (!frame.keyframe) {
            droppedFrames_ += 1;
            return;
        }
        waitingKeyframe_ = false;
        // Set once per publish. After a gap the old base stays, so stream time runs on instead of
        // jumping back to 0.
        if (!baseTimestamp_)
            baseTimestamp_ = frame.timestamp;
        // Forces the sequence header out again ahead of the keyframe that resumes the video.
        sentAvcC_.clear();
    }
    // Also when a rebuilt encoder brings new parameter sets on its keyframe.
    if (frame.keyframe && frame.avcC != sentAvcC_) {
        sentAvcC_ = frame.avcC;
        send(rtmp::message(6, rtmp::Video, streamID_, mediaTime(frame.timestamp), {flv::kVideoSequenceHeader, frame.avcC}));
    }
    send(rtmp::message(6, rtmp::Video, streamID_, mediaTime(frame.timestamp),
                       {frame.keyframe ? flv::kVideoKeyframe : flv::kVideoInterframe, frame.data}));
    // Held audio can go now that the time base exists; writeAudio drops what is older than it. The
    // exchange empties the queue before the loop starts.
    for (const auto &[timestamp, audio] : std::exchange(earlyAudio_, {}))
        writeAudio(audio, timestamp);
    lastVideoSent_ = clock_.now();
    if (!videoFlowing_) {
        videoFlowing_ = true;
        report(State::live());
    }
}

void RTMPSession::writeAudio(const QByteArray &frame, qint64 timestamp)
{
    // Until the first keyframe sets the base, audio is held and the oldest frames are dropped once
    // the queue exceeds its count or time span.
    if (!baseTimestamp_) {
        earlyAudio_.emplace_back(timestamp, frame);
        while (earlyAudio_.size() > kEarlyAudioFrames || earlyAudio_.back().first - earlyAudio_.front().first > kEarlyAudioMs)
            earlyAudio_.pop_front();
        return;
    }
    // Audio goes on up to twice the backlog at which video is dropped, so sound outlasts picture
    // on a slow link. At three times, checkHealth ends the connection.
    if (!publishing_ || timestamp < *baseTimestamp_ || pendingBytes_ >= 2 * maxPending_)
        return;
    if (!sentAudioConfig_) {
        // Raw audio cannot be decoded without its configuration, so frames are dropped until there
        // is one to send first.
        if (!audioConfig_)
            return;
        sentAudioConfig_ = true;
        send(rtmp::message(4, rtmp::Audio, streamID_, mediaTime(timestamp), {flv::kAudioSequenceHeader, *audioConfig_}));
    }
    send(rtmp::message(4, rtmp::Audio, streamID_, mediaTime(timestamp), {flv::kAudioRaw, frame}));
}

void RTMPSession::noteVideoGap()
{
    // While a keyframe is already awaited, further gaps change nothing and do not repeat the
    // request.
    if (!publishing_ || waitingKeyframe_)
        return;
    waitingKeyframe_ = true;
    if (onNeedKeyframe)
        onNeedKeyframe();
}

bool RTMPSession::isAlreadyPublishing(const QString &code, const QString &description)
{
    return code.contains(QLatin1String("AlreadyPublishing"), Qt::CaseInsensitive) ||
           (code.contains(QLatin1String("BadName")) &&
            description.contains(QLatin1String("already publishing"), Qt::CaseInsensitive));
}

RTMPPublisherStats RTMPSession::stats() const
{
    // 1155000 bytes pending against a limit of 2310000 gives 0.5. Video is dropped above 1.0, and
    // the value can go beyond it. Outside publishing this is 0, where sendLoad gives nothing.
    return {bytesSent_, droppedFrames_, publishing_ ? double(std::max<qint64>(pendingBytes_, 0)) / double(maxPending_) : 0.0};
}

std::optional<double> RTMPSession::sendLoad() const
{
    if (!publishing_)
        return std::nullopt;
    return double(std::max<qint64>(pendingBytes_, 0)) / double(maxPending_);
}

// ---- health and failure ----------------------------------------------------

void RTMPSession::checkHealth()
{
    if (!shouldRun_ || !conn_)
        return;
    const double now = clock_.now();
    if (!publishing_) {
        if (now - connectStarted_ > kConnectTimeout)
            fail("O servidor não respondeu em 15 s", false);
        return;
    }
    const double silence = now - (videoFlowing_ ? lastVideoSent_ : publishStarted_);
    // Asked again at each check until a frame goes out, which covers frames dropped over the
    // backlog, where writeVideo makes no request itself.
    if (silence > kKeyframeAfterSilence && onNeedKeyframe)
        onNeedKeyframe();
    // The callback may have ended the session, so the checks below need a live connection again.
    if (!conn_)
        return;
    if (unviableSince_ && now - *unviableSince_ > kUnviableLimit) {
        fail("Conexão de rede perdida", false);
    } else if (silence > kSilenceLimit) {
        fail(videoFlowing_ ? "O vídeo parou de sair há 12 s" : "Conectado, mas nenhum vídeo saiu em 12 s", false);
    } else if (pendingBytes_ >= 1 && now - lastProgress_ > kStallLimit) {
        // Needs unsent bytes: a quiet connection with nothing pending has not stalled.
        fail("A rede travou (nada enviado há 6 s)", false);
    } else if (pendingBytes_ > 3 * maxPending_) {
        fail("Buffer de envio cheio", false);
    }
}

void RTMPSession::fail(const QString &reason, bool fatal)
{
    // The first failure releases conn_, so a second one for the same connection neither reports
    // nor schedules another retry.
    if (!conn_)
        return;
    conn_.reset();
    publishing_ = false;
    reader_.reset(); // whatever is still buffered belongs to the dead connection
    if (shouldRun_ && autoReconnect_ && !fatal) {
        const int delay = retryDelay(attempt_);
        report(State::retrying(reason + " — tentando de novo em " + QString::number(delay) + " s"));
        host_.after(delay, [this] {
            // Things may have changed during the delay: stop clears shouldRun_, and a new start
            // may already have opened a connection.
            if (shouldRun_ && !conn_)
                connect();
        });
    } else {
        // From here only another start brings the session back.
        shouldRun_ = false;
        host_.setWatchdog(false);
        report(State::failed(fatal ? reason + " — confira a chave e o servidor e ligue o destino de novo" : reason));
    }
}

} // namespace tvx
