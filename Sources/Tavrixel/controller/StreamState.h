#pragma once

#include "devices/CaptureDeviceInfo.h"
#include "streaming/monitor/StreamMonitor.h"
#include "core/StreamSettings.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tvx {

// Streaming: the stream settings ("stream" of the saved state), the
// pipeline, going live and recording, the destinations and the capture
// devices the source and channel pickers offer.
// Every write stores the value, then emits `changed`; the fields with an
// observer then emit its signal, whoever wrote them.
class StreamState final : public QObject {
    Q_OBJECT
public:

    const StreamSettings &settings() const { return settings_; }
    // Stores, then `settingsWritten`.
    void setSettings(const StreamSettings &value);
    const bool &pipelineOn() const { return pipelineOn_; }
    // Stores, then `multiviewWritten`.
    void setPipelineOn(const bool &value);
    const bool &live() const { return live_; }
    // Stores, then `multiviewWritten`.
    void setLive(const bool &value);
    const std::optional<QDateTime> &startedAt() const { return startedAt_; }
    void setStartedAt(const std::optional<QDateTime> &value)
    {
        startedAt_ = value;
        publish();
    }
    const bool &recording() const { return recording_; }
    // Stores, then `multiviewWritten`.
    void setRecording(const bool &value);
    const std::optional<QDateTime> &recordStartedAt() const { return recordStartedAt_; }
    void setRecordStartedAt(const std::optional<QDateTime> &value)
    {
        recordStartedAt_ = value;
        publish();
    }
    // Why the last recording stopped on its own; empty once a new one starts
    // or when none failed.
    const QString &recordFailure() const { return recordFailure_; }
    void setRecordFailure(const QString &value)
    {
        recordFailure_ = value;
        publish();
    }
    const QString &message() const { return message_; }
    void setMessage(const QString &value)
    {
        message_ = value;
        publish();
    }
    // The chosen sources that failed to open or were lost, as the capture
    // hub words them; empty while every source runs.
    const QStringList &sourceErrors() const { return sourceErrors_; }
    void setSourceErrors(const QStringList &value)
    {
        if (value == sourceErrors_)
            return;
        sourceErrors_ = value;
        publish();
    }
    const QMap<QUuid, QString> &destStatus() const { return destStatus_; }
    void setDestStatus(const QMap<QUuid, QString> &value)
    {
        destStatus_ = value;
        publish();
    }
    const bool &showVerticalPreview() const { return showVerticalPreview_; }
    // Stores, then `verticalPreviewWritten`.
    void setShowVerticalPreview(const bool &value);
    const std::optional<QDateTime> &transitionStartedAt() const { return transitionStartedAt_; }
    void setTransitionStartedAt(const std::optional<QDateTime> &value)
    {
        transitionStartedAt_ = value;
        publish();
    }
    const bool &networkUp() const { return networkUp_; }
    void setNetworkUp(const bool &value)
    {
        networkUp_ = value;
        publish();
    }
    const QMap<QUuid, DestLight> &destState() const { return destState_; }
    void setDestState(const QMap<QUuid, DestLight> &value)
    {
        destState_ = value;
        publish();
    }
    const std::vector<CaptureDeviceInfo> &videoDevices() const { return videoDevices_; }
    void setVideoDevices(const std::vector<CaptureDeviceInfo> &value)
    {
        videoDevices_ = value;
        publish();
    }
    const std::vector<CaptureDeviceInfo> &audioDevices() const { return audioDevices_; }
    void setAudioDevices(const std::vector<CaptureDeviceInfo> &value)
    {
        audioDevices_ = value;
        publish();
    }
    const std::vector<CaptureDeviceInfo> &deckLinkInputs() const { return deckLinkInputs_; }
    void setDeckLinkInputs(const std::vector<CaptureDeviceInfo> &value)
    {
        deckLinkInputs_ = value;
        publish();
    }
    const std::vector<CaptureDeviceInfo> &ndiSources() const { return ndiSources_; }
    void setNdiSources(const std::vector<CaptureDeviceInfo> &value)
    {
        ndiSources_ = value;
        publish();
    }
    const bool &ndiAvailable() const { return ndiAvailable_; }
    void setNdiAvailable(const bool &value)
    {
        ndiAvailable_ = value;
        publish();
    }

    // The stream keys live in the stream controller, unpublished: a change of one
    // is announced here so the views show it.
    void announceKeys() { publish(); }

signals:
    void changed();
    // The settings changed: the engine takes them, and the show is saved.
    void settingsWritten();
    // A field the multiview shows changed.
    void multiviewWritten();
    // The 9:16 preview was turned on or off: the engine takes it.
    void verticalPreviewWritten();

private:
    void publish();

    StreamSettings settings_;
    bool pipelineOn_ = false;
    bool live_ = false;
    std::optional<QDateTime> startedAt_;
    bool recording_ = false;
    std::optional<QDateTime> recordStartedAt_;
    QString recordFailure_;
    QString message_;
    QStringList sourceErrors_;
    QMap<QUuid, QString> destStatus_;
    bool showVerticalPreview_ = false;
    std::optional<QDateTime> transitionStartedAt_;
    bool networkUp_ = true;
    QMap<QUuid, DestLight> destState_;
    std::vector<CaptureDeviceInfo> videoDevices_;
    std::vector<CaptureDeviceInfo> audioDevices_;
    std::vector<CaptureDeviceInfo> deckLinkInputs_;
    std::vector<CaptureDeviceInfo> ndiSources_;
    bool ndiAvailable_ = false;
};

} // namespace tvx
