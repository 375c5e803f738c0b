/*
 * Checks the reading of .xlsx workbooks and delimited text into rows of strings, and the messages
 * shown when a file is refused. Stored fixtures cover whole files, while workbookFile, writeFile
 * and the xlsx helpers build special cases on the spot. Errors arrive as ReadError exceptions,
 * which failure turns into text so that they can be compared in tables. One test also measures the
 * memory and processor time spent on oversized or forged workbooks.
 */
#include <gtest/gtest.h>

#include "support/PeakMemory.h"
#include "support/TestSupport.h"
#include "fixtures/XlsxWriter.h"
#include "sheets/SpreadsheetReader.h"

#include <QDir>
#include <QFile>

#include <ctime>

using tvx::SheetRows;
using tvx::SpreadsheetReader;
namespace xlsx = tvx::test::xlsx;

namespace {

QString fixture(const QString &name)
{
    return tvx::test::sourceDir() + "/tests/sheets/fixtures/" + name;
}

// The reader's error description, or "" when the read succeeded.
// This thread's processor time: the reader's work, whatever else runs.
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Turns a thrown ReadError into its text and gives an empty string when the read succeeds. Another
// kind of exception is not caught here, so it fails the test instead of passing for a message.
QString failure(const QString &path)
{
    try {
        SpreadsheetReader::rows(path);
    } catch (const SpreadsheetReader::ReadError &e) {
        return e.description();
    }
    return {};
}

// Adds the prefix that reading errors share. The message for an unsupported format stands without
// it, so those cases spell out their whole text.
QString unreadable(const QString &detail)
{
    return "Não consegui ler a planilha: " + detail;
}

QString writeFile(const QString &name, const QByteArray &bytes)
{
    // Tests hold several of these paths at once, so this relies on freshFolder leaving the files
    // of earlier calls in place.
    const QString path = tvx::test::freshFolder("sheet") + "/" + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

// Without the shared argument the optional is empty, the same as passing std::nullopt.
QString workbookFile(const QByteArray &sheetData, const std::optional<QStringList> &shared = {},
                     const QString &name = "planilha.xlsx")
{
    const QString path = tvx::test::freshFolder("sheet") + "/" + name;
    EXPECT_TRUE(xlsx::writeWorkbook(path, sheetData, shared));
    return path;
}

} // namespace

struct FixtureCase {
    const char *file;
    SheetRows rows;
};

class SheetFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(SheetFixture, ReadsToTheExpectedRows)
{
    EXPECT_EQ(SpreadsheetReader::rows(fixture(GetParam().file)), GetParam().rows);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SheetFixture,
    ::testing::Values(
        // Only B2 and D2 filled: an empty first row, then gaps kept as empty texts.
        FixtureCase{"sparse.xlsx", {{}, {"", "Ana Souza", "", "Repórter"}}},
        // Shared strings, whole numbers without fraction, 0.5 as it is, a row shorter at its end.
        FixtureCase{"values.xlsx",
                    {{"Nº", "Nome", "Posição", "Titular", "Capitão"},
                     {"10", "Ana Lima", "ata", "1", "0"},
                     {"7", "Bia Reis", "zag", "0", "1"},
                     {"0.5", "Ana Lima", "ata", "", "x"}}},
        FixtureCase{"booleans.xlsx",
                    {{"Nº", "Nome", "Posição", "Titular", "Capitão"},
                     {"10", "Ana Lima", "ata", "SIM", "NÃO"},
                     {"7", "Bia Reis", "zag", "NÃO", "SIM"},
                     {"0.5", "Ana Lima", "ata", "", "x"}}},
        // The first sheet in the workbook's order, whatever file it is stored in.
        FixtureCase{"twosheets.xlsx", {{"Nome", "Cargo"}, {"Primeira Aba", "Apresentadora"}}},
        FixtureCase{"reordered.xlsx", {{"Nome", "Cargo"}, {"Primeira Aba", "Apresentadora"}}},
        FixtureCase{"reordered-absolute.xlsx", {{"Nome", "Cargo"}, {"Primeira Aba", "Apresentadora"}}},
        // Latin-1 bytes, ";" separator, CR-LF lines, doubled quotes, empty last field.
        FixtureCase{"latin1.csv",
                    {{"Nome", "Cargo", "Estilo"},
                     {"João Conceição", "Secretário de Educação", "Clássico"},
                     {"Zé \"Gol\"", "Repórter", ""}}},
        // Tabs win over the ";" and "," in the text; the BOM is dropped; an empty line is one empty field.
        FixtureCase{"tabs.tsv",
                    {{"Nome", "Cargo"}, {"Ana Souza", "Repórter; âncora"}, {""}, {"Bruno, o Mestre", "Câmera"}}}));

TEST(SpreadsheetReader, ReadsInlineStringsPrefixedElementsAndCellsWithoutReferences)
{
    // No sharedStrings part at all; a rich inline string joins its runs; a
    // formula's own text is never taken; "x:" prefixes count by local name.
    const QString path = workbookFile(
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><r><t>Ana </t></r><r><t>Souza</t></r></is></c>"
        "<c r=\"B1\" t=\"str\"><f>UPPER(\"x\")</f><v>X</v></c><c r=\"C1\" t=\"e\"><v>#N/A</v></c></row>"
        "<row><c><v>1E3</v></c><c><v>12.0</v></c><c t=\"s\"><v> 7 </v></c><c/><c><v>45000.25</v></c></row>"
        "<x:row r=\"5\"><x:c r=\"B5\" t=\"inlineStr\"><x:is><x:t>prefixado</x:t></x:is></x:c></x:row>",
        std::nullopt, "PLANILHA.XLSX");
    // Cells without a reference take the next column, and 1E3 and 12.0 become 1000 and 12. With no
    // shared strings to look in, " 7 " stays as written, spaces included. Row 5 follows row 2, so
    // two empty rows fill the gap, and B5 leaves an empty text for column A.
    EXPECT_EQ(SpreadsheetReader::rows(path),
              (SheetRows{{"Ana Souza", "X", "#N/A"}, {"1000", "12", " 7 ", "", "45000.25"}, {}, {}, {"", "prefixado"}}));
}

TEST(SpreadsheetReader, SharedStringsSkipPhoneticGuidesAndBadIndicesStayAsNumbers)
{
    const QString path = tvx::test::freshFolder("sheet") + "/ruby.xlsx";
    // The table below has a single entry, so index 0 resolves while 9 and -1 point at nothing and
    // come out as their own text.
    auto parts = xlsx::workbook("<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>9</v></c><c t=\"s\"><v>-1</v></c></row>");
    // The phonetic run sits between the two text runs. Joining every <t> element would give
    // "Tótoquio".
    parts.push_back({"xl/sharedStrings.xml",
                     "<sst><si><r><t>Tó</t></r><rPh><t>to</t></rPh><r><t>quio</t></r></si></sst>"});
    ASSERT_TRUE(xlsx::writeZip(path, parts));
    EXPECT_EQ(SpreadsheetReader::rows(path), (SheetRows{{"Tóquio", "9", "-1"}}));
}

TEST(SpreadsheetReader, LaterCellAtTheSamePlaceWinsAndNegativeRowsAreDropped)
{
    // Row 2 without a row 1 leaves an empty first row, and B2 is given twice, so its 2 replaces
    // the 1.
    const QString path = workbookFile("<row r=\"-3\"><c><v>fora</v></c></row>"
                                      "<row r=\"2\"><c r=\"B2\"><v>1</v></c><c r=\"B2\"><v>2</v></c></row>");
    EXPECT_EQ(SpreadsheetReader::rows(path), (SheetRows{{}, {"", "2"}}));
}

TEST(SpreadsheetReader, FailsWithTheOperatorsTexts)
{
    const QString folder = tvx::test::freshFolder("sheet");
    const QString noSheet = folder + "/sem-aba.xlsx";
    // A valid zip whose workbook lists no sheets gets past the check for a corrupted file and
    // reaches the message about missing sheets.
    ASSERT_TRUE(xlsx::writeZip(noSheet, {{"xl/workbook.xml", "<workbook/>"}}));
    // A folder with a supported extension gets past the format check, which tells "é uma pasta"
    // apart from a missing file.
    ASSERT_TRUE(QDir().mkpath(folder + "/pasta.csv"));

    // The .xls message quotes the file's extension, so a name without one leaves a bare dot in the
    // text.
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {writeFile("velho.xls", "x"),
         "Formato .xls não suportado. Use .xlsx, .csv ou .txt (no Numbers: Arquivo → Exportar para → Excel)."},
        {writeFile("semextensao", "x"),
         "Formato . não suportado. Use .xlsx, .csv ou .txt (no Numbers: Arquivo → Exportar para → Excel)."},
        {folder + "/nao-existe.csv", unreadable("arquivo não encontrado")},
        {folder + "/nao-existe.xlsx", unreadable("arquivo não encontrado")},
        {folder + "/pasta.csv", unreadable("é uma pasta")},
        {writeFile("lixo.xlsx", "isto não é um zip"), unreadable("o arquivo .xlsx parece corrompido ou está aberto/bloqueado")},
        {noSheet, unreadable("nenhuma aba encontrada")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(failure(c.path), c.message) << c.path.toStdString();
}

TEST(SpreadsheetReader, HostileWorkbooksFailFastWithinBoundedMemory)
{
    const QString folder = tvx::test::freshFolder("hostile");

    // 128 MB of zeros in a few hundred KB.
    const QString bomb = folder + "/bomba.xlsx";
    // The last part is the sheet itself, the one whose size is forged by name further down. Its
    // data gives way to 128 × 1024 × 1024 = 134,217,728 zero bytes.
    auto bombParts = xlsx::workbook("");
    bombParts.back().data.clear();
    bombParts.back().zeros = 128LL * 1024 * 1024;
    ASSERT_TRUE(xlsx::writeZip(bomb, bombParts));

    // The same part claims to unpack to 1 KB but holds far more.
    const QString liar = folder + "/mentirosa.xlsx";
    ASSERT_TRUE(QFile::copy(bomb, liar));
    // The forging is done on a copy, so the first file keeps its true size and the two cases fail
    // for different reasons: too large as declared, and contents that contradict the declared
    // size.
    ASSERT_TRUE(xlsx::forgeSize(liar, "xl/worksheets/sheet1.xml", 1024));

    // An .xlsx sheet ends at row 1048576, so this is the first row past it.
    const QString pastRows = workbookFile("<row r=\"1048577\"><c><v>1</v></c></row>");
    // XFD, the 16384th, is the last column of a sheet, and XFE comes right after it.
    const QString pastColumns = workbookFile("<row><c r=\"XFE1\"><v>1</v></c></row>");
    // The second row has no number and so follows the first, which lands it on 1048577. The limit
    // must hold for counted rows as well as for written ones.
    const QString rowsWithoutNumbers = workbookFile("<row r=\"1048576\"/><row><c><v>1</v></c></row>");
    // The row number is beyond a signed 64-bit integer.
    const QString hugeRow = workbookFile("<row><c r=\"A99999999999999999999\"><v>1</v></c></row>");

    // 200 rows reaching the last column would pad to over three million cells.
    QByteArray wide;
    // Column XFD is the 16384th, so the padded table would hold 200 × 16384 = 3,276,800 cells. The
    // file stores just 200 empty ones, so the limit has to count the padding too.
    for (int r = 1; r <= 200; ++r)
        wide += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"XFD" + QByteArray::number(r) + "\"/></row>";
    const QString padded = workbookFile(wide);

    const QString entries = folder + "/entradas.xlsx";
    ASSERT_TRUE(xlsx::writeWorkbook(entries, "<row><c><v>1</v></c></row>"));
    // The archive claims 2^40 entries while holding a handful. The claim has to be refused before
    // memory is set aside for it.
    ASSERT_TRUE(xlsx::forgeEntryCount(entries, 1ULL << 40));

    const QString tooLarge = SpreadsheetReader::tooLarge;
    const struct {
        QString path;
        QString detail;
    } cases[] = {
        {bomb, tooLarge},
        {liar, SpreadsheetReader::corrupted},
        {pastRows, SpreadsheetReader::outOfRange},
        {pastColumns, SpreadsheetReader::outOfRange},
        {rowsWithoutNumbers, SpreadsheetReader::outOfRange},
        {padded, SpreadsheetReader::tooManyCells},
        {entries, tooLarge},
    };
    for (const auto &c : cases) {
        // The peak is reset before the baseline is taken, so that a high mark left by one case
        // cannot hide what the next one uses.
        tvx::test::resetPeakMemory();
        const double before = tvx::test::peakMemoryMB();
        const double cpuBefore = threadCpuSeconds();
        EXPECT_EQ(failure(c.path), unreadable(c.detail)) << c.path.toStdString();
        // Loose bounds on the work done, which a busy machine leaves alone
        // where it stretches the wall clock: the benchmark measures the real figures.
        EXPECT_LT(threadCpuSeconds() - cpuBefore, 5) << c.path.toStdString();
        EXPECT_LT(tvx::test::peakMemoryMB() - before, 300) << c.path.toStdString();
    }
    // A row number too large to read is no row: the cell falls back to the current row.
    EXPECT_EQ(SpreadsheetReader::rows(hugeRow), (SheetRows{{"1"}}));
}

TEST(SpreadsheetReader, ColumnAndRowOfAReference)
{
    // Letters count in base 26 from A = 1, and one is taken off at the end. AA is 26 + 1 - 1 = 26,
    // and XFD is 24 × 676 + 6 × 26 + 4 - 1 = 16383.
    EXPECT_EQ(SpreadsheetReader::columnIndex(u"A1"), 0);
    EXPECT_EQ(SpreadsheetReader::columnIndex(u"z9"), 25);
    EXPECT_EQ(SpreadsheetReader::columnIndex(u"AA3"), 26);
    EXPECT_EQ(SpreadsheetReader::columnIndex(u"XFD1"), 16383);
    // A reference without letters gives column 0, not an error.
    EXPECT_EQ(SpreadsheetReader::columnIndex(u"12"), 0);
    EXPECT_EQ(SpreadsheetReader::rowIndex(u"B12"), 11);
    // Digits are gathered wherever they stand: 1B2 reads as row 12, which is index 11.
    EXPECT_EQ(SpreadsheetReader::rowIndex(u"1B2"), 11);
    // Without an ASCII digit there is no row. Other Unicode digits do not count, though QChar
    // would class them as digits.
    EXPECT_EQ(SpreadsheetReader::rowIndex(u"B"), std::nullopt);
    EXPECT_EQ(SpreadsheetReader::rowIndex(u"B\u0663"), std::nullopt); // Arabic-Indic digit
}

// The name becomes the suffix of the test's name, so it has to be unique and free of spaces and
// punctuation.
struct DelimitedCase {
    const char *name;
    QString text;
    QChar separator;
    SheetRows rows;
};

class Delimited : public ::testing::TestWithParam<DelimitedCase> {};

TEST_P(Delimited, SplitsFieldsAndRows)
{
    EXPECT_EQ(SpreadsheetReader::parseDelimited(GetParam().text, GetParam().separator), GetParam().rows);
}

// A final line end closes the last row without starting another, while an empty line between two
// others is a row with one empty field. A lone CR ends a row as well. A quote in mid-field
// switches quoting on, so the comma in ab"c,d"e belongs to the text and the quotes vanish.
INSTANTIATE_TEST_SUITE_P(
    Cases, Delimited,
    ::testing::Values(
        DelimitedCase{"TrailingComma", "a,b,\n", ',', {{"a", "b", ""}}},
        DelimitedCase{"EmptyLineInTheMiddle", "a\n\nb", ',', {{"a"}, {""}, {"b"}}},
        DelimitedCase{"DoubledQuotes", "\"x \"\"1\"\" \"\"2\"\"\",y", ',', {{"x \"1\" \"2\"", "y"}}},
        DelimitedCase{"QuotedLineEnds", "\"a\r\nb\";c\rd;e", ';', {{"a\r\nb", "c"}, {"d", "e"}}},
        DelimitedCase{"QuoteInsideAField", "ab\"c,d\"e,f", ',', {{"abc,de", "f"}}},
        DelimitedCase{"ByteOrderMark", QString(QChar(0xFEFF)) + "Nome;Cargo", ';', {{"Nome", "Cargo"}}},
        DelimitedCase{"NothingAtAll", "", ',', {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SpreadsheetReader, SeparatorComesFromTheFirstLineNotTheExtension)
{
    // Empty lines at the top do not settle the separator, but they stay in the result as rows with
    // one empty field. "Nome;Cargo" picks the semicolon, so the comma in "Ana,B" is plain text.
    EXPECT_EQ(SpreadsheetReader::rows(writeFile("lista.txt", "\n\nNome;Cargo\nAna,B;C\n")),
              (SheetRows{{""}, {""}, {"Nome", "Cargo"}, {"Ana,B", "C"}}));
    // A tab wins over the semicolon here even though the file is named .csv.
    EXPECT_EQ(SpreadsheetReader::rows(writeFile("lista.csv", "Nome\tCargo;x\n")), (SheetRows{{"Nome", "Cargo;x"}}));
    // The only ";" of the first line stands inside quotes: it still decides.
    EXPECT_EQ(SpreadsheetReader::rows(writeFile("aspas.csv", "\"Silva; Ana\",Repórter\nB;C\n")),
              (SheetRows{{"Silva; Ana,Repórter"}, {"B", "C"}}));
}
