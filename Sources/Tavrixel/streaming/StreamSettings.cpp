/*
 * Turns the streaming settings of a show into JSON and back, and supplies the starting values for
 * new ones. StreamSettings is the root: its toJson and fromJson hand sources, channels,
 * destinations and the vertical picture to the matching pair of each nested type. Enums are stored
 * by the names in the tables at the top, which writing and reading share. Each fromJson first
 * gives a field its fallback and then reads the stored value over it, so a fallback that depends
 * on another field needs that field read earlier.
 */
#include "streaming/StreamSettings.h"

#include <QSet>

namespace tvx {

// These name tables are the file format of the enums: writing looks up the name and reading looks
// up the value in the same table. Changing a string makes files saved with the old one unreadable
// for that field, and a new enumerator needs a row here to be stored.
const std::vector<std::pair<VideoSourceKind, const char *>> &videoSourceKindNames()
{
    static const std::vector<std::pair<VideoSourceKind, const char *>> names{
        {VideoSourceKind::capture, "capture"},
        {VideoSourceKind::decklink, "decklink"},
        {VideoSourceKind::ndi, "ndi"},
        {VideoSourceKind::black, "black"}};
    return names;
}

const std::vector<std::pair<StreamPlatform, const char *>> &streamPlatformNames()
{
    static const std::vector<std::pair<StreamPlatform, const char *>> names{
        {StreamPlatform::youtube, "youtube"},
        {StreamPlatform::facebook, "facebook"},
        {StreamPlatform::instagram, "instagram"},
        {StreamPlatform::twitch, "twitch"},
        {StreamPlatform::custom, "custom"}};
    return names;
}

const std::vector<std::pair<StreamFormat, const char *>> &streamFormatNames()
{
    static const std::vector<std::pair<StreamFormat, const char *>> names{
        {StreamFormat::horizontal, "horizontal"}, {StreamFormat::vertical, "vertical"}};
    return names;
}

const std::vector<std::pair<TransitionKind, const char *>> &transitionKindNames()
{
    static const std::vector<std::pair<TransitionKind, const char *>> names{
        {TransitionKind::cut, "cut"}, {TransitionKind::fade, "fade"}};
    return names;
}

const std::vector<std::pair<BitrateMode, const char *>> &bitrateModeNames()
{
    // The stored word for automatic is "auto", not the enumerator's name.
    static const std::vector<std::pair<BitrateMode, const char *>> names{
        {BitrateMode::stable, "stable"}, {BitrateMode::automatic, "auto"}, {BitrateMode::fixed, "fixed"}};
    return names;
}

const std::vector<std::pair<RecordContainer, const char *>> &recordContainerNames()
{
    static const std::vector<std::pair<RecordContainer, const char *>> names{
        {RecordContainer::mov, "mov"}, {RecordContainer::mp4, "mp4"}};
    return names;
}

// Compares exactly, case included: "auto" gives automatic, while "Auto" or an empty string gives
// nullopt, leaving the fallback to the caller.
std::optional<BitrateMode> bitrateModeFromRaw(const QString &raw)
{
    for (const auto &[mode, name] : bitrateModeNames())
        if (raw == QLatin1String(name))
            return mode;
    return std::nullopt;
}

QString rawName(BitrateMode mode) { return json::enumName(mode, bitrateModeNames()); }
QString rawName(StreamPlatform platform) { return json::enumName(platform, streamPlatformNames()); }
QString rawName(RecordContainer container) { return json::enumName(container, recordContainerNames()); }

namespace {

QString uuidText(const QUuid &id) { return json::uuidString(id); }

// An unset optional writes no key at all, whereas a set but empty string is written as "". The
// file thus keeps "none chosen" apart from "chosen and empty".
void putOptional(QJsonObject &o, const char *key, const std::optional<QString> &value)
{
    if (value)
        o.insert(QLatin1String(key), *value);
}

// Uses the same text form as the ids of sources and destinations, so a reference such as programID
// is spelled in the file exactly like the id it points to.
void putOptional(QJsonObject &o, const char *key, const std::optional<QUuid> &value)
{
    if (value)
        o.insert(QLatin1String(key), uuidText(*value));
}

// These are names shown to the user, not the lower-case ones stored in files. The switch has no
// default so that compilers can warn about an unhandled enumerator; the return after it covers a
// value outside the enum.
QString platformName(StreamPlatform platform)
{
    switch (platform) {
    case StreamPlatform::youtube: return QStringLiteral("YouTube");
    case StreamPlatform::facebook: return QStringLiteral("Facebook");
    case StreamPlatform::instagram: return QStringLiteral("Instagram");
    case StreamPlatform::twitch: return QStringLiteral("Twitch");
    case StreamPlatform::custom: return QStringLiteral("Servidor RTMP");
    }
    return QStringLiteral("Servidor RTMP");
}

// YouTube's former plain RTMP ingest, already normalised, with and without scheme.
const QSet<QString> &oldYouTubeUrls()
{
    // Entries must be in the form normalized() produces, lower case and without a trailing slash,
    // or the lookup in StreamDestination::fromJson never matches them.
    static const QSet<QString> urls{QStringLiteral("rtmp://a.rtmp.youtube.com/live2"),
                                    QStringLiteral("a.rtmp.youtube.com/live2")};
    return urls;
}

// A fresh id stands in for a missing or malformed one.
void readId(json::Reader &r, QUuid &id)
{
    // Created before the read, which then replaces it with the stored id. A record that ends up
    // with the fresh id no longer matches what refers to the old one, such as programID for a
    // source or the stream key saved for a destination.
    id = QUuid::createUuid();
    r.read(QStringLiteral("id"), id);
}

} // namespace

// --- VideoSource ------------------------------------------------------------

QJsonObject VideoSource::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuidText(id));
    o.insert(QStringLiteral("name"), name);
    // Stored as a name rather than a number, so reordering the enumerators does not change the
    // meaning of existing files.
    o.insert(QStringLiteral("kind"), json::enumName(kind, videoSourceKindNames()));
    o.insert(QStringLiteral("deviceID"), deviceID);
    return o;
}

VideoSource VideoSource::fromJson(const QJsonObject &object, json::Issues *issues, const QString &context)
{
    json::Reader r(object, context, issues);
    VideoSource s;
    readId(r, s.id);
    r.read(QStringLiteral("name"), s.name);
    r.readEnum(QStringLiteral("kind"), s.kind, videoSourceKindNames());
    r.read(QStringLiteral("deviceID"), s.deviceID);
    return s;
}

// --- AudioChannel -----------------------------------------------------------

QJsonObject AudioChannel::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuidText(id));
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("deviceID"), deviceID);
    // JSON numbers are handled as doubles, which hold whole numbers exactly up to 2^53, so the
    // channel number comes back unchanged.
    o.insert(QStringLiteral("firstChannel"), double(firstChannel));
    o.insert(QStringLiteral("stereo"), stereo);
    o.insert(QStringLiteral("gainDB"), gainDB);
    o.insert(QStringLiteral("muted"), muted);
    o.insert(QStringLiteral("pan"), pan);
    o.insert(QStringLiteral("delayMs"), delayMs);
    o.insert(QStringLiteral("pfl"), pfl);
    return o;
}

AudioChannel AudioChannel::fromJson(const QJsonObject &object, json::Issues *issues, const QString &context)
{
    json::Reader r(object, context, issues);
    AudioChannel c;
    readId(r, c.id);
    r.read(QStringLiteral("name"), c.name);
    r.read(QStringLiteral("deviceID"), c.deviceID);
    r.read(QStringLiteral("firstChannel"), c.firstChannel);
    r.read(QStringLiteral("stereo"), c.stereo);
    r.read(QStringLiteral("gainDB"), c.gainDB);
    r.read(QStringLiteral("muted"), c.muted);
    r.read(QStringLiteral("pan"), c.pan);
    r.read(QStringLiteral("delayMs"), c.delayMs);
    r.read(QStringLiteral("pfl"), c.pfl);
    return c;
}

// --- StreamDestination ------------------------------------------------------

QString StreamDestination::defaultUrl(StreamPlatform platform)
{
    // Instagram and custom have no fixed address here, so the URL starts empty. The trailing slash
    // in Facebook's address is kept as it is: normalized() is applied for comparison, not to
    // stored URLs.
    switch (platform) {
    case StreamPlatform::youtube: return QStringLiteral("rtmps://a.rtmps.youtube.com:443/live2");
    case StreamPlatform::facebook: return QStringLiteral("rtmps://live-api-s.facebook.com:443/rtmp/");
    case StreamPlatform::twitch: return QStringLiteral("rtmp://live.twitch.tv/app");
    case StreamPlatform::instagram:
    case StreamPlatform::custom: return QString();
    }
    return QString();
}

// Builds a newly added destination, switched on. Its name comes from platformName(), so a custom
// one is called "Servidor RTMP", unlike one read from a file without a name.
StreamDestination StreamDestination::make(StreamPlatform platform)
{
    StreamDestination d;
    d.platform = platform;
    d.name = platformName(platform);
    d.url = defaultUrl(platform);
    d.format = platform == StreamPlatform::instagram ? StreamFormat::vertical : StreamFormat::horizontal;
    d.enabled = true;
    return d;
}

QString StreamDestination::normalized(const QString &url)
{
    QString s = url.trimmed().toLower();
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

// The stream key is not among the members written. StreamKeys keeps keys in a separate private
// file under the destination's id, so the settings can be stored without them.
QJsonObject StreamDestination::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("id"), uuidText(id));
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("platform"), json::enumName(platform, streamPlatformNames()));
    o.insert(QStringLiteral("url"), url);
    o.insert(QStringLiteral("format"), json::enumName(format, streamFormatNames()));
    o.insert(QStringLiteral("enabled"), enabled);
    return o;
}

StreamDestination StreamDestination::fromJson(const QJsonObject &object, json::Issues *issues,
                                              const QString &context)
{
    json::Reader r(object, context, issues);
    StreamDestination d;
    readId(r, d.id);
    // The platform must be settled before the rest, because the fallbacks for name, URL and format
    // are all chosen from it. Custom is the fallback since it assumes no particular service.
    d.platform = StreamPlatform::custom;
    r.readEnum(QStringLiteral("platform"), d.platform, streamPlatformNames());
    // A destination read from a file without a name says what it is; the
    // editor's "Servidor RTMP" is only for newly added ones.
    d.name = d.platform == StreamPlatform::custom ? QStringLiteral("Personalizado (RTMP)")
                                                  : platformName(d.platform);
    r.read(QStringLiteral("name"), d.name);
    d.url = defaultUrl(d.platform);
    r.read(QStringLiteral("url"), d.url);
    if (d.platform == StreamPlatform::youtube && oldYouTubeUrls().contains(normalized(d.url)))
        d.url = defaultUrl(StreamPlatform::youtube);
    // Same rule as in make(): Instagram is vertical and the others horizontal, unless the file
    // names a format.
    d.format = d.platform == StreamPlatform::instagram ? StreamFormat::vertical : StreamFormat::horizontal;
    r.readEnum(QStringLiteral("format"), d.format, streamFormatNames());
    d.enabled = true;
    r.read(QStringLiteral("enabled"), d.enabled);
    return d;
}

// --- VerticalSettings -------------------------------------------------------

QJsonObject VerticalSettings::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("width"), double(width));
    o.insert(QStringLiteral("height"), double(height));
    o.insert(QStringLiteral("bgColor"), bgColor.toJson());
    // Without an image the key is left out, so reading the record back finds no path.
    putOptional(o, "bgImagePath", bgImagePath);
    putOptional(o, "overlayImagePath", overlayImagePath);
    o.insert(QStringLiteral("videoY"), videoY);
    o.insert(QStringLiteral("videoScale"), videoScale);
    o.insert(QStringLiteral("videoKbps"), double(videoKbps));
    return o;
}

VerticalSettings VerticalSettings::fromJson(const QJsonObject &object, json::Issues *issues,
                                            const QString &context)
{
    json::Reader r(object, context, issues);
    VerticalSettings v;
    r.read(QStringLiteral("width"), v.width);
    r.read(QStringLiteral("height"), v.height);
    readColor(r, QStringLiteral("bgColor"), v.bgColor);
    r.read(QStringLiteral("bgImagePath"), v.bgImagePath);
    r.read(QStringLiteral("overlayImagePath"), v.overlayImagePath);
    r.read(QStringLiteral("videoY"), v.videoY);
    r.read(QStringLiteral("videoScale"), v.videoScale);
    r.read(QStringLiteral("videoKbps"), v.videoKbps);
    return v;
}

// --- StreamSettings ---------------------------------------------------------

std::vector<VideoSource> StreamSettings::defaultSources()
{
    // A new show starts with one source that needs no device, so program() has something to return
    // from the start.
    VideoSource black;
    black.name = QStringLiteral("Só grafismo");
    black.kind = VideoSourceKind::black;
    return {black};
}

std::vector<AudioChannel> StreamSettings::defaultChannels()
{
    AudioChannel player;
    player.name = QStringLiteral("Mídia do Tavrixel");
    // The "media:" ids name sound made inside the program instead of an audio device.
    player.deviceID = QStringLiteral("media:player");
    AudioChannel jingles;
    jingles.name = QStringLiteral("Vinhetas");
    jingles.deviceID = QStringLiteral("media:vinhetas");
    return {player, jingles};
}

std::vector<StreamDestination> StreamSettings::defaultDestinations()
{
    // Instagram starts switched off because make() has no URL to give it, while YouTube comes with
    // its default address and is enabled.
    StreamDestination instagram = StreamDestination::make(StreamPlatform::instagram);
    instagram.enabled = false;
    return {StreamDestination::make(StreamPlatform::youtube), instagram};
}

// Returns a copy of the source on air, and nullopt only when there are no sources. An unset
// programID, or one whose source has been removed, falls back to the first: with sources A and B
// and programID B the result is B, and once B is gone it is A. programID itself is not changed.
std::optional<VideoSource> StreamSettings::program() const
{
    if (sources.empty())
        return std::nullopt;
    if (programID)
        for (const VideoSource &s : sources)
            if (s.id == *programID)
                return s;
    return sources.front();
}

QJsonObject StreamSettings::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("width"), double(width));
    o.insert(QStringLiteral("height"), double(height));
    o.insert(QStringLiteral("fps"), double(fps));
    o.insert(QStringLiteral("videoKbps"), double(videoKbps));
    o.insert(QStringLiteral("audioKbps"), double(audioKbps));
    o.insert(QStringLiteral("keyframeSeconds"), double(keyframeSeconds));
    o.insert(QStringLiteral("burnGraphics"), burnGraphics);
    o.insert(QStringLiteral("autoReconnect"), autoReconnect);
    // The older on/off switch is written beside the mode, so both forms are in the file; fromJson
    // lets the mode win when it finds both.
    o.insert(QStringLiteral("adaptiveBitrate"), adaptiveBitrate);
    o.insert(QStringLiteral("bitrateMode"), rawName(bitrateMode));
    o.insert(QStringLiteral("sources"), json::toArray(sources));
    o.insert(QStringLiteral("ndiExtraIPs"), ndiExtraIPs);
    putOptional(o, "holyricsVideoSourceID", holyricsVideoSourceID);
    putOptional(o, "programID", programID);
    putOptional(o, "previewID", previewID);
    o.insert(QStringLiteral("transition"), json::enumName(transition, transitionKindNames()));
    o.insert(QStringLiteral("fadeSeconds"), fadeSeconds);
    o.insert(QStringLiteral("channels"), json::toArray(channels));
    o.insert(QStringLiteral("masterDB"), masterDB);
    o.insert(QStringLiteral("masterMuted"), masterMuted);
    o.insert(QStringLiteral("limiterOn"), limiterOn);
    o.insert(QStringLiteral("limiterCeilingDB"), limiterCeilingDB);
    putOptional(o, "monitorDeviceUID", monitorDeviceUID);
    o.insert(QStringLiteral("monitorDB"), monitorDB);
    o.insert(QStringLiteral("vertical"), vertical.toJson());
    o.insert(QStringLiteral("destinations"), json::toArray(destinations));
    putOptional(o, "recordFolder", recordFolder);
    o.insert(QStringLiteral("recordHorizontal"), recordHorizontal);
    o.insert(QStringLiteral("recordVertical"), recordVertical);
    o.insert(QStringLiteral("recordContainer"), rawName(recordContainer));
    return o;
}

StreamSettings StreamSettings::fromJson(const QJsonObject &object, json::Issues *issues, const QString &context)
{
    json::Reader r(object, context, issues);
    StreamSettings s;
    r.read(QStringLiteral("width"), s.width);
    r.read(QStringLiteral("height"), s.height);
    r.read(QStringLiteral("fps"), s.fps);
    r.read(QStringLiteral("videoKbps"), s.videoKbps);
    r.read(QStringLiteral("audioKbps"), s.audioKbps);
    r.read(QStringLiteral("keyframeSeconds"), s.keyframeSeconds);
    r.read(QStringLiteral("burnGraphics"), s.burnGraphics);
    r.read(QStringLiteral("autoReconnect"), s.autoReconnect);
    r.read(QStringLiteral("adaptiveBitrate"), s.adaptiveBitrate);
    // Older files have only the on/off switch; the mode follows from it.
    s.bitrateMode = s.adaptiveBitrate ? BitrateMode::stable : BitrateMode::fixed;
    // Must follow the fallback above, or the switch would override a stored mode. A file with only
    // adaptiveBitrate false gives fixed; one that also holds "auto" gives automatic, and the
    // switch keeps its own stored value.
    r.readEnum(QStringLiteral("bitrateMode"), s.bitrateMode, bitrateModeNames());
    r.readList(QStringLiteral("sources"), s.sources);
    r.read(QStringLiteral("ndiExtraIPs"), s.ndiExtraIPs);
    r.read(QStringLiteral("holyricsVideoSourceID"), s.holyricsVideoSourceID);
    // Not checked against the sources just read. An id that matches none of them is kept, and
    // program() copes with it by taking the first source.
    r.read(QStringLiteral("programID"), s.programID);
    r.read(QStringLiteral("previewID"), s.previewID);
    r.readEnum(QStringLiteral("transition"), s.transition, transitionKindNames());
    r.read(QStringLiteral("fadeSeconds"), s.fadeSeconds);
    // A stored record without channels has none: the two defaults are for new shows.
    s.channels.clear();
    r.readList(QStringLiteral("channels"), s.channels);
    r.read(QStringLiteral("masterDB"), s.masterDB);
    r.read(QStringLiteral("masterMuted"), s.masterMuted);
    r.read(QStringLiteral("limiterOn"), s.limiterOn);
    r.read(QStringLiteral("limiterCeilingDB"), s.limiterCeilingDB);
    r.read(QStringLiteral("monitorDeviceUID"), s.monitorDeviceUID);
    r.read(QStringLiteral("monitorDB"), s.monitorDB);
    r.readObject(QStringLiteral("vertical"), s.vertical);
    // Not cleared first as the channels are, so a record without this key keeps whatever list a
    // new StreamSettings starts with. The same holds for sources.
    r.readList(QStringLiteral("destinations"), s.destinations);
    r.read(QStringLiteral("recordFolder"), s.recordFolder);
    r.read(QStringLiteral("recordHorizontal"), s.recordHorizontal);
    r.read(QStringLiteral("recordVertical"), s.recordVertical);
    r.readEnum(QStringLiteral("recordContainer"), s.recordContainer, recordContainerNames());
    return s;
}

} // namespace tvx
