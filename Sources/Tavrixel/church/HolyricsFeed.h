#pragma once

#include "church/Bible.h"
#include "church/ChurchSettings.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

namespace tvx {

// What the lyrics layer is to show now.
struct LyricsNow {
    QString text;   // empty: nothing to show
    QString title;  // song name, or the reference of a local passage
    bool isReference = false;
    bool isVerse = false;
    bool operator==(const LyricsNow &) const = default;
};

// Holyrics' current presentation turned into what the layer shows.
struct HolyricsPresentation {
    QString type;   // family name: "song", "verse", or the lower-cased type
    QString title;  // the presentation's name
    QString text;   // what the layer shows after the show switches
    LyricsNow now;
};

// Reads Holyrics' replies. Holyrics runs on another computer, so every value
// is checked before use: a wrong type or an absurd number means "nothing".
namespace holyrics {

inline constexpr int rawLimit = 4000;  // bytes kept for the diagnostic box

using PassageLookup = std::function<std::optional<Bible::Passage>(const QString &reference)>;

// The request body, exactly as sent.
QByteArray requestBody();

// "<br>" to line breaks, tags removed, the six entities replaced, trimmed.
QString cleanText(const QString &text);
// The first non-empty text of "text", "content", "slide_text", "plain_text".
QString slideText(const std::optional<QJsonObject> &slide);
// The slide number a presentation points at; none when the reply's number is
// not finite or out of any sensible range ("no slide").
std::optional<qint64> slideNumber(const QJsonObject &presentation);
// The text of the current slide (blank slide types give none).
QString currentSlideText(const QJsonObject &presentation);
// The presentation ("data" object, or none) read with the show switches.
HolyricsPresentation interpret(const std::optional<QJsonObject> &presentation, const HolyricsSettings &settings,
                               bool verseNumbers, const PassageLookup &lookup);
// The first 4000 bytes of a reply as text, a cut character replaced.
QString rawText(const QByteArray &body);

// The status line of a reply that was not "ok".
QString refusal(int code, const std::optional<QJsonObject> &reply);

} // namespace holyrics
} // namespace tvx
