#include "core/TextRoom.h"
#include "remote/JsonText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <limits>

using namespace tvx;

namespace {

// What QJsonDocument writes for one value, the form every client already reads.
QByteArray qtText(const QJsonValue &v)
{
    const QByteArray array = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

template <typename T>
QByteArray ourText(const T &v)
{
    JsonText out;
    out.value(v);
    return out.take();
}

} // namespace

TEST(JsonText, WritesValuesAsQtDoes)
{
    const QString texts[] = {
        QString(),
        QStringLiteral("Pessoa 1"),
        QStringLiteral("aspas \" e barra \\ e / barra"),
        QStringLiteral("linha\nnova\r\tcom\b\f"),
        QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f),
        QStringLiteral("São João · Vídeo ↔ ▸ —"),
        QStringLiteral("emoji 😀 fora do plano básico"),
        QStringLiteral("separadores \u2028 \u2029"),
        QStringLiteral("<img src=x onerror=alert(1)>"),
        QString(QChar(0xd800)) + QStringLiteral("sozinho"),
        QStringLiteral("fim ") + QChar(0xdc00),
    };
    for (const QString &text : texts)
        EXPECT_EQ(ourText(text), qtText(text)) << text.toStdString();

    const double doubles[] = {0.0, -0.0, 1.0, -3.5, 0.1, 1e-7, 123456789.125, 1e21, 2.5e300, -6.0206,
                              std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};
    for (const double d : doubles)
        EXPECT_EQ(ourText(d), qtText(d)) << d;

    const qint64 integers[] = {0, 1, -1, 300, std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min()};
    for (const qint64 n : integers)
        EXPECT_EQ(ourText(n), qtText(n)) << n;
    EXPECT_EQ(ourText(true), "true");
    EXPECT_EQ(ourText(false), "false");
}

// Entries added in any order come out sorted; a later one of the same key
// (an action's "ok" over the document's) stands, once.
TEST(JsonText, EntriesSortedAndLaterWins)
{
    JsonEntries d;
    d.insert("live_time", QStringLiteral("00:01:00"));
    d.insert("app", QStringLiteral("Tavrixel"));
    JsonText &list = d.add("rundown");
    list.beginArray();
    for (int i = 1; i <= 2; ++i) {
        list.beginObject();
        list.field("index", i);
        list.field("on", i == 2);
        list.endObject();
    }
    list.endArray();
    d.insert("live", false);
    d.insert("ads_playing", false);
    d.insert("app", QJsonValue(QStringLiteral("outro")));
    d.insert("ok", QJsonValue(true));
    d.insert("n", QJsonValue(qint64(7)));
    d.insert("x", QJsonValue(2.5));

    const QByteArray text = d.text();
    EXPECT_EQ(text, R"({"ads_playing":false,"app":"outro","live":false,"live_time":"00:01:00","n":7,"ok":true,)"
                    R"("rundown":[{"index":1,"on":false},{"index":2,"on":true}],"x":2.5})");
    EXPECT_EQ(JsonEntries().text(), "{}");

    const QJsonObject parsed = QJsonDocument::fromJson(text).object();
    EXPECT_EQ(QJsonDocument(parsed).toJson(QJsonDocument::Compact), text);
}

// A book read from a file would be written, hashed and sent to every phone
// at every answer: a text goes out whole up to what a page can show, then
// cut with "…", never through a character outside the basic plane.
TEST(JsonText, ATextLongerThanAPageShowsIsCutWithAnEllipsis)
{
    const QString room(TextRoom::shown, u'a');
    const QString emojiAtTheCut = QString(TextRoom::shown - 1, u'a') + QStringLiteral("😀 e mais");
    struct Case {
        const char *what;
        QString text, written;
    };
    for (const Case &c : {Case{"exactly the room", room, room},
                          Case{"a megabyte", QString(1 << 20, u'b'), QString(TextRoom::shown, u'b') + u'…'},
                          Case{"a character outside the basic plane at the cut", emojiAtTheCut,
                               QString(TextRoom::shown - 1, u'a') + u'…'}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ourText(c.text), qtText(c.written));
    }
}
