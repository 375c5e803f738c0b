#pragma once

#include <QByteArray>

#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

// Programme sound (48 kHz, stereo, planar float) into raw AAC-LC access units
// of 1024 frames. Input of any length is gathered until a whole packet is
// there, so packets lag the input by what is held plus the encoder's delay.
// Not thread-safe: one owner thread (the engine's audio tick, or a recorder).
namespace tvx {

class AACEncoder final {
public:
    struct Packet {
        QByteArray data;
        qint64 pts = 0;      // in samples at 48 kHz; the priming packets are negative
        int duration = 1024; // samples
    };

    // AAC LC, 48 kHz, two channels (ISO/IEC 14496-3 AudioSpecificConfig).
    static const QByteArray &audioSpecificConfig();

    // None when the encoder cannot be opened; `bitrate` in bit/s.
    static std::unique_ptr<AACEncoder> create(int bitrate);
    ~AACEncoder();
    AACEncoder(const AACEncoder &) = delete;
    AACEncoder &operator=(const AACEncoder &) = delete;

    // Raw access units, no ADTS header; the shorter side sets the length.
    std::vector<QByteArray> encode(const float *left, int leftCount, const float *right, int rightCount);
    std::vector<QByteArray> encode(const std::vector<float> &left, const std::vector<float> &right);
    // The same with the packets' times, for a file writer.
    std::vector<Packet> encodePackets(const float *left, const float *right, int frames);
    // Everything still held, padded out to whole packets; the encoder is spent afterwards.
    std::vector<Packet> flush();

    // Codec parameters for a muxer (extradata holds the AudioSpecificConfig).
    const AVCodecContext *context() const { return ctx_; }
    int bitrate() const { return bitrate_; }

private:
    explicit AACEncoder(int bitrate);
    bool open();
    void close();
    bool sendFrame(int frames, std::vector<Packet> &out);
    bool receive(std::vector<Packet> &out);

    const int bitrate_;
    AVCodecContext *ctx_ = nullptr;
    AVFrame *frame_ = nullptr;
    AVPacket *packet_ = nullptr;
    std::vector<float> heldL_, heldR_;
    qint64 samplesSent_ = 0;
    bool flushed_ = false;
};

} // namespace tvx
