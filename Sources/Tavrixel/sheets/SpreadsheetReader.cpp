/*
 * Loads a spreadsheet file into rows of plain text. The file extension picks the route: a workbook
 * goes through libzip and a streaming XML reader, the other kinds through a text parser driven by
 * a separator character. For a workbook the shared strings are collected first, because worksheet
 * cells refer to them by position; the workbook part and its relationships then lead to the first
 * sheet. Each part is pushed chunk by chunk into a collector with start, characters and end
 * callbacks. Size and count limits are checked along the way, and a refused file leaves as a
 * ReadError with a Portuguese message.
 */
#include "sheets/SpreadsheetReader.h"

#include "core/FileError.h"
#include "sheets/SheetText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <zip.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <memory>

namespace tvx {

// These four texts live on the heap behind references and are never deleted, so code that still
// runs while the program exits can read them.
const QString &SpreadsheetReader::corrupted =
    *new QString(QStringLiteral("o arquivo .xlsx parece corrompido ou está aberto/bloqueado"));
const QString &SpreadsheetReader::tooLarge =
    *new QString(QStringLiteral("o arquivo .xlsx é grande demais depois de descompactado (limite de 64 MB por parte)"));
const QString &SpreadsheetReader::outOfRange =
    *new QString(QStringLiteral("a planilha tem células além do limite de 1.048.576 linhas ou 16.384 colunas"));
const QString &SpreadsheetReader::tooManyCells =
    *new QString(QStringLiteral("a planilha tem células demais para ser lida (limite de 2 milhões)"));

// MARK: - ReadError

SpreadsheetReader::ReadError::ReadError(Kind kind, QString text)
    : kind_(kind), text_(std::move(text)), what_(description().toUtf8())
{
}

// The constructor calls this to fill what_, so it may use only kind_ and text_, which are
// declared, and therefore initialised, before what_.
QString SpreadsheetReader::ReadError::description() const
{
    if (kind_ == Kind::Unsupported)
        return QStringLiteral("Formato .") + text_
               + QStringLiteral(" não suportado. Use .xlsx, .csv ou .txt (no Numbers: Arquivo → Exportar para → Excel).");
    return QStringLiteral("Não consegui ler a planilha: ") + text_;
}

const char *SpreadsheetReader::ReadError::what() const noexcept
{
    // The UTF-8 bytes are kept in the exception itself, so the returned pointer stays valid as
    // long as the exception does.
    return what_.constData();
}

// MARK: - Entry point

SheetRows SpreadsheetReader::rows(const QString &path)
{
    // Takes what follows the last dot, in lower case: "Lista.Final.XLSX" gives "xlsx".
    const QString extension = QFileInfo(path).suffix().toLower();
    const bool workbook = extension == QLatin1String("xlsx");
    // The three text extensions share one path. None of them fixes the separator; readDelimited()
    // finds that in the content.
    if (!workbook && extension != QLatin1String("csv") && extension != QLatin1String("tsv")
        && extension != QLatin1String("txt"))
        throw ReadError::unsupported(extension);
    // A file that cannot be opened says why, whatever its format.
    if (QFile probe(path); !QFileInfo(path).isFile() || !probe.open(QIODevice::ReadOnly)) {
        // Copied at once, since later calls may overwrite errno.
        const int err = errno;
        throw ReadError::unreadable(fileerror::reason(path, fileerror::Access::read, err));
    }
    return workbook ? readXLSX(path) : readDelimited(path);
}

// MARK: - Workbook package

namespace {

using Error = SpreadsheetReader::ReadError;
using Limits = SpreadsheetReader::Limits;

// Drops a namespace prefix: "x:sheet" gives "sheet", and a name without a colon comes back
// unchanged. The XML reader runs without namespace processing, so prefixes do arrive here.
QStringView localName(QStringView qualified)
{
    const qsizetype colon = qualified.lastIndexOf(QChar(':'));
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

// One deleter serves both handle types. zip_discard closes the archive without writing anything
// back to the file.
struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;
using ZipFile = std::unique_ptr<zip_file_t, ZipCloser>;

// Reads the entry count from the end-of-directory record before libzip builds
// its directory, so a forged count cannot make it allocate without bound.
std::optional<quint64> declaredEntries(const QString &path)
{
    // An empty result means that no usable count was found, not that the file is bad;
    // openPackage() then leaves the judgement to libzip.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = file.size();
    // The end record has 22 fixed bytes and a comment of at most 65535, and a Zip64 locator of 20
    // bytes may stand before it. Reading that much from the end is enough to find both; a shorter
    // file is read whole.
    const qint64 tail = std::min<qint64>(size, 22 + 65535 + 20);
    file.seek(size - tail);
    const QByteArray bytes = file.read(tail);
    // Zip numbers are stored low byte first. The uchar casts keep bytes from 0x80 up from turning
    // negative.
    auto u16 = [&](qsizetype at) { return quint16(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8); };
    // Starts at the last position where a whole record fits and walks backwards, so the signature
    // nearest the end wins. A file under 22 bytes gives a negative start and skips the loop.
    for (qsizetype at = bytes.size() - 22; at >= 0; --at) {
        if (bytes[at] != 'P' || bytes[at + 1] != 'K' || bytes[at + 2] != 5 || bytes[at + 3] != 6)
            continue;
        // The total number of entries stands at offset 10 of the record. The value 0xFFFF says
        // that the real count may be in the Zip64 record.
        const quint16 count = u16(at + 10);
        if (count != 0xFFFF)
            return count;
        // Zip64: the locator stands right before the record and points at the
        // 64-bit record holding the real count.
        if (at < 20 || bytes.mid(at - 20, 4) != QByteArray("PK\x06\x07", 4))
            return count;
        quint64 offset = 0;
        // Bytes 8 to 15 of the locator hold the offset, low byte first, so the loop takes them
        // from the highest down.
        for (int i = 7; i >= 0; --i)
            offset = offset << 8 | uchar(bytes[at - 20 + 8 + i]);
        // Comparing as unsigned before the cast means that an offset too large for qint64 is
        // turned away here instead of becoming negative.
        if (offset > quint64(size) || !file.seek(qint64(offset)))
            return std::nullopt;
        const QByteArray record = file.read(56);
        if (record.size() < 56 || !record.startsWith(QByteArray("PK\x06\x06", 4)))
            return std::nullopt;
        quint64 total = 0;
        // The total entry count fills bytes 32 to 39 of the 56-byte fixed part, again low byte
        // first.
        for (int i = 7; i >= 0; --i)
            total = total << 8 | uchar(record[32 + i]);
        return total;
    }
    return std::nullopt;
}

ZipArchive openPackage(const QString &path)
{
    // This must come before zip_open, which already builds the directory in memory.
    if (auto count = declaredEntries(path); count && *count > quint64(Limits::maxEntries))
        throw Error::unreadable(SpreadsheetReader::tooLarge);
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
    if (!archive)
        throw Error::unreadable(code == ZIP_ER_MEMORY ? SpreadsheetReader::unpackFailed
                                                      : SpreadsheetReader::corrupted);
    // Ownership passes here, so the throw below still closes the archive.
    ZipArchive owned(archive);
    // Checked again on what libzip really found, because the declared count may be absent or too
    // low.
    if (zip_get_num_entries(archive, 0) > Limits::maxEntries)
        throw Error::unreadable(SpreadsheetReader::tooLarge);
    return owned;
}

// A missing part is an ordinary answer here, not an error; each caller decides what its absence
// means.
std::optional<zip_uint64_t> locate(zip_t *archive, const QString &name)
{
    // Part names are case-insensitive in a package.
    const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), ZIP_FL_NOCASE | ZIP_FL_ENC_GUESS);
    if (index < 0)
        return std::nullopt;
    return zip_uint64_t(index);
}

// The size a part may unpack to: what it declares, never past the limit.
qint64 allowedSize(zip_t *archive, zip_uint64_t index)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0)
        throw Error::unreadable(SpreadsheetReader::corrupted);
    // When the directory gives no size, the general limit takes its place.
    if (!(stat.valid & ZIP_STAT_SIZE))
        return Limits::maxPartBytes;
    // Compared as unsigned, so a huge declared size cannot slip under the limit as a negative
    // number.
    if (stat.size > quint64(Limits::maxPartBytes))
        throw Error::unreadable(SpreadsheetReader::tooLarge);
    return qint64(stat.size);
}

// Reads a part through in chunks. `sink` gets each chunk; unpacking more than
// `allowed` bytes, or a damaged stream (libzip checks the CRC at its end),
// is refused.
template <typename Sink>
void unpack(zip_t *archive, zip_uint64_t index, qint64 allowed, Sink &&sink)
{
    ZipFile file(zip_fopen_index(archive, index, 0));
    if (!file)
        throw Error::unreadable(SpreadsheetReader::corrupted);
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), chunk.data(), zip_uint64_t(chunk.size()));
        if (n < 0)
            throw Error::unreadable(SpreadsheetReader::corrupted);
        total += n;
        // The message depends on which bound was passed. A part that declares 100 bytes and yields
        // more contradicts itself and counts as corrupted; one that passes the general limit is
        // too large.
        if (total > allowed)
            throw Error::unreadable(allowed == Limits::maxPartBytes ? SpreadsheetReader::tooLarge
                                                                    : SpreadsheetReader::corrupted);
        // The sink runs before the test for the end, so it also receives one empty chunk when the
        // data is finished. A sink that returns false stops early, and the end of the stream is
        // then not reached.
        if (!sink(QByteArrayView(chunk.constData(), n)))
            return;
        if (n == 0)
            return;
    }
}

// Feeds one part through the XML reader into `parser`, never holding more than
// a chunk of it. The part is first unpacked once without parsing, which is
// cheap, so a part that lies about its size is refused before any parsing.
// XML that breaks off yields what came before.
template <typename Parser>
void parseEntry(zip_t *archive, zip_uint64_t index, Parser &parser)
{
    const qint64 allowed = allowedSize(archive, index);
    // This sink accepts everything, so the pass reads to the very end, where the CRC is checked.
    // The parsing pass below may stop sooner and could not promise that.
    unpack(archive, index, allowed, [](QByteArrayView) { return true; });

    QXmlStreamReader xml;
    // With namespaces off, names keep their prefix. localName() strips it from elements, while
    // FirstSheetParser looks for the literal attribute name "r:id".
    xml.setNamespaceProcessing(false);
    unpack(archive, index, allowed, [&](QByteArrayView chunk) {
        if (chunk.isEmpty())
            return false;
        // The view points into the buffer that unpack() reuses for the next chunk, so the reader
        // gets its own copy.
        xml.addData(chunk.toByteArray());
        // Draws every token the data so far allows before asking for another chunk.
        for (;;) {
            switch (xml.readNext()) {
            case QXmlStreamReader::StartElement:
                parser.start(localName(xml.qualifiedName()), xml.attributes());
                break;
            case QXmlStreamReader::Characters:
                parser.characters(xml.text());
                break;
            case QXmlStreamReader::EndElement:
                parser.end(localName(xml.qualifiedName()));
                break;
            case QXmlStreamReader::EndDocument:
                return false;
            case QXmlStreamReader::Invalid:
                // A token cut at a chunk's edge shows up as a premature end. Returning true
                // fetches the next chunk, and the reader resumes after addData. Other errors end
                // the parse and keep what the collector already has.
                return xml.error() == QXmlStreamReader::PrematureEndOfDocumentError;
            default:
                break;
            }
        }
    });
}

// False when the part is not in the package.
template <typename Parser>
bool parsePart(zip_t *archive, const QString &name, Parser &parser)
{
    // The result tells only whether the part exists; one whose XML breaks off still gives true.
    const auto index = locate(archive, name);
    if (!index)
        return false;
    parseEntry(archive, *index, parser);
    return true;
}

// The worksheet of the first sheet in the workbook's order, whatever its part
// is called; "xl/worksheets/sheet1.xml" whenever that cannot be worked out.
QString firstSheetPart(zip_t *archive)
{
    const QString fallback = QStringLiteral("xl/worksheets/sheet1.xml");
    SpreadsheetReader::FirstSheetParser workbook;
    SpreadsheetReader::RelsParser rels;
    if (!locate(archive, QStringLiteral("xl/workbook.xml")) || !locate(archive, QStringLiteral("xl/_rels/workbook.xml.rels")))
        return fallback;
    parsePart(archive, QStringLiteral("xl/workbook.xml"), workbook);
    // Empty when no sheet element carried a relationship id.
    if (!workbook.firstRID)
        return fallback;
    parsePart(archive, QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
    const auto target = rels.targets.constFind(*workbook.firstRID);
    if (target == rels.targets.constEnd())
        return fallback;
    // A target is relative to the xl folder unless it starts with a slash. "worksheets/sheet3.xml"
    // becomes "xl/worksheets/sheet3.xml", while "/xl/worksheets/sheet3.xml" only loses its slash,
    // since entry names in the package have none.
    const QString part = target->startsWith(QChar('/')) ? target->mid(1) : QStringLiteral("xl/") + *target;
    const QString clean = QDir::cleanPath(part);
    // A path that still begins with "../" after cleaning points outside the package. The fallback
    // itself is not looked up here; readXLSX() reports it when it is missing.
    if (clean.startsWith(QLatin1String("../")) || !locate(archive, clean))
        return fallback;
    return clean;
}

} // namespace

SheetRows SpreadsheetReader::readXLSX(const QString &path)
{
    ZipArchive archive = openPackage(path);

    SharedStringsParser shared;
    // The result is ignored because a workbook may have no shared strings. The list is then empty,
    // and a cell that refers to it keeps its raw index as text.
    parsePart(archive.get(), QStringLiteral("xl/sharedStrings.xml"), shared);

    SheetParser sheet(std::move(shared.strings));
    if (!parsePart(archive.get(), firstSheetPart(archive.get()), sheet))
        throw ReadError::unreadable(noSheet);
    return sheet.result();
}

// MARK: - Part parsers

void SpreadsheetReader::SharedStringsParser::start(QStringView name, const QXmlStreamAttributes &)
{
    // A rich text item holds several t runs, and all of them are appended to the same string:
    // "Sol" and "ar" give "Solar". Only a new si element clears it.
    if (name == u"si") {
        inSI = true;
        current.clear();
    } else if (name == u"t") {
        inT = true;
    } else if (name == u"rPh") {
        // A phonetic guide has t elements of its own, which would otherwise mix the reading into
        // the visible text.
        inPhonetic = true;
    }
}

void SpreadsheetReader::SharedStringsParser::characters(QStringView text)
{
    if (inSI && inT && !inPhonetic)
        current.append(text);
}

void SpreadsheetReader::SharedStringsParser::end(QStringView name)
{
    if (name == u"si") {
        if (strings.size() >= Limits::maxSharedStrings)
            throw Error::unreadable(tooManyCells);
        // Empty items are appended too, because cells refer to strings by position and a skipped
        // one would shift all that follow.
        strings.append(current);
        inSI = false;
    } else if (name == u"t") {
        inT = false;
    } else if (name == u"rPh") {
        inPhonetic = false;
    }
}

void SpreadsheetReader::FirstSheetParser::start(QStringView name, const QXmlStreamAttributes &attributes)
{
    // The first id found is final, so document order decides. A sheet without an id leaves
    // firstRID empty and the next sheet gets its turn.
    if (firstRID || name != u"sheet")
        return;
    if (attributes.hasAttribute(QStringLiteral("r:id"))) {
        firstRID = attributes.value(QStringLiteral("r:id")).toString();
        return;
    }
    // The prefix for relationships is the file's own choice, so any attribute ending in ":id" is
    // accepted when "r:id" is absent.
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.qualifiedName().endsWith(u":id")) {
            firstRID = attribute.value().toString();
            return;
        }
    }
}

void SpreadsheetReader::RelsParser::start(QStringView name, const QXmlStreamAttributes &attributes)
{
    if (name != u"Relationship")
        return;
    const QString id = QStringLiteral("Id"), target = QStringLiteral("Target");
    if (attributes.hasAttribute(id) && attributes.hasAttribute(target))
        targets.insert(attributes.value(id).toString(), attributes.value(target).toString());
}

void SpreadsheetReader::SheetParser::start(QStringView name, const QXmlStreamAttributes &attributes)
{
    if (name == u"row") {
        // The stored number counts from 1 and currentRow_ from 0: r="5" gives 4, and a following
        // row without a number gives 5. A number past the limit ends as maxRows, which storeCell()
        // refuses; zero or less ends negative, and such cells are dropped.
        const auto n = sheettext::wholeNumber(attributes.value(QStringLiteral("r")));
        // Saturates: only a cell stored in the row is checked against the limit.
        currentRow_ = n ? std::clamp<qint64>(*n, -Limits::maxRows, Limits::maxRows + 1) - 1
                        : std::min<qint64>(currentRow_ + 1, Limits::maxRows);
        nextCol_ = 0;
    } else if (name == u"c") {
        // An absent attribute reads as an empty string, so nothing from the previous cell lingers.
        cellRef_ = attributes.value(QStringLiteral("r")).toString();
        cellType_ = attributes.value(QStringLiteral("t")).toString();
        value_.clear();
    } else if (name == u"v" || name == u"t") {
        // Text is collected only inside v and t, which keeps a formula in an f element out of the
        // value.
        collecting_ = true;
    }
}

void SpreadsheetReader::SheetParser::characters(QStringView text)
{
    // Appends because the text of one element can arrive in several pieces.
    if (collecting_)
        value_.append(text);
}

void SpreadsheetReader::SheetParser::end(QStringView name)
{
    // A cell is stored at its closing tag, once its whole value has arrived.
    if (name == u"v" || name == u"t")
        collecting_ = false;
    else if (name == u"c")
        storeCell();
}

namespace {

// A numeric cell holding a whole number reads without its fraction (12.0 → 12,
// 1E3 → 1000); anything else stays as it was stored.
QString numberText(const QString &value)
{
    if (value.isEmpty() || value.size() > 64)
        return value;
    QByteArray bytes = value.toLatin1();
    const char *begin = bytes.constData(), *end = begin + bytes.size();
    // std::from_chars does not accept a leading plus, so it is skipped here. A second sign is
    // turned away, or "+-5" would be read as -5.
    if (*begin == '+') {
        ++begin;
        if (begin == end || *begin == '+' || *begin == '-')
            return value;
    }
    double d = 0;
    const auto [stop, error] = std::from_chars(begin, end, d);
    // The whole text must be a number: "12abc" stops early and stays as it is.
    if (error != std::errc() || stop != end)
        return value;
    // from_chars also accepts "inf" and "nan", which are excluded first. Below 1e15 a double holds
    // whole numbers exactly and the cast to qint64 cannot overflow.
    if (!std::isfinite(d) || d != std::round(d) || std::fabs(d) >= 1e15)
        return value;
    return QString::number(qint64(d));
}

} // namespace

QString SpreadsheetReader::SheetParser::cellText() const
{
    if (cellType_ == u"s") {
        // The value is a position from 0, so "2" means the third shared string. An unusable
        // position leaves the raw value as the cell's text.
        const auto index = sheettext::wholeNumber(sheettext::trimSpaces(value_));
        if (index && *index >= 0 && *index < shared_.size())
            return shared_.at(*index);
        return value_;
    }
    // Only "1" is true; any other value, an empty one included, reads as "NÃO".
    if (cellType_ == u"b")
        return value_ == u"1" ? QStringLiteral("SIM") : QStringLiteral("NÃO");
    // Stored texts skip numberText(), so "007" keeps its zeros.
    if (cellType_ == u"inlineStr" || cellType_ == u"str" || cellType_ == u"e")
        return value_;
    return numberText(value_);
}

void SpreadsheetReader::SheetParser::storeCell()
{
    // The cell's own reference wins over its surroundings: "B7" means column 1 and row 6,
    // whichever row element encloses it. Without a reference the cell goes right after the
    // previous one.
    const qint64 column = cellRef_.isEmpty() ? nextCol_ : columnIndex(cellRef_);
    const auto refRow = rowIndex(cellRef_);
    const qint64 row = refRow ? *refRow : currentRow_;
    // Positions count from 0, so one equal to the limit already lies past it. The test also makes
    // the int casts below fit.
    if (column >= Limits::maxColumns || row >= Limits::maxRows)
        throw Error::unreadable(outOfRange);
    nextCol_ = column + 1;
    if (row < 0)
        return; // never part of the result
    auto &line = cells_[int(row)];
    // A repeated position overwrites the earlier text and is not counted again.
    auto [at, inserted] = line.insert_or_assign(int(column), cellText());
    if (inserted && ++storedCells_ > Limits::maxCells)
        throw Error::unreadable(tooManyCells);
}

SheetRows SpreadsheetReader::SheetParser::result() const
{
    if (cells_.empty())
        return {};
    qint64 padded = 0;
    // A row is created only together with its first cell, so it always has a last column. Gaps
    // count as well: 200 rows with a single cell in the last column need 200 × 16384 = 3,276,800
    // cells and are refused before any memory is taken.
    for (const auto &[row, line] : cells_)
        padded += line.rbegin()->first + 1;
    if (padded > Limits::maxCells)
        throw Error::unreadable(tooManyCells);

    // Rows without cells stay as empty lists, so an index here is the row's position in the sheet.
    SheetRows rows(size_t(cells_.rbegin()->first) + 1);
    for (const auto &[row, line] : cells_) {
        QStringList &out = rows[size_t(row)];
        // Each row is only as wide as its own last cell, so widths differ; gaps become empty
        // strings.
        out.resize(line.rbegin()->first + 1);
        for (const auto &[column, text] : line)
            out[column] = text;
    }
    return rows;
}

// MARK: - Cell references

int SpreadsheetReader::columnIndex(QStringView ref)
{
    // Saturates well past the last column; such references are refused anyway.
    qint64 number = 0;
    for (QChar c : ref) {
        const QChar upper = c.toUpper();
        if (upper < QChar('A') || upper > QChar('Z'))
            break;
        // Letters count in base 26 with A as 1: "AB12" gives 1, then 1 × 26 + 2 = 28, hence index
        // 27. The cap keeps long runs of letters from overflowing.
        number = std::min<qint64>(number * 26 + (upper.unicode() - 'A' + 1), 1LL << 40);
    }
    // A reference without leading letters means the first column.
    return number == 0 ? 0 : int(std::min<qint64>(number - 1, std::numeric_limits<int>::max()));
}

std::optional<int> SpreadsheetReader::rowIndex(QStringView ref)
{
    const auto n = sheettext::collectedDigits(ref);
    if (!n || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    // "B7" gives 6. A row number of 0 gives -1, which storeCell() drops.
    return int(*n - 1);
}

// MARK: - Delimited text

SheetRows SpreadsheetReader::readDelimited(const QString &path)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    // readAll returns what it got even when reading breaks off, so the error state is what tells a
    // partial read from a complete one.
    if (!opened || file.error() != QFileDevice::NoError) {
        const int err = errno;
        throw ReadError::unreadable(fileerror::reason(path, fileerror::Access::read, err));
    }

    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // One invalid sequence makes the whole text Latin-1, which has a character for every byte and
    // so cannot fail.
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);

    // The separator comes from the first non-empty line, quotes and all.
    QStringView firstLine;
    qsizetype start = 0;
    // Runs one step past the last character so that a final line without a line break is also
    // seen.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool lineEnd = i == text.size() || (sheettext::isSpaceOrLineEnd(text[i]) && !sheettext::isSpace(text[i]));
        if (!lineEnd)
            continue;
        // Only lines of zero length are skipped, among them the gap between CR and LF; a line of
        // spaces counts as the first line.
        if (i > start) {
            firstLine = QStringView(text).mid(start, i - start);
            break;
        }
        start = i + 1;
    }
    QChar separator = QChar(',');
    // Tab goes before semicolon and semicolon before comma, whatever their number: "Item;1,5" is
    // split at the semicolon.
    if (firstLine.contains(QChar('\t')))
        separator = QChar('\t');
    else if (firstLine.contains(QChar(';')))
        separator = QChar(';');
    return parseDelimited(text, separator);
}

SheetRows SpreadsheetReader::parseDelimited(const QString &text, QChar separator)
{
    SheetRows rows;
    QStringList row;
    QString field;
    bool quoted = false;
    const QChar quote('"'), cr('\r'), lf('\n');

    // A byte order mark would otherwise become part of the first field.
    qsizetype i = (!text.isEmpty() && text[0] == QChar(0xFEFF)) ? 1 : 0;
    const qsizetype n = text.size();
    for (; i < n; ++i) {
        const QChar c = text[i];
        const bool crlf = c == cr && i + 1 < n && text[i + 1] == lf;
        // Between quotes, separators and line breaks are content, and a CR LF pair is copied
        // whole.
        if (quoted) {
            if (c != quote) {
                field.append(c);
                if (crlf)
                    field.append(text[++i]);
            } else if (i + 1 < n && text[i + 1] == quote) {
                // A doubled quote stands for one: "a ""b""" in quotes reads as a "b".
                field.append(quote);
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        // A quote opens a quoted stretch anywhere in a field, not just at its start, and the quote
        // itself is left out.
        if (c == quote) {
            quoted = true;
        } else if (c == separator) {
            row.append(field);
            field.clear();
        } else if (c == lf || c == cr) {
            if (crlf)
                ++i;
            // A blank line therefore gives a row with one empty field.
            row.append(field);
            field.clear();
            rows.push_back(row);
            row.clear();
        } else {
            field.append(c);
        }
    }
    // Takes in a last line without a line break; a text that ends in one gets no extra row.
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.push_back(row);
    }
    return rows;
}

} // namespace tvx
