// The list of video sources the operator builds (the mixer channels are the
// audio code's). Every change writes the stream settings, so a feed opens or
// closes at once while the sources are on.
#include "controller/StreamController.h"

#include <algorithm>

namespace tvx {

void StreamController::addVideoSource(const std::optional<CaptureDeviceInfo> &device)
{
    VideoSource source;
    if (!device) {
        source.name = QStringLiteral("Só grafismo");
        source.kind = VideoSourceKind::black;
    } else if (device->kind == CaptureDeviceInfo::Kind::ndi) {
        source.name = ndiShortName(device->name);
        source.kind = VideoSourceKind::ndi;
        source.deviceID = device->name;
    } else if (device->kind == CaptureDeviceInfo::Kind::decklink) {
        source.name = device->name;
        source.kind = VideoSourceKind::decklink;
        source.deviceID = device->name;
    } else {
        source.name = device->name;
        source.kind = VideoSourceKind::capture;
        source.deviceID = device->id;
    }
    StreamSettings s = state_.settings();
    s.sources.push_back(source);
    state_.setSettings(s);
    // The first source goes on air at once.
    if (!state_.settings().programID) {
        s.programID = source.id;
        state_.setSettings(s);
    }
}

void StreamController::removeVideoSource(QUuid id)
{
    StreamSettings s = state_.settings();
    std::erase_if(s.sources, [&](const VideoSource &v) { return v.id == id; });
    state_.setSettings(s);
    if (s.programID == id) {
        s.programID = s.sources.empty() ? std::nullopt : std::optional<QUuid>(s.sources.front().id);
        state_.setSettings(s);
    }
}

QString StreamController::ndiShortName(const QString &name)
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

} // namespace tvx
