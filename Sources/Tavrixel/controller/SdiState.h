#pragma once

#include "core/ShowEnums.h"
#include "devices/DeckLinkOutput.h"

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace tvx {

// The SDI output: the DeckLink devices, the chosen device, mode and key,
// and the running output's figures.
// Every write stores the value, then emits `changed`; the fields with an
// observer then emit its signal, whoever wrote them.
class SdiState final : public QObject {
    Q_OBJECT
public:

    const std::vector<VideoDevice> &devices() const { return devices_; }
    void setDevices(const std::vector<VideoDevice> &value)
    {
        devices_ = value;
        publish();
    }
    const std::optional<int> &deviceIndex() const { return deviceIndex_; }
    // Stores, then `deviceIndexWritten`, then `savedFieldWritten`.
    void setDeviceIndex(const std::optional<int> &value);
    const std::optional<quint32> &modeID() const { return modeID_; }
    // Stores, then `savedFieldWritten`.
    void setModeID(const std::optional<quint32> &value);
    const KeyMode &keyMode() const { return keyMode_; }
    // Stores, then `savedFieldWritten`.
    void setKeyMode(const KeyMode &value);
    const bool &premultiplied() const { return premultiplied_; }
    // Stores, then `premultipliedWritten`, then `savedFieldWritten`.
    void setPremultiplied(const bool &value);
    const bool &running() const { return running_; }
    void setRunning(const bool &value)
    {
        running_ = value;
        publish();
    }
    const QString &status() const { return status_; }
    void setStatus(const QString &value)
    {
        status_ = value;
        publish();
    }
    const quint64 &lateFrames() const { return lateFrames_; }
    void setLateFrames(const quint64 &value)
    {
        lateFrames_ = value;
        publish();
    }
    const quint64 &droppedFrames() const { return droppedFrames_; }
    void setDroppedFrames(const quint64 &value)
    {
        droppedFrames_ = value;
        publish();
    }
    const quint32 &bufferedFrames() const { return bufferedFrames_; }
    void setBufferedFrames(const quint32 &value)
    {
        bufferedFrames_ = value;
        publish();
    }

signals:
    void changed();
    // The chosen device changed: its default mode is picked when needed.
    void deviceIndexWritten();
    // The fill's alpha changed: it goes on air.
    void premultipliedWritten();
    // A field of the saved state changed.
    void savedFieldWritten();

private:
    void publish();

    std::vector<VideoDevice> devices_;
    std::optional<int> deviceIndex_;
    std::optional<quint32> modeID_;
    KeyMode keyMode_ = KeyMode::external;
    bool premultiplied_ = true;
    bool running_ = false;
    QString status_;
    quint64 lateFrames_ = 0;
    quint64 droppedFrames_ = 0;
    quint32 bufferedFrames_ = 0;
};

} // namespace tvx
