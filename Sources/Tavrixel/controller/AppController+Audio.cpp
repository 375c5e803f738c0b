// The controller's audio: the headphones, the road of the program's own sound
// into the mixer, the meter loop, the device lists and the mixer channels.
// The channel and device operations stand here until the live-control work
// gathers the sources; they keep its declared forms.
#include "controller/AppController.h"

#include "audio/AudioRouter.h"
#include "audio/MonitorOutput.h"
#include "devices/DeviceCatalog.h"
#include "live/StreamMonitor.h"
#include "streaming/StreamEngine.h"

#include <QMediaDevices>
#include <QTimer>

#include <cmath>

namespace tvx {

namespace {

const QString kHeadphonesMissing = QStringLiteral("Saída de fones não encontrada.");

AudioChannel newChannel(const QString &deviceID, const QString &name)
{
    AudioChannel ch;
    ch.deviceID = deviceID;
    ch.name = name;
    return ch;
}

} // namespace

void AppController::setupAudio()
{
    AudioMixer *mixer = &streamEngine().mixer();
    mixer->setMonitor(&monitorOutput());
    AudioRouter::shared().setSink(
        [mixer](const QString &key, const AudioRouter::Channels &channels) { mixer->push(key, channels); });
    audioRouting_ = std::shared_ptr<void>(nullptr, [](void *) { AudioRouter::shared().setSink(nullptr); });

    auto *devices = new QMediaDevices(this);
    connect(devices, &QMediaDevices::audioInputsChanged, this, &AppController::refreshCaptureDevices);
    connect(devices, &QMediaDevices::audioOutputsChanged, this, &AppController::refreshCaptureDevices);
    // Qt's PulseAudio backend keeps its lists current but does not always say
    // so: the system's lists are compared every second with the last seen, so
    // a device that comes back is noticed and reopened.
    auto *watch = new QTimer(this);
    connect(watch, &QTimer::timeout, this,
            [this, inputs = DeviceCatalog::audioDevices(), outputs = AudioOutputs::list()]() mutable {
                auto nowInputs = DeviceCatalog::audioDevices();
                auto nowOutputs = AudioOutputs::list();
                if (nowInputs == inputs && nowOutputs == outputs)
                    return;
                inputs = std::move(nowInputs);
                outputs = std::move(nowOutputs);
                refreshCaptureDevices();
            });
    watch->start(1000);
    refreshCaptureDevices();
}

void AppController::pushAudio()
{
    // The engine's applySettings has given the mixer its channels and master.
    const StreamSettings &s = stream_.settings();
    MonitorOutput &phones = monitorOutput();
    phones.setVolume(std::pow(10.0, s.monitorDB / 20.0));
    if (s.monitorDeviceUID == phones.deviceID())
        return;
    if (std::optional<QString> error = phones.start(s.monitorDeviceUID))
        stream_.setMessage(*error);
    else if (stream_.message() == kHeadphonesMissing)
        stream_.setMessage(QString());
}

void AppController::sampleAudioMeters()
{
    if (!stream_.pipelineOn())
        return;
    AudioMixer &mixer = streamEngine().mixer();
    const AudioMixer::Meters m = mixer.meters();
    QMap<QUuid, MeterLevel> channels;
    for (auto it = m.channels.constBegin(); it != m.channels.constEnd(); ++it)
        channels.insert(it.key(), it.value());
    streamMonitor().setMeters(channels, m.master);
    const float lowest = mixer.takeMinLimiterGain();
    streamMonitor().setLimiterGR(lowest < 0.9999f ? 20.0 * std::log10(std::max(lowest, 0.0001f)) : 0.0);
}

void AppController::refreshCaptureDevices()
{
    stream_.setVideoDevices(DeviceCatalog::videoDevices());
    stream_.setAudioDevices(DeviceCatalog::audioDevices());
    audio_.setOutputs(AudioOutputs::list());
    stream_.setDeckLinkInputs(DeviceCatalog::deckLinkInputs());
    refreshNDISources();
    // A headphone output that went away stops; the stored choice stays, so
    // the next application of the settings opens it again once it is back.
    MonitorOutput &phones = monitorOutput();
    if (const std::optional<QString> playing = phones.deviceID()) {
        const auto &outs = audio_.outputs();
        if (std::none_of(outs.begin(), outs.end(), [&](const AudioOutputDevice &d) { return d.id == *playing; }))
            phones.stop();
    }
    if (stream_.settings().monitorDeviceUID != phones.deviceID())
        pushAudio();
    // Inputs lost while in use stay silent until their own device is listed again.
    reconcileCapture();
}

void AppController::refreshNDISources()
{
    stream_.setNdiAvailable(DeviceCatalog::ndiAvailable());
    stream_.setNdiSources(DeviceCatalog::ndiSources());
    // A new finder needs a few seconds to hear the sources.
    for (double later : {1.5, 4.0})
        scheduler().after(later, this, [this] { stream_.setNdiSources(DeviceCatalog::ndiSources()); });
}

const std::vector<AppController::InternalAudio> &AppController::internalAudio()
{
    static const std::vector<InternalAudio> list{
        {QStringLiteral("media:player"), QStringLiteral("Mídia do Tavrixel (player de vídeo)")},
        {QStringLiteral("media:vinhetas"), QStringLiteral("Vinhetas do Tavrixel (gol, abertura)")},
    };
    return list;
}

QString AppController::ndiShortName(const QString &name)
{
    const qsizetype open = name.indexOf(QLatin1Char('('));
    const qsizetype close = name.lastIndexOf(QLatin1Char(')'));
    if (open >= 0 && close > open) {
        const QString inner = name.mid(open + 1, close - open - 1).trimmed();
        if (!inner.isEmpty())
            return inner;
    }
    return name;
}

void AppController::addAudioChannel(const CaptureDeviceInfo &device)
{
    StreamSettings s = stream_.settings();
    switch (device.kind) {
    case CaptureDeviceInfo::Kind::decklink:
        s.channels.push_back(newChannel(sourcekey::deckLink(device.name), device.name));
        break;
    case CaptureDeviceInfo::Kind::ndi:
        s.channels.push_back(newChannel(device.id, ndiShortName(device.name)));
        break;
    default:
        s.channels.push_back(newChannel(device.id, device.name));
    }
    stream_.setSettings(s);
}

void AppController::addInternalAudio(const QString &id, const QString &name)
{
    StreamSettings s = stream_.settings();
    const qsizetype cut = name.indexOf(QStringLiteral(" ("));
    s.channels.push_back(newChannel(id, cut < 0 ? name : name.left(cut)));
    stream_.setSettings(s);
}

void AppController::removeAudioChannel(QUuid id)
{
    StreamSettings s = stream_.settings();
    std::erase_if(s.channels, [&](const AudioChannel &c) { return c.id == id; });
    stream_.setSettings(s);
}

QString AppController::audioDeviceName(const QString &deviceID) const
{
    for (const InternalAudio &own : internalAudio())
        if (own.id == deviceID)
            return own.name;
    if (deviceID.startsWith(QStringLiteral("decklink:")))
        return deviceID.mid(9) + QStringLiteral(" (SDI/HDMI)");
    if (deviceID.startsWith(QStringLiteral("ndi:")))
        return deviceID.mid(4) + QStringLiteral(" (NDI)");
    for (const CaptureDeviceInfo &d : stream_.audioDevices())
        if (d.id == deviceID)
            return d.name;
    return QStringLiteral("Desconectado");
}

} // namespace tvx
