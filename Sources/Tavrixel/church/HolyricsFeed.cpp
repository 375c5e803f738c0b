/*
 * Turns a Holyrics reply, already parsed into a JSON object, into the text and title the lyrics
 * layer shows, and supplies the request body and the refusal message. interpret branches on the
 * presentation's type: songs and other texts go through currentSlideText, which finds the slide,
 * reads it with slideText and strips its markup with cleanText, while verses show a passage from
 * the caller's lookup or the bare reference. The functions share no changing state, so they need
 * no order of calls. A value of the wrong type reads as missing instead of raising an error.
 */
#include "church/HolyricsFeed.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cmath>

namespace tvx::holyrics {

namespace {

// The match is exact and case-sensitive, so callers lower-case the type first.
bool oneOf(const QString &value, std::initializer_list<const char *> names)
{
    for (const char *n : names) {
        if (value == QString::fromUtf8(n))
            return true;
    }
    return false;
}

bool isBlankSlide(const QString &slideType)
{
    return oneOf(slideType, {"blank", "black", "black_screen", "wallpaper", "final", "final_slide", "empty"});
}

// Reduces the spellings of songs and verses to one name each. Other types pass through unchanged,
// so that interpret can still test them with isMedia.
QString family(const QString &type)
{
    if (oneOf(type, {"song", "music", "musica", "música"}))
        return QStringLiteral("song");
    if (oneOf(type, {"verse", "bible", "biblia", "bíblia"}))
        return QStringLiteral("verse");
    return type;
}

bool isMedia(const QString &type)
{
    return oneOf(type, {"image", "video", "audio", "file", "global_media", "wallpaper", "countdown", "countdown_cp",
                        "uri"});
}

QString text(const QJsonObject &o, const char *key)
{
    // A missing key gives an undefined value, which is not a string either, so both cases end as
    // empty text.
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// A reply's number as a slide number: finite and well inside the int range
// before it is ever converted.
std::optional<qint64> wholeNumber(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    constexpr double limit = 2147483647.0;
    // Checked before the cast, since converting a double outside the integer's range is undefined
    // behaviour. The fraction is then dropped toward zero: 2.9 gives 2.
    if (!std::isfinite(d) || d < -limit || d > limit)
        return std::nullopt;
    return qint64(std::trunc(d));
}

QString trimmedAll(const QString &s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    auto blank = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; };
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

} // namespace

QByteArray requestBody() { return QByteArrayLiteral("{\"include_slides\":true}"); }

QString cleanText(const QString &input)
{
    static const QRegularExpression &tag = *new QRegularExpression(QStringLiteral("<[^>]+>"));
    QString s = input;
    // Only the three spellings of the break count: "<br>", "<br/>", "<br />".
    static const QRegularExpression &exactBreak =
        *new QRegularExpression(QStringLiteral("<br(?:/| /)?>"), QRegularExpression::CaseInsensitiveOption);
    // Breaks go first, because the tag pattern matches them too and would join the two lines.
    s.replace(exactBreak, QStringLiteral("\n"));
    s.replace(tag, QString());
    // Entities are replaced after the tags are gone, so an escaped "&lt;b&gt;" stays on screen as
    // "<b>" instead of being removed as a tag.
    s.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    // Must come last: "&amp;lt;" ends as "&lt;", while an earlier replacement would turn it into
    // "<".
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return trimmedAll(s);
}

QString slideText(const std::optional<QJsonObject> &slide)
{
    if (!slide)
        return {};
    for (const char *key : {"text", "content", "slide_text", "plain_text"}) {
        const QString t = text(*slide, key);
        if (!t.isEmpty())
            return t;
    }
    return {};
}

std::optional<qint64> slideNumber(const QJsonObject &p)
{
    const QJsonValue number = p.value(QLatin1String("slide_number"));
    // A numeric slide_number decides alone: when it is out of range the result is none, and
    // slide_index is not tried.
    if (number.isDouble())
        return wholeNumber(number);
    const QJsonValue index = p.value(QLatin1String("slide_index"));
    if (index.isDouble()) {
        const std::optional<qint64> i = wholeNumber(index);
        // The index counts from 0 and the result from 1, so index 0 gives slide 1. The 64-bit type
        // leaves room for the addition at the top of the int range.
        return i ? std::optional<qint64>(*i + 1) : std::nullopt;
    }
    // With neither field numeric the result is 0, which is below the first position, so only a
    // slide that itself carries number 0 can match it.
    return 0;
}

QString currentSlideText(const QJsonObject &p)
{
    const QString slideType = p.value(QLatin1String("slide_type")).isString()
                                  ? p.value(QLatin1String("slide_type")).toString().toLower()
                                  : QStringLiteral("default");
    if (isBlankSlide(slideType))
        return {};
    const QJsonValue slides = p.value(QLatin1String("slides"));
    // An empty array counts as no list, and the single-slide fields further down are read instead.
    if (slides.isArray() && !slides.toArray().isEmpty()) {
        const QJsonArray list = slides.toArray();
        const std::optional<qint64> n = slideNumber(p);
        if (!n)
            return {};
        // A slide's own number wins over its place in the list: with slides numbered 1, 2 and 5, a
        // current number of 5 finds the third one. The first match ends the search even when it
        // has no text.
        for (const QJsonValue &s : list) {
            const QJsonValue number = s.toObject().value(QLatin1String("number"));
            if (s.isObject() && number.isDouble() && number.toDouble() == double(*n))
                return cleanText(slideText(s.toObject()));
        }
        // No slide carries the number, so it is taken as a position from 1: in a list of three, 3
        // reads index 2. The bounds test must precede at().
        if (*n >= 1 && *n <= list.size() && list.at(*n - 1).isObject())
            return cleanText(slideText(list.at(*n - 1).toObject()));
        return {};
    }
    const QJsonValue slide = p.value(QLatin1String("slide"));
    if (slide.isObject())
        return cleanText(slideText(slide.toObject()));
    return cleanText(p.value(QLatin1String("text")).isString() ? text(p, "text") : text(p, "slide_text"));
}

HolyricsPresentation interpret(const std::optional<QJsonObject> &presentation, const HolyricsSettings &settings,
                               bool verseNumbers, const PassageLookup &lookup)
{
    HolyricsPresentation out;
    if (!presentation)
        return out;
    const QJsonObject &p = *presentation;
    const QString type = text(p, "type").toLower();
    const QString name = p.value(QLatin1String("name")).isString() ? text(p, "name") : text(p, "title");
    const QString slideType = p.value(QLatin1String("slide_type")).isString()
                                  ? text(p, "slide_type").toLower()
                                  : QStringLiteral("default");
    out.type = family(type);
    out.title = name;
    QString verseTitle;
    if (out.type == QLatin1String("song")) {
        out.text = settings.showSongs ? currentSlideText(p) : QString();
    } else if (out.type == QLatin1String("verse")) {
        if (!isBlankSlide(slideType) && !name.isEmpty()) {
            // Calling an empty std::function throws, so the lookup is tested first. Without a
            // passage the reference itself may be shown, under its own switch.
            const std::optional<Bible::Passage> passage =
                settings.verseFromBible && lookup ? lookup(name) : std::nullopt;
            if (passage) {
                out.text = passage->joined(verseNumbers);
                out.now.isVerse = true;
                verseTitle = passage->reference;
            } else if (settings.showVerseReference) {
                out.text = name;
                out.now.isReference = true;
            }
        }
    } else if (!isMedia(out.type)) {
        // Media types leave the text empty. A type that matches none of the lists, an empty one
        // included, is handled as plain text.
        out.text = settings.showTexts ? currentSlideText(p) : QString();
    }
    out.now.text = out.text;
    // A song keeps its title even when showSongs is off and its text is empty. A bare verse
    // reference gets no title, as it is already the text.
    out.now.title = out.now.isVerse ? verseTitle : out.type == QLatin1String("song") ? name : QString();
    return out;
}

QString rawText(const QByteArray &body)
{
    // The cut is made in bytes before decoding, so a huge body costs no more than rawLimit bytes
    // of work.
    QStringDecoder utf8(QStringDecoder::Utf8);
    return utf8(body.left(rawLimit));
}

QString refusal(int code, const std::optional<QJsonObject> &reply)
{
    QString reason = QStringLiteral("HTTP ") + QString::number(code);
    if (reply && reply->contains(QLatin1String("error"))) {
        const QJsonValue e = reply->value(QLatin1String("error"));
        if (e.isString()) {
            reason = e.toString();
        } else if (e.isObject()) {
            reason = QString::fromUtf8(QJsonDocument(e.toObject()).toJson(QJsonDocument::Compact));
        } else if (e.isArray()) {
            reason = QString::fromUtf8(QJsonDocument(e.toArray()).toJson(QJsonDocument::Compact));
        } else {
            // QJsonDocument holds only an object or an array at its top, so a plain value is
            // wrapped in an array and the brackets are cut off: 42 becomes "[42]", then "42".
            reason = QJsonDocument(QJsonArray{e}).toJson(QJsonDocument::Compact).mid(1).chopped(1);
        }
    } else if (code == 401 || code == 403) {
        reason = QStringLiteral("token sem permissão");
    }
    return QStringLiteral("Holyrics recusou: ") + reason;
}

} // namespace tvx::holyrics
