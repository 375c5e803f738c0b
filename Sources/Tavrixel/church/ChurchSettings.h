/*
 * Defines the church settings as plain records built on one pattern: members with defaults, a
 * fields() table that ties a JSON key to each member, and thin functions that compare, write and
 * read through that table. ChurchSettings nests the other records, directly or in lists, so one
 * call on it reaches the whole tree. Few rules are enforced by the records themselves; limits on
 * ports, times and blank text are applied by the methods that use the values. A new member
 * therefore needs a default and a table entry, and a check wherever its value is used.
 */
#pragma once

#include "core/FieldTable.h"
#include "core/Json.h"
#include "core/RGBA.h"
#include "core/ShowEnums.h"
#include "graphics/Placement.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

// The church side's whole configuration, saved as "church" of the state file
// and of projects. Every record reads tolerantly: a bad value costs only
// that value, a bad list element only that element, each with a reason.
namespace tvx {

// The records choose their defaults by name, not by position, so the first enumerator has no
// special role here. Each enum has a spelling table in ChurchSettings.cpp that must grow along
// with it.
enum class LyricsPosition { bottom, center, top };
enum class LyricsBox { glass, band, shadow };
enum class CountdownMode { duration, untilTime };
enum class OfferingQRSource { pix, image, none };
enum class PixKeyType { cnpj, cpf, phone, email, random };
enum class OfferingLayout { card, side, fullscreen };

// These specializations have to be declared before anything would instantiate the general template
// for the same enum, so they stand ahead of the records whose tables use the enums.
template <> const EnumNames<LyricsPosition> &enumNames<LyricsPosition>();
template <> const EnumNames<LyricsBox> &enumNames<LyricsBox>();
template <> const EnumNames<CountdownMode> &enumNames<CountdownMode>();
template <> const EnumNames<OfferingQRSource> &enumNames<OfferingQRSource>();
template <> const EnumNames<PixKeyType> &enumNames<PixKeyType>();
template <> const EnumNames<OfferingLayout> &enumNames<OfferingLayout>();

// The look shared by every church graphic.
struct ChurchTheme {
    // Fonts are held by name only; nothing in this record checks that such a font is installed.
    QString font = QStringLiteral("AvenirNext-DemiBold");
    QString boldFont = QStringLiteral("AvenirNext-Bold");
    RGBA textColor{1, 1, 1, 1};
    RGBA accentColor{0.98, 0.78, 0.36, 1};
    // The only default colour whose last component is below 1.
    RGBA panelColor{0.05, 0.06, 0.11, 0.62};

    // The key is the name in saved files, so renaming a member is harmless while changing its key
    // makes older files lose that value to the default. The using-directive looks up namespaces
    // only, so this function's own name does not get in its way.
    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{
            field("font", &ChurchTheme::font),
            field("boldFont", &ChurchTheme::boldFont),
            field("textColor", &ChurchTheme::textColor),
            field("accentColor", &ChurchTheme::accentColor),
            field("panelColor", &ChurchTheme::panelColor)};
    }
    // Equality goes through the table, so a member left out of fields() would not count as a
    // difference.
    bool operator==(const ChurchTheme &other) const { return tvx::fields::equal(*this, other); }
    QJsonObject toJson() const { return tvx::fields::write(*this); }
    // Both extra arguments are passed on to the field reader as the place being read. The default
    // context is the record's path inside the whole configuration, for callers that read it by
    // itself.
    static ChurchTheme fromJson(const QJsonObject &o, json::Issues *issues = nullptr,
                       const QString &context = QStringLiteral("igreja.theme"));
};

// How lyrics are laid out. takeChurchLook() copies this record whole, so a member added here
// reaches the graphics without a change there.
struct LyricsStyle {
    LyricsPosition position = LyricsPosition::bottom;
    LyricsBox box = LyricsBox::glass;
    double fontSize = 50;   // design canvas
    // A share rather than a pixel count, so it holds at any output size: on a frame 1920 wide,
    // 0.84 leaves about 1613 for the text.
    double maxWidth = 0.84; // fraction of the width
    double margin = 0.06;   // fraction, from the frame edge
    bool uppercase = false;
    bool showTitle = true;

    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{
            field("position", &LyricsStyle::position),
            field("box", &LyricsStyle::box),
            field("fontSize", &LyricsStyle::fontSize),
            field("maxWidth", &LyricsStyle::maxWidth),
            field("margin", &LyricsStyle::margin),
            field("uppercase", &LyricsStyle::uppercase),
            field("showTitle", &LyricsStyle::showTitle)};
    }
    bool operator==(const LyricsStyle &other) const { return tvx::fields::equal(*this, other); }
    QJsonObject toJson() const { return tvx::fields::write(*this); }
    static LyricsStyle fromJson(const QJsonObject &o, json::Issues *issues = nullptr,
                       const QString &context = QStringLiteral("igreja.lyrics"));
};

// The connection to the Holyrics API server.
struct HolyricsSettings {
    // The loopback address, so the default expects Holyrics to run on the same machine.
    QString host = QStringLiteral("127.0.0.1");
    // A plain int that can hold an unusable number; url() accepts 0 to 65535 and gives no address
    // for the rest.
    int port = 8091;
    QString token;
    // At 0.4 this comes to two and a half polls a second.
    double interval = 0.4;  // seconds between polls
    bool enabled = false;   // polling starts by itself at start-up
    bool showSongs = true;
    bool showTexts = true;
    bool showVerseReference = true;
    bool verseFromBible = true;

    // http://host:port/api/<action>?token=<token>, host and token trimmed of
    // spaces and tabs; none for an empty host or parts that form no address.
    std::optional<QUrl> url(const QString &action) const;

    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{
            field("host", &HolyricsSettings::host),
            field("port", &HolyricsSettings::port),
            field("token", &HolyricsSettings::token),
            field("interval", &HolyricsSettings::interval),
            field("enabled", &HolyricsSettings::enabled),
            field("showSongs", &HolyricsSettings::showSongs),
            field("showTexts", &HolyricsSettings::showTexts),
            field("showVerseReference", &HolyricsSettings::showVerseReference),
            field("verseFromBible", &HolyricsSettings::verseFromBible)};
    }
    bool operator==(const HolyricsSettings &other) const { return tvx::fields::equal(*this, other); }
    QJsonObject toJson() const { return tvx::fields::write(*this); }
    static HolyricsSettings fromJson(const QJsonObject &o, json::Issues *issues = nullptr,
                       const QString &context = QStringLiteral("igreja.holyrics"));
};

// The captured web page.
struct WebSourceSettings {
    // Together with the height this is the size of the page itself; where it sits in the picture
    // is a separate matter, held in placement.
    int width = 1920;   // page size in pixels
    int height = 1080;
    Placement placement;
    QString url;
    bool transparent = true;
    double fps = 15;
    double zoom = 1;
    QString css;
    double scrollSpeed = 0;  // points per second; 0 = no scrolling
    bool scrollLoop = true;

    // The order here differs from the declarations above. That does no harm, since each entry
    // names its member by pointer rather than by position.
    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{
            field("url", &WebSourceSettings::url),
            field("width", &WebSourceSettings::width),
            field("height", &WebSourceSettings::height),
            field("placement", &WebSourceSettings::placement),
            field("transparent", &WebSourceSettings::transparent),
            field("fps", &WebSourceSettings::fps),
            field("zoom", &WebSourceSettings::zoom),
            field("css", &WebSourceSettings::css),
            field("scrollSpeed", &WebSourceSettings::scrollSpeed),
            field("scrollLoop", &WebSourceSettings::scrollLoop)};
    }
    bool operator==(const WebSourceSettings &other) const { return tvx::fields::equal(*this, other); }
    QJsonObject toJson() const { return tvx::fields::write(*this); }
    static WebSourceSettings fromJson(const QJsonObject &o, json::Issues *issues = nullptr,
                       const QString &context = QStringLiteral("igreja.web"));
};

// One verse card.
struct Verse {
    // Every newly built verse gets its own id, so two cards with the same reference and text can
    // still be told apart. Copying a verse copies the id with it; a duplicate meant to be a
    // separate card needs a new one.
    QUuid id = QUuid::createUuid();
    QString reference;
    QString text;

    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{
            field("id", &Verse::id),
            field("reference", &Verse::reference),
            field("text", &Verse::text)};
    }
    bool operator==(const Verse &other) const { return tvx::fields::equal(*this, other); }
    QJsonObject toJson() const { return tvx::fields::write(*this); }
    static Verse fromJson(const QJsonObject &o, json::Issues *issues = nullptr,
                       const QString &context = QStringLiteral("igreja.verses"));
};

// One card of the rotating announcements.
struct Announcement {
    // Made afresh for each new card and kept by copies, as with Verse.
    QUuid id = QUuid::createUuid();
    QString title;
    QString body;
    // No value means no picture was set, which is a different state from an empty path.
    std::optional<QString> imagePath;

    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{
            field("id", &Announcement::id),
            field("title", &Announcement::title),
            field("body", &Announcement::body),
            field("imagePath", &Announcement::imagePath)};
    }
    bool operator==(const Announcement &other) const { return tvx::fields::equal(*this, other); }
    QJsonObject toJson() const { return tvx::fields::write(*this); }
    static Announcement fromJson(const QJsonObject &o, json::Issues *issues = nullptr,
                       const QString &context = QStringLiteral("igreja.announcements"));
};

// Holds the settings of both countdown modes side by side: endDate() uses minutes and seconds in
// one and targetTime in the other, so switching the mode back and forth loses neither.
struct CountdownSettings {
    CountdownMode mode = CountdownMode::duration;
    // Added to seconds as one total, by default 5 * 60 + 0 = 300 s. Neither number has to stay
    // within a clock's range.
    int minutes = 5;
    int seconds = 0;
    // Free text, read only when endDate() is called. A colon, a dot or a small "h" separates the
    // numbers, so "19:30", "19.30" and "19h30" are the same time.
    QString targetTime = QStringLiteral("19:00");
    QString title = QStringLiteral("O CULTO COMEÇA EM");
    QString endText = QStringLiteral("BEM-VINDOS");
    bool fullscreen = false;
    std::optional<QString> bgImagePath;
    Placement placement{0.5, 0.86, 1};
    bool hideAtEnd = false;

    // When the countdown reaches zero, counted from `from`: a duration from
    // then, or the next `targetTime` of the day in `zone` (today while it is
    // at most 60 s past). A time it cannot read gives `from`.
    QDateTime endDate(const QDateTime &from, const QTimeZone &zone = QTimeZone::systemTimeZone()) const;

    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{
            field("mode", &CountdownSettings::mode),
            field("minutes", &CountdownSettings::minutes),
            field("seconds", &CountdownSettings::seconds),
            field("targetTime", &CountdownSettings::targetTime),
            field("title", &CountdownSettings::title),
            field("endText", &CountdownSettings::endText),
            field("fullscreen", &CountdownSettings::fullscreen),
            field("bgImagePath", &CountdownSettings::bgImagePath),
            field("placement", &CountdownSettings::placement),
            field("hideAtEnd", &CountdownSettings::hideAtEnd)};
    }
    bool operator==(const CountdownSettings &other) const { return tvx::fields::equal(*this, other); }
    QJsonObject toJson() const { return tvx::fields::write(*this); }
    static CountdownSettings fromJson(const QJsonObject &o, json::Issues *issues = nullptr,
                       const QString &context = QStringLiteral("igreja.countdown"));
};

// What the offering card says and how the gift can be paid. takeChurchLook() does not copy it, so
// a change here does not reach the graphics by that route.
struct OfferingSettings {
    QString title = QStringLiteral("DÍZIMOS E OFERTAS");
    // Two adjacent literals that the compiler joins into one string; the space that ends the first
    // keeps the words apart.
    QString message = QStringLiteral(
        "Cada um contribua segundo propôs no seu coração; não com tristeza, ou por necessidade; "
        "porque Deus ama ao que dá com alegria. — 2 Coríntios 9:7");
    OfferingQRSource qrSource = OfferingQRSource::pix;
    std::optional<QString> qrImagePath;
    PixKeyType pixKeyType = PixKeyType::cnpj;
    // Kept as typed. infoLines() trims spaces and tabs at both ends and shows no PIX line if
    // nothing is left.
    QString pixKey;
    // Like the city, amount and description below, this has no part in infoLines(), whose PIX line
    // is made of the key and its kind alone.
    QString pixName;
    QString pixCity;
    double pixAmount = 0;  // reais; 0 lets the payer type the amount
    QString pixDescription;
    // Governs only the text line with the key in infoLines(); the QR code has its own choice in
    // qrSource.
    bool showPixKey = true;
    QString bank;
    QString agency;
    QString account;
    QString holder;
    QString document;
    OfferingLayout layout = OfferingLayout::card;
    Placement placement{0.5, 0.78, 1};
    std::optional<QString> bgImagePath;

    // The bank-detail lines of the card as (label, value), each only when it
    // has content: the PIX key, the bank, the holder.
    std::vector<std::pair<QString, QString>> infoLines() const;

    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{
            field("title", &OfferingSettings::title),
            field("message", &OfferingSettings::message),
            field("qrSource", &OfferingSettings::qrSource),
            field("qrImagePath", &OfferingSettings::qrImagePath),
            field("pixKeyType", &OfferingSettings::pixKeyType),
            field("pixKey", &OfferingSettings::pixKey),
            field("pixName", &OfferingSettings::pixName),
            field("pixCity", &OfferingSettings::pixCity),
            field("pixAmount", &OfferingSettings::pixAmount),
            field("pixDescription", &OfferingSettings::pixDescription),
            field("showPixKey", &OfferingSettings::showPixKey),
            field("bank", &OfferingSettings::bank),
            field("agency", &OfferingSettings::agency),
            field("account", &OfferingSettings::account),
            field("holder", &OfferingSettings::holder),
            field("document", &OfferingSettings::document),
            field("layout", &OfferingSettings::layout),
            field("placement", &OfferingSettings::placement),
            field("bgImagePath", &OfferingSettings::bgImagePath)};
    }
    bool operator==(const OfferingSettings &other) const { return tvx::fields::equal(*this, other); }
    QJsonObject toJson() const { return tvx::fields::write(*this); }
    static OfferingSettings fromJson(const QJsonObject &o, json::Issues *issues = nullptr,
                       const QString &context = QStringLiteral("igreja.offering"));
};

// The root record. takeChurchLook() copies the theme, lyrics, web, countdown and announcement
// settings and the verse placement member by member, so a new member that the drawing needs has to
// be added there as well as to fields().
struct ChurchSettings {
    ChurchTheme theme;
    HolyricsSettings holyrics;
    LyricsStyle lyrics;
    WebSourceSettings web;
    // A fresh record starts with one sample card rather than an empty list. Since the sample gets
    // a new id each time, two default-built records hold different verse ids and should not be
    // expected to compare equal.
    std::vector<Verse> verses = {sampleVerse()};
    Placement versePlacement{0.5, 0.8, 1};
    CountdownSettings countdown;
    std::vector<Announcement> announcements = {sampleAnnouncement()};
    // Seconds, held as a double so that fractions are possible.
    double announceSeconds = 8;
    Placement announcePlacement{0.5, 0.8, 1};
    OfferingSettings offering;
    QString bibleFile;  // a file of the Bibles folder; empty = the built-in Bible
    bool verseNumbers = true;

    // The sample cards of a fresh show, each with a new id.
    static Verse sampleVerse();
    static Announcement sampleAnnouncement();

    // The nested records and lists are entries like any other, which is what lets a single call on
    // this record handle the whole configuration.
    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{
            field("theme", &ChurchSettings::theme),
            field("holyrics", &ChurchSettings::holyrics),
            field("lyrics", &ChurchSettings::lyrics),
            field("web", &ChurchSettings::web),
            field("verses", &ChurchSettings::verses),
            field("versePlacement", &ChurchSettings::versePlacement),
            field("countdown", &ChurchSettings::countdown),
            field("announcements", &ChurchSettings::announcements),
            field("announceSeconds", &ChurchSettings::announceSeconds),
            field("announcePlacement", &ChurchSettings::announcePlacement),
            field("offering", &ChurchSettings::offering),
            field("bibleFile", &ChurchSettings::bibleFile),
            field("verseNumbers", &ChurchSettings::verseNumbers)};
    }
    bool operator==(const ChurchSettings &other) const { return tvx::fields::equal(*this, other); }
    QJsonObject toJson() const { return tvx::fields::write(*this); }
    static ChurchSettings fromJson(const QJsonObject &o, json::Issues *issues = nullptr,
                       const QString &context = QStringLiteral("igreja"));
};

// Declared in the namespace of the record so that Qt's hashed containers find it by
// argument-dependent lookup. Records that compare equal must hash equal, so both have to rest on
// the same fields.
size_t qHash(const ChurchSettings &settings, size_t seed = 0) noexcept;

} // namespace tvx
