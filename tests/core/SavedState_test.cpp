/*
 * Writes a SavedState as JSON, reads it back and compares, covering defaults for missing keys, bad
 * values replaced one at a time and texts refused with a reason. unusualState() supplies a show
 * unlike the default; expectSameState() compares it ids included, while comparable() leaves out
 * the ids that default shows make anew. SavedState::decode() is the reading under test, and
 * decodedWhole() reads the same bytes without lifting long texts out, so that the two can be held
 * against each other. What a reading does not accept is gathered in a json::Issues.
 */
#include <gtest/gtest.h>

#include "core/LongTexts.h"
#include "core/show/SavedState.h"
#include "support/MegabyteShow.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <limits>

using namespace tvx;

namespace {

// The parse error is not looked at, and a text that does not parse gives an empty object. Use it
// only for texts known to hold a JSON object.
QJsonObject parse(const QByteArray &text)
{
    return QJsonDocument::fromJson(text).object();
}

// Ids of the samples and presets are new in every default state.
QJsonValue withoutIds(QJsonValue value)
{
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue &e : value.toArray())
            out.append(withoutIds(e));
        return out;
    }
    // Only the object's own id goes. Ids of objects nested inside it stay, and so do references
    // such as a rundown item's styleID.
    if (value.isObject()) {
        QJsonObject o = value.toObject();
        o.remove("id");
        return o;
    }
    return value;
}

// Gives the state as JSON without the ids in those lists whose default entries get new ones, so
// two default shows come out equal. A new list of that kind has to be added here, or comparisons
// with defaults will fail on every run.
QJsonObject comparable(const SavedState &s)
{
    QJsonObject o = s.toJson();
    o.insert("rundown", withoutIds(o.value("rundown")));
    o.insert("styles", withoutIds(o.value("styles")));
    // toObject() returns a copy, so each section is changed apart and then put back with insert();
    // without that the ids would still be in the result.
    QJsonObject church = o.value("church").toObject();
    church.insert("verses", withoutIds(church.value("verses")));
    church.insert("announcements", withoutIds(church.value("announcements")));
    o.insert("church", church);
    QJsonObject stream = o.value("stream").toObject();
    // A list the section lacks reads as Undefined, and inserting Undefined into a QJsonObject
    // removes the key, so no empty list is made up.
    for (const char *list : {"sources", "channels", "destinations"})
        stream.insert(list, withoutIds(stream.value(list)));
    o.insert("stream", stream);
    QJsonObject match = o.value("match").toObject();
    for (const char *list : {"stats", "officials", "crew"})
        match.insert(list, withoutIds(match.value(list)));
    o.insert("match", match);
    return o;
}

// A state in which every key differs from `SavedState()`.
SavedState unusualState()
{
    SavedState s;
    // The two items cover both forms of the optional style id, set and unset, and an empty title
    // that must not be taken for a missing one.
    s.rundown = {LowerThird{QUuid::createUuid(), "Ana", "Repórter", QUuid::createUuid()},
                 LowerThird{QUuid::createUuid(), "", "Só subtítulo", std::nullopt}};
    LTStyle style;
    style.name = "Próprio";
    style.template_ = LTTemplate::band;
    style.logoPath = "/show/logo.png";
    s.styles = {style};
    // Every call makes new ids, so a test that compares ids must keep one state and not call this
    // function twice.
    s.defaultStyleID = style.id;
    s.global.crawlLabel = "URGENTE";
    s.global.logoCorner = Corner::bottomLeft;
    s.crawlText = "Outra mensagem";
    s.crawlSpeed = 90.5;
    s.logoPath = "/show/marca.png";
    s.clockSeconds = true;
    s.transition = 0.25;
    s.autoOut = 8;
    s.autoAdvance = false;
    s.premultiplied = false;
    s.keyMode = KeyMode::fillOnly;
    s.lastDeviceName = "DeckLink Mini Monitor";
    // 4,294,967,295, the largest value the field holds. It does not fit a signed 32-bit number, so
    // a detour through int would show.
    s.lastModeID = std::numeric_limits<quint32>::max();
    s.screen.mode = ScreenMode::fillKey;
    s.screen.keyScreenName = "HDMI-2";
    s.linkedSheetPath = "/show/roteiro.xlsx";
    s.match.home.name = "Azul";
    s.match.homeScore = 3;
    // The media section is kept as raw JSON, so a key that nobody knows has to come back too.
    s.media = parse(R"({"volume":0.8,"unknownLater":true})");
    s.church.bibleFile = "nt.json";
    s.church.holyrics.port = 9000;
    // An emptied verse list must be read back as empty and not filled with the samples again,
    // unlike the styles, where an empty list brings the presets back.
    s.church.verses.clear();
    s.stream.fps = 25;
    // pop_back() needs the default show to have at least one channel, as it is undefined on an
    // empty vector.
    s.stream.channels.pop_back();
    return s;
}

// Compares field by field, so a failure names the field at fault. The 21 comparisons match the 21
// keys counted in EveryKeyRoundTripsCompactAndPretty; a new field must be added here, or its loss
// goes unnoticed.
void expectSameState(const SavedState &read, const SavedState &written)
{
    EXPECT_EQ(read.rundown, written.rundown);
    EXPECT_EQ(read.styles, written.styles);
    EXPECT_EQ(read.defaultStyleID, written.defaultStyleID);
    EXPECT_EQ(read.global, written.global);
    EXPECT_EQ(read.crawlText, written.crawlText);
    EXPECT_EQ(read.crawlSpeed, written.crawlSpeed);
    EXPECT_EQ(read.logoPath, written.logoPath);
    EXPECT_EQ(read.clockSeconds, written.clockSeconds);
    EXPECT_EQ(read.transition, written.transition);
    EXPECT_EQ(read.autoOut, written.autoOut);
    EXPECT_EQ(read.autoAdvance, written.autoAdvance);
    EXPECT_EQ(read.premultiplied, written.premultiplied);
    EXPECT_EQ(read.keyMode, written.keyMode);
    EXPECT_EQ(read.lastDeviceName, written.lastDeviceName);
    EXPECT_EQ(read.lastModeID, written.lastModeID);
    EXPECT_EQ(read.screen, written.screen);
    EXPECT_EQ(read.linkedSheetPath, written.linkedSheetPath);
    EXPECT_EQ(read.match, written.match);
    EXPECT_EQ(read.media, written.media);
    EXPECT_EQ(read.church, written.church);
    EXPECT_EQ(read.stream, written.stream);
}

// The reading before long texts were lifted out: the reference.
std::optional<SavedState> decodedWhole(const QByteArray &bytes, json::Issues *issues)
{
    // Parses the text in one piece and hands it to the same fromJson(). The messages have to match
    // those of decode() word for word, because the tests compare the reasons as strings: a change
    // of wording there must be made here as well.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) {
        issues->add(QStringLiteral("estado: o texto não é JSON válido (%1, posição %2)")
                        .arg(error.errorString())
                        .arg(error.offset));
        return std::nullopt;
    }
    if (!doc.isObject()) {
        issues->add(QStringLiteral("estado: o documento não é um objeto JSON"));
        return std::nullopt;
    }
    return SavedState::fromJson(doc.object(), issues);
}

// Searched for in the reasons and in what is written again. The search can only find a leak while
// this is the very text that stands in for a lifted one.
const char *const kMarker = "@tvx-long-text:";

// A literal as another program writes it: every character beyond ASCII and
// every control as a \u escape, surrogate pairs as two, and "/" escaped.
QByteArray escapedLiteral(const QString &text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\' || c == u'/')
            out += QByteArray("\\") + c.toLatin1();
        else if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1();
        else
            out += c.toLatin1();
    }
    return out + '"';
}

// Lets Qt write the text as the single element of an array and cuts off the brackets: for the text
// a, the five bytes ["a"] leave "a" with its quotes. The result is exactly what Qt writes for that
// text inside a larger document.
QByteArray qtLiteral(const QString &text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

// A missing key is no fault: an empty object gives the complete default show and not a single
// reason.
TEST(SavedState, EmptyDocumentIsTheDefaultShow)
{
    json::Issues issues;
    const auto read = SavedState::decode("{}", &issues);
    ASSERT_TRUE(read);
    EXPECT_TRUE(issues.empty()) << issues.reasons.join("\n").toStdString();
    const SavedState fresh;
    EXPECT_EQ(comparable(*read), comparable(fresh));

    ASSERT_EQ(read->rundown.size(), 3u);
    EXPECT_EQ(read->rundown[0].subtitle, "Repórter");
    EXPECT_EQ(read->rundown[1].subtitle, "Secretário de Cultura");
    EXPECT_EQ(read->rundown[2].title, "AO VIVO");
    ASSERT_EQ(read->styles.size(), 5u);
    EXPECT_EQ(read->styles[0].name, "Clássico");
    // The two shows are equal under comparable(), yet their samples and presets have ids of their
    // own, so ids must not be used to recognise a default entry.
    EXPECT_NE(read->rundown[0].id, fresh.rundown[0].id);
    EXPECT_NE(read->styles[0].id, fresh.styles[0].id);
    EXPECT_EQ(read->keyMode, KeyMode::external);
    EXPECT_FALSE(read->lastModeID);
}

TEST(SavedState, EveryKeyRoundTripsCompactAndPretty)
{
    const SavedState written = unusualState();
    // Empty optionals are not written, so 21 keys prove that unusualState() sets every one of
    // them. A key left out there would make the round trip pass without testing it.
    EXPECT_EQ(written.toJson().size(), 21);
    for (const QByteArray &bytes : {written.encodeCompact(), written.encodePretty()}) {
        json::Issues issues;
        const auto read = SavedState::decode(bytes, &issues);
        ASSERT_TRUE(read);
        EXPECT_TRUE(issues.empty()) << issues.reasons.join("\n").toStdString();
        expectSameState(*read, written);
    }
}

TEST(SavedState, WrittenFormsAndTheirKeyOrder)
{
    const SavedState s = unusualState();
    const QByteArray compact = s.encodeCompact();
    const QByteArray pretty = s.encodePretty();
    EXPECT_FALSE(compact.contains('\n'));
    EXPECT_TRUE(pretty.contains('\n'));
    EXPECT_TRUE(compact.contains(json::uuidString(*s.defaultStyleID).toUtf8()));
    // The number must be written out in full digits; an exponent form or a negative value would
    // mean it had passed through another type.
    EXPECT_TRUE(compact.contains("\"lastModeID\":4294967295"));

    // Top-level keys of the pretty form appear in sorted order.
    QStringList keys;
    // Keys of the outermost object are indented by four spaces, nested ones by more. In a line
    // starting with    "crawlText" the name begins at position 5 and its closing quote is at 14,
    // so mid() takes 14 - 5 = 9 characters.
    for (const QByteArray &line : pretty.split('\n'))
        if (line.startsWith("    \"") && !line.startsWith("     "))
            keys << QString::fromUtf8(line.mid(5, line.indexOf('"', 5) - 5));
    ASSERT_EQ(keys.size(), 21);
    QStringList sorted = keys;
    sorted.sort();
    EXPECT_EQ(keys, sorted);
}

TEST(SavedState, PrettyFormIsQtsIndentedLayout)
{
    // Quotes, backslashes, brackets, commas and colons inside a text must not be taken for
    // structure, or indents and line breaks would land in the wrong place. The crawl text ends in
    // a backslash, so its escaped form stands right before the closing quote, which must still end
    // the text.
    SavedState tricky = unusualState();
    tricky.crawlText = "Aspas \" barra \\ chaves {} [] vírgula, dois-pontos: \n\t fim \\";
    tricky.rundown.push_back(LowerThird{QUuid::createUuid(), "\\\"", "{\"a\":[1,2]}", std::nullopt});
    tricky.match.competition = "Aspas \" chaves {} [] ×";
    tricky.match.events.push_back(MatchEvent{});
    // The comparison is byte for byte, so any difference from Qt in spacing, key order or number
    // form fails, also for empty lists and objects.
    for (const SavedState &s : {SavedState(), unusualState(), tricky})
        EXPECT_EQ(s.encodePretty(), QJsonDocument(s.toJson()).toJson(QJsonDocument::Indented));
}

TEST(SavedState, EmptyOptionalsAreLeftOut)
{
    const QJsonObject o = SavedState().toJson();
    for (const char *key : {"defaultStyleID", "logoPath", "lastDeviceName", "lastModeID",
                            "linkedSheetPath"})
        EXPECT_FALSE(o.contains(key)) << key;
    // The five optionals above are missing from the 21 keys, which leaves 16.
    EXPECT_EQ(o.size(), 16);

    // An explicit null reads like a missing key, so files that spell out their empty values are
    // understood too.
    const auto withNull = SavedState::decode(R"({"logoPath":null,"lastModeID":null})");
    ASSERT_TRUE(withNull);
    EXPECT_FALSE(withNull->logoPath);
    EXPECT_FALSE(withNull->lastModeID);
}

TEST(SavedState, ABadValueInOneKeyKeepsEveryOtherKey)
{
    struct Case {
        const char *key;
        QJsonValue bad;
    };
    // Some values have the wrong JSON type, others the right type but no valid meaning. keyMode is
    // stored as a whole number of which 2 is fillOnly, so 3, -1 and 1.5 name no mode, and
    // 4294967296 is one more than lastModeID can hold.
    const Case cases[] = {
        {"rundown", "x"},
        {"styles", 5},
        {"defaultStyleID", "not-a-uuid"},
        {"global", QJsonArray{1}},
        {"crawlText", 3},
        {"crawlSpeed", "fast"},
        {"logoPath", false},
        {"clockSeconds", "yes"},
        {"transition", "0.5"},
        {"autoOut", QJsonObject{}},
        {"autoAdvance", 1},
        {"premultiplied", "true"},
        {"keyMode", 3},
        {"keyMode", "external"},
        {"keyMode", 1.5},
        {"keyMode", -1},
        {"lastDeviceName", 7},
        {"lastModeID", -1},
        {"lastModeID", 4294967296.0},
        {"lastModeID", 1.5},
        {"lastModeID", "1"},
        {"screen", "x"},
        {"linkedSheetPath", QJsonArray{}},
        {"match", 5},
        {"media", "x"},
        {"church", QJsonArray{}},
        {"stream", 5},
    };
    // The document starts from a show unlike the default, so a neighbouring key that was wrongly
    // reset would stand out.
    const SavedState original = unusualState();
    const QJsonObject defaults = comparable(SavedState());
    for (const auto &c : cases) {
        QJsonObject doc = original.toJson();
        doc.insert(c.key, c.bad);
        json::Issues issues;
        const auto read = SavedState::decode(QJsonDocument(doc).toJson(), &issues);
        ASSERT_TRUE(read) << c.key;
        EXPECT_FALSE(issues.empty()) << c.key;

        // The spoilt key is expected at its default, and an optional, which has none, is expected
        // to be absent: crawlSpeed "fast" gives 140, lastModeID -1 gives no key. The rest must
        // equal the original.
        QJsonObject expected = comparable(original);
        if (defaults.contains(c.key))
            expected.insert(c.key, defaults.value(c.key));
        else
            expected.remove(c.key);
        EXPECT_EQ(comparable(*read), expected) << c.key;
    }
}

TEST(SavedState, ABadListElementIsDroppedAlone)
{
    const QByteArray doc = R"({
        "rundown": [
            {"id": "6F1C2A3B-0D4E-4F50-9A6B-7C8D9E0F1A2B", "title": "Ana", "subtitle": "Repórter"},
            {"id": "6F1C2A3B-0D4E-4F50-9A6B-7C8D9E0F1A2C"},
            null,
            "texto",
            {"title": "Bruno"},
            {"title": "Carla", "subtitle": "Apresentadora", "styleID": "ruim"}
        ],
        "styles": [
            7,
            {"name": "Só nome", "template": "nenhum", "barColor": {"r": 1}},
            {"name": "Segundo", "motion": "pop"}
        ],
        "crawlSpeed": 55
    })";
    json::Issues issues;
    const auto read = SavedState::decode(doc, &issues);
    ASSERT_TRUE(read);
    // Six elements go in and three remain: the object without a title, the null and the plain text
    // are dropped. A missing subtitle becomes empty, and a bad style id costs Carla only her
    // style.
    ASSERT_EQ(read->rundown.size(), 3u);
    EXPECT_EQ(read->rundown[0].title, "Ana");
    EXPECT_EQ(json::uuidString(read->rundown[0].id), "6F1C2A3B-0D4E-4F50-9A6B-7C8D9E0F1A2B");
    EXPECT_EQ(read->rundown[1].title, "Bruno");
    EXPECT_EQ(read->rundown[1].subtitle, "");
    EXPECT_EQ(read->rundown[2].title, "Carla");
    EXPECT_FALSE(read->rundown[2].styleID);

    ASSERT_EQ(read->styles.size(), 2u);
    EXPECT_EQ(read->styles[0].name, "Só nome");
    // A faulty field inside a style falls back by itself. An unknown template becomes classic, and
    // a colour with only one component is replaced as a whole instead of being filled up.
    EXPECT_EQ(read->styles[0].template_, LTTemplate::classic);
    EXPECT_EQ(read->styles[0].barColor, LTStyle().barColor);
    EXPECT_EQ(read->styles[1].motion, LTAnimation::pop);
    EXPECT_EQ(read->crawlSpeed, 55);
    // Seven things are wrong: a missing title, a null, a text in place of an object, a bad style
    // id, a number among the styles, an unknown template and an incomplete colour. It is a lower
    // bound, as one fault may give more than one reason.
    EXPECT_GE(issues.reasons.size(), 7);
}

// Ids are read only in the form the files hold them; any other form (braces
// included, which Qt's own reading takes) is reported and replaced, as a
// rundown item's and an official's bad ids are.
TEST(SavedState, IdsInAnyOtherFormAreReportedAndReplaced)
{
    const QString id = "21782D66-7F92-49E5-B6D9-D2BD62D69E14";
    struct Case {
        QString text;
        bool valid;
    };
    // Letter case is the one freedom allowed. Braces, parentheses, missing hyphens and a trailing
    // space are refused although the digits are right.
    const Case cases[] = {
        {id, true},
        {id.toLower(), true},
        {"{" + id + "}", false},
        {"(" + id + ")", false},
        {QString(id).remove('-'), false},
        {id + " ", false},
        {"x", false},
    };
    for (const auto &c : cases) {
        const QJsonObject item{{"id", c.text}, {"title", "Ana"}, {"subtitle", "Repórter"}};
        const QJsonObject official{{"id", c.text}, {"role", "Árbitro"}, {"name", "Rita"}};
        const QJsonObject doc{{"rundown", QJsonArray{item}},
                              {"match", QJsonObject{{"officials", QJsonArray{official}}}}};
        json::Issues issues;
        const auto read = SavedState::decode(QJsonDocument(doc).toJson(), &issues);
        ASSERT_TRUE(read) << c.text.toStdString();
        ASSERT_EQ(read->rundown.size(), 1u);
        ASSERT_EQ(read->match.officials.size(), 1u);
        const QString all = issues.reasons.join('\n');
        const QUuid itemId = read->rundown[0].id;
        const QUuid officialId = read->match.officials[0].id;
        if (c.valid) {
            EXPECT_TRUE(issues.empty()) << all.toStdString();
            // uuidString() writes capitals, so the lower-case id comes back equal to the
            // upper-case one as well.
            EXPECT_EQ(json::uuidString(itemId), id);
            EXPECT_EQ(json::uuidString(officialId), id);
            continue;
        }
        // Two reasons, one for the rundown item and one for the official, and each must say where
        // its bad id was found.
        EXPECT_EQ(all.count("identificador inválido"), 2) << c.text.toStdString() << " → " << all.toStdString();
        EXPECT_TRUE(all.contains("estado.rundown[0].id")) << all.toStdString();
        EXPECT_TRUE(all.contains("officials[0].id")) << all.toStdString();
        // Inside this loop read is one of the ids and hides the decoded state of the same name.
        // The new id must also differ from the one in braces, so the digits are not quietly taken
        // over.
        for (const QUuid &read : {itemId, officialId}) {
            EXPECT_FALSE(read.isNull());
            EXPECT_TRUE(json::uuidString(read) != id) << c.text.toStdString();
        }
        EXPECT_EQ(read->match.officials[0].name, "Rita");
    }
}

TEST(SavedState, EmptyListsAndEdgeValues)
{
    // Empty lists are treated differently: a rundown may be empty, but an empty style list brings
    // back the five presets, so there is always a style to draw with. The unknown version key is
    // ignored and not written again.
    const auto read = SavedState::decode(
        R"({"styles":[],"rundown":[],"keyMode":2,"lastModeID":4294967295,"version":3})");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->rundown.empty());
    ASSERT_EQ(read->styles.size(), 5u);
    EXPECT_EQ(read->styles[4].name, "Etiquetas");
    EXPECT_EQ(read->keyMode, KeyMode::fillOnly);
    EXPECT_EQ(read->lastModeID, 4294967295u);
    EXPECT_FALSE(read->toJson().contains("version"));

    // Every style dropped: the presets again, never an empty list.
    const auto allBad = SavedState::decode(R"({"styles":[1,"x",null]})");
    ASSERT_TRUE(allBad);
    EXPECT_EQ(allBad->styles.size(), 5u);
}

TEST(SavedState, DomainSectionsSurviveAReadAndAWrite)
{
    const QByteArray doc = R"({
        "match": {"home": {"name": "Azul", "newerField": [1, 2, {"deep": null}]}, "x": "y"},
        "media": {"volume": 0.5, "fromANewerVersion": {"a": true}},
        "church": {"bibleFile": "nt.json", "zzz": 1e-7},
        "stream": {"bitrate": 4500, "outputs": [{"url": "rtmp://127.0.0.1/live", "later": 1}]},
        "somethingElse": 1
    })";
    const QJsonObject original = parse(doc);
    const auto first = SavedState::decode(doc);
    ASSERT_TRUE(first);
    // Reads the document, writes it compact, reads that, writes it pretty and reads again, so a
    // loss in either form would show in the third state.
    const auto second = SavedState::decode(first->encodeCompact());
    ASSERT_TRUE(second);
    const auto third = SavedState::decode(second->encodePretty());
    ASSERT_TRUE(third);
    // Media are compared as whole JSON because the section is kept as read, unknown keys included.
    // Church and match become typed records, so zzz and x are gone after the first reading.
    EXPECT_EQ(third->toJson().value("media"), original.value("media"));
    // The church settings and the match are records of their own: known keys survive.
    EXPECT_EQ(third->church.bibleFile, "nt.json");
    EXPECT_FALSE(third->toJson().value("church").toObject().contains("zzz"));
    EXPECT_EQ(third->match.home.name, "Azul");
    EXPECT_FALSE(third->toJson().value("match").toObject().contains("x"));
}

TEST(SavedState, UnreadableDocumentsAreRefusedWithAReason)
{
    // Broken, empty and cut-off texts stand beside ones whose outermost value is not an object.
    // Each must return nothing and also leave a reason, so that a caller has something to report.
    for (const QByteArray &text : {QByteArray("not json"), QByteArray("[1,2]"), QByteArray("5"),
                                   QByteArray(""), QByteArray("{\"rundown\": [")}) {
        json::Issues issues;
        EXPECT_FALSE(SavedState::decode(text, &issues)) << text.constData();
        EXPECT_FALSE(issues.empty()) << text.constData();
    }
}

TEST(SavedState, NonFiniteNumbersNeverBreakTheFile)
{
    SavedState s = unusualState();
    // JSON has no form for NaN or infinity, so whatever is written in their place must still parse
    // and read back as the default: 140 for the speed, 0.5 for the transition. One bad component
    // returns the whole bar colour to its default, while the style's name and autoOut stay.
    s.crawlSpeed = std::numeric_limits<double>::quiet_NaN();
    s.transition = std::numeric_limits<double>::infinity();
    s.styles[0].barColor.a = -std::numeric_limits<double>::infinity();
    for (const QByteArray &bytes : {s.encodeCompact(), s.encodePretty()}) {
        json::Issues issues;
        const auto read = SavedState::decode(bytes, &issues);
        ASSERT_TRUE(read) << bytes.left(200).constData();
        EXPECT_EQ(read->crawlSpeed, 140);
        EXPECT_EQ(read->transition, 0.5);
        EXPECT_EQ(read->styles[0].barColor, LTStyle().barColor);
        EXPECT_EQ(read->styles[0].name, "Próprio");
        EXPECT_EQ(read->autoOut, 8);
    }
}

// Qt's parser refuses a number that overflows a double for the whole text, so
// such a file is unreadable (and the state file keeps it aside), never half read.
TEST(SavedState, OverflowingNumbersInTheTextRefuseTheText)
{
    json::Issues issues;
    EXPECT_FALSE(SavedState::decode(R"({"crawlSpeed":1e999})", &issues));
    // Exactly one reason, about the text as a whole: no key was looked at after the parser gave
    // up.
    ASSERT_EQ(issues.reasons.size(), 1);
    EXPECT_TRUE(issues.reasons[0].contains("JSON")) << issues.reasons[0].toStdString();
}

// Megabyte texts of every kind come back whole, in the state file's form, the
// project's and as another program escapes them, and through the lifted path.
TEST(SavedState, MegabyteTextsOfEveryKindComeBackWhole)
{
    SavedState written;
    test::fillWithMegabytes(written);
    // Characters beyond the 16-bit range are four bytes in UTF-8 and a surrogate pair in QString,
    // so a cut in the wrong place would break them.
    written.rundown.front().title = test::megabyteOf(QStringLiteral("festa 🎉 e 😀 no 𝄞"));
    written.rundown.front().subtitle =
        test::megabyteOf(QStringLiteral("aspas \" barra \\ / controle \x01\x1f\t\r fim"));
    written.crawlText = test::megabyteOf(QStringLiteral("Atenção: São João é €5 ☺ 😀"));
    QByteArray escaped = written.encodeCompact();
    // Swaps only the crawl text's literal for the escaped one; the other texts keep Qt's form, so
    // this document mixes both.
    escaped.replace(qtLiteral(written.crawlText), escapedLiteral(written.crawlText));
    // Proves that the replacement found its target. Otherwise the third form would equal the first
    // and the escapes would go untested.
    ASSERT_TRUE(escaped.contains("\\ud83d\\ude00"));

    for (const QByteArray &bytes : {written.encodeCompact(), written.encodePretty(), escaped}) {
        json::Issues issues;
        const auto read = SavedState::decode(bytes, &issues);
        ASSERT_TRUE(read);
        EXPECT_TRUE(issues.empty()) << issues.reasons.join("\n").toStdString();
        expectSameState(*read, written);
    }
    // Every text was lifted and taken back: the whole reading was not needed.
    LongTexts texts(escaped);
    // What is left for the parser stays below 200,000 bytes although the texts run to megabytes,
    // so they really were taken out.
    EXPECT_LT(texts.document().size(), 200000);
    {
        // The Reading has to be alive while fromJson() runs, as that is when the lifted texts are
        // fetched. The state itself is thrown away; only whether every text was asked for counts.
        const LongTexts::Reading reading(texts);
        SavedState::fromJson(parse(texts.document()));
    }
    EXPECT_TRUE(texts.allTaken());
}

// Wherever lifting must give way, the result is exactly the whole reading's:
// the same show, the same reasons, the same error and position.
TEST(SavedState, WhereLiftingGivesWayTheResultIsTheWholeReadings)
{
    const QByteArray big(70000, 'b');
    QJsonObject base = SavedState().toJson();
    base.insert("crawlText", QString(100000, u'a'));  // lifted in every case
    // Puts a placeholder in the first title and then replaces it, quotes included, with raw bytes.
    // Invalid UTF-8 or a faulty escape could not be given to Qt as a QString and still reach the
    // document unchanged. The nested copies are put back from the inside out.
    const auto withTitle = [&](const QByteArray &literal) {
        QJsonObject o = base;
        QJsonArray rundown = o.value("rundown").toArray();
        QJsonObject first = rundown[0].toObject();
        first.insert("title", "@T@");
        rundown[0] = first;
        o.insert("rundown", rundown);
        return QJsonDocument(o).toJson(QJsonDocument::Compact).replace("\"@T@\"", literal);
    };
    // For the cases that are well-formed JSON with a long text in an unexpected place, so Qt can
    // write the document itself.
    const auto with = [&](const QString &key, const QJsonValue &value) {
        QJsonObject o = base;
        o.insert(key, value);
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    };
    const QByteArray whole = QJsonDocument(base).toJson(QJsonDocument::Compact);
    // The last two rows are cut short: one lacks the final three bytes, the other ends 80,000
    // bytes into the 100,000 letters of the crawl text, so its literal never closes.
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"invalid UTF-8 in a long text", withTitle('"' + big + "\xFF\xFE" + '"')},
        {"a lone surrogate escape", withTitle('"' + big + "\\ud800" + '"')},
        {"an escape Qt reads leniently", withTitle('"' + big + "\\a" + '"')},
        {"a long text under an unknown key", with("zzz", QString(big))},
        {"a long text as a key", with(QString(big), 1)},
        {"a long text where a name is expected", with("global", QJsonObject{{"logoCorner", QString(big)}})},
        {"a long text where a number is expected", with("crawlSpeed", QString(big))},
        {"a long text in a section kept as read", with("media", QJsonObject{{"nota", QString(big)}})},
        {"a long text as an element not an object", with("rundown", QJsonArray{QString(big)})},
        {"a long text in a refused element", with("rundown", QJsonArray{QJsonObject{{"outro", QString(big)}}})},
        {"a file cut short", whole.left(whole.size() - 3)},
        {"a file cut inside a long text", whole.left(whole.indexOf(QByteArray(100, 'a')) + 80000)},
    };
    for (const auto &c : cases) {
        json::Issues issues, wholeIssues;
        const auto read = SavedState::decode(c.bytes, &issues);
        const auto expected = decodedWhole(c.bytes, &wholeIssues);
        ASSERT_EQ(read.has_value(), expected.has_value()) << c.what;
        // The reasons include the parser's error position, which must count in the full text and
        // not in the shortened one left after lifting.
        EXPECT_EQ(issues.reasons, wholeIssues.reasons) << c.what;
        EXPECT_FALSE(issues.reasons.join("").contains(kMarker)) << c.what;
        // Both readings refused the text and their reasons are already compared, so there is no
        // state left to look at.
        if (!read)
            continue;
        // Ids are left out because an entry read without a valid one gets a new id in each of the
        // two readings.
        EXPECT_EQ(comparable(*read), comparable(*expected)) << c.what;
        EXPECT_FALSE(read->encodeCompact().contains(kMarker)) << c.what;
    }
}
