// Bible files in the three layouts, written by the tests with placeholder text.

#include "church/Bible.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tvx;

namespace {

// Parses the bytes in memory, so no disk is involved. The name is what the Bible is called when
// the data gives no title: the bare array below ends up as "minha", while a JSON "name" of "Teste"
// wins over "reserva".
Bible::LoadResult read(const QByteArray &data, const QString &name = QStringLiteral("reserva"))
{
    return Bible::fromData(data, name);
}

// A failed load is recorded with the loader's own error and the test goes on with an empty Bible
// instead of dereferencing nothing. The reference points at what the result holds, so callers keep
// the LoadResult in a local; a temporary would leave it dangling.
const Bible &ok(const Bible::LoadResult &r)
{
    EXPECT_TRUE(r.bible) << r.error.toStdString();
    // Static because a reference to it leaves the function.
    static const Bible empty({}, {});
    return r.bible ? *r.bible : empty;
}

// A chapter object holding only "chapters": one chapter of one verse. An
// array braced around one array is a copy of it for clang, so the inner one
// is a QJsonValue.
QJsonObject chaptersOnly() { return {{"chapters", QJsonArray{QJsonValue(QJsonArray{"texto"})}}}; }

// QJsonDocument takes an array or an object but not a QJsonValue, so the kind is picked here.
// Anything that is neither becomes an empty object.
QByteArray json(const QJsonValue &v)
{
    return v.isArray() ? QJsonDocument(v.toArray()).toJson() : QJsonDocument(v.toObject()).toJson();
}

} // namespace

TEST(BibleReader, BareJsonArrayTakesCodesAndPortugueseNamesByPosition)
{
    QJsonArray books;
    // One book more than the 66 that have a code, so index 66 falls past the table and is named
    // after its position: 66 + 1 gives "B67".
    for (int i = 0; i < 67; ++i)
        books.append(chaptersOnly());
    const Bible::LoadResult r = read(json(books), "minha");
    const Bible &b = ok(r);
    // An assertion that stops the test, since the indexes below would run off a shorter list.
    ASSERT_EQ(b.books().size(), 67u);
    EXPECT_EQ(b.name(), "minha");
    EXPECT_EQ(b.books()[0].id, "GEN");
    EXPECT_EQ(b.books()[0].name, "Gênesis");
    EXPECT_EQ(b.books()[65].id, "REV");
    EXPECT_EQ(b.books()[65].name, "Apocalipse");
    EXPECT_EQ(b.books()[66].id, "B67");
    EXPECT_EQ(b.books()[66].name, "B67");
}

TEST(BibleReader, JsonBookWithABadChapterIsSkippedAndTheOthersKeepTheirPlaces)
{
    // The second verse is a number, not a text. That spoils the whole book, not just the verse.
    QJsonObject bad{{"chapters", QJsonArray{QJsonValue(QJsonArray{"a", 3})}}};
    QJsonObject john{{"id", "JHN"}, {"chapters", QJsonArray{QJsonValue(QJsonArray{" com  espaços "})}}};
    // Four elements, two books: the bad one is dropped, the second takes the code of position 1,
    // John brings his own code and gets the default name for it, and the plain string is no book.
    const QJsonObject top{{"name", "Teste"}, {"books", QJsonArray{bad, chaptersOnly(), john, "nada"}}};
    const Bible::LoadResult loaded1 = read(json(top));
    const Bible &b = ok(loaded1);
    ASSERT_EQ(b.books().size(), 2u);
    EXPECT_EQ(b.name(), "Teste");
    EXPECT_EQ(b.books()[0].id, "EXO") << "the skipped element still counts for the position";
    EXPECT_EQ(b.books()[1].name, "João");
    EXPECT_EQ(b.books()[1].chapters[0][0], " com  espaços ") << "JSON verse texts are kept as they are";
}

TEST(BibleReader, UnusableFilesSayWhy)
{
    struct Case {
        const char *data;
        bool unknownFormat;
    };
    // The first three parse but hold none of the layouts. In the last three no JSON array or
    // object can be read, which a bare number also counts as.
    const Case cases[] = {
        {R"({"name":"x"})", true},
        {"[1, 2]", true},
        {"<?xml version='1.0'?><bible><p>nada</p></bible>", true},
        {"42", false},
        {"abc", false},
        {"", false},
    };
    for (const Case &c : cases) {
        const Bible::LoadResult r = read(c.data);
        EXPECT_FALSE(r.bible) << c.data;
        // The layout error is compared whole, the JSON error by its opening words, leaving the
        // detail after them free.
        if (c.unknownFormat)
            EXPECT_EQ(r.error, Bible::unknownFormatText()) << c.data;
        else
            EXPECT_TRUE(r.error.startsWith("O arquivo não é JSON válido")) << c.data << r.error.toStdString();
    }
}

TEST(BibleReader, UsfxWithByteOrderMarkHeadingAndFootnote)
{
    // The byte order mark and blank lines must not hide the first tag. The footnote goes with its
    // nested element, the text after it still belongs to verse 1, and a marked word keeps its
    // text.
    const QByteArray data = "\xEF\xBB\xBF\n\n  <usfx><book id='GEN'><h>Gênesis</h><c id='1'/>"
                            "<v id='1'/>texto <f>nota <x>ref</x> de rodapé</f>do\n  versículo<ve/>"
                            "<v id='2'/><w>palavra</w> marcada<ve/></book></usfx>";
    const Bible::LoadResult loaded2 = read(data, "arquivo");
    const Bible &b = ok(loaded2);
    ASSERT_EQ(b.books().size(), 1u);
    // The heading names the book, not the Bible, so the fallback name stays.
    EXPECT_EQ(b.name(), "arquivo");
    EXPECT_EQ(b.books()[0].id, "GEN");
    EXPECT_EQ(b.books()[0].name, "Gênesis");
    ASSERT_EQ(b.books()[0].chapters.size(), 1u);
    // The line break and indent inside the verse shrink to one space.
    EXPECT_EQ(b.books()[0].chapters[0], (std::vector<QString>{"texto do versículo", "palavra marcada"}));
}

TEST(BibleReader, ZefaniaFillsGapsAndNumbersMissingAttributes)
{
    // Number 43 gives the code JHN. The verse without a number follows 16 as 17, and the chapter
    // without one follows 3 as 4, its verses counting from 1 again.
    const QByteArray data = "<XMLBIBLE><INFORMATION><TITLE>Bíblia de Teste</TITLE></INFORMATION>"
                            "<BIBLEBOOK bnumber='43' bname='João'><CHAPTER cnumber='3'>"
                            "<VERS vnumber='16'>dezesseis</VERS><VERS>dezessete</VERS></CHAPTER>"
                            "<CHAPTER><VERS>um</VERS></CHAPTER></BIBLEBOOK></XMLBIBLE>";
    const Bible::LoadResult loaded3 = read(data);
    const Bible &b = ok(loaded3);
    ASSERT_EQ(b.books().size(), 1u);
    EXPECT_EQ(b.name(), "Bíblia de Teste");
    const Bible::Book &john = b.books()[0];
    EXPECT_EQ(john.id, "JHN");
    EXPECT_EQ(john.name, "João");
    ASSERT_EQ(john.chapters.size(), 4u);
    // A skipped chapter has no verses at all, while skipped verses inside a chapter are empty
    // texts, so an index stays number minus one.
    EXPECT_TRUE(john.chapters[0].empty());
    ASSERT_EQ(john.chapters[2].size(), 17u);
    for (int v = 0; v < 15; ++v)
        EXPECT_TRUE(john.chapters[2][v].isEmpty());
    EXPECT_EQ(john.chapters[2][15], "dezesseis");
    EXPECT_EQ(john.chapters[2][16], "dezessete");
    EXPECT_EQ(john.chapters[3], (std::vector<QString>{"um"}));
}

TEST(BibleReader, BrokenXmlKeepsWhatCameBeforeTheBreak)
{
    // The closing tag does not match the open one, which is an XML error. By then verse 2 has no
    // end mark and its book is still open, yet both are kept.
    const QByteArray data = "<usfx><book id='GEN'><c id='1'/><v id='1'/>primeiro<ve/></book>"
                            "<book id='EXO'><c id='1'/><v id='1'/>segundo<ve/><v id='2'/>pela metade"
                            "<oops></usfx>";
    const Bible::LoadResult loaded4 = read(data);
    const Bible &b = ok(loaded4);
    ASSERT_EQ(b.books().size(), 2u);
    EXPECT_EQ(b.books()[0].chapters[0][0], "primeiro");
    EXPECT_EQ(b.books()[1].id, "EXO");
    EXPECT_EQ(b.books()[1].chapters[0], (std::vector<QString>{"segundo", "pela metade"}));
}

TEST(BibleReader, FarOffNumbersAreDroppedWithoutBuildingHugeChapters)
{
    // Chapter 2000000000 goes with its verse, and so do verse -1 and the number too big for an
    // integer. Padding up to such numbers would fill the memory. The verse without a number counts
    // on from the last accepted one, 2, and becomes 3.
    const QByteArray data = "<usfx><book id='GEN'><c id='2000000000'/><v id='1'/>longe<ve/>"
                            "<c id='1'/><v id='-1'/>negativo<ve/><v id='99999999999999999999'/>enorme<ve/>"
                            "<v id='2'/>perto<ve/><v/>seguinte<ve/></book></usfx>";
    const Bible::LoadResult loaded5 = read(data);
    const Bible &b = ok(loaded5);
    ASSERT_EQ(b.books().size(), 1u);
    ASSERT_EQ(b.books()[0].chapters.size(), 1u);
    EXPECT_EQ(b.books()[0].chapters[0], (std::vector<QString>{"", "perto", "seguinte"}));
    // An upper bound, so the test does not settle whether the blank verse 1 is counted.
    EXPECT_LE(b.verseCount(), 3);
}

TEST(BibleReader, LoadsFromAFileAndReportsAMissingOne)
{
    const QString folder = test::freshFolder("biblias");
    QFile f(folder + "/nt.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(json(QJsonArray{chaptersOnly()}));
    // Closing writes out the buffered bytes before the loader opens the same file.
    f.close();
    const Bible::LoadResult r = Bible::load(folder + "/nt.json");
    // The file name without its extension serves as the fallback name.
    EXPECT_EQ(ok(r).name(), "nt");
    const Bible::LoadResult missing = Bible::load(folder + "/nao.json");
    EXPECT_FALSE(missing.bible);
    EXPECT_TRUE(missing.error.contains("nao.json"));
}
