// A whole Bible (31,102 placeholder verses) in each file layout: load time on
// one core and the memory the loaded Bible holds; and one reference look-up.
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include "church/Bible.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <malloc.h>

using namespace tvx;

namespace {

// The total is checked after every load, so all three layouts have to produce exactly this many
// verses.
constexpr int totalVerses = 31102;
constexpr int versesPerChapter = 26;

// About the length of a real verse, accents included.
QString verseText(int book, int chapter, int verse)
{
    return QStringLiteral("Texto de exemplo do versículo %1 do capítulo %2 do livro %3, com palavras "
                          "acentuadas como coração, fé e salvação para ocupar o espaço de um verso.")
        .arg(verse)
        .arg(chapter)
        .arg(book);
}

// (book, chapter, verse) of every verse, spread evenly over the 66 books.
template <typename F>
void eachVerse(F &&f)
{
    // Integer division leaves a remainder that the last book takes: 31102 / 66 gives 471 verses a
    // book, and the last one gets 31102 - 65 * 471 = 487. At 26 verses a chapter, 471 makes 18
    // full chapters and a nineteenth of 3 verses. The two flags passed on mark a book's first and
    // last verse, which the layouts use to open and close it.
    const int perBook = totalVerses / Bible::canonicalCount;
    int made = 0;
    for (int b = 0; b < Bible::canonicalCount; ++b) {
        const int count = b == Bible::canonicalCount - 1 ? totalVerses - made : perBook;
        for (int i = 0; i < count; ++i)
            f(b, i / versesPerChapter + 1, i % versesPerChapter + 1, i == 0, i == count - 1);
        made += count;
    }
}

// Books hold arrays of chapters and chapters hold arrays of verse texts, so chapter and verse
// numbers exist only as positions and the ascending order of eachVerse must be kept.
QByteArray jsonLayout()
{
    QJsonArray books;
    QJsonArray chapters;
    QJsonArray chapter;
    // Starting at 1, the number of the first chapter, keeps the first verse of a book from
    // appending an empty chapter ahead of it.
    int current = 1;
    eachVerse([&](int b, int c, int v, bool first, bool last) {
        if (c != current) {
            chapters.append(chapter);
            chapter = {};
            current = c;
        }
        chapter.append(verseText(b, c, v));
        // A chapter is otherwise stored when the next one begins. The last chapter of a book has
        // no successor, so it is stored here, and the state is reset for the next book.
        if (last) {
            chapters.append(chapter);
            books.append(QJsonObject{{"id", Bible::bookIDs()[b]}, {"chapters", chapters}});
            chapters = {};
            chapter = {};
            current = 1;
        }
        (void)first;
    });
    return QJsonDocument(QJsonObject{{"name", "Gerada"}, {"books", books}}).toJson(QJsonDocument::Compact);
}

// Chapters and verses open with empty marker elements rather than enclosing their text, so a new
// chapter needs no closing tag for the one before. Every verse also carries a short note element,
// which gives the parser extra markup inside the text.
QByteArray usfxLayout()
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<usfx>\n");
    int current = 0;
    eachVerse([&](int b, int c, int v, bool first, bool last) {
        if (first) {
            xml += QStringLiteral("<book id=\"%1\"><h>%2</h>\n").arg(Bible::bookIDs()[b], Bible::defaultNames()[b]);
            // Zero matches no chapter, so the first verse of each book writes its chapter marker
            // even when the previous book ended on the same number.
            current = 0;
        }
        if (c != current) {
            xml += QStringLiteral("<c id=\"%1\"/>\n").arg(c);
            current = c;
        }
        xml += QStringLiteral("<v id=\"%1\"/>%2<f>nota</f><ve/>\n").arg(v).arg(verseText(b, c, v));
        if (last)
            xml += QStringLiteral("</book>\n");
    });
    return (xml + QStringLiteral("</usfx>\n")).toUtf8();
}

QByteArray zefaniaLayout()
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XMLBIBLE biblename=\"Gerada\">\n");
    int current = 0;
    eachVerse([&](int b, int c, int v, bool first, bool last) {
        if (first) {
            xml += QStringLiteral("<BIBLEBOOK bnumber=\"%1\" bname=\"%2\">\n").arg(b + 1).arg(Bible::defaultNames()[b]);
            current = 0;
        }
        if (c != current) {
            // Chapters enclose their verses here, so the open one is closed before the next
            // starts. Zero means that none is open yet in this book; the last one is closed
            // together with the book.
            if (current)
                xml += QStringLiteral("</CHAPTER>\n");
            xml += QStringLiteral("<CHAPTER cnumber=\"%1\">\n").arg(c);
            current = c;
        }
        xml += QStringLiteral("<VERS vnumber=\"%1\">%2</VERS>\n").arg(v).arg(verseText(b, c, v));
        if (last)
            xml += QStringLiteral("</CHAPTER>\n</BIBLEBOOK>\n");
    });
    return (xml + QStringLiteral("</XMLBIBLE>\n")).toUtf8();
}

// Each call replaces the file of that name, and the file is closed on return, so the data is
// complete before the caller loads it.
QString writeOnce(const QString &name, const QByteArray &data)
{
    const QString path = QDir::tempPath() + QStringLiteral("/tavrixel-bench-") + name;
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
    return path;
}

size_t heapInUse()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

// Only Bible::load runs on the clock; heap readings, the check and the release are paused out.
// MB_held is the growth measured in the last iteration, while the Bible is still held.
void loadLayout(benchmark::State &state, const QString &path)
{
    size_t extra = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const size_t before = heapInUse();
        state.ResumeTiming();
        Bible::LoadResult r = Bible::load(path);
        state.PauseTiming();
        extra = heapInUse() - before;
        // A load that stopped early would look fast and small, so a wrong verse count is reported
        // as an error.
        if (!r.bible || r.bible->verseCount() != totalVerses)
            state.SkipWithError("the generated Bible did not load whole");
        // Releasing the Bible here keeps its destruction out of the timing and out of the next
        // iteration's starting heap reading.
        r = {};
        state.ResumeTiming();
    }
    state.counters["MB_held"] = double(extra) / (1024.0 * 1024.0);
    state.counters["file_MB"] = double(QFile(path).size()) / (1024.0 * 1024.0);
}

void loadJSON(benchmark::State &state) { loadLayout(state, writeOnce("biblia.json", jsonLayout())); }
void loadUSFX(benchmark::State &state) { loadLayout(state, writeOnce("biblia-usfx.xml", usfxLayout())); }
void loadZefania(benchmark::State &state) { loadLayout(state, writeOnce("biblia-zefania.xml", zefaniaLayout())); }

// The peak while loading: everything the parse allocates at its height.
void peakDuringJSONLoad(benchmark::State &state)
{
    const QString path = writeOnce("biblia.json", jsonLayout());
    size_t peak = 0;
    for (auto _ : state) {
        const size_t before = heapInUse();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        const QJsonDocument doc = QJsonDocument::fromJson(bytes);
        // The first reading covers the file's bytes and the parsed document. Both stay alive
        // through fromData, so the second reading adds the loaded Bible to them; the larger of the
        // two counts.
        const size_t during = mallinfo2().uordblks - before;
        Bible::LoadResult r = Bible::fromData(bytes, "x");
        peak = std::max(peak, std::max(during, size_t(mallinfo2().uordblks - before)));
        benchmark::DoNotOptimize(doc);
    }
    state.counters["peak_MB"] = double(peak) / (1024.0 * 1024.0);
}

void lookupReference(benchmark::State &state)
{
    const Bible::LoadResult r = Bible::fromData(jsonLayout(), "x");
    const Bible &bible = *r.bible;
    // The references are taken in turn, so the time is an average over four shapes. With at most
    // 19 chapters to a book, 22:21 names a chapter that was not generated, and 19:1-100 runs past
    // the end of its chapter.
    const QString references[] = {QStringLiteral("Jo 3:16"), QStringLiteral("1 Co 13:4-7"),
                                  QStringLiteral("Apocalipse 22:21"), QStringLiteral("Sl 19:1-100")};
    size_t i = 0;
    for (auto _ : state) {
        auto p = bible.lookup(references[i++ % 4]);
        benchmark::DoNotOptimize(p);
    }
}

} // namespace

BENCHMARK(loadJSON)->Unit(benchmark::kMillisecond);
BENCHMARK(loadUSFX)->Unit(benchmark::kMillisecond);
BENCHMARK(loadZefania)->Unit(benchmark::kMillisecond);
BENCHMARK(peakDuringJSONLoad)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(lookupReference)->Unit(benchmark::kMicrosecond);
TVX_BENCHMARK_MAIN();
