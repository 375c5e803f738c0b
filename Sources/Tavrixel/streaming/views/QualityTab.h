#pragma once

#include "graphics/views/BoundForm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tvx {

class StreamController;
class ElidedLabel;
class Stepper;

// The quality of the horizontal programme, the audio, the connection and the
// recording choices; every control writes one field of the stream settings.
// What the running transmission or recording depends on is locked meanwhile.
class QualityTab final : public BoundForm {
    Q_OBJECT
public:
    explicit QualityTab(StreamController &c, QWidget *parent = nullptr);

    // Width, height and the bitrate rule of a picked resolution ("3840x2160");
    // a text that is not two numbers changes nothing.
    static void pickResolution(StreamController &c, const QString &text);

    QGroupBox *videoGroup() const { return videoGroup_; }
    QGroupBox *recordGroup() const { return recordGroup_; }
    QComboBox *resolution() const { return resolution_; }
    QComboBox *fps() const { return fps_; }
    Stepper *videoKbps() const { return videoKbps_; }
    Stepper *keyframe() const { return keyframe_; }
    QComboBox *audio() const { return audio_; }
    QComboBox *bitrateMode() const { return mode_; }
    QLabel *modeHelp() const { return modeHelp_; }
    ElidedLabel *folder() const { return folder_; }
    QPushButton *chooseFolder() const { return chooseFolder_; }

private:
    void buildVideo(QVBoxLayout *col);
    void buildAudio(QVBoxLayout *col);
    void buildConnection(QVBoxLayout *col);
    void buildRecording(QVBoxLayout *col);
    void refreshLocks();

    StreamController &c_;
    QGroupBox *videoGroup_ = nullptr;
    QGroupBox *recordGroup_ = nullptr;
    QComboBox *resolution_ = nullptr;
    QComboBox *fps_ = nullptr;
    Stepper *videoKbps_ = nullptr;
    Stepper *keyframe_ = nullptr;
    QComboBox *audio_ = nullptr;
    QComboBox *mode_ = nullptr;
    QLabel *modeHelp_ = nullptr;
    ElidedLabel *folder_ = nullptr;
    QPushButton *chooseFolder_ = nullptr;
};

} // namespace tvx
