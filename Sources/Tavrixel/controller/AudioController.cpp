// The headphones, the road of the program's own sound into the mixer, the
// meter loop, the output list and the mixer channels.
#include "controller/AudioController.h"

#include "controller/StreamController.h"

#include "audio/AudioRouter.h"
#include "audio/MonitorOutput.h"
#include "devices/DeviceCatalog.h"
#include "streaming/monitor/StreamMonitor.h"
#include "streaming/StreamEngine.h"

#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tvx {
namespace {

// A heap object behind a reference, so no destructor runs for it at exit. pushAudio compares the
// stream's message with this text to know when it may clear it.
const QString &kHeadphonesMissing = *new QString(QStringLiteral("Saída de fones não encontrada."));

// Fills in just the device and the label; the other fields keep the defaults AudioChannel gives
// them.
AudioChannel newChannel(const QString &deviceID, const QString &name)
{
    AudioChannel ch;
    ch.deviceID = deviceID;
    ch.name = name;
    return ch;
}

} // namespace

AudioController::AudioController(const DomainServices &services, StreamController &stream, MonitorOutput &headphones,
                                 StreamMonitor &monitor)
    : services_(services), stream_(stream), headphones_(headphones), monitor_(monitor),
      remoteActions_(makeRemoteActions())
{
    connect(&stream_, &StreamController::settingsPushed, this, &AudioController::pushAudio);
    connect(&stream_, &StreamController::devicesRefreshed, this, &AudioController::refreshOutputs);
}

AudioController::~AudioController() = default;

// Joins the mixer to the headphones and to the router. The sink keeps a bare pointer to the mixer,
// so it has to be disconnected before the engine that owns the mixer goes away.
void AudioController::setupAudio()
{
    AudioMixer *mixer = &stream_.engine().mixer();
    mixer->setMonitor(&headphones_);
    AudioRouter::shared().setSink(
        [mixer](const QString &key, const AudioRouter::Channels &channels) { mixer->push(key, channels); });
    // A shared_ptr built from null with a deleter still runs that deleter, so dropping this member
    // disconnects the sink. This needs a single call: assigning a second guard would run the first
    // one's deleter after the new sink was set, and leave none.
    audioRouting_ = std::shared_ptr<void>(nullptr, [](void *) { AudioRouter::shared().setSink(nullptr); });
}

void AudioController::watchDevices()
{
    stream_.watchCameras();
    auto *devices = new QMediaDevices(this);
    connect(devices, &QMediaDevices::audioInputsChanged, &stream_, &StreamController::refreshCaptureDevices);
    connect(devices, &QMediaDevices::audioOutputsChanged, &stream_, &StreamController::refreshCaptureDevices);
    // Qt's PulseAudio backend keeps its lists current but does not always say
    // so: the system's lists are compared every second with the last seen, so
    // a device that comes back is noticed and reopened.
    auto *watch = new QTimer(this);
    // The two captured lists are the state last seen, kept between ticks by the mutable lambda.
    // The Qt signals above do not update them, so a change that was already signalled is refreshed
    // once more at the next tick.
    connect(watch, &QTimer::timeout, this,
            [this, inputs = DeviceCatalog::audioDevices(), outputs = AudioOutputs::list()]() mutable {
                auto nowInputs = DeviceCatalog::audioDevices();
                auto nowOutputs = AudioOutputs::list();
                if (nowInputs == inputs && nowOutputs == outputs)
                    return;
                inputs = std::move(nowInputs);
                outputs = std::move(nowOutputs);
                stream_.refreshCaptureDevices();
            });
    watch->start(1000);
    // Called once by hand, because neither the signals nor the timer report the devices that were
    // there from the start.
    stream_.refreshCaptureDevices();
}

void AudioController::pushAudio()
{
    // The engine's applySettings has given the mixer its channels and master.
    StreamState &stream = stream_.state();
    const StreamSettings &s = stream.settings();
    MonitorOutput &phones = headphones_;
    // Decibels to a linear factor: 0 dB gives 1, -20 dB gives 0.1. Set before the device is
    // compared, so moving the fader takes effect without the output being started again.
    phones.setVolume(std::pow(10.0, s.monitorDB / 20.0));
    if (s.monitorDeviceUID == phones.deviceID())
        return;
    // While the chosen device and the open one differ, each push tries again. A success clears the
    // message just when it is the one about missing headphones, so messages from other parts of
    // the stream stay.
    if (std::optional<QString> error = phones.start(s.monitorDeviceUID))
        stream.setMessage(*error);
    else if (stream.message() == kHeadphonesMissing)
        stream.setMessage(QString());
}

void AudioController::sampleAudioMeters()
{
    // With the pipeline off nothing is written, so the monitor keeps the levels it was last given.
    if (!stream_.state().pipelineOn())
        return;
    AudioMixer &mixer = stream_.engine().mixer();
    const AudioMixer::Meters m = mixer.meters();
    QMap<QUuid, MeterLevel> channels;
    for (auto it = m.channels.constBegin(); it != m.channels.constEnd(); ++it)
        channels.insert(it.key(), it.value());
    monitor_.setMeters(channels, m.master);
    const float lowest = mixer.takeMinLimiterGain();
    // Gain to decibels: 0.5 shows as about -6 dB. From 0.9999 up it counts as no reduction and
    // gives 0, and the floor of 0.0001 keeps log10 away from zero, so the value stops at -80 dB.
    monitor_.setLimiterGR(lowest < 0.9999f ? 20.0 * std::log10(std::max(lowest, 0.0001f)) : 0.0);
}

void AudioController::refreshOutputs()
{
    // Stored first, since the search below reads the list back from the state.
    state_.setOutputs(AudioOutputs::list());
    // A headphone output that went away stops; the stored choice stays, so
    // the next application of the settings opens it again once it is back.
    MonitorOutput &phones = headphones_;
    if (const std::optional<QString> playing = phones.deviceID()) {
        const auto &outs = state_.outputs();
        if (std::none_of(outs.begin(), outs.end(), [&](const AudioOutputDevice &d) { return d.id == *playing; }))
            phones.stop();
    }
    // This covers headphones just stopped as well as a chosen device that has come back: pushAudio
    // tries to open it without the operator touching the settings.
    if (stream_.state().settings().monitorDeviceUID != phones.deviceID())
        pushAudio();
}

// The ids are what addInternalAudio stores as a channel's device and what audioDeviceName looks
// up. The list is built on first use and not destroyed at exit, so references to it stay valid.
const std::vector<AudioController::InternalAudio> &AudioController::internalAudio()
{
    static const std::vector<InternalAudio> &list = *new std::vector<InternalAudio>{
        {QStringLiteral("media:player"), QStringLiteral("Mídia do Tavrixel (player de vídeo)")},
        {QStringLiteral("media:vinhetas"), QStringLiteral("Vinhetas do Tavrixel (gol, abertura)")},
    };
    return list;
}

// Works on a copy of the settings and stores it whole, so the new channel takes the same road as
// other changes to the settings. There is no test for duplicates: adding a device twice makes two
// channels.
void AudioController::addAudioChannel(const CaptureDeviceInfo &device)
{
    StreamSettings s = stream_.state().settings();
    switch (device.kind) {
    case CaptureDeviceInfo::Kind::decklink:
        // DeckLink channels are keyed by the device's name, the others by its id.
        s.channels.push_back(newChannel(sourcekey::deckLink(device.name), device.name));
        break;
    case CaptureDeviceInfo::Kind::ndi:
        s.channels.push_back(newChannel(device.id, StreamController::ndiShortName(device.name)));
        break;
    default:
        s.channels.push_back(newChannel(device.id, device.name));
    }
    stream_.state().setSettings(s);
}

void AudioController::addInternalAudio(const QString &id, const QString &name)
{
    StreamSettings s = stream_.state().settings();
    // The label drops the explanation in brackets: "Mídia do Tavrixel (player de vídeo)" becomes
    // "Mídia do Tavrixel". A name without " (" is kept whole.
    const qsizetype cut = name.indexOf(QStringLiteral(" ("));
    s.channels.push_back(newChannel(id, cut < 0 ? name : name.left(cut)));
    stream_.state().setSettings(s);
}

// An id that matches no channel removes nothing, but the settings are still stored again.
void AudioController::removeAudioChannel(QUuid id)
{
    StreamSettings s = stream_.state().settings();
    std::erase_if(s.channels, [&](const AudioChannel &c) { return c.id == id; });
    stream_.state().setSettings(s);
}

// Tries the program's own sounds, then the key's prefix, then the devices present now. DeckLink
// and NDI names are read out of the key itself, so they keep their name while unplugged; another
// device that is gone reads as "Desconectado".
QString AudioController::audioDeviceName(const QString &deviceID) const
{
    for (const InternalAudio &own : internalAudio())
        if (own.id == deviceID)
            return own.name;
    if (deviceID.startsWith(QStringLiteral("decklink:")))
        return deviceID.mid(9) + QStringLiteral(" (SDI/HDMI)");
    if (deviceID.startsWith(QStringLiteral("ndi:")))
        return deviceID.mid(4) + QStringLiteral(" (NDI)");
    for (const CaptureDeviceInfo &d : stream_.state().audioDevices())
        if (d.id == deviceID)
            return d.name;
    return QStringLiteral("Desconectado");
}

} // namespace tvx
