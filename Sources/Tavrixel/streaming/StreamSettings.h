#pragma once

#include "core/Json.h"
#include "core/RGBA.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

// Every streaming setting in one value, kept in the state file under "stream".
// Stream keys never live here: they are in the stream-key file, by destination id.
namespace tvx {

enum class VideoSourceKind { capture, decklink, ndi, black };
enum class StreamPlatform { youtube, facebook, instagram, twitch, custom };
enum class StreamFormat { horizontal, vertical };
enum class TransitionKind { cut, fade };
enum class BitrateMode { stable, automatic, fixed }; // "auto" in files and on the wire
enum class RecordContainer { mov, mp4 };

// Case names as stored, in declaration order (the pickers list them so).
const std::vector<std::pair<VideoSourceKind, const char *>> &videoSourceKindNames();
const std::vector<std::pair<StreamPlatform, const char *>> &streamPlatformNames();
const std::vector<std::pair<StreamFormat, const char *>> &streamFormatNames();
const std::vector<std::pair<TransitionKind, const char *>> &transitionKindNames();
const std::vector<std::pair<BitrateMode, const char *>> &bitrateModeNames();
const std::vector<std::pair<RecordContainer, const char *>> &recordContainerNames();

// Exactly "stable", "auto" or "fixed"; a remote client's mode is read with it.
std::optional<BitrateMode> bitrateModeFromRaw(const QString &raw);
QString rawName(BitrateMode mode);
QString rawName(StreamPlatform platform);
QString rawName(RecordContainer container);

struct VideoSource {
    QUuid id = QUuid::createUuid();
    QString name = QStringLiteral("Fonte");
    VideoSourceKind kind = VideoSourceKind::black;
    QString deviceID;

    bool operator==(const VideoSource &) const = default;
    QJsonObject toJson() const;
    static VideoSource fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                                const QString &context = QStringLiteral("fonte"));
};

struct AudioChannel {
    QUuid id = QUuid::createUuid();
    QString name = QStringLiteral("Canal");
    QString deviceID;       // a source key: input id, "decklink:…", "ndi:…", "media:…"
    qint64 firstChannel = 1; // 1-based
    bool stereo = true;
    double gainDB = 0.0;
    bool muted = false;
    double pan = 0.0;
    double delayMs = 0.0;
    bool pfl = false;

    bool operator==(const AudioChannel &) const = default;
    QJsonObject toJson() const;
    static AudioChannel fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                                 const QString &context = QStringLiteral("canal"));
};

struct StreamDestination {
    QUuid id = QUuid::createUuid();
    QString name;
    StreamPlatform platform = StreamPlatform::custom;
    QString url;
    StreamFormat format = StreamFormat::horizontal;
    bool enabled = true;

    // A new destination for a platform, as the destinations editor adds it.
    static StreamDestination make(StreamPlatform platform);
    static QString defaultUrl(StreamPlatform platform);
    // Only for comparing addresses; a stored url is never replaced by it.
    static QString normalized(const QString &url);

    bool operator==(const StreamDestination &) const = default;
    QJsonObject toJson() const;
    static StreamDestination fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                                      const QString &context = QStringLiteral("destino"));
};

struct VerticalSettings {
    qint64 width = 1080;
    qint64 height = 1920;
    RGBA bgColor{0.05, 0.06, 0.1, 1.0};
    std::optional<QString> bgImagePath;
    std::optional<QString> overlayImagePath;
    double videoY = 0.42;
    double videoScale = 1.0;
    qint64 videoKbps = 4500;

    bool operator==(const VerticalSettings &) const = default;
    QJsonObject toJson() const;
    static VerticalSettings fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                                     const QString &context = QStringLiteral("vertical"));
};

struct StreamSettings {
    qint64 width = 1920;
    qint64 height = 1080;
    qint64 fps = 30;
    qint64 videoKbps = 6000;
    qint64 audioKbps = 160;
    qint64 keyframeSeconds = 2;
    bool burnGraphics = true;
    bool autoReconnect = true;
    bool adaptiveBitrate = true;
    BitrateMode bitrateMode = BitrateMode::stable;
    std::vector<VideoSource> sources = defaultSources();
    QString ndiExtraIPs;
    std::optional<QUuid> holyricsVideoSourceID;
    std::optional<QUuid> programID;
    std::optional<QUuid> previewID;
    TransitionKind transition = TransitionKind::fade;
    double fadeSeconds = 0.6;
    std::vector<AudioChannel> channels = defaultChannels();
    double masterDB = 0.0;
    bool masterMuted = false;
    bool limiterOn = true;
    double limiterCeilingDB = -1.0;
    std::optional<QString> monitorDeviceUID;
    double monitorDB = 0.0;
    VerticalSettings vertical;
    std::vector<StreamDestination> destinations = defaultDestinations();
    std::optional<QString> recordFolder;
    bool recordHorizontal = true;
    bool recordVertical = false;
    RecordContainer recordContainer = RecordContainer::mov;

    // The source on the programme bus: the one `programID` names, else the first.
    std::optional<VideoSource> program() const;

    static std::vector<VideoSource> defaultSources();
    static std::vector<AudioChannel> defaultChannels();
    static std::vector<StreamDestination> defaultDestinations();

    bool operator==(const StreamSettings &) const = default;
    QJsonObject toJson() const;
    // Tolerant: a bad value falls back to its own default and keeps every other key.
    static StreamSettings fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                                  const QString &context = QStringLiteral("stream"));
};

} // namespace tvx
