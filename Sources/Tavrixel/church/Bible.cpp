/*
 * Turns a Bible file into an immutable, shared `Bible`. `load` reads the bytes, and `fromData`
 * looks at the first meaningful character to choose the XML or the JSON path. Both paths gather a
 * list of books, filling in missing codes and names from the canonical tables, and a file that
 * yields no book ends in a null Bible with a Portuguese message. The XML path feeds parser events
 * to `BibleXMLReader`, a state machine that stores a verse only when the next marker or the end of
 * the book closes it.
 */
#include "church/Bible.h"

#include "core/FileError.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <cerrno>

namespace tvx {

// The order is the contract: an index here is the same book's index in `defaultNames`, and
// Zefania's `bnumber` is that index plus one. Index 42 is "JHN" here and "João" there.
const std::array<const char *, Bible::canonicalCount> &Bible::bookIDs()
{
    static const std::array<const char *, canonicalCount> ids = {
        "GEN", "EXO", "LEV", "NUM", "DEU", "JOS", "JDG", "RUT", "1SA", "2SA", "1KI", "2KI", "1CH", "2CH",
        "EZR", "NEH", "EST", "JOB", "PSA", "PRO", "ECC", "SNG", "ISA", "JER", "LAM", "EZK", "DAN", "HOS",
        "JOL", "AMO", "OBA", "JON", "MIC", "NAM", "HAB", "ZEP", "HAG", "ZEC", "MAL", "MAT", "MRK", "LUK",
        "JHN", "ACT", "ROM", "1CO", "2CO", "GAL", "EPH", "PHP", "COL", "1TH", "2TH", "1TI", "2TI", "TIT",
        "PHM", "HEB", "JAS", "1PE", "2PE", "1JN", "2JN", "3JN", "JUD", "REV"};
    return ids;
}

const std::array<const char *, Bible::canonicalCount> &Bible::defaultNames()
{
    static const std::array<const char *, canonicalCount> names = {
        "Gênesis", "Êxodo", "Levítico", "Números", "Deuteronômio", "Josué", "Juízes", "Rute", "1 Samuel",
        "2 Samuel", "1 Reis", "2 Reis", "1 Crônicas", "2 Crônicas", "Esdras", "Neemias", "Ester", "Jó",
        "Salmos", "Provérbios", "Eclesiastes", "Cânticos", "Isaías", "Jeremias", "Lamentações", "Ezequiel",
        "Daniel", "Oséias", "Joel", "Amós", "Obadias", "Jonas", "Miquéias", "Naum", "Habacuque", "Sofonias",
        "Ageu", "Zacarias", "Malaquias", "Mateus", "Marcos", "Lucas", "João", "Atos", "Romanos",
        "1 Coríntios", "2 Coríntios", "Gálatas", "Efésios", "Filipenses", "Colossenses", "1 Tessalonicenses",
        "2 Tessalonicenses", "1 Timóteo", "2 Timóteo", "Tito", "Filemom", "Hebreus", "Tiago", "1 Pedro",
        "2 Pedro", "1 João", "2 João", "3 João", "Judas", "Apocalipse"};
    return names;
}

QString Bible::unknownFormatText()
{
    return QStringLiteral("Formato de Bíblia não reconhecido (use JSON, USFX ou Zefania XML).");
}

// `foldedNames_` is built from the member `books_`, since the parameter has been moved from by
// then. Entry i must stay the folded name of book i, because `findBook` returns an index found in
// either list.
Bible::Bible(QString name, std::vector<Book> books) : name_(std::move(name)), books_(std::move(books))
{
    foldedNames_.reserve(books_.size());
    for (const Book &b : books_)
        foldedNames_.push_back(fold(b.name));
}

qsizetype Bible::verseCount() const
{
    qsizetype n = 0;
    for (const Book &b : books_)
        for (const auto &chapter : b.chapters)
            n += qsizetype(chapter.size());
    return n;
}

namespace {

// The match is exact and case-sensitive, so "jhn" gives -1 and counts as an unknown code.
int canonicalIndex(const QString &code)
{
    const auto &ids = Bible::bookIDs();
    for (int k = 0; k < Bible::canonicalCount; ++k)
        if (code == QLatin1String(ids[k]))
            return k;
    return -1;
}

// The code for a book that names none, taken from its zero-based place: 0 gives "GEN", and 66,
// just past the table, gives "B67".
QString fallbackCode(qsizetype position)
{
    if (position < Bible::canonicalCount)
        return QLatin1String(Bible::bookIDs()[position]);
    return QStringLiteral("B") + QString::number(position + 1);
}

// The display name of a book without one: the Portuguese name of its
// canonical place, else its code.
QString fallbackName(const QString &code, qsizetype k)
{
    if (k >= 0 && k < Bible::canonicalCount)
        return QString::fromUtf8(Bible::defaultNames()[k]);
    return code;
}

// "chapters" as an array of arrays of texts; none when any element is not.
std::optional<std::vector<std::vector<QString>>> readChapters(const QJsonValue &value)
{
    // A missing key arrives as an undefined value and fails here too, so a book without "chapters"
    // is refused. An empty array passes and gives a book with no chapters.
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray chapters = value.toArray();
    std::vector<std::vector<QString>> out;
    out.reserve(chapters.size());
    for (const QJsonValue &c : chapters) {
        if (!c.isArray())
            return std::nullopt;
        const QJsonArray verses = c.toArray();
        std::vector<QString> texts;
        texts.reserve(verses.size());
        for (const QJsonValue &v : verses) {
            if (!v.isString())
                return std::nullopt;
            texts.push_back(v.toString());
        }
        out.push_back(std::move(texts));
    }
    return out;
}

Bible::LoadResult loadJSON(const QByteArray &data, const QString &fallback)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return {nullptr, QStringLiteral("O arquivo não é JSON válido (erro na posição %1).").arg(error.offset)};
    // Stays empty when the JSON is valid but has no list of books; the loop then does nothing and
    // the result is the unknown-format message.
    QJsonArray list;
    QString name = fallback;
    if (doc.isObject()) {
        const QJsonObject top = doc.object();
        if (top.value(QLatin1String("books")).isArray())
            list = top.value(QLatin1String("books")).toArray();
        if (top.value(QLatin1String("name")).isString())
            name = top.value(QLatin1String("name")).toString();
    } else if (doc.isArray()) {
        list = doc.array();
    }
    std::vector<Bible::Book> books;
    int skipped = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject o = list.at(i).toObject();
        auto chapters = readChapters(o.value(QLatin1String("chapters")));
        if (!list.at(i).isObject() || !chapters) {
            // One bad verse drops its whole book, but the others still load. The index goes on
            // counting, so if element 1 is skipped, an element 2 without an id is still "LEV".
            ++skipped;
            continue;
        }
        const QString code = o.value(QLatin1String("id")).isString() ? o.value(QLatin1String("id")).toString()
                                                                       : fallbackCode(i);
        const int known = canonicalIndex(code);
        // A known code decides the default name wherever the book stands: "JHN" as the first
        // element is still named "João", not "Gênesis".
        const qsizetype k = known >= 0 ? known : i;
        const QString bookName = o.value(QLatin1String("name")).isString()
                                     ? o.value(QLatin1String("name")).toString()
                                     : fallbackName(code, k);
        books.push_back({code, bookName, std::move(*chapters)});
    }
    if (books.empty())
        return {nullptr, Bible::unknownFormatText()};
    return {std::make_shared<const Bible>(name, std::move(books)), {}, skipped};
}

// Collects books from USFX or Zefania XML as the elements stream by.
// Element names match in any case: USFX writes them in lower case, Zefania
// in upper case.
bool is(QStringView element, const char *name)
{
    return element.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// Call `start`, `characters` and `end` in document order, then `finishBook` once before reading
// `books`. Text goes to the open heading, verse or title, in that order of preference. `chapter_`
// and `verse_` say where the verse being gathered belongs, so it must be flushed before either
// changes.
class BibleXMLReader {
public:
    std::vector<Bible::Book> books;
    std::optional<QString> title;

    void start(QStringView element, const QXmlStreamAttributes &attributes)
    {
        // Inside a note or figure only the depth is tracked, so that nested tags don't end the
        // skip early: a child in a footnote takes it from 1 to 2 and back, and the footnote's own
        // end brings it to 0.
        if (skipDepth_ > 0) {
            ++skipDepth_;
            return;
        }
        if (is(element, "book")) {
            // Closes a book whose end tag never came. After a normal end this finds no id and no
            // chapters, and adds nothing.
            finishBook();
            bookID_ = attribute(attributes, "id");
        } else if (is(element, "biblebook")) {
            finishBook();
            bool ok = false;
            const int n = attributes.value(QLatin1String("bnumber")).toInt(&ok);
            // A `bnumber` outside 1 to 66 leaves the id unset, and `finishBook` then derives a
            // code from the book's place.
            if (ok && n >= 1 && n <= Bible::canonicalCount)
                bookID_ = QLatin1String(Bible::bookIDs()[n - 1]);
            bookName_ = attribute(attributes, "bname");
        } else if (is(element, "h")) {
            inHeading_ = true;
            heading_.clear();
        } else if (is(element, "c") || is(element, "chapter")) {
            // Must come before the new chapter number is read, or the last verse would be stored
            // under the wrong chapter.
            flushVerse();
            chapter_ = number(attributes, "id", "cnumber", chapter_);
            // Verses count from the start again, so a first verse without a usable number becomes
            // 1.
            verse_ = 0;
        } else if (is(element, "v") || is(element, "vers")) {
            flushVerse();
            verse_ = number(attributes, "id", "vnumber", verse_);
            inVerse_ = true;
        } else if (is(element, "ve")) {
            flushVerse();
        } else if (is(element, "f") || is(element, "x") ||
                   is(element, "note") || is(element, "fig")) {
            skipDepth_ = 1;
        } else if (is(element, "title")) {
            inTitle_ = true;
        }
    }

    void end(QStringView element)
    {
        if (skipDepth_ > 0) {
            --skipDepth_;
            return;
        }
        if (is(element, "book") || is(element, "biblebook")) {
            finishBook();
        } else if (is(element, "h")) {
            inHeading_ = false;
            // A `bname` attribute or an earlier heading wins over this one.
            if (!bookName_)
                bookName_ = heading_.trimmed();
        } else if (is(element, "vers")) {
            // Only `vers` closes its verse at the end tag, since it encloses the text. An empty
            // `v` marker ends at once, before its text, so that verse stays open until `ve`, the
            // next verse or chapter, or the end of the book.
            flushVerse();
        } else if (is(element, "title")) {
            inTitle_ = false;
        }
    }

    void characters(QStringView text)
    {
        if (skipDepth_ > 0)
            return;
        if (inHeading_) {
            heading_ += text;
        } else if (inVerse_) {
            text_ += text;
        } else if (inTitle_ && !title) {
            const QString t = text.toString().trimmed();
            if (!t.isEmpty())
                title = t;
        }
    }

    // Stores the open verse, adds the book if it has chapters, and resets the state for the next
    // one. A book with an id but no stored verse is dropped.
    void finishBook()
    {
        flushVerse();
        if (!bookID_ && chapters_.empty())
            return;
        const QString code = bookID_ ? *bookID_ : fallbackCode(qsizetype(books.size()));
        const int known = canonicalIndex(code);
        const qsizetype k = known >= 0 ? known : qsizetype(books.size());
        const QString name = bookName_ ? *bookName_ : fallbackName(code, k);
        if (!chapters_.empty())
            books.push_back({code, name, std::move(chapters_)});
        bookID_.reset();
        bookName_.reset();
        // A moved-from vector has no promised content, so it is cleared before it is used again.
        chapters_.clear();
        chapter_ = 0;
        verse_ = 0;
    }

private:
    static std::optional<QString> attribute(const QXmlStreamAttributes &a, const char *name)
    {
        if (!a.hasAttribute(QLatin1String(name)))
            return std::nullopt;
        return a.value(QLatin1String(name)).toString();
    }

    // The attribute's number, else the previous one plus one. Far-off numbers
    // are kept out of range (and so dropped) rather than wrapped.
    static int number(const QXmlStreamAttributes &a, const char *first, const char *second, int previous)
    {
        const QLatin1String key(a.hasAttribute(QLatin1String(first)) ? first : second);
        if (a.hasAttribute(key)) {
            bool ok = false;
            const qlonglong n = a.value(key).toLongLong(&ok);
            // The ceiling is 2001, above both limits: "70000" becomes 2001 and `set` drops it,
            // while a plain narrowing to `int` could turn a huge value into a valid verse number.
            if (ok)
                return int(std::clamp<qlonglong>(n, -1, Bible::maxChapter + Bible::maxVerse + 1));
        }
        // The cap lets a long run of unnumbered elements stop at 2001 instead of overflowing.
        return std::min(previous, Bible::maxChapter + Bible::maxVerse) + 1;
    }

    // Safe to repeat: with no verse open it stores nothing and only empties the buffer.
    void flushVerse()
    {
        if (inVerse_)
            set(text_);
        inVerse_ = false;
        text_.clear();
    }

    void set(const QString &raw)
    {
        if (chapter_ < 1 || verse_ < 1 || chapter_ > Bible::maxChapter || verse_ > Bible::maxVerse)
            return;
        // Empty entries cost memory too: a file that opens far-apart numbers
        // stops being filled once it has asked for this many.
        const qsizetype grow = std::max<qsizetype>(0, chapter_ - qsizetype(chapters_.size())) +
                               (chapter_ <= qsizetype(chapters_.size())
                                    ? std::max<qsizetype>(0, verse_ - qsizetype(chapters_[chapter_ - 1].size()))
                                    : verse_);
        // A verse that needs no new slot is still stored once the budget is spent.
        if (grow > 0 && slotsMade_ + grow > slotBudget)
            return;
        slotsMade_ += grow;
        if (qsizetype(chapters_.size()) < chapter_)
            chapters_.resize(chapter_);
        auto &verses = chapters_[chapter_ - 1];
        if (qsizetype(verses.size()) < verse_)
            verses.resize(verse_);
        // A number that occurs twice keeps its later text. `simplified` folds line breaks and
        // indentation from the XML into single spaces.
        verses[verse_ - 1] = raw.simplified();
    }

    static constexpr qsizetype slotBudget = 2'000'000;

    std::optional<QString> bookID_;
    std::optional<QString> bookName_;
    std::vector<std::vector<QString>> chapters_;
    int chapter_ = 0;
    int verse_ = 0;
    QString text_;
    bool inVerse_ = false;
    bool inHeading_ = false;
    QString heading_;
    int skipDepth_ = 0;
    bool inTitle_ = false;
    // Not reset by `finishBook`, so the budget covers the whole file rather than one book.
    qsizetype slotsMade_ = 0;
};

Bible::LoadResult loadXML(const QByteArray &data, const QString &fallback)
{
    BibleXMLReader reader;
    QXmlStreamReader xml(data);
    // Element names are then compared as written, and a prefix that was never declared doesn't
    // stop the parser.
    xml.setNamespaceProcessing(false);
    // A malformed file keeps what was collected before the parser stopped.
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            reader.start(xml.qualifiedName(), xml.attributes());
            break;
        case QXmlStreamReader::EndElement:
            reader.end(xml.qualifiedName());
            break;
        case QXmlStreamReader::Characters:
            reader.characters(xml.text());
            break;
        default:
            break;
        }
    }
    // Saves the last book when the input broke off before its end tag.
    reader.finishBook();
    if (reader.books.empty())
        return {nullptr, Bible::unknownFormatText()};
    return {std::make_shared<const Bible>(reader.title.value_or(fallback), std::move(reader.books)), {}};
}

} // namespace

Bible::LoadResult Bible::fromData(QByteArray data, const QString &fallbackName)
{
    // Left in place, the byte order mark would be the first character the loop sees, and an XML
    // file would be sent to the JSON reader.
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    // Skips leading white space and decides on the first other character. Empty or blank data
    // falls through to the JSON reader, which reports the parse error.
    for (char c : std::as_const(data)) {
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ')
            continue;
        if (c == '<')
            return loadXML(data, fallbackName);
        break;
    }
    return loadJSON(data, fallbackName);
}

Bible::LoadResult Bible::load(const QString &path)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    QByteArray data = opened ? file.readAll() : QByteArray();
    // The error is checked after reading as well, because `readAll` can return part of a file when
    // the read fails midway.
    if (!opened || file.error() != QFileDevice::NoError) {
        // Saved before the message is built, since later calls may overwrite `errno`.
        const int err = errno;
        return {nullptr, QStringLiteral("O arquivo \"%1\" não pôde ser lido: %2.")
                             .arg(QFileInfo(path).fileName(), fileerror::reason(path, fileerror::Access::read, err))};
    }
    // The file name without its last suffix is the title when the file gives none: "nova.v2.xml"
    // becomes "nova.v2".
    return fromData(std::move(data), QFileInfo(path).completeBaseName());
}

} // namespace tvx
