// A saved state written by an earlier build, with every stored setting of
// the show away from its default: a key that a reader misses or a writer
// renames shows up as a changed byte.
#include "core/show/SavedState.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace tvx;

namespace {

QByteArray fixture()
{
    QFile f(test::sourceDir() + "/tests/core/fixtures/estado-completo.json");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return f.readAll();
}

// Sets the value at a dotted path ("stream.sources.1"); an undefined value
// removes the key or the list element.
QJsonValue setAt(const QJsonValue &node, QStringList path, const QJsonValue &value)
{
    const QString head = path.takeFirst();
    if (node.isArray()) {
        QJsonArray array = node.toArray();
        const int i = head.toInt();
        if (path.isEmpty() && value.isUndefined())
            array.removeAt(i);
        else
            array[i] = path.isEmpty() ? value : setAt(array[i], path, value);
        return array;
    }
    QJsonObject object = node.toObject();
    if (path.isEmpty() && value.isUndefined())
        object.remove(head);
    else
        object[head] = path.isEmpty() ? value : setAt(object[head], path, value);
    return object;
}

QJsonObject fixtureWith(const char *path, const QJsonValue &value)
{
    return setAt(QJsonDocument::fromJson(fixture()).object(), QString(path).split('.'), value).toObject();
}

QJsonValue parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

} // namespace

TEST(StoredState, AFileFromAnEarlierBuildReadsAndWritesBackUnchanged)
{
    const QByteArray bytes = fixture();
    json::Issues issues;
    const auto state = SavedState::decode(bytes, &issues);
    ASSERT_TRUE(state);
    EXPECT_TRUE(issues.empty()) << issues.reasons.join('\n').toStdString();
    EXPECT_EQ(state->encodePretty(), bytes);
    EXPECT_EQ(state->encodeCompact(), QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Compact));

    // A few values as the program sees them, not only as text.
    EXPECT_EQ(state->stream.bitrateMode, BitrateMode::automatic) << "a stored mode wins over the old switch";
    EXPECT_FALSE(state->stream.adaptiveBitrate);
    ASSERT_EQ(state->stream.destinations.size(), 3u);
    EXPECT_EQ(state->stream.destinations[2].name, "Servidor próprio");
    EXPECT_EQ(state->stream.channels[0].firstChannel, 2);
    EXPECT_EQ(state->global.clockCorner, Corner::bottomRight);
    EXPECT_EQ(state->screen.mode, ScreenMode::fillKey);
}

// One bad value costs only itself: it reads as its own default, a bad list
// element is dropped, each with its reason, and the rest of the file is
// read as it stands.
TEST(StoredState, ABadValueFallsBackAlone)
{
    struct Case {
        const char *path;
        const char *bad;       // JSON; nullptr removes the key
        const char *expected;  // JSON; nullptr: the key or element is gone
        int reasons = 1;
    };
    const Case cases[] = {
        {"global.crawlSize", R"("grande")", "34"},
        {"global.clockCorner", R"("TopLeft")", R"("topLeft")"},
        // The colour's reason and the fall-back's, on the colour's one line.
        {"global.crawlBarColor", R"({"r": 1, "g": 0, "b": 0})", R"({"r": 0.03, "g": 0.03, "b": 0.05, "a": 0.88})"},
        {"global.logoOpacity", nullptr, "1", 0},
        {"screen.width", "1e12", "1920"},
        {"screen.mode", "3", R"("solid")"},
        {"screen.fillScreenName", "false", nullptr},
        {"stream.fps", "29.97", "30"},
        {"stream.videoKbps", R"("4500")", "6000"},
        {"stream.bitrateMode", R"("turbo")", R"("fixed")"},  // from the old switch, which is off
        {"stream.adaptiveBitrate", R"("sim")", "true"},
        {"stream.sources.1", "5", nullptr},
        {"stream.sources.0.kind", R"("sdi")", R"("black")"},
        {"stream.channels", R"("todos")", "[]"},
        {"stream.channels.0.firstChannel", "1.5", "1"},
        {"stream.channels.1.gainDB", "true", "0"},
        {"stream.programID", R"("câmera")", nullptr},
        {"stream.vertical.videoY", R"("meio")", "0.42"},
        {"stream.vertical.bgColor", R"("azul")", R"({"r": 0.05, "g": 0.06, "b": 0.1, "a": 1})"},
        {"stream.vertical", "[]",
         R"({"width": 1080, "height": 1920, "bgColor": {"r": 0.05, "g": 0.06, "b": 0.1, "a": 1},
             "videoY": 0.42, "videoScale": 1, "videoKbps": 4500})"},
        {"stream.destinations.1.platform", R"("periscope")", R"("custom")"},
        {"stream.destinations.1.enabled", "1", "true"},
        {"stream.destinations.1.url", nullptr, R"("")", 0},  // Instagram has no fixed address
        {"stream.destinations.2.name", nullptr, R"j("Personalizado (RTMP)")j", 0},
        {"stream.destinations.0", R"("YouTube")", nullptr},
        {"stream.recordFolder", "7", nullptr},
        {"stream.recordContainer", R"("avi")", R"("mov")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        const QJsonObject input = fixtureWith(c.path, c.bad ? parse(c.bad) : QJsonValue(QJsonValue::Undefined));
        json::Issues issues;
        const SavedState state = SavedState::fromJson(input, &issues);
        EXPECT_EQ(issues.reasons.size(), c.reasons) << issues.reasons.join('\n').toStdString();
        const QJsonObject expected =
            fixtureWith(c.path, c.expected ? parse(c.expected) : QJsonValue(QJsonValue::Undefined));
        EXPECT_EQ(QJsonDocument(state.toJson()).toJson(), QJsonDocument(expected).toJson());
    }
}
