// One entry of the live-state document as the plain text a control surface shows.
#include "remote/LiveStateValue.h"

#include <gtest/gtest.h>

using namespace tvx;

TEST(LiveStateValue, EachKindOfEntryAsPlainTextAndNoneForWhatIsNotThere)
{
    // One entry of each JSON kind. "stats" has a single element, so index 0 is its only valid one.
    const QByteArray document =
        R"({"rec":true,"live":false,"home_score":2,"gain":-1.5,"lt_title":"Pastor \"João\"","panel":null,)"
        R"("stats":[{"home":55,"label":"Posse"}],"clock":{"on":true}})";
    struct Case {
        QStringList path;
        std::optional<QByteArray> text;
    };
    // A path goes down by key in an object and by index in an array. Strings lose their quotes and
    // escapes, while arrays and objects stay compact JSON. A null gives empty text but a missing
    // entry gives none, so a caller can tell them apart. "rec" is a plain value with nothing
    // beneath it.
    const std::vector<Case> cases{
        {{"rec"}, "true"},
        {{"live"}, "false"},
        {{"home_score"}, "2"},
        {{"gain"}, "-1.5"},
        {{"lt_title"}, "Pastor \"João\""},
        {{"panel"}, ""},
        {{"stats", "0", "home"}, "55"},
        {{"stats"}, R"([{"home":55,"label":"Posse"}])"},
        {{"clock"}, R"({"on":true})"},
        {{"missing"}, std::nullopt},
        {{"stats", "1"}, std::nullopt},
        {{"stats", "-1"}, std::nullopt},
        {{"stats", "x"}, std::nullopt},
        {{"rec", "0"}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(liveStateValue(document, c.path), c.text) << c.path.join('/').toStdString();
    EXPECT_EQ(liveStateValue("not json", {"rec"}), std::nullopt);
}
