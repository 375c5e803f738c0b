#pragma once

#include <QString>

struct AVFrame;
struct SwrContext;

namespace tvx {

class MediaPlayer;

// Carries a player's sound into the mixer: every block the player reaches
// is brought to the mixer's format (48 kHz float, stereo, or mono for a mono
// file; other layouts mixed down with the centre kept) and pushed through
// the audio router under the tap's key. Used by one player's thread only.
class MediaAudioTap final {
public:
    explicit MediaAudioTap(QString key);
    ~MediaAudioTap();
    MediaAudioTap(const MediaAudioTap &) = delete;
    MediaAudioTap &operator=(const MediaAudioTap &) = delete;

    // Gives the player a tap under `key` when it has sound; a file without
    // sound, or one whose sound cannot be converted, feeds nothing.
    static void attach(MediaPlayer &player, const QString &key);

    // Converts `count` samples of a decoded block from `first` on (all when
    // `count` is below 1) and pushes them, scaled by `volume` (0…1).
    void process(const AVFrame *frame, float volume, int first = 0, int count = 0);
    // Forgets what the converter holds back, after a seek.
    void reset();

    const QString &key() const { return key_; }

private:
    // The converter for blocks shaped like `frame`; false when there is none.
    bool audioMix(const AVFrame *frame);

    QString key_;
    SwrContext *mix_ = nullptr;
    int inFormat_ = -1;
    int inRate_ = 0;
    int inChannels_ = 0;
    quint64 inMask_ = 0;
    int outChannels_ = 0;
};

} // namespace tvx
