/*
 * Checks that the stored parts of a show survive JSON: what toJson writes, fromJson must read back
 * as an equal value, and damaged input must cost as little as possible. Round trips fill a record,
 * send it through both calls and compare whole values. Damage tests start from good JSON,
 * overwrite single keys and build the expected record by hand; where an Issues object is passed
 * in, they also look at what was reported. No state is shared between tests, since the helpers
 * build a new value on each call.
 */
#include <gtest/gtest.h>

#include "core/GlobalStyle.h"
#include "core/LTStyle.h"
#include "core/LowerThird.h"
#include "core/RGBA.h"
#include "core/ScreenSettings.h"
#include "core/ShowEnums.h"

#include <QJsonDocument>
#include <QSet>

using namespace tvx;

namespace {

// Text that fails to parse yields an empty object here without any error, so a typo in a literal
// behaves like "{}" and can make a refusal test pass for the wrong reason.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

// ---- RGBA ----------------------------------------------------------------

TEST(RGBA, NeedsAllFourNumbers)
{
    EXPECT_FALSE(RGBA::fromJson(parse("{}")));
    EXPECT_FALSE(RGBA::fromJson(parse(R"({"r":1,"g":1,"b":1})")));
    // Alpha is present but is text. It is not converted, and the whole colour is refused instead
    // of the one part being filled in.
    EXPECT_FALSE(RGBA::fromJson(parse(R"({"r":1,"g":1,"b":1,"a":"1"})")));
    EXPECT_FALSE(RGBA::fromJson(parse(R"({"r":1,"g":1,"b":1,"a":null})")));
    // The extra key "x" is ignored.
    EXPECT_EQ(RGBA::fromJson(parse(R"({"r":0.5,"g":0.25,"b":0,"a":1,"x":9})")),
              (RGBA{0.5, 0.25, 0, 1}));
}

// Reading does not clamp: -0.5 and 2 come back exactly as written, so code using a colour cannot
// assume parts between 0 and 1.
TEST(RGBA, OutOfRangePartsPassUnchanged)
{
    const RGBA odd{-0.5, 1.5, 2, -1};
    EXPECT_EQ(RGBA::fromJson(odd.toJson()), odd);
}

TEST(RGBA, FromPickerColour)
{
    // An invalid QColor carries black components, so copying them blindly would give black; opaque
    // white is expected instead.
    EXPECT_EQ(RGBA::fromColor(QColor()), (RGBA{1, 1, 1, 1}));
    EXPECT_EQ(RGBA::fromColor(QColor(255, 0, 0)), (RGBA{1, 0, 0, 1}));
    // Hue 0 at full saturation and value is pure red, which shows that the colour is converted
    // from HSV first. QColor keeps 16-bit parts, so 0.5 comes back a few millionths off and needs
    // the tolerance.
    const RGBA fromHsv = RGBA::fromColor(QColor::fromHsvF(0, 1, 1, 0.5f));
    EXPECT_NEAR(fromHsv.r, 1, 1e-4);
    EXPECT_NEAR(fromHsv.g, 0, 1e-4);
    EXPECT_NEAR(fromHsv.a, 0.5, 1e-4);
}

// ---- LowerThird ----------------------------------------------------------

TEST(LowerThird, RoundTripsWithAndWithoutStyle)
{
    LowerThird plain{QUuid::createUuid(), "Ana", "Repórter", std::nullopt};
    // A missing style leaves the key out altogether; it is not written as null.
    EXPECT_FALSE(plain.toJson().contains("styleID"));
    EXPECT_EQ(LowerThird::fromJson(plain.toJson()), plain);

    LowerThird styled = plain;
    styled.styleID = QUuid::createUuid();
    EXPECT_EQ(LowerThird::fromJson(styled.toJson()), styled);

    // QUuid's own text form is lower case, so ids must go through json::uuidString to be stored in
    // capitals.
    const QString id = styled.toJson().value("id").toString();
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(styled.toJson().value("styleID").toString(), json::uuidString(*styled.styleID));
}

TEST(LowerThird, ReadsLowerCaseIds)
{
    const auto item = LowerThird::fromJson(
        parse(R"({"id":"6f1c2a3b-0d4e-4f50-9a6b-7c8d9e0f1a2b","title":"A","subtitle":"B",)"
              R"("styleID":null})"));
    ASSERT_TRUE(item);
    EXPECT_EQ(json::uuidString(item->id), "6F1C2A3B-0D4E-4F50-9A6B-7C8D9E0F1A2B");
    EXPECT_FALSE(item->styleID);
}

// A row is dropped only when neither text is usable. One good string keeps it, the other text
// becomes empty, and a missing or malformed id is replaced.
TEST(LowerThird, KeepsWhateverTextItHas)
{
    struct Case {
        const char *json;
        bool kept;
        const char *title;
        const char *subtitle;
    };
    const Case cases[] = {
        {R"({"title":"Ana","subtitle":"Repórter"})", true, "Ana", "Repórter"},
        {R"({"id":"nope","title":"Ana","subtitle":"Repórter"})", true, "Ana", "Repórter"},
        {R"({"id":"6F1C2A3B-0D4E-4F50-9A6B-7C8D9E0F1A2B","title":"Ana"})", true, "Ana", ""},
        {R"({"subtitle":"Repórter","title":5})", true, "", "Repórter"},
        {R"({"id":"6F1C2A3B-0D4E-4F50-9A6B-7C8D9E0F1A2B"})", false, "", ""},
        {R"({"title":null,"subtitle":[]})", false, "", ""},
    };
    for (const auto &c : cases) {
        json::Issues issues;
        const auto item = LowerThird::fromJson(parse(c.json), &issues);
        // Stops the test on a mismatch, because the lines below dereference the item.
        ASSERT_EQ(item.has_value(), c.kept) << c.json;
        if (!c.kept)
            continue;
        EXPECT_EQ(item->title, QString::fromUtf8(c.title)) << c.json;
        EXPECT_EQ(item->subtitle, QString::fromUtf8(c.subtitle)) << c.json;
        EXPECT_FALSE(item->id.isNull()) << c.json;
    }
}

// ---- LTStyle -------------------------------------------------------------

namespace {

// The colours differ from one another, so a reader that took one from another's key would fail the
// comparison. The id stays as LTStyle() made it, so callers keep one copy and compare against
// that.
LTStyle unusualStyle()
{
    LTStyle s;
    s.name = "Vinheta";
    s.template_ = LTTemplate::tags;
    s.motion = LTAnimation::slideUp;
    s.titleFont = "AvenirNext-Heavy";
    s.subtitleFont = "AvenirNext-Regular";
    s.titleSize = 51.5;
    s.subtitleSize = 27;
    s.uppercaseTitle = true;
    s.uppercaseSubtitle = true;
    s.barColor = {0.1, 0.2, 0.3, 0.4};
    s.accentColor = {0.5, 0.6, 0.7, 0.8};
    s.titleColor = {0.9, 0.8, 0.7, 0.6};
    s.subBarColor = {0.15, 0.25, 0.35, 0.45};
    s.subtitleColor = {0.55, 0.65, 0.75, 0.85};
    s.heightFactor = 1.9;
    s.paddingX = 22;
    // Zero must survive as a real value and not be taken for a missing one.
    s.accentWidth = 0;
    s.cornerRadius = 14;
    s.minWidth = 500;
    s.shadow = true;
    s.x = 0.1;
    s.y = 0.9;
    s.showLogo = true;
    s.logoPath = "/tmp/logo.png";
    s.logoBgColor = {0, 0, 0, 0.5};
    return s;
}

} // namespace

TEST(LTStyle, EveryFieldRoundTrips)
{
    const LTStyle s = unusualStyle();
    // The 25 fields set in unusualStyle plus the id. A new stored field has to raise this count
    // and be set there too, or its default would round-trip unnoticed.
    EXPECT_EQ(s.toJson().size(), 26);
    EXPECT_EQ(LTStyle::fromJson(s.toJson()), s);
    EXPECT_EQ(s.toJson().value("template").toString(), "tags");
}

TEST(LTStyle, EmptyObjectIsTheDefaultWithANewId)
{
    json::Issues issues;
    LTStyle read = LTStyle::fromJson(QJsonObject(), &issues);
    // Absent keys are normal and are not reported; only present but unusable values are.
    EXPECT_TRUE(issues.empty());
    LTStyle expected;
    EXPECT_NE(read.id, expected.id);
    EXPECT_FALSE(read.id.isNull());
    expected.id = read.id;
    EXPECT_EQ(read, expected);
    EXPECT_FALSE(expected.toJson().contains("logoPath"));
}

TEST(LTStyle, ABadValueFallsBackAloneAndKeepsTheRest)
{
    struct Case {
        const char *key;
        QJsonValue bad;
    };
    const Case cases[] = {
        {"template", "Classic"},
        {"motion", 3},
        {"barColor", QJsonObject{{"r", 1}, {"g", 1}, {"b", 1}}},
        {"titleSize", "46"},
        {"shadow", 1},
        {"id", "not-a-uuid"},
        {"logoPath", false},
    };
    // Starting from unusual values lets a fallback to the default be told apart from the original
    // being kept.
    const LTStyle original = unusualStyle();
    const LTStyle defaults;
    for (const auto &c : cases) {
        QJsonObject o = original.toJson();
        o.insert(c.key, c.bad);
        json::Issues issues;
        const LTStyle read = LTStyle::fromJson(o, &issues);
        EXPECT_FALSE(issues.empty()) << c.key;
        QJsonObject expected = original.toJson();
        // The default JSON shows what a bad value turns into. An unset logoPath is not written, so
        // for that key the expected result is no key at all.
        if (defaults.toJson().contains(c.key))
            expected.insert(c.key, defaults.toJson().value(c.key));
        else
            expected.remove(c.key);
        QJsonObject got = read.toJson();
        // A bad id is replaced by a fresh one that cannot be predicted, so it is only checked to
        // differ and then taken out of both sides.
        if (QLatin1String(c.key) == "id") {
            EXPECT_NE(read.id, original.id);
            expected.remove("id");
            got.remove("id");
        }
        EXPECT_EQ(got, expected) << c.key;
    }
}

TEST(LTStyle, NullKeepsTheDefault)
{
    const LTStyle read = LTStyle::fromJson(parse(R"({"motion":null,"template":"band"})"));
    EXPECT_EQ(read.motion, LTAnimation::wipe);
    EXPECT_EQ(read.template_, LTTemplate::band);
}

TEST(LTStyle, FivePresetsByName)
{
    const auto presets = LTStyle::presets();
    ASSERT_EQ(presets.size(), 5u);
    EXPECT_EQ(LTStyle::presetNames(),
              (QStringList{"Clássico", "Caixa moderna", "Minimalista", "Faixa", "Etiquetas"}));

    // Each preset is `LTStyle()` with the fields below changed.
    struct Changed {
        LTTemplate layout;
        LTAnimation motion;
        bool uppercaseTitle;
        RGBA bar, accent, subtitle;
        double accentWidth, cornerRadius;
        bool shadow;
    };
    // Rows follow the order of presetNames, as the loop pairs them by index.
    const Changed table[] = {
        {LTTemplate::classic, LTAnimation::wipe, false, {0.04, 0.12, 0.3, 0.94},
         {0.96, 0.55, 0.06, 1}, {0.08, 0.1, 0.16, 1}, 12, 0, false},
        {LTTemplate::box, LTAnimation::slideLeft, false, {0.07, 0.07, 0.09, 0.92},
         {0.86, 0.1, 0.16, 1}, {0.82, 0.82, 0.86, 1}, 6, 10, false},
        {LTTemplate::minimal, LTAnimation::fade, false, {0.04, 0.12, 0.3, 0.94},
         {1, 0.8, 0.1, 1}, {1, 1, 1, 0.88}, 6, 0, true},
        {LTTemplate::band, LTAnimation::wipe, true, {0.02, 0.24, 0.56, 0.93}, {1, 0.8, 0.1, 1},
         {1, 1, 1, 0.85}, 6, 0, false},
        {LTTemplate::tags, LTAnimation::pop, false, {0.8, 0.08, 0.12, 1}, {1, 1, 1, 1},
         {0.08, 0.1, 0.16, 1}, 0, 6, false},
    };
    for (int i = 0; i < 5; ++i) {
        LTStyle expected;
        // Ids are generated, so the preset's own is copied before comparing. Everything else is
        // compared whole, so a preset that changes a field outside the table fails.
        expected.id = presets[i].id;
        expected.name = LTStyle::presetNames()[i];
        expected.template_ = table[i].layout;
        expected.motion = table[i].motion;
        expected.uppercaseTitle = table[i].uppercaseTitle;
        expected.barColor = table[i].bar;
        expected.accentColor = table[i].accent;
        expected.subtitleColor = table[i].subtitle;
        expected.accentWidth = table[i].accentWidth;
        expected.cornerRadius = table[i].cornerRadius;
        expected.shadow = table[i].shadow;
        EXPECT_EQ(presets[i], expected) << i;
    }
}

TEST(LTStyle, PresetsAreBuiltAnewWithNewIds)
{
    const auto first = LTStyle::presets();
    const auto second = LTStyle::presets();
    QSet<QUuid> ids;
    for (int i = 0; i < 5; ++i) {
        ids << first[i].id << second[i].id;
        LTStyle same = second[i];
        same.id = first[i].id;
        EXPECT_EQ(same, first[i]);
    }
    // Two calls of five presets must give ten distinct ids; a repeated one would collapse in the
    // set. A preset therefore cannot be recognised by id across calls.
    EXPECT_EQ(ids.size(), 10);
}

// ---- GlobalStyle and ScreenSettings --------------------------------------

TEST(GlobalStyle, DefaultsRoundTripAndBadKeys)
{
    EXPECT_EQ(GlobalStyle::fromJson(QJsonObject()), GlobalStyle());

    GlobalStyle g;
    g.crawlFont = "A";
    g.crawlLabelFont = "B";
    g.crawlSize = 40;
    g.crawlBarColor = {0.1, 0.1, 0.1, 0.1};
    g.crawlTextColor = {0.2, 0.2, 0.2, 0.2};
    g.crawlLabel = "";
    g.crawlLabelColor = {0.3, 0.3, 0.3, 0.3};
    g.crawlAtTop = true;
    g.clockFont = "C";
    g.clockSize = 20;
    g.clockBarColor = {0.4, 0.4, 0.4, 0.4};
    g.clockTextColor = {0.5, 0.5, 0.5, 0.5};
    g.clockCorner = Corner::bottomRight;
    g.clockShowDate = true;
    g.clockRadius = 0;
    g.logoHeight = 0.2;
    g.logoOpacity = 0.5;
    g.logoCorner = Corner::bottomLeft;
    g.margin = 0.03;
    EXPECT_EQ(g.toJson().size(), 19);
    EXPECT_EQ(GlobalStyle::fromJson(g.toJson()), g);

    QJsonObject o = g.toJson();
    o.insert("clockCorner", "TopLeft");
    // QJsonValue() is JSON null, so margin returns to its default 0.06 instead of keeping 0.03.
    o.insert("margin", QJsonValue());
    GlobalStyle expected = g;
    expected.clockCorner = Corner::topLeft;
    expected.margin = 0.06;
    EXPECT_EQ(GlobalStyle::fromJson(o), expected);
}

TEST(ScreenSettings, DefaultsRoundTripAndBadKeys)
{
    EXPECT_EQ(ScreenSettings::fromJson(QJsonObject()), ScreenSettings());
    EXPECT_FALSE(ScreenSettings().toJson().contains("fillScreenName"));
    EXPECT_FALSE(ScreenSettings().toJson().contains("keyScreenName"));

    ScreenSettings s;
    s.content = ScreenContent::multiview;
    s.mode = ScreenMode::fillKey;
    s.fillScreenName = "HDMI-1";
    s.keyScreenName = "HDMI-2";
    s.background = {0, 1, 0, 1};
    s.width = 1280;
    s.height = 720;
    s.fps = 29.97;
    s.opaqueArt = false;
    // Both screen names are set here; unset ones are left out, so a default record writes seven
    // keys.
    EXPECT_EQ(s.toJson().size(), 9);
    EXPECT_EQ(ScreenSettings::fromJson(s.toJson()), s);

    QJsonObject o = s.toJson();
    // 1280.5 is not whole and 1e12 does not fit a 32-bit integer. Neither is rounded or clamped:
    // each dimension takes its own default, giving 1920 and 1080.
    o.insert("width", 1280.5);
    o.insert("height", 1e12);
    o.insert("mode", "solid ");
    ScreenSettings expected = s;
    expected.width = 1920;
    expected.height = 1080;
    expected.mode = ScreenMode::solid;
    json::Issues issues;
    EXPECT_EQ(ScreenSettings::fromJson(o, &issues), expected);
    // The count proves the trailing space in "solid " was rejected: the default mode is also
    // solid, so a reader that trimmed it would give the same record but only two reasons.
    EXPECT_EQ(issues.reasons.size(), 3);
}

// ---- Enumerations --------------------------------------------------------

TEST(ShowEnums, StoredValuesInDeclaredOrder)
{
    // The sample only carries the enumeration's type; its value is not used.
    auto names = [](auto sample) {
        QStringList list;
        for (auto value : allCases<decltype(sample)>())
            list << storedValue(value);
        return list;
    };
    EXPECT_EQ(names(LTTemplate{}), (QStringList{"classic", "box", "minimal", "band", "tags"}));
    EXPECT_EQ(names(LTAnimation{}), (QStringList{"wipe", "slideLeft", "slideUp", "fade", "pop"}));
    EXPECT_EQ(names(Corner{}), (QStringList{"topLeft", "topRight", "bottomLeft", "bottomRight"}));
    EXPECT_EQ(names(PreviewMode{}), (QStringList{"Composto", "Fill", "Key"}));
    EXPECT_EQ(names(ScreenContent{}), (QStringList{"graphics", "program", "multiview"}));
    EXPECT_EQ(names(ScreenMode{}), (QStringList{"fillKey", "solid"}));

    EXPECT_EQ(enumFromStoredValue<LTAnimation>("slideUp"), LTAnimation::slideUp);
    // Matching is case-sensitive, so respelling a stored name makes existing JSON fall back to the
    // default.
    EXPECT_FALSE(enumFromStoredValue<LTAnimation>("SlideUp"));
    // KeyMode is stored as a number, and one outside the known values gives an empty result
    // instead of being cast.
    EXPECT_EQ(keyModeFromStoredValue(2), KeyMode::fillOnly);
    EXPECT_FALSE(keyModeFromStoredValue(3));
}
