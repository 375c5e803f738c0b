// Typed references against a small Bible of placeholder verses ("JHN 3:16").

#include "church/Bible.h"

#include <gtest/gtest.h>

#include <map>

using namespace tvx;

namespace {

// Every canonical book with one chapter of one verse, except the chapters
// the table below needs (chapter counts and verse counts per book code).
std::shared_ptr<const Bible> smallBible()
{
    // Book code to chapter number to verse count: "PSA" has 6 verses in chapter 23 and 176 in
    // chapter 119.
    const std::map<QString, std::map<int, int>> shape = {
        {"GEN", {{1, 3}}},   {"JOB", {{1, 2}}},          {"PSA", {{23, 6}, {119, 176}}},
        {"JHN", {{3, 18}}},  {"1SA", {{1, 4}}},          {"1CO", {{13, 7}}},
        {"JON", {{1, 2}}},   {"PHP", {{4, 13}}},         {"1JN", {{3, 16}}},
    };
    std::vector<Bible::Book> books;
    for (int k = 0; k < Bible::canonicalCount; ++k) {
        Bible::Book b{QLatin1String(Bible::bookIDs()[k]), QString::fromUtf8(Bible::defaultNames()[k]), {}};
        const auto found = shape.find(b.id);
        // A book outside the table gets chapter 1 with one verse.
        const std::map<int, int> chapters = found != shape.end() ? found->second : std::map<int, int>{{1, 1}};
        // The map is sorted, so its last key is the highest chapter. Psalms gets 119 chapters, and
        // those not in the table stay empty.
        b.chapters.resize(chapters.rbegin()->first);
        // Each verse spells out its own place, such as "PSA 23:4", so a test can tell from the
        // text alone whether the right verse came back.
        for (const auto &[c, verses] : chapters)
            for (int v = 1; v <= verses; ++v)
                b.chapters[c - 1].push_back(QStringLiteral("%1 %2:%3").arg(b.id).arg(c).arg(v));
        books.push_back(std::move(b));
    }
    return std::make_shared<const Bible>(QStringLiteral("Teste"), std::move(books));
}

// Both ends are included: range(1, 3) gives 1, 2, 3. A start past the end gives an empty list.
std::vector<int> range(int from, int to)
{
    std::vector<int> v;
    for (int n = from; n <= to; ++n)
        v.push_back(n);
    return v;
}

} // namespace

TEST(BibleReference, Table)
{
    const auto bible = smallBible();
    struct Case {
        const char *typed;
        const char *reference; // nullptr: no passage
        // The numbers of the verses found, in order and with repeats, which can differ from what
        // the reference says.
        std::vector<int> verses;
    };
    // The reference repeats the typed numbers while the verses stop at the chapter's end:
    // 119:170-400 yields 170 to 176. A backward range such as 18-16 picks nothing and brings the
    // whole chapter, but a single verse past the end finds no passage. A space does not separate
    // chapter and verse, so "Gn 1 1" is all of chapter 1. In "1:1" the first digit belongs to the
    // book name, hence 1 Samuel.
    const Case cases[] = {
        {"Jo 3:16", "João 3:16", {16}},
        {"jo 3 : 16 - 18", "João 3:16-18", {16, 17, 18}},
        {"Jo 3:16 (ARA)", "João 3:16", {16}},
        {"Jo 3:16\u201318", "João 3:16-18", {16, 17, 18}},
        {"Jo 3:16\u201418", "João 3:16-18", {16, 17, 18}},
        // Pasted text: no-break and thin spaces, other scripts' digits.
        {"Jo\u00a03:16\u00a0\u2013\u00a018", "João 3:16-18", {16, 17, 18}},
        {"Jo 3:\u202f16\u2009-\u200918", "João 3:16-18", {16, 17, 18}},
        {"Jó\u00a01:1", "Jó 1:1", {1}},
        {"Jo \uff13:\uff11\uff16-\uff11\uff18", "João 3:16-18", {16, 17, 18}},
        {"Jo \u0663:\u0661\u0666", "João 3:16", {16}},
        {"JOÃO 3:16", "João 3:16", {16}},
        {"joao 3:16", "João 3:16", {16}},
        {"Jó 1:1", "Jó 1:1", {1}},
        {"JÓ. 1:1", "Jó 1:1", {1}},
        {"job 1", "Jó 1", {1, 2}},
        {"Jn 1:2", "Jonas 1:2", {2}},
        {"1 Jo 3:16", "1 João 3:16", {16}},
        {"1Jo 3:16", "1 João 3:16", {16}},
        {"1 Co 13:4-7", "1 Coríntios 13:4-7", {4, 5, 6, 7}},
        {"1co 13:4-7", "1 Coríntios 13:4-7", {4, 5, 6, 7}},
        {"1. Co 13:4-7", "1 Coríntios 13:4-7", {4, 5, 6, 7}},
        {"1 Coríntios 13:4", "1 Coríntios 13:4", {4}},
        {"1 corintios 13:4", "1 Coríntios 13:4", {4}},
        {"Fil 4:13", "Filipenses 4:13", {13}},
        {"Sl 23", "Salmos 23", range(1, 6)},
        {"Sl 23:", "Salmos 23", range(1, 6)},
        {"salmo 23:1-100", "Salmos 23:1-100", range(1, 6)},
        {"Sl 119:1-300", "Salmos 119:1-300", range(1, 176)},
        {"Sl 119:170-400", "Salmos 119:170-400", range(170, 176)},
        {"Gn 1:1-3", "Gênesis 1:1-3", {1, 2, 3}},
        {"Gn 1.1", "Gênesis 1:1", {1}},
        {"Gn 1,1", "Gênesis 1:1", {1}},
        {"Gn 1 1", "Gênesis 1", {1, 2, 3}},
        {"gen 1:2", "Gênesis 1:2", {2}},
        {"genes 1:2", "Gênesis 1:2", {2}},
        {"Gênesis 1:3", "Gênesis 1:3", {3}},
        {"Jo 3:16;17", "João 3:16", {16}},
        {"Jo 3:18-16", "João 3:18-16", range(1, 18)},
        {"Jo 3:16-", "João 3:16", {16}},
        {"Jo 3:-5", "João 3:5", {5}},
        {"Jo 3:16,16", "João 3:16,16", {16, 16}},
        {"Jo 3:5,3,5", "João 3:5,3,5", {5, 3, 5}},
        {"Jo 3:1-2-3", "João 3:1-2-3", {1, 2}},
        {"1:1", "1 Samuel 1", range(1, 4)},
        {"Jo 3:1-2000000000", "João 3:1-2000000000", range(1, 18)},
        {"Xyz 1:1", nullptr, {}},
        {"Jo 999:1", nullptr, {}},
        {"Jo 0:1", nullptr, {}},
        {"Jo 99:1", nullptr, {}},
        {"Jo 3:99", nullptr, {}},
        {"Jo 2000000000:1", nullptr, {}},
        {"Jo 99999999999999999999:1", nullptr, {}},
        {"Jo 3:2000000000-2000000300", nullptr, {}},
        {"Jo", nullptr, {}},
        {"", nullptr, {}},
        {"3:16", nullptr, {}},
    };
    for (const Case &c : cases) {
        const auto p = bible->lookup(QString::fromUtf8(c.typed));
        if (!c.reference) {
            EXPECT_FALSE(p) << c.typed;
            continue;
        }
        // Stops the whole table at a missing passage, because p is dereferenced right after.
        ASSERT_TRUE(p) << c.typed;
        EXPECT_EQ(p->reference, QString::fromUtf8(c.reference)) << c.typed;
        std::vector<int> numbers;
        for (const auto &v : p->verses) {
            numbers.push_back(v.number);
            // Looking the passage's book up by its full name also checks that findBook accepts the
            // names lookup gives out. The rebuilt text, "JHN 3:16" for example, ties the number to
            // the verse.
            EXPECT_EQ(v.text, QStringLiteral("%1 %2:%3").arg(bible->books()[*bible->findBook(p->book)].id)
                                  .arg(p->chapter).arg(v.number)) << c.typed;
        }
        EXPECT_EQ(numbers, c.verses) << c.typed;
    }
}

TEST(BibleReference, AbbreviationsBeatNamesAndNamesBeatPrefixes)
{
    const auto bible = smallBible();
    // Turns the index into a book code, or "-" for no match, so the expectations read as plain
    // pairs.
    const auto book = [&](const char *typed) {
        const auto i = bible->findBook(QString::fromUtf8(typed));
        return i ? bible->books()[*i].id : QStringLiteral("-");
    };
    // Several names begin with these letters, Jonas among them; the abbreviation decides for João.
    EXPECT_EQ(book("jo"), "JHN");
    // The accent alone separates Job from John, and the blanks around the name do not count.
    EXPECT_EQ(book("  Jó\t"), "JOB");
    EXPECT_EQ(book("fil"), "PHP");
    // One step longer than "fil", which is taken by Philippians.
    EXPECT_EQ(book("filem"), "PHM");
    EXPECT_EQ(book("Cântico dos Cânticos"), "SNG");
    EXPECT_EQ(book("apocalipse"), "REV");
    EXPECT_EQ(book("ju"), "JDG") << "the first name that begins so";
    // Dots are dropped, and nothing is left to search for.
    EXPECT_EQ(book("..."), "-");
    const Bible none({}, {});
    // The abbreviation is known, but there is no book behind it.
    EXPECT_FALSE(none.findBook("jo"));
    // Without a "JOB" code the accented rule finds nothing.
    const Bible odd(QStringLiteral("x"), {{"XYZ", "Jó", {{"a"}}}});
    // The book's name matches exactly, yet the search does not fall back on it.
    EXPECT_FALSE(odd.findBook("jó"));
}

TEST(BibleReference, JoinedTextAndSuperscripts)
{
    // Together with the next number this covers all ten digits. They need separate checks because
    // Unicode keeps the superscripts 1, 2 and 3 apart from the others.
    EXPECT_EQ(Bible::superscript(120), "¹²⁰");
    EXPECT_EQ(Bible::superscript(4567389), "⁴⁵⁶⁷³⁸⁹");
    // The minus sign stays an ordinary hyphen.
    EXPECT_EQ(Bible::superscript(-3), "-³");
    Bible::Passage two{"João 3:16-17", "João", 3, {{16, "a"}, {17, "b"}}};
    EXPECT_EQ(two.joined(true), "¹⁶ a ¹⁷ b");
    EXPECT_EQ(two.joined(false), "a b");
    // A single verse goes without its number even when numbers are asked for.
    Bible::Passage one{"João 3:16", "João", 3, {{16, "a"}}};
    EXPECT_EQ(one.joined(true), "a");
}

TEST(BibleReference, AVeryLongReferenceIsReadOnlyAtItsStart)
{
    const auto bible = smallBible();
    // A pasted list of 100,000 characters builds no passage longer than a
    // chapter and its repeats.
    QString list = QStringLiteral("Sl 23:");
    // Whole items of four characters are added, so the list passes the limit slightly and ends in
    // a comma.
    while (list.size() < 100'000)
        list += QStringLiteral("1-6,");
    const auto many = bible->lookup(list);
    ASSERT_TRUE(many);
    EXPECT_LE(many->verses.size(), 201u);
    EXPECT_EQ(many->verses.front().number, 1);
    // The verses repeat 1 to 6 and the cut may fall inside a group, so the last number follows
    // from the count: 198 verses would end on 6, 200 on 2.
    EXPECT_EQ(many->verses.back().number, many->verses.size() % 6 == 0 ? 6 : int(many->verses.size() % 6));

    // A reference followed by a pasted page is still found.
    const QString pasted = QStringLiteral("Jo 3:16 ") + QStringLiteral("(porque Deus amou o mundo ").repeated(4000);
    const auto john = bible->lookup(pasted);
    ASSERT_TRUE(john);
    EXPECT_EQ(john->reference, "João 3:16");
    // Nothing but opening brackets holds no book name, and has to come back empty.
    EXPECT_FALSE(bible->lookup(QString(100'000, u'(')));
}
