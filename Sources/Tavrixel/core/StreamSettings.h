#pragma once

#include "core/FieldTable.h"
#include "core/RGBA.h"
#include "core/ShowEnums.h"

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

// Case names as stored, in declared order (the pickers list them so).
template <> const EnumNames<VideoSourceKind> &enumNames<VideoSourceKind>();
template <> const EnumNames<StreamPlatform> &enumNames<StreamPlatform>();
template <> const EnumNames<StreamFormat> &enumNames<StreamFormat>();
template <> const EnumNames<TransitionKind> &enumNames<TransitionKind>();
template <> const EnumNames<BitrateMode> &enumNames<BitrateMode>();
template <> const EnumNames<RecordContainer> &enumNames<RecordContainer>();
inline const EnumNames<VideoSourceKind> &videoSourceKindNames() { return enumNames<VideoSourceKind>(); }
inline const EnumNames<StreamPlatform> &streamPlatformNames() { return enumNames<StreamPlatform>(); }
inline const EnumNames<StreamFormat> &streamFormatNames() { return enumNames<StreamFormat>(); }
inline const EnumNames<TransitionKind> &transitionKindNames() { return enumNames<TransitionKind>(); }
inline const EnumNames<BitrateMode> &bitrateModeNames() { return enumNames<BitrateMode>(); }
inline const EnumNames<RecordContainer> &recordContainerNames() { return enumNames<RecordContainer>(); }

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

    // A missing or malformed id reads as a fresh one.
    static constexpr auto fields()
    {
        using namespace fields;
        using S = VideoSource;
        return std::tuple{field("id", &S::id), field("name", &S::name), field("kind", &S::kind),
                          field("deviceID", &S::deviceID)};
    }
    bool operator==(const VideoSource &other) const { return fields::equal(*this, other); }
};

// Gains read from a file are held to the mixer's faders.
inline constexpr fields::Rule kFaderDB = fields::clamped(-60, 12);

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

    // A missing or malformed id reads as a fresh one.
    static constexpr auto fields()
    {
        using namespace fields;
        using S = AudioChannel;
        return std::tuple{field("id", &S::id), field("name", &S::name), field("deviceID", &S::deviceID),
                          field("firstChannel", &S::firstChannel), field("stereo", &S::stereo),
                          field("gainDB", &S::gainDB, kFaderDB), field("muted", &S::muted),
                          field("pan", &S::pan, clamped(-1, 1)), field("delayMs", &S::delayMs, clamped(0, 1000)),
                          field("pfl", &S::pfl)};
    }
    bool operator==(const AudioChannel &other) const { return fields::equal(*this, other); }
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

    static constexpr auto fields()
    {
        using namespace fields;
        using S = StreamDestination;
        return std::tuple{field("id", &S::id), field("name", &S::name), field("platform", &S::platform),
                          field("url", &S::url), field("format", &S::format), field("enabled", &S::enabled)};
    }
    bool operator==(const StreamDestination &other) const { return fields::equal(*this, other); }
    // What a key left out of a file reads as follows the platform: a
    // destination without a name says what it is ("Servidor RTMP" is only for
    // newly added ones). YouTube's former plain RTMP ingest is brought up to date.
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

    static constexpr auto fields()
    {
        using namespace fields;
        using S = VerticalSettings;
        return std::tuple{field("width", &S::width), field("height", &S::height), field("bgColor", &S::bgColor),
                          field("bgImagePath", &S::bgImagePath), field("overlayImagePath", &S::overlayImagePath),
                          field("videoY", &S::videoY), field("videoScale", &S::videoScale),
                          field("videoKbps", &S::videoKbps)};
    }
    bool operator==(const VerticalSettings &other) const { return fields::equal(*this, other); }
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

    static constexpr auto fields()
    {
        using namespace fields;
        using S = StreamSettings;
        return std::tuple{
            field("width", &S::width), field("height", &S::height), field("fps", &S::fps),
            field("videoKbps", &S::videoKbps), field("audioKbps", &S::audioKbps),
            field("keyframeSeconds", &S::keyframeSeconds), field("burnGraphics", &S::burnGraphics),
            field("autoReconnect", &S::autoReconnect), field("adaptiveBitrate", &S::adaptiveBitrate),
            field("bitrateMode", &S::bitrateMode), field("sources", &S::sources),
            field("ndiExtraIPs", &S::ndiExtraIPs), field("holyricsVideoSourceID", &S::holyricsVideoSourceID),
            field("programID", &S::programID), field("previewID", &S::previewID),
            field("transition", &S::transition), field("fadeSeconds", &S::fadeSeconds),
            field("channels", &S::channels), field("masterDB", &S::masterDB, kFaderDB),
            field("masterMuted", &S::masterMuted), field("limiterOn", &S::limiterOn),
            field("limiterCeilingDB", &S::limiterCeilingDB, clamped(-12, 0)),
            field("monitorDeviceUID", &S::monitorDeviceUID), field("monitorDB", &S::monitorDB, kFaderDB),
            field("vertical", &S::vertical),
            field("destinations", &S::destinations), field("recordFolder", &S::recordFolder),
            field("recordHorizontal", &S::recordHorizontal), field("recordVertical", &S::recordVertical),
            field("recordContainer", &S::recordContainer)};
    }
    bool operator==(const StreamSettings &other) const { return fields::equal(*this, other); }
    QJsonObject toJson() const;
    // Tolerant: a bad value falls back to its own default and keeps every other
    // key. Files from before the bitrate modes have only "adaptiveBitrate", and
    // the mode follows from it; a file without channels has none (the two
    // default channels are for new shows).
    static StreamSettings fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                                  const QString &context = QStringLiteral("stream"));
};

} // namespace tvx
