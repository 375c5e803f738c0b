/*
 * Supplies the stored names of the streaming enumerations, the defaults of a new show, and the
 * reading and writing of stream settings as JSON. Both fromJson functions work in the same order:
 * they first peek at one key that other defaults depend on, fill in those defaults, and then let
 * fields::read go over the whole object with the caller's issue list. Changing that order would
 * let a default overwrite what the file says.
 */
#include "core/StreamSettings.h"

#include <QSet>

namespace tvx {

template <> const EnumNames<VideoSourceKind> &enumNames<VideoSourceKind>()
{
    static const EnumNames<VideoSourceKind> &names =
        *new EnumNames<VideoSourceKind>{{VideoSourceKind::capture, "capture"},
                                                  {VideoSourceKind::decklink, "decklink"},
                                                  {VideoSourceKind::ndi, "ndi"},
                                                  {VideoSourceKind::black, "black"}};
    return names;
}

template <> const EnumNames<StreamPlatform> &enumNames<StreamPlatform>()
{
    static const EnumNames<StreamPlatform> &names = *new EnumNames<StreamPlatform>{{StreamPlatform::youtube, "youtube"},
                                                 {StreamPlatform::facebook, "facebook"},
                                                 {StreamPlatform::instagram, "instagram"},
                                                 {StreamPlatform::twitch, "twitch"},
                                                 {StreamPlatform::custom, "custom"}};
    return names;
}

template <> const EnumNames<StreamFormat> &enumNames<StreamFormat>()
{
    static const EnumNames<StreamFormat> &names = *new EnumNames<StreamFormat>{{StreamFormat::horizontal, "horizontal"},
                                               {StreamFormat::vertical, "vertical"}};
    return names;
}

template <> const EnumNames<TransitionKind> &enumNames<TransitionKind>()
{
    static const EnumNames<TransitionKind> &names =
        *new EnumNames<TransitionKind>{{TransitionKind::cut, "cut"}, {TransitionKind::fade, "fade"}};
    return names;
}

template <> const EnumNames<BitrateMode> &enumNames<BitrateMode>()
{
    // The stored text for automatic is "auto", not the case name; bitrateModeFromRaw and rawName
    // both go through this table, so they agree on it.
    static const EnumNames<BitrateMode> &names = *new EnumNames<BitrateMode>{
        {BitrateMode::stable, "stable"}, {BitrateMode::automatic, "auto"}, {BitrateMode::fixed, "fixed"}};
    return names;
}

template <> const EnumNames<RecordContainer> &enumNames<RecordContainer>()
{
    static const EnumNames<RecordContainer> &names =
        *new EnumNames<RecordContainer>{{RecordContainer::mov, "mov"}, {RecordContainer::mp4, "mp4"}};
    return names;
}

std::optional<BitrateMode> bitrateModeFromRaw(const QString &raw) { return enumFromStoredValue<BitrateMode>(raw); }

QString rawName(BitrateMode mode) { return storedValue(mode); }
QString rawName(StreamPlatform platform) { return storedValue(platform); }
QString rawName(RecordContainer container) { return storedValue(container); }

namespace {

QString platformName(StreamPlatform platform)
{
    switch (platform) {
    case StreamPlatform::youtube: return QStringLiteral("YouTube");
    case StreamPlatform::facebook: return QStringLiteral("Facebook");
    case StreamPlatform::instagram: return QStringLiteral("Instagram");
    case StreamPlatform::twitch: return QStringLiteral("Twitch");
    case StreamPlatform::custom: return QStringLiteral("Servidor RTMP");
    }
    // Reached only by a value outside the enumeration, since every case returns above.
    return QStringLiteral("Servidor RTMP");
}

// YouTube's former plain RTMP ingest, already normalised, with and without scheme.
const QSet<QString> &oldYouTubeUrls()
{
    // Entries must be written as normalized() leaves them, in lower case and without a trailing
    // slash, or the lookup in fromJson never matches.
    static const QSet<QString> &urls = *new QSet<QString>{QStringLiteral("rtmp://a.rtmp.youtube.com/live2"),
                                    QStringLiteral("a.rtmp.youtube.com/live2")};
    return urls;
}

} // namespace

// --- StreamDestination ------------------------------------------------------

QString StreamDestination::defaultUrl(StreamPlatform platform)
{
    switch (platform) {
    case StreamPlatform::youtube: return QStringLiteral("rtmps://a.rtmps.youtube.com:443/live2");
    case StreamPlatform::facebook: return QStringLiteral("rtmps://live-api-s.facebook.com:443/rtmp/");
    case StreamPlatform::twitch: return QStringLiteral("rtmp://live.twitch.tv/app");
    // These two have no preset address, so make() leaves their url empty.
    case StreamPlatform::instagram:
    case StreamPlatform::custom: return QString();
    }
    return QString();
}

StreamDestination StreamDestination::make(StreamPlatform platform)
{
    StreamDestination d;
    d.platform = platform;
    d.name = platformName(platform);
    d.url = defaultUrl(platform);
    // Instagram is the one platform that starts out vertical.
    d.format = platform == StreamPlatform::instagram ? StreamFormat::vertical : StreamFormat::horizontal;
    d.enabled = true;
    return d;
}

QString StreamDestination::normalized(const QString &url)
{
    QString s = url.trimmed().toLower();
    // Removes every trailing slash, not just one: "/live2//" and "/live2" compare equal. An empty
    // string ends the loop at once.
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

StreamDestination StreamDestination::fromJson(const QJsonObject &object, json::Issues *issues,
                                              const QString &context)
{
    // The platform first, quietly: the reading below reports a bad one.
    StreamPlatform platform = StreamPlatform::custom;
    // make() needs the platform to choose name, url and format, so it is decoded ahead of the
    // other fields; the empty context and issue list keep a bad value from being reported twice.
    fields::decode(object.value(QLatin1StringView("platform")), platform, {}, {});
    StreamDestination d = make(platform);
    if (platform == StreamPlatform::custom)
        d.name = QStringLiteral("Personalizado (RTMP)");
    fields::read(d, object, {context, issues});
    // Checked after the read, when platform and url hold their final values. A custom destination
    // with the same old address is left as it is, because the platform must be YouTube.
    if (d.platform == StreamPlatform::youtube && oldYouTubeUrls().contains(normalized(d.url)))
        d.url = defaultUrl(StreamPlatform::youtube);
    return d;
}

// --- StreamSettings ---------------------------------------------------------

std::vector<VideoSource> StreamSettings::defaultSources()
{
    // Each call makes a source with a new random id, so two default lists never compare equal and
    // an id from one does not find the source in another.
    VideoSource black;
    black.name = QStringLiteral("Só grafismo");
    black.kind = VideoSourceKind::black;
    return {black};
}

std::vector<AudioChannel> StreamSettings::defaultChannels()
{
    AudioChannel player;
    player.name = QStringLiteral("Mídia do Tavrixel");
    // deviceID is the source key that ties the channel to its sound; the name is just a label and
    // can change without affecting it.
    player.deviceID = QStringLiteral("media:player");
    AudioChannel jingles;
    jingles.name = QStringLiteral("Vinhetas");
    jingles.deviceID = QStringLiteral("media:vinhetas");
    return {player, jingles};
}

std::vector<StreamDestination> StreamSettings::defaultDestinations()
{
    StreamDestination instagram = StreamDestination::make(StreamPlatform::instagram);
    // make() switches every destination on, so Instagram, which has no preset address, is switched
    // off here explicitly.
    instagram.enabled = false;
    return {StreamDestination::make(StreamPlatform::youtube), instagram};
}

std::optional<VideoSource> StreamSettings::program() const
{
    if (sources.empty())
        return std::nullopt;
    // A programID that matches no source, for example after that source was removed, is not an
    // error: the search falls through to the first source. The result is a copy, so changing it
    // does not change the settings.
    if (programID)
        for (const VideoSource &s : sources)
            if (s.id == *programID)
                return s;
    return sources.front();
}

QJsonObject StreamSettings::toJson() const
{
    return fields::write(*this);
}

StreamSettings StreamSettings::fromJson(const QJsonObject &object, json::Issues *issues, const QString &context)
{
    StreamSettings s;
    // The constructor has already filled in the two default channels; without this, a file lacking
    // "channels" would gain them. Sources and destinations are not cleared, so they start from
    // their defaults.
    s.channels.clear();
    // Quietly here: the reading below reports a bad switch.
    bool adaptive = true;
    fields::decode(object.value(QLatin1StringView("adaptiveBitrate")), adaptive, {}, {});
    // Set before the read so that a stored "bitrateMode" wins. With "adaptiveBitrate" false and no
    // mode in the file the result is fixed; with "bitrateMode" set to "auto" as well, it is
    // automatic.
    s.bitrateMode = adaptive ? BitrateMode::stable : BitrateMode::fixed;
    fields::read(s, object, {context, issues});
    return s;
}

} // namespace tvx
