#pragma once

#include "devices/CaptureDeviceInfo.h"

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

// The system's capture framework as the camera and audio-input feeds use it.
// The program runs on Qt Multimedia; tests put a stand-in here.
namespace tvx {

// One buffer of sound as the framework hands it over.
struct AudioPacket {
    double sampleRate = 48000;
    int channelsPerFrame = 0;
    bool isFloat = true;
    int bitsPerChannel = 32;
    bool nonInterleaved = false;
    int frames = 0;
    // Interleaved: one buffer; planar: one per channel (a null one has no data).
    std::vector<const void *> buffers;
};

// An open device. Destroying it stops the capture; no callback runs after that.
class CaptureSession {
public:
    virtual ~CaptureSession() = default;
};

class CaptureBackend {
public:
    using PictureHandler = std::function<void(const QImage &bgra)>;
    using AudioHandler = std::function<void(const AudioPacket &packet)>;
    // The open device went away (unplugged, taken by another program).
    using LostHandler = std::function<void()>;

    virtual ~CaptureBackend() = default;
    virtual std::vector<CaptureDeviceInfo> videoDevices() = 0;
    virtual std::vector<CaptureDeviceInfo> audioDevices() = 0;
    // The device exists; a refusal leaves the framework's own text in `error`.
    // Pictures arrive on the session's own thread, as 32-bit BGRA.
    virtual std::unique_ptr<CaptureSession> openCamera(const QString &id, bool uhd, PictureHandler onPicture,
                                                       LostHandler onLost, QString *error) = 0;
    // Sound is asked for as 48 kHz float; whatever the device gives arrives described.
    virtual std::unique_ptr<CaptureSession> openAudio(const QString &id, AudioHandler onAudio, LostHandler onLost,
                                                      QString *error) = 0;

    // Qt Multimedia, made on first use.
    static std::shared_ptr<CaptureBackend> system();
};

} // namespace tvx
