#include <gtest/gtest.h>

#include "core/FieldTable.h"
#include "core/LongTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>

using namespace tvx;

namespace {

// What Qt's parser makes of a literal's content, or nothing when it refuses it.
std::optional<QString> qtReads(const QByteArray &content)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson("[\"" + content + "\"]", &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return doc.array().at(0).toString();
}

// The literal's content, decoded unless the decoder gives way.
QString lifted(const QByteArray &content)
{
    return LongTexts::decodeLiteral(content.constData(), content.constData() + content.size());
}

struct Texts {
    QStringList lines;
    QMap<QString, QString> byName;
    std::vector<QString> notes;
    QString title;

    static constexpr auto fields()
    {
        using namespace tvx::fields;
        return std::tuple{field("lines", &Texts::lines), field("byName", &Texts::byName),
                          field("notes", &Texts::notes), field("title", &Texts::title)};
    }
};

} // namespace

// Whatever the decoder takes, it reads exactly as Qt's parser does; what it
// is not sure of it leaves to Qt.
TEST(LongTexts, ALiteralDecodesAsQtsParserReadsIt)
{
    const QList<QByteArray> sure = {
        "plain ASCII text",
        "acentuação: São João, maçã",
        "emoji \xF0\x9F\x8E\x89 and \xE2\x82\xAC",
        R"(quotes \" backslash \\ solidus \/ controls \b\f\n\r\t)",
        R"(\u00e9t\u00C9 \ud83c\udf89 \u0000 \u001f \uFFFF)",
        "raw control \x01 byte",
        "",
    };
    for (const QByteArray &content : sure) {
        const QString mine = lifted(content);
        ASSERT_FALSE(mine.isNull()) << content.constData();
        EXPECT_EQ(std::optional<QString>(mine), qtReads(content)) << content.constData();
    }
    const QList<QByteArray> unsure = {
        "bad \xFF byte", "overlong \xC0\xAF", "cut \xE2\x82", "encoded surrogate \xED\xA0\x80",
        "beyond \xF4\x90\x80\x80", R"(lone \ud800 high)", R"(lone \udc00 low)", R"(\ud800\u0041)",
        R"(odd \a escape)", R"(short \u12)", "trailing \\",
    };
    for (const QByteArray &content : unsure)
        EXPECT_TRUE(lifted(content).isNull()) << content.constData();

    // Random pieces of every kind, from a fixed seed.
    const QList<QByteArray> pieces = {"a", " ", "\\\"", "\\\\", "\\n", "\\u00e9", "\\uD83D", "\\uDE00",
                                      "\\x", "\xC3\xA9", "\xC3", "\xA9", "\xF0\x9F\x98\x80", "\xEF\xBF\xBE",
                                      "\x7F", "\t", "\\u", "0", "\xE2\x82\xAC", "\xFF"};
    QRandomGenerator random(20261218);
    int decoded = 0;
    for (int round = 0; round < 4000; ++round) {
        QByteArray content;
        for (int n = random.bounded(1, 9); n > 0; --n)
            content += pieces[random.bounded(int(pieces.size()))];
        if (content.endsWith('\\') && !content.endsWith("\\\\"))
            continue;  // it would escape the closing quote
        const QString mine = lifted(content);
        if (mine.isNull())
            continue;
        ++decoded;
        ASSERT_EQ(std::optional<QString>(mine), qtReads(content)) << content.toHex().constData();
    }
    EXPECT_GT(decoded, 400);
}

// Long texts in a list, a map, a vector and a plain field come back through
// the field table's readers; the document Qt parsed is small.
TEST(LongTexts, ReadersGiveBackEveryLiftedText)
{
    const QString big = QString(40000, u'ç') + QStringLiteral("\"fim\"");
    QJsonObject o{{"lines", QJsonArray{"curta", big}},
                  {"byName", QJsonObject{{"a", big + "a"}, {"b", "curta"}}},
                  {"notes", QJsonArray{big + "n"}},
                  {"title", big + "t"}};
    const QByteArray bytes = QJsonDocument(o).toJson();
    LongTexts texts(bytes);
    ASSERT_FALSE(texts.empty());
    EXPECT_LT(texts.document().size(), 1000);

    Texts read;
    {
        const LongTexts::Reading reading(texts);
        ASSERT_TRUE(fields::read(read, QJsonDocument::fromJson(texts.document()).object(), {}));
    }
    EXPECT_TRUE(texts.allTaken());
    EXPECT_EQ(read.lines, (QStringList{"curta", big}));
    EXPECT_EQ(read.byName.value("a"), big + "a");
    EXPECT_EQ(read.byName.value("b"), "curta");
    EXPECT_EQ(read.notes, std::vector<QString>{big + "n"});
    EXPECT_EQ(read.title, big + "t");

    // Outside a reading a marker is only a text, and the reading ended.
    QString marker = QJsonDocument::fromJson(texts.document()).object().value("title").toString();
    LongTexts::restore(marker);
    EXPECT_NE(marker, big + "t");
}

// A text nobody reads through the readers stays untaken; a key stays in place.
TEST(LongTexts, UntakenTextsAndKeysAreSeen)
{
    const QString big(70000, u'x');
    const QByteArray bytes = QJsonDocument(QJsonObject{{"other", big}, {big, 1}, {"title", "t"}}).toJson();
    LongTexts texts(bytes);
    ASSERT_FALSE(texts.empty());
    const QJsonObject small = QJsonDocument::fromJson(texts.document()).object();
    EXPECT_TRUE(small.contains(big));
    Texts read;
    {
        const LongTexts::Reading reading(texts);
        fields::read(read, small, {});
    }
    EXPECT_FALSE(texts.allTaken());
    EXPECT_TRUE(texts.markedIn({QStringLiteral("x: ") + small.value("other").toString()}));
    EXPECT_FALSE(texts.markedIn({QStringLiteral("x: ") + big}));
}

// More long texts than decoders, a few the decoder is not sure of among
// them: each comes back in its place, as Qt reads the whole document.
TEST(LongTexts, ManyTextsComeBackInTheirPlaces)
{
    QByteArray bytes = "{\"lines\": [";
    for (int i = 0; i < 13; ++i) {
        QByteArray text = "texto " + QByteArray::number(i) + " " + QString(40000, u'á').toUtf8();
        if (i % 4 == 1)
            text += "\\ud800";  // a lone surrogate: left to Qt
        bytes += (i ? ",\"" : "\"") + text + "\"";
    }
    bytes += "]}";
    const QJsonObject whole = QJsonDocument::fromJson(bytes).object();
    ASSERT_EQ(whole.value("lines").toArray().size(), 13);

    LongTexts texts(bytes);
    ASSERT_FALSE(texts.empty());
    Texts read;
    {
        const LongTexts::Reading reading(texts);
        ASSERT_TRUE(fields::read(read, QJsonDocument::fromJson(texts.document()).object(), {}));
    }
    EXPECT_TRUE(texts.allTaken());
    ASSERT_EQ(read.lines.size(), 13);
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(read.lines[i], whole.value("lines").toArray().at(i).toString()) << i;
}
