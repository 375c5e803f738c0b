#pragma once

#include "core/ShowEnums.h"
#include "devices/DeckLinkOutput.h"

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

namespace tvx {

class AppController;

// The SDI output: the DeckLink devices, the chosen device, mode and key,
// and the running output's figures.
// Every write stores the value, then emits `changed` and the controller's
// `changed`; the fields with an observer then run it, whoever wrote them.
class SdiState final : public QObject {
    Q_OBJECT
public:
    explicit SdiState(AppController &owner) : owner_(owner) {}

    const std::vector<VideoDevice> &devices() const { return devices_; }
    void setDevices(const std::vector<VideoDevice> &value)
    {
        devices_ = value;
        publish();
    }
    const std::optional<int> &deviceIndex() const { return deviceIndex_; }
    // Stores, then picks the device's default mode, then saves.
    void setDeviceIndex(const std::optional<int> &value);
    const std::optional<quint32> &modeID() const { return modeID_; }
    // Stores, then saves.
    void setModeID(const std::optional<quint32> &value);
    const KeyMode &keyMode() const { return keyMode_; }
    // Stores, then saves.
    void setKeyMode(const KeyMode &value);
    const bool &premultiplied() const { return premultiplied_; }
    // Stores, then puts it on air, then saves.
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

private:
    void publish();

    AppController &owner_;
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
