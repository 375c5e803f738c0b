// The Bibles folder, the built-in Bible, loading with its status line, the
// import, and the verse cards built from a loaded Bible.

#include "ChurchControllerTestAccess.h"
#include "church_support.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace tvx;
using namespace tvx::test;

namespace {

// A JSON Bible named `name`: books of one chapter of `verses` placeholder verses.
QByteArray jsonBible(const QString &name, int books, int verses)
{
    // Books carry no name or id, so a reader can tell them apart only by position. Verse texts
    // hold the book index from 0 and the verse number from 1: "verso 0 2" is the second verse of
    // the first book.
    QJsonArray list;
    for (int b = 0; b < books; ++b) {
        QJsonArray chapter;
        for (int v = 1; v <= verses; ++v)
            chapter.append(QStringLiteral("verso %1 %2").arg(b).arg(v));
        // The explicit QJsonValue keeps the chapter as one element. Plain braces around a
        // QJsonArray can be taken as a copy of it, which would lose the chapter level.
        list.append(QJsonObject{{"chapters", QJsonArray{QJsonValue(chapter)}}});
    }
    return QJsonDocument(QJsonObject{{"name", name}, {"books", list}}).toJson();
}

// Choosing a Bible here is a settings change, and the load follows from it. Loads gather in
// pendingLoads until a test ends one with finishLoad and its index, so tests decide when and in
// what order they end.
class Bibles : public ChurchFixture {
protected:
    QString folder() const { return ChurchController::biblesFolder(); }
    void choose(const QString &file)
    {
        // Settings are replaced as a whole, so the current ones are copied first to keep the other
        // fields.
        ChurchSettings s = c->church().settings();
        s.bibleFile = file;
        c->church().setSettings(s);
    }
};

} // namespace

TEST_F(Bibles, TheListHoldsBibleFilesInPlainOrder)
{
    // The ending is matched without regard to case, but names sort by character code: capitals
    // come before small letters, which puts "C.json" ahead of "a.xml". The .txt file is left out.
    for (const char *name : {"b.JSON", "a.xml", "notas.txt", "C.json"})
        writeFile(folder() + "/" + name, "[]");
    // A folder with a Bible's ending must not be listed.
    QDir().mkpath(folder() + "/pasta.json");
    c->churchController().refreshBibleList();
    EXPECT_EQ(c->church().bibleNames(), (QStringList{"C.json", "a.xml", "b.JSON"}));
}

TEST_F(Bibles, StatusLines)
{
    EXPECT_EQ(c->church().bibleStatus(), "Arquivo biblia-almeida.json não encontrado") << "nothing is shipped";
    EXPECT_FALSE(ChurchControllerTestAccess::bible(c->churchController()));

    writeFile(folder() + "/teste.json", jsonBible("Teste", 2, 3));
    writeFile(folder() + "/ruim.json", "abc");
    // A list that mixes a book with things that are no book keeps the book
    // and says what it left out.
    writeFile(folder() + "/mista.json", R"({"name": "Mista", "books": [{"chapters": [["a"]]}, 7]})");
    writeFile(folder() + "/mistas.json", R"({"name": "Mistas", "books": [true, {"chapters": [["a"]]}, 7]})");
    struct Case {
        const char *file;
        const char *status;
        bool loaded;
    };
    // The counts are books times verses: 2 books of 3 give 6. Only the ignored part has a singular
    // form, hence one case with one stray entry and one with two. A path leading out of the folder
    // is answered like a missing file.
    const Case cases[] = {
        {"teste.json", "Teste: 2 livros, 6 versículos", true},
        {"ruim.json", "Não consegui ler esta Bíblia", false},
        {"mista.json", "Mista: 1 livros, 1 versículos, 1 livro ignorado", true},
        {"mistas.json", "Mistas: 1 livros, 1 versículos, 2 livros ignorados", true},
        {"sumiu.json", "Arquivo sumiu.json não encontrado", false},
        {"../estado.json", "Arquivo ../estado.json não encontrado", false},
    };
    for (const Case &k : cases) {
        // Empties the queue so that index 0 below is this case's own load.
        pendingLoads.clear();
        choose(k.file);
        // The chosen name is recorded at once, before the load ends and even when there is no such
        // file.
        EXPECT_EQ(ChurchControllerTestAccess::loadedBibleFile(c->churchController()), QString(k.file));
        // A case that queues no load must already show its final status; the others pass through
        // the loading line first.
        if (!pendingLoads.empty()) {
            EXPECT_EQ(c->church().bibleStatus(), "Carregando a Bíblia…");
            finishLoad(0);
        }
        EXPECT_EQ(c->church().bibleStatus(), QString::fromUtf8(k.status)) << k.file;
        // The cases run on one controller, so a false also shows that the Bible before it was let
        // go: "ruim.json" follows a good load.
        EXPECT_EQ(bool(ChurchControllerTestAccess::bible(c->churchController())), k.loaded) << k.file;
    }
    // The same choice again loads nothing.
    pendingLoads.clear();
    // Runs the church update again with unchanged settings; a load here would mean the file is
    // read again on each unrelated change.
    c->churchController().pushChurch();
    EXPECT_TRUE(pendingLoads.empty());
}

TEST_F(Bibles, TheBuiltInBibleIsFoundInTheDataFolder)
{
    writeFile(builtInPlace(), jsonBible("Embutida", 1, 2));
    // The chosen name has not changed, so no settings change would start a load; the test asks for
    // one directly.
    c->churchController().loadBible();
    ASSERT_EQ(pendingLoads.size(), 1u);
    // The first part of a pending load is the path to read.
    EXPECT_EQ(pendingLoads[0].first, builtInPlace());
    finishLoad(0);
    EXPECT_EQ(c->church().bibleStatus(), "Embutida: 1 livros, 2 versículos");
}

TEST_F(Bibles, AnOverlappedLoadEndsWithTheChosenBible)
{
    writeFile(folder() + "/nt.json", jsonBible("NT", 1, 1));
    writeFile(folder() + "/at.json", jsonBible("AT", 2, 1));
    choose("nt.json");
    choose("at.json");
    ASSERT_EQ(pendingLoads.size(), 2u);
    // The later choice ends first and the earlier one after it. The late result must be thrown
    // away, or "NT" would replace the Bible chosen last.
    finishLoad(1);
    finishLoad(0);
    ASSERT_TRUE(ChurchControllerTestAccess::bible(c->churchController()));
    EXPECT_EQ(ChurchControllerTestAccess::bible(c->churchController())->name(), "AT");
    EXPECT_EQ(c->church().bibleStatus(), "AT: 2 livros, 2 versículos");
}

TEST_F(Bibles, TheWorkerThreadLoadsAndReportsOnTheMainThread)
{
    writeFile(folder() + "/real.json", jsonBible("Real", 3, 2));
    // Takes out the fixture's loader so that the controller's own worker thread does the reading.
    c->churchController().bibleLoader = nullptr;
    choose("real.json");
    // The result arrives through the main thread's event loop, so the wait must process events. If
    // 20 seconds pass, the status still shows the loading line and the check fails instead of
    // hanging.
    QDeadlineTimer deadline(20000);
    while (c->church().bibleStatus() == "Carregando a Bíblia…" && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(c->church().bibleStatus(), "Real: 3 livros, 6 versículos");
}

TEST_F(Bibles, ImportChecksCopiesAndChooses)
{
    const QString outside = freshFolder("importar");
    // Valid JSON that is no Bible, then text that is not JSON at all: the two are refused with
    // different messages.
    writeFile(outside + "/numeros.json", "[1, 2]");
    writeFile(outside + "/letras.json", "abc");
    writeFile(outside + "/nova.json", jsonBible("Nova", 1, 1));
    const QString before = c->church().settings().bibleFile;

    c->churchController().importBible(outside + "/numeros.json");

    finishImports();
    EXPECT_EQ(c->errorMessage(), "Não consegui importar a Bíblia: " + Bible::unknownFormatText());
    // Clears the first alert so that the next check cannot pass on the old message.
    c->setErrorMessage(std::nullopt);
    c->churchController().importBible(outside + "/letras.json");
    finishImports();
    ASSERT_TRUE(c->errorMessage());
    EXPECT_TRUE(c->errorMessage()->startsWith("Não consegui importar a Bíblia: O arquivo não é JSON válido"));
    // Hidden files are listed too, so a temporary copy left behind would show up.
    EXPECT_TRUE(QDir(folder()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "nothing copied";
    EXPECT_EQ(c->church().settings().bibleFile, before);

    // importBible without a path asks this chooser, which stands in for the file dialog.
    c->churchController().bibleChooser = [&] { return std::optional<QString>(outside + "/nova.json"); };
    c->churchController().importBible();
    finishImports();
    EXPECT_EQ(c->church().bibleNames(), QStringList{"nova.json"});
    // The choice holds the bare file name inside the Bibles folder, not the path it came from.
    // Setting it queues the load checked next.
    EXPECT_EQ(c->church().settings().bibleFile, "nova.json");
    ASSERT_EQ(pendingLoads.size(), 1u);
    finishLoad(0);
    EXPECT_EQ(ChurchControllerTestAccess::bible(c->churchController())->name(), "Nova");
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), QStringList{"nova.json"}) << "no leftovers";
}

TEST_F(Bibles, ReimportingTheBibleInUseNeverLosesIt)
{
    const QString outside = freshFolder("reimportar");
    writeFile(outside + "/uso.json", jsonBible("Primeira", 1, 1));
    c->churchController().importBible(outside + "/uso.json");
    finishImports();
    finishLoad(0);

    // A broken file of the same name is refused before anything is touched.
    writeFile(outside + "/uso.json", "<usfx>");
    c->churchController().importBible(outside + "/uso.json");
    finishImports();
    EXPECT_TRUE(c->errorMessage());
    // Read straight from disk, apart from the controller, to show that the copy in the folder was
    // left alone.
    EXPECT_EQ(Bible::load(folder() + "/uso.json").bible->name(), "Primeira");

    // A good one replaces the file, but the Bible in memory stays until
    // another is chosen: the chosen name did not change.
    writeFile(outside + "/uso.json", jsonBible("Segunda", 1, 1));
    c->churchController().importBible(outside + "/uso.json");
    finishImports();
    // The one entry is the load from the first import; the same name chosen again queues no other.
    EXPECT_EQ(pendingLoads.size(), 1u);
    EXPECT_EQ(Bible::load(folder() + "/uso.json").bible->name(), "Segunda");
    EXPECT_EQ(ChurchControllerTestAccess::bible(c->churchController())->name(), "Primeira");
}

TEST_F(Bibles, ImportReadsOnAWorkerOneFileAfterTheOther)
{
    const QString outside = freshFolder("importar-fila");
    // A USFX file of deeply nested elements: long to read.
    QByteArray nested = "<usfx><book id=\"GEN\"><c id=\"1\"/><v id=\"1\"/>No princípio";
    // 20000 elements inside each other keep the worker busy while the next two imports are asked
    // for.
    for (int i = 0; i < 20000; ++i)
        nested += "<w>";
    for (int i = 0; i < 20000; ++i)
        nested += "</w>";
    nested += "<ve/></book></usfx>";
    writeFile(outside + "/aninhada.xml", nested);
    writeFile(outside + "/ruim.json", "[1, 2]");
    writeFile(outside + "/nova.json", jsonBible("Nova", 1, 1));
    writeFile(folder() + "/atual.json", jsonBible("Atual", 1, 2));
    choose("atual.json");
    finishLoad(0);
    // Drops the finished load so that the count near the end covers the imports only.
    pendingLoads.clear();

    // All three are asked for without going back to the event loop, so the second and third have
    // to queue.
    c->churchController().importBible(outside + "/aninhada.xml");
    c->churchController().importBible(outside + "/ruim.json");
    c->churchController().importBible(outside + "/nova.json");
    // The window goes on at once and says what it reads.
    EXPECT_TRUE(c->churchController().importingBible());
    EXPECT_EQ(c->church().bibleStatus(), "Lendo aninhada.xml…");
    // The choice changes only when an import has succeeded, so until then the old Bible stays
    // chosen.
    EXPECT_EQ(c->church().settings().bibleFile, "atual.json");

    // Each import waits for the one before it; the list and the choice end
    // with the last good one, and the refused file is named in the alert.
    QStringList statuses;
    // The connection lives as long as this object. It is declared after the list, so it goes first
    // and no signal can reach a list already destroyed.
    QObject watch;
    QObject::connect(&c->church(), &ChurchState::changed, &watch, [&] {
        // The signal can fire with the status unchanged, so only a different line is added.
        if (statuses.isEmpty() || statuses.back() != c->church().bibleStatus())
            statuses << c->church().bibleStatus();
    });
    finishImports();
    EXPECT_TRUE(statuses.contains("Lendo ruim.json…")) << statuses.join(" | ").toStdString();
    EXPECT_TRUE(statuses.contains("Lendo nova.json…")) << statuses.join(" | ").toStdString();
    // The good import that follows the refused file does not clear its alert.
    EXPECT_EQ(c->errorMessage(), "Não consegui importar a Bíblia: " + Bible::unknownFormatText());
    EXPECT_EQ(c->church().bibleNames(), (QStringList{"aninhada.xml", "atual.json", "nova.json"}));
    EXPECT_EQ(c->church().settings().bibleFile, "nova.json");
    ASSERT_EQ(pendingLoads.size(), 2u) << "the nested Bible, then the new one";
    EXPECT_EQ(c->church().bibleStatus(), "Carregando a Bíblia…");
    // Only the last load is ended. The nested Bible's load stays open, and the status still
    // settles on the chosen one.
    finishLoad(1);
    EXPECT_EQ(c->church().bibleStatus(), "Nova: 1 livros, 1 versículos");
}

TEST_F(Bibles, VerseCardsFromAReference)
{
    // No Bible is loaded yet, so even a good reference is answered with a message.
    EXPECT_EQ(c->churchController().addVersesFromBible("Sl 23:1", false, false), "A Bíblia ainda não carregou.");
    // Psalm 23 with six verses.
    std::vector<int> psalms(23, 1);
    // Index 22 is Psalm 23; the other psalms have one verse each. John below gets 18 verses in its
    // third chapter, so that 3:16 exists.
    psalms[22] = 6;
    // Puts the Bible straight into the controller, past the file and the loader.
    ChurchControllerTestAccess::bible(c->churchController()) =
        placeholderBible("T", {{"PSA", psalms}, {"JHN", {1, 1, 18}}});
    ChurchSettings s = c->church().settings();
    s.verses.clear();
    c->church().setSettings(s);

    EXPECT_EQ(c->churchController().addVersesFromBible("xyz", false, false),
              "Não encontrei \"xyz\". Ex.: Jo 3:16, Sl 23:1-4, 1 Co 13:4-7");
    EXPECT_TRUE(c->church().settings().verses.empty());

    // The first flag asks for one card per verse, the second puts the result on air. With both
    // off, the four verses become a single card, its text marked with small raised numbers.
    EXPECT_FALSE(c->churchController().addVersesFromBible("Sl 23:1-4", false, false));
    ASSERT_EQ(c->church().settings().verses.size(), 1u);
    EXPECT_EQ(c->church().settings().verses[0].reference, "Salmos 23:1-4");
    EXPECT_TRUE(c->church().settings().verses[0].text.startsWith("¹ PSA 23:1"));

    EXPECT_FALSE(c->churchController().addVersesFromBible("Sl 23:1-4", true, false));
    // One card from before plus four new ones. The new cards are appended in verse order, so they
    // sit at indexes 1 to 4.
    ASSERT_EQ(c->church().settings().verses.size(), 5u);
    EXPECT_EQ(c->church().settings().verses[1].reference, "Salmos 23:1");
    EXPECT_EQ(c->church().settings().verses[4].reference, "Salmos 23:4");
    // A card with a single verse carries no verse number in its text.
    EXPECT_EQ(c->church().settings().verses[4].text, "PSA 23:4 T");

    EXPECT_FALSE(c->churchController().addVersesFromBible("Jo 3:16", true, true));
    EXPECT_EQ(c->church().settings().verses.back().reference, "João 3:16");
    EXPECT_EQ(c->church().verseOnID(), c->church().settings().verses.back().id) << "go live";
    // Going live has to reach the text to be shown, not only the id of the chosen card.
    EXPECT_EQ(church().verseText, "JHN 3:16 T");
}

TEST_F(Bibles, TheLookUpCacheServesOneReferenceUntilTheBibleChanges)
{
    writeFile(folder() + "/b.json", jsonBible("B", 1, 3));
    ChurchControllerTestAccess::bible(c->churchController()) = placeholderBible("A", {{"GEN", {3}}});
    const auto first = c->churchController().cachedLookup("Gn 1:2");
    ASSERT_TRUE(first);
    // Swapping the Bible directly skips the load that empties the cache, so an unchanged answer
    // can only come from the cache: the new Bible's verses end in another name.
    ChurchControllerTestAccess::bible(c->churchController()) = placeholderBible("Outra", {{"GEN", {3}}});
    EXPECT_EQ(c->churchController().cachedLookup("Gn 1:2"), first) << "served from the cache";
    // A real choice and its finished load do make the cache give way.
    choose("b.json");
    finishLoad(0);
    const auto again = c->churchController().cachedLookup("Gn 1:2");
    ASSERT_TRUE(again);
    // The text comes from the new file: Genesis is found as its first book, index 0, and verse 2.
    EXPECT_EQ(again->verses[0].text, "verso 0 2");
}
