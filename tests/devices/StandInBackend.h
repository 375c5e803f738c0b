/*
 * Hands out capture sessions for invented devices and keeps the handlers given at opening in maps
 * keyed by device id. A test then calls sendPicture, sendSound or unplug, which look up the
 * handler for the id and run it on the calling thread, or return false when that device is not
 * open. Destroying a session removes its handlers and raises the closed count. One mutex guards
 * the maps.
 */
#pragma once

#include "devices/CaptureBackend.h"

#include <QSet>

#include <map>
#include <mutex>

// A capture framework with made-up cameras and audio inputs: it counts what
// is open and lets a test hand pictures and sound to the open devices.
namespace tvx::test {

class StandInBackend final : public CaptureBackend {
public:
    std::vector<CaptureDeviceInfo> cameras{{QStringLiteral("cam-1"), QStringLiteral("Câmera USB"),
                                            CaptureDeviceInfo::Kind::video},
                                           {QStringLiteral("cam-2"), QStringLiteral("Placa HDMI"),
                                            CaptureDeviceInfo::Kind::video}};
    std::vector<CaptureDeviceInfo> microphones{{QStringLiteral("mic-1"), QStringLiteral("Microfone"),
                                                CaptureDeviceInfo::Kind::audio}};
    QSet<QString> refused; // devices that exist but will not open
    int opened = 0;
    int closed = 0;
    std::vector<bool> uhdAsked;

    std::vector<CaptureDeviceInfo> videoDevices() override { return cameras; }
    std::vector<CaptureDeviceInfo> audioDevices() override { return microphones; }

    // A refused id sets the error and returns before anything is recorded, so the counts stay
    // balanced. Handlers are kept by id, so keep one session open per id: a second would replace
    // the handlers of the first.
    std::unique_ptr<CaptureSession> openCamera(const QString &id, bool uhd, PictureHandler onPicture,
                                               LostHandler onLost, QString *error) override
    {
        if (refused.contains(id)) {
            *error = QStringLiteral("Dispositivo ocupado: ") + id;
            return nullptr;
        }
        uhdAsked.push_back(uhd);
        std::lock_guard guard(lock_);
        pictures_[id] = std::move(onPicture);
        losses_[id] = std::move(onLost);
        return std::make_unique<Session>(this, id);
    }

    std::unique_ptr<CaptureSession> openAudio(const QString &id, AudioHandler onAudio, LostHandler onLost,
                                              QString *error) override
    {
        if (refused.contains(id)) {
            *error = QStringLiteral("Dispositivo ocupado: ") + id;
            return nullptr;
        }
        std::lock_guard guard(lock_);
        sounds_[id] = std::move(onAudio);
        losses_[id] = std::move(onLost);
        return std::make_unique<Session>(this, id);
    }

    int open() const { return opened - closed; }

    bool sendPicture(const QString &id, const QImage &picture)
    {
        std::lock_guard guard(lock_);
        const auto it = pictures_.find(id);
        if (it == pictures_.end())
            return false;
        // Called with the lock held, so the session cannot close in the middle of a delivery from
        // another thread. The handler must not destroy the session itself, as the destructor takes
        // the same non-recursive lock.
        it->second(picture);
        return true;
    }

    // The device is unplugged: it leaves the lists and its open session hears of it.
    bool unplug(const QString &id)
    {
        const auto gone = [&](std::vector<CaptureDeviceInfo> &list) {
            std::erase_if(list, [&](const CaptureDeviceInfo &d) { return d.id == id; });
        };
        gone(cameras);
        gone(microphones);
        std::lock_guard guard(lock_);
        const auto it = losses_.find(id);
        if (it == losses_.end())
            return false;
        // The entry stays until the session is destroyed, so the owner still has to let go of it,
        // and only after this call returns.
        it->second();
        return true;
    }

    bool sendSound(const QString &id, const AudioPacket &packet)
    {
        std::lock_guard guard(lock_);
        const auto it = sounds_.find(id);
        if (it == sounds_.end())
            return false;
        it->second(packet);
        return true;
    }

private:
    struct Session final : CaptureSession {
        // Counts itself while the opening method holds the lock, so it must not take the lock
        // here.
        Session(StandInBackend *b, QString id) : backend(b), id(std::move(id)) { ++backend->opened; }
        ~Session() override
        {
            std::lock_guard guard(backend->lock_);
            backend->pictures_.erase(id);
            backend->sounds_.erase(id);
            backend->losses_.erase(id);
            ++backend->closed;
        }
        // Not owned: the backend must outlive its sessions, whose destructors reach back into it.
        StandInBackend *backend;
        QString id;
    };

    std::mutex lock_;
    std::map<QString, PictureHandler> pictures_;
    std::map<QString, AudioHandler> sounds_;
    std::map<QString, LostHandler> losses_;
};

} // namespace tvx::test
