/*
 * Checks the table-driven reading, writing, comparing and hashing of records. Two small records
 * list their members once in fields(), and the functions under test work from that list. JSON goes
 * in through read(), which fills a default record and leaves a reason for each value it refuses,
 * and the tests then compare both the record and the reasons. The last tests cover the wording of
 * the reasons: how numbers are written and how reasons for one unit are joined.
 */
#include "core/FieldTable.h"
#include "core/RGBA.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace tvx;

namespace {

struct Pair {
    QString name;
    qint64 number = 0;
    bool kept = true;

    // Ties each JSON name to a member. `name` is required, so a record without it is refused as a
    // whole, while a missing or bad `number` or `kept` falls back to its default.
    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{field("name", &Pair::name, required), field("number", &Pair::number),
                          field("kept", &Pair::kept)};
    }
    bool operator==(const Pair &o) const { return fields::equal(*this, o); }
};

// Holds one field for each kind of value the table must handle. Defaults such as 7, 50 and 1.5 are
// neither zero nor empty, so a fallback to the default can be told from a value that was wiped.
struct Sample {
    QUuid id = QUuid::createUuid();
    QString title = "padrão";
    qint64 count = 7;
    int percent = 50;
    double speed = 1.5;
    LTAnimation motion = LTAnimation::wipe;
    RGBA color{0.1, 0.2, 0.3, 1};
    std::optional<QString> path;
    std::vector<Pair> pairs;
    QMap<QString, Pair> byKey;
    QString note;

    static constexpr auto fields()
    {
        using namespace fields;
        using S = Sample;
        // The two limits act differently: `clamped` pulls a value to the nearest end, so a count
        // of -4 becomes 0, while `range` refuses it, so a percent of 101 leaves the default 50.
        // `omitEmpty` keeps an empty note out of the written JSON.
        return std::tuple{field("id", &S::id),
                          field("title", &S::title),
                          field("count", &S::count, clamped(0, 99)),
                          field("percent", &S::percent, range(0, 100)),
                          field("speed", &S::speed),
                          field("motion", &S::motion),
                          field("color", &S::color),
                          field("path", &S::path),
                          field("pairs", &S::pairs),
                          field("byKey", &S::byKey),
                          field("note", &S::note, omitEmpty)};
    }
    bool operator==(const Sample &o) const { return fields::equal(*this, o); }
};

// Starts from defaults and ignores whether the read succeeded, so tests see what is left after bad
// input. "amostra" is the prefix of each reason's path.
Sample read(const char *text, json::Issues *issues)
{
    Sample s;
    fields::read(s, QJsonDocument::fromJson(text).object(), {"amostra", issues});
    return s;
}

// Each field set here differs from its default, which the tests need to notice a field that is
// lost or not compared.
Sample unusual()
{
    Sample s;
    s.title = "Final";
    s.count = 3;
    s.percent = 80;
    s.speed = 2.25;
    s.motion = LTAnimation::pop;
    s.color = {1, 0, 0, 0.5};
    s.path = "/tmp/a.png";
    s.pairs = {{"A", 1, true}, {"B", 2, false}};
    s.byKey = {{"banner", {"C", 3, true}}};
    s.note = "nota";
    return s;
}

} // namespace

TEST(FieldTable, WriteThenReadGivesAnEqualRecordWithEqualHash)
{
    const Sample s = unusual();
    json::Issues issues;
    Sample back;
    ASSERT_TRUE(fields::read(back, fields::write(s), {"amostra", &issues}));
    EXPECT_TRUE(issues.empty()) << issues.reasons.join('\n').toStdString();
    EXPECT_EQ(back, s);
    EXPECT_EQ(fields::hash(back), fields::hash(s));
    // Ids are written in upper case without braces.
    EXPECT_EQ(fields::write(s).value("id").toString(), s.id.toString(QUuid::WithoutBraces).toUpper());
}

TEST(FieldTable, EmptyOptionalsAreLeftOutAndEveryFieldCounts)
{
    const Sample defaults;
    const QJsonObject o = fields::write(defaults);
    EXPECT_FALSE(o.contains("path"));
    EXPECT_FALSE(o.contains("note"));
    // An empty list is still written: being empty is not enough to be left out, the field has to
    // be optional or marked for it.
    EXPECT_TRUE(o.contains("pairs"));

    // Changing any one field changes equality and (almost surely) the hash.
    const Sample other = unusual();
    const QJsonObject changed = fields::write(other);
    // Puts one changed value at a time into the defaults' JSON. A field that equality or the hash
    // overlooked would leave the two records equal and fail under its own name.
    for (auto it = changed.begin(); it != changed.end(); ++it) {
        QJsonObject one = fields::write(defaults);
        one.insert(it.key(), it.value());
        Sample s = defaults;
        fields::read(s, one, {"amostra", nullptr});
        if (it.key() == "id")
            continue;
        EXPECT_FALSE(s == defaults) << it.key().toStdString();
        EXPECT_NE(fields::hash(s), fields::hash(defaults)) << it.key().toStdString();
    }
}

TEST(FieldTable, BadValuesFallBackOneByOne)
{
    struct Case {
        const char *json;
        const char *reason;  // part of the reason left behind
        std::function<bool(const Sample &)> check;
    };
    // Its id is random and differs from that of each record read below, so the checks compare
    // single fields and never whole records.
    const Sample d;
    // Each entry spoils one value. 2.5 is refused as a count, not rounded, and a null leaves the
    // default without giving a reason. The first entry also shows that a bad title doesn't stop
    // the speed after it from being read.
    const Case cases[] = {
        {R"({"title": 5, "speed": 3})", "amostra.title: não é um texto; mantido o valor padrão",
         [&](const Sample &s) { return s.title == d.title && s.speed == 3; }},
        {R"({"count": 1e300})", "amostra.count: fora do intervalo (1,00 × 10³⁰⁰); ajustado para 99",
         [](const Sample &s) { return s.count == 99; }},
        {R"({"count": -4})", "ajustado para 0", [](const Sample &s) { return s.count == 0; }},
        {R"({"count": 2.5})", "não é um número inteiro", [](const Sample &s) { return s.count == 7; }},
        {R"({"percent": 101})", "fora do intervalo", [](const Sample &s) { return s.percent == 50; }},
        {R"({"percent": 1e12})", "fora do intervalo", [](const Sample &s) { return s.percent == 50; }},
        {R"({"motion": "spin"})", "valor desconhecido \"spin\"",
         [](const Sample &s) { return s.motion == LTAnimation::wipe; }},
        {R"({"color": {"r": 1}})", "amostra.color", [&](const Sample &s) { return s.color == d.color; }},
        {R"({"id": "x"})", "identificador inválido", [&](const Sample &s) { return !s.id.isNull(); }},
        {R"({"path": null, "title": null})", "", [&](const Sample &s) { return !s.path && s.title == d.title; }},
        {R"({"pairs": {}})", "amostra.pairs: não é uma lista",
         [](const Sample &s) { return s.pairs.empty(); }},
    };
    for (const auto &c : cases) {
        json::Issues issues;
        const Sample s = read(c.json, &issues);
        EXPECT_TRUE(c.check(s)) << c.json;
        // An empty reason means that the input must pass without complaint, so the list is then
        // checked for being empty.
        if (*c.reason)
            EXPECT_TRUE(issues.reasons.join('\n').contains(QString::fromUtf8(c.reason)))
                << c.json << " → " << issues.reasons.join('\n').toStdString();
        else
            EXPECT_TRUE(issues.empty()) << c.json;
    }
}

TEST(FieldTable, ABadListOrMapElementIsDroppedAlone)
{
    json::Issues issues;
    // Of the four list entries, 3 is no record and {"number": 2} lacks its required name, so both
    // are dropped. The last has a bad number, which isn't required, so it stays with 0.
    const Sample s = read(R"({"pairs": [{"name": "A", "number": 1}, 3, {"number": 2},
                                         {"name": "B", "number": "x"}],
                               "byKey": {"a": {"name": "C"}, "b": {"kept": false}},
                               "title": "ainda lido"})",
                          &issues);
    ASSERT_EQ(s.pairs.size(), 2u);
    EXPECT_EQ(s.pairs[0], (Pair{"A", 1, true}));
    EXPECT_EQ(s.pairs[1], (Pair{"B", 0, true}));  // bad number alone fell back
    EXPECT_EQ(s.byKey.keys(), QStringList{"a"});
    EXPECT_EQ(s.title, "ainda lido");
    const QString all = issues.reasons.join('\n');
    EXPECT_TRUE(all.contains("amostra.pairs[1]: elemento descartado")) << all.toStdString();
    EXPECT_TRUE(all.contains("amostra.pairs[2]: falta \"name\"")) << all.toStdString();
    // Reasons count places in the input, not in the result: "B" is entry 3 here although it ends
    // up as pairs[1].
    EXPECT_TRUE(all.contains("amostra.pairs[3].number: não é um número")) << all.toStdString();
    // The cause and the drop of one entry on its one line.
    EXPECT_TRUE(all.contains("amostra.byKey.b: falta \"name\"; entrada descartada")) << all.toStdString();
}

// Numbers in a reason read as the operator writes them.
TEST(FieldTable, NumbersInReasonsAreWrittenTheBrazilianWay)
{
    // Zero loses its minus sign. In the power form the digits are rounded first: 9.999e20 would
    // round to 10,00, so it is carried over to 1,00 × 10²¹.
    const std::pair<double, const char *> cases[] = {
        {86400, "86.400"},       {-5, "-5"},         {0.5, "0,5"},
        {-0.0, "0"},             {1e6, "1.000.000"}, {9.223372036854775807e18, "9,22 × 10¹⁸"},
        {9.999e20, "1,00 × 10²¹"}, {-1e300, "-1,00 × 10³⁰⁰"},
    };
    for (const auto &[value, text] : cases)
        EXPECT_EQ(json::displayNumber(value), QString::fromUtf8(text)) << value;
}

// One line per unit, whichever comes first: the unit or a part of it.
TEST(FieldTable, ReasonsOfOneUnitShareALine)
{
    // The order is mixed on purpose: parts come before their unit as well as after it. Lines keep
    // the place of their first reason, and parts of a list entry go in brackets after the entry's
    // own reason, even though that one arrives last. "e.lista[10]" must not be taken for a part of
    // "e.lista[1]".
    json::Issues issues;
    issues.add("e.cor: cor sem o componente \"a\" válido");
    issues.add("e.lista[1].n: não é um número");
    issues.add("e.lista[10]: elemento descartado");
    issues.add("e.lista[1].m: não é um texto");
    issues.add("e.cor: registro inválido; mantido o valor padrão");
    issues.add("e.lista[1]: faltava \"id\"");
    issues.add("texto sem unidade");
    EXPECT_EQ(issues.reasons,
              (QStringList{"e.cor: cor sem o componente \"a\" válido; registro inválido; mantido o valor padrão",
                           "e.lista[1]: faltava \"id\" (n: não é um número; m: não é um texto)",
                           "e.lista[10]: elemento descartado", "texto sem unidade"}));
}
