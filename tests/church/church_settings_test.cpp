// The church settings: defaults, tolerant reading, and the two computations
// that belong to the records (the Holyrics address and the countdown end).

#include "church/ChurchSettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <QUrlQuery>

#include <gtest/gtest.h>

using namespace tvx;

namespace {

// Text that is not valid JSON yields an empty object, so a slip in a literal reads as the defaults
// instead of stopping the test.
QJsonObject parse(const char *text) { return QJsonDocument::fromJson(text).object(); }

// Equal apart from the ids of the sample cards, new in every default value.
void expectSameButIds(ChurchSettings a, ChurchSettings b)
{
    // The loops below index b by a's positions, so the sizes must match first. A failed ASSERT
    // leaves only this helper; the calling test goes on.
    ASSERT_EQ(a.verses.size(), b.verses.size());
    ASSERT_EQ(a.announcements.size(), b.announcements.size());
    // Both records came in by value, so overwriting the ids here leaves the caller's settings as
    // they were.
    for (size_t i = 0; i < a.verses.size(); ++i)
        a.verses[i].id = b.verses[i].id;
    for (size_t i = 0; i < a.announcements.size(); ++i)
        a.announcements[i].id = b.announcements[i].id;
    EXPECT_EQ(a, b);
}

} // namespace

TEST(ChurchSettings, EmptyObjectReadsAsTheDefaultsWithNewSampleIds)
{
    // Two reads of the same empty object, so that what is made anew on each read can be told from
    // what is fixed.
    const ChurchSettings first = ChurchSettings::fromJson({});
    const ChurchSettings second = ChurchSettings::fromJson({});
    expectSameButIds(first, ChurchSettings());
    ASSERT_EQ(first.verses.size(), 1u);
    EXPECT_EQ(first.verses[0].reference, "Salmos 23:1");
    EXPECT_EQ(first.announcements[0].title, "Culto de oração");
    // The sample card's id is made at each read, which is why the comparison with the defaults has
    // to set ids aside.
    EXPECT_NE(first.verses[0].id, second.verses[0].id);
    EXPECT_EQ(first.holyrics.url("x")->host(), "127.0.0.1");
}

TEST(ChurchSettings, WritingAndReadingBackKeepsEverythingAndLeavesEmptyPathsOut)
{
    ChurchSettings s;
    s.theme.font = "Lato";
    s.lyrics.position = LyricsPosition::top;
    s.web.url = "https://exemplo.org";
    s.countdown.mode = CountdownMode::untilTime;
    s.offering.pixKeyType = PixKeyType::email;
    s.offering.layout = OfferingLayout::fullscreen;
    s.announcements[0].imagePath = "/fotos/aviso.png";
    s.bibleFile = "nt.json";
    s.verseNumbers = false;
    const QJsonObject written = s.toJson();
    // Ids are compared too: once written they must come back unchanged, unlike those of the sample
    // cards.
    EXPECT_EQ(ChurchSettings::fromJson(written), s);
    // Ids are written in capitals and without braces. Reading takes small letters as well, as the
    // list test below shows.
    EXPECT_EQ(written.value("verses").toArray()[0].toObject().value("id").toString(),
              s.verses[0].id.toString(QUuid::WithoutBraces).toUpper());
    // An empty path leaves its key out of the object altogether, while the announcement's path,
    // set above, has to be there.
    EXPECT_FALSE(written.value("countdown").toObject().contains("bgImagePath"));
    EXPECT_FALSE(written.value("offering").toObject().contains("qrImagePath"));
    EXPECT_FALSE(written.value("offering").toObject().contains("bgImagePath"));
    EXPECT_TRUE(written.value("announcements").toArray()[0].toObject().contains("imagePath"));
    EXPECT_EQ(written.value("lyrics").toObject().value("position").toString(), "top");
    // Equal settings must hash alike, or a hashed container would miss a record that was read
    // back.
    EXPECT_EQ(qHash(s), qHash(ChurchSettings::fromJson(written)));
}

TEST(ChurchSettings, ABadValueCostsOnlyThatValueAndSaysWhy)
{
    // Each row names the one change its JSON makes to the defaults; whatever the row spoils must
    // stay at its default. The flag tells whether a reason has to be reported.
    struct Case {
        const char *json;
        std::function<void(ChurchSettings &)> expected; // applied to the defaults
        bool reported;
    };
    // Bad values sit next to good ones on purpose. With minutes at 1e300, which no int holds,
    // minutes keep their default while the 30 seconds beside them are read. A colour with only "r"
    // is refused, yet the font in the same theme is kept.
    const Case cases[] = {
        {R"({"theme": {"font": "X"}})", [](ChurchSettings &s) { s.theme.font = "X"; }, false},
        {R"({"theme": {"font": "X", "textColor": {"r": 1}}})", [](ChurchSettings &s) { s.theme.font = "X"; }, true},
        {R"({"lyrics": {"position": "left", "fontSize": 60}})", [](ChurchSettings &s) { s.lyrics.fontSize = 60; }, true},
        {R"({"lyrics": {"position": "top"}})", [](ChurchSettings &s) { s.lyrics.position = LyricsPosition::top; }, false},
        {R"({"holyrics": {"port": "8091x", "token": "t"}, "verseNumbers": 3})",
         [](ChurchSettings &s) { s.holyrics.token = "t"; }, true},
        {R"({"countdown": {"minutes": 1e300, "seconds": 30}})", [](ChurchSettings &s) { s.countdown.seconds = 30; }, true},
        {R"({"announceSeconds": "oito", "bibleFile": "a.json"})", [](ChurchSettings &s) { s.bibleFile = "a.json"; }, true},
        {R"({"versePlacement": [1], "web": {"placement": {"x": 0.25}}})",
         [](ChurchSettings &s) { s.web.placement.x = 0.25; }, true},
        {R"({"offering": {"qrSource": "nfc", "pixAmount": 12.5}})",
         [](ChurchSettings &s) { s.offering.pixAmount = 12.5; }, true},
    };
    for (const Case &c : cases) {
        json::Issues issues;
        ChurchSettings read = ChurchSettings::fromJson(parse(c.json), &issues);
        // The expectation starts from fresh defaults, so its sample ids differ from those just
        // read and only the comparison without ids can hold.
        ChurchSettings expected;
        c.expected(expected);
        expectSameButIds(read, expected);
        // Only whether something was reported is compared, not how often: the row with a bad port
        // and a bad verseNumbers needs just one reason to pass.
        EXPECT_EQ(!issues.empty(), c.reported) << c.json << issues.reasons.join("; ").toStdString();
    }
}

TEST(ChurchSettings, ListsKeepTheirGoodCards)
{
    json::Issues issues;
    // Four entries go in and three come out: the bare string is no card and is dropped, while a
    // number as text or a malformed id costs only that field.
    const ChurchSettings s = ChurchSettings::fromJson(parse(R"({
        "verses": [{"reference": "Jo 3:16", "text": 5}, "cartão", {"id": "nao-e-id", "text": "b"},
                   {"id": "6f1c2a3b-0d4e-4f50-9a6b-7c8d9e0f1a2b", "reference": "Sl 1"}],
        "announcements": []
    })"), &issues);
    ASSERT_EQ(s.verses.size(), 3u);
    EXPECT_EQ(s.verses[0].reference, "Jo 3:16");
    EXPECT_EQ(s.verses[0].text, "");
    // The malformed id is replaced rather than left null, so the card can still be told from the
    // others.
    EXPECT_FALSE(s.verses[1].id.isNull());
    EXPECT_EQ(s.verses[1].text, "b");
    EXPECT_EQ(s.verses[2].id, QUuid("6F1C2A3B-0D4E-4F50-9A6B-7C8D9E0F1A2B"));
    EXPECT_TRUE(s.announcements.empty()) << "an empty list is the operator's choice";
    // One reason each for the numeric text, the bare string and the malformed id.
    EXPECT_GE(issues.reasons.size(), 3);
    // Reasons carry the path of the list they came from. With every one under verses, the empty
    // announcements list has raised none.
    for (const QString &r : issues.reasons)
        EXPECT_TRUE(r.startsWith("igreja.verses")) << r.toStdString();

    // Without a "verses" key, or with null, the sample card stays; a verse
    // without an id gets a new one on every read.
    const QJsonObject noId = parse(R"({"verses": [{"text": "sem id"}], "announcements": null})");
    EXPECT_NE(ChurchSettings::fromJson(noId).verses[0].id, ChurchSettings::fromJson(noId).verses[0].id);
    EXPECT_EQ(ChurchSettings::fromJson(noId).announcements.size(), 1u);
}

TEST(ChurchSettings, OfferingInfoLines)
{
    OfferingSettings o;
    o.bank = "Banco X";
    o.agency = "0001";
    o.holder = "Igreja";
    // Blanks only: this field counts as empty and gets no line below.
    o.document = "  ";
    using Lines = std::vector<std::pair<QString, QString>>;
    // Bank and agency share one line, and the order of the pairs is part of the result.
    EXPECT_EQ(o.infoLines(), (Lines{{"Banco", "Banco X  ·  Ag. 0001"}, {"Favorecido", "Igreja"}}));
    o.pixKey = "  chave@exemplo.org\t";
    o.pixKeyType = PixKeyType::email;
    // The key is trimmed, its type goes into the label, and its line comes before the bank's.
    EXPECT_EQ(o.infoLines().front(), (std::pair<QString, QString>{"PIX (E-mail)", "chave@exemplo.org"}));
    o.showPixKey = false;
    // Hiding the key takes away its line alone; bank and holder remain.
    EXPECT_EQ(o.infoLines().size(), 2u);
    // The switch by itself makes no line: without a key there is nothing to show.
    EXPECT_TRUE(OfferingSettings{.showPixKey = true}.infoLines().empty());
}

TEST(ChurchSettings, HolyricsAddress)
{
    HolyricsSettings h;
    h.host = "  127.0.0.1 \t";
    const auto url = h.url("GetCurrentPresentation");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "http");
    EXPECT_EQ(url->host(), "127.0.0.1");
    EXPECT_EQ(url->port(), 8091);
    EXPECT_EQ(url->path(), "/api/GetCurrentPresentation");
    // An empty token is still sent as a query item; refusing to poll without one is not the
    // address's job.
    EXPECT_TRUE(QUrlQuery(*url).hasQueryItem("token"));
    EXPECT_EQ(QUrlQuery(*url).queryItemValue("token"), "");

    // Unescaped, & and = would split the query and # would begin the fragment, so the token would
    // arrive cut. The blanks around it are trimmed.
    h.token = " a&b=c#d ";
    EXPECT_EQ(QUrlQuery(*h.url("X")).queryItemValue("token", QUrl::FullyDecoded), "a&b=c#d");
    for (const char *host : {"   ", "", "a b", "x/y"}) {
        HolyricsSettings bad;
        bad.host = host;
        EXPECT_FALSE(bad.url("X")) << host;
    }
    // Just below and just above the range of a port, and the smallest int; each gives no address
    // instead of a wrapped number.
    for (int port : {-1, 65536, std::numeric_limits<int>::min()}) {
        HolyricsSettings bad;
        bad.port = port;
        EXPECT_FALSE(bad.url("X")) << port;
    }
}

TEST(ChurchSettings, CountdownEndInSaoPaulo)
{
    const QTimeZone zone("America/Sao_Paulo");
    // A system without this zone in its time zone data stops here, before the table could fail in
    // confusing ways.
    ASSERT_TRUE(zone.isValid());
    const auto at = [&](int d, int h, int m, int s) { return QDateTime(QDate(2026, 12, d), QTime(h, m, s), zone); };
    const QDateTime from = at(14, 18, 0, 0);

    struct Duration {
        int minutes, seconds;
        qint64 after;
    };
    // The end is minutes * 60 + seconds after the start, and a negative total counts as zero: 0 *
    // 60 - 10 gives 0, while -60 + 90 gives 30. The last row, 61 times the largest int, needs
    // 64-bit arithmetic.
    for (const Duration &c : {Duration{5, 0, 300}, Duration{0, -10, 0}, Duration{-1, 90, 30},
                              Duration{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
                                       qint64(std::numeric_limits<int>::max()) * 61}}) {
        CountdownSettings s;
        s.minutes = c.minutes;
        s.seconds = c.seconds;
        EXPECT_EQ(from.secsTo(s.endDate(from, zone)), c.after) << c.minutes << " " << c.seconds;
    }

    struct Target {
        const char *text;
        QDateTime from;
        QDateTime end;
    };
    // Minutes above 59 stop at 59, unreadable ones count as 0 and seconds are ignored. An hour of
    // 24, a negative one or none at all ends the countdown at its start. A target passed by up to
    // a minute stays today's: at 19:01:00 the end is still 19:00, at 19:01:01 it is tomorrow's,
    // which may fall in the next year.
    const Target targets[] = {
        {"19h30", from, at(14, 19, 30, 0)},
        {"19.30", from, at(14, 19, 30, 0)},
        {" 19 : 30 ", from, at(14, 19, 30, 0)},
        {"7", at(14, 6, 0, 0), at(14, 7, 0, 0)},
        {"19:75", from, at(14, 19, 59, 0)},
        {"19:xx", from, at(14, 19, 0, 0)},
        {"19:30:45", from, at(14, 19, 30, 0)},
        {"+19:30", from, at(14, 19, 30, 0)},
        {"24:00", from, from},
        {"-1:30", from, from},
        {"", from, from},
        {"ab:cd", from, from},
        {"99999999999999999999:00", from, at(15, 0, 0, 0)},
        {"19:00", at(14, 19, 0, 30), at(14, 19, 0, 0)},
        {"19:00", at(14, 19, 1, 0), at(14, 19, 0, 0)},
        {"19:00", at(14, 19, 1, 1), at(15, 19, 0, 0)},
        {"07:00", at(31, 23, 0, 0), QDateTime(QDate(2027, 1, 1), QTime(7, 0), zone)},
    };
    for (const Target &t : targets) {
        CountdownSettings s;
        s.mode = CountdownMode::untilTime;
        s.targetTime = t.text;
        EXPECT_EQ(s.endDate(t.from, zone), t.end) << t.text << " from " << t.from.toString().toStdString();
    }
}

TEST(ChurchSettings, CountdownEndAcrossClockChanges)
{
    // Where the clock skips an hour the first time after the gap is taken;
    // where it repeats one, the first occurrence.
    const QTimeZone zone("America/New_York");
    ASSERT_TRUE(zone.isValid());
    CountdownSettings s;
    s.mode = CountdownMode::untilTime;
    // On this day the clock goes from 2:00 to 3:00, so 2:30 does not exist. The end is 3:00 summer
    // time, four hours behind UTC, hence 7:00 UTC.
    s.targetTime = "2:30";
    const QDateTime springFrom(QDate(2026, 3, 8), QTime(0, 0), zone);
    EXPECT_EQ(s.endDate(springFrom, zone).toUTC(), QDateTime(QDate(2026, 3, 8), QTime(7, 0), Qt::UTC));
    s.targetTime = "1:30";
    const QDateTime autumnFrom(QDate(2026, 11, 1), QTime(0, 0), zone);
    // 1:30 comes twice on this day, at 5:30 and at 6:30 UTC. Both read the same on the local
    // clock, so only the comparison in UTC shows which was taken.
    EXPECT_EQ(s.endDate(autumnFrom, zone).toUTC(), QDateTime(QDate(2026, 11, 1), QTime(5, 30), Qt::UTC));
}
