#pragma once

#include <QString>

#include <optional>

// A device that a programme source or a mixer channel can use, and the keys
// that name an input everywhere (feeds, audio sink, mixer strips, settings).
namespace tvx {

struct CaptureDeviceInfo {
    enum class Kind { video, audio, decklink, ndi };

    QString id;   // the device's source key
    QString name; // shown to the user
    Kind kind = Kind::video;
    int channels = 0; // an audio input's, as the sound server lists it; 0 unknown

    bool operator==(const CaptureDeviceInfo &) const = default;

    // Exactly "video", "audio", "decklink" or "ndi"; anything else is no kind.
    static std::optional<Kind> kindFromRaw(const QString &raw);
    static QString rawName(Kind kind);
};

size_t qHash(const CaptureDeviceInfo &info, size_t seed = 0) noexcept;

// Source keys: a prefix and the name exactly as the driver reports it. The
// fixed ones are made where used: a sound thread may use one while exit
// destroys the static objects.
namespace sourcekey {
inline QString mediaPlayer() { return QStringLiteral("media:player"); }
inline QString jingles() { return QStringLiteral("media:vinhetas"); }
QString deckLink(const QString &inputName);
QString ndi(const QString &sourceName);
} // namespace sourcekey

} // namespace tvx
