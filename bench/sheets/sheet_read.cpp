// Reading a large workbook and refusing hostile ones.
#include "BenchMain.h"

#include <benchmark/benchmark.h>

#include "../../tests/sheets/fixtures/XlsxWriter.h"
#include "../../tests/support/PeakMemory.h"
#include "sheets/SpreadsheetReader.h"

#include <QDir>
#include <QTemporaryDir>

namespace xlsx = tvx::test::xlsx;
using tvx::SpreadsheetReader;

namespace {

// The directory is made on the first call and shared by every workbook below. Each path's
// initializer calls this first, so the directory outlives those paths and is deleted with its
// files at program exit.
QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// 10,000 rundown rows: shared-string names and roles, a style, a number.
const QString &largeWorkbook()
{
    // The library may call a benchmark several times while it settles the iteration count; the
    // static runs this lambda once, so later calls reuse the file already written.
    static const QString path = [] {
        const QString p = folder().path() + "/10000.xlsx";
        QStringList shared;
        QByteArray data = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
                          "<c r=\"C1\" t=\"s\"><v>2</v></c><c r=\"D1\" t=\"s\"><v>3</v></c></row>";
        shared << "Nome" << "Cargo" << "Estilo" << "Número";
        for (int r = 2; r <= 10001; ++r) {
            const QByteArray n = QByteArray::number(r);
            shared << QString("Pessoa número %1 da Silva").arg(r) << QString("Função de exemplo %1").arg(r % 50);
            // Cells of type "s" hold an index into the shared strings, so both strings are
            // appended before their indexes are taken. Four headers come first: row 2 brings the
            // size to 6 and gets name 4 and role 5.
            const QByteArray name = QByteArray::number(shared.size() - 2), role = QByteArray::number(shared.size() - 1);
            data += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" + name + "</v></c><c r=\"B" + n
                    + "\" t=\"s\"><v>" + role + "</v></c><c r=\"C" + n + "\" t=\"inlineStr\"><is><t>Clássico</t></is></c>"
                    + "<c r=\"D" + n + "\"><v>" + n + ".0</v></c></row>";
        }
        xlsx::writeWorkbook(p, data, shared);
        return p;
    }();
    return path;
}

// The last part's own bytes are dropped and its content is given as a count of zeros, so 1 GiB
// never has to be held in a QByteArray here.
const QString &zipBomb()
{
    static const QString path = [] {
        const QString p = folder().path() + "/bomba.xlsx";
        auto parts = xlsx::workbook("");
        parts.back().data.clear();
        parts.back().zeros = 1024LL * 1024 * 1024;
        xlsx::writeZip(p, parts);
        return p;
    }();
    return path;
}

// 256 MB of well-formed rows that claim to unpack to 1 MB.
const QString &lyingBomb()
{
    static const QString path = [] {
        const QString p = folder().path() + "/mentirosa.xlsx";
        auto parts = xlsx::workbook("");
        parts.back().head = "<worksheet><sheetData>";
        parts.back().data = "<row><c><v>1</v></c></row>";
        // The row is 26 bytes, so 268,435,456 / 26 rounds down to 10,324,440 copies. The data has
        // to be set first, as its size is the divisor.
        parts.back().repeat = 256LL * 1024 * 1024 / parts.back().data.size();
        xlsx::writeZip(p, parts);
        // Works on the finished archive, so it has to follow writeZip.
        xlsx::forgeSize(p, "xl/worksheets/sheet1.xml", 1024 * 1024);
        return p;
    }();
    return path;
}

// A thousand rows without a number, then one numbered 2,000,000, beyond the format's last row,
// 1,048,576.
const QString &pastTheLastRow()
{
    static const QString path = [] {
        const QString p = folder().path() + "/linhas.xlsx";
        QByteArray data;
        for (int r = 1; r <= 1000; ++r)
            data += "<row><c><v>1</v></c></row>";
        data += "<row r=\"2000000\"><c><v>1</v></c></row>";
        xlsx::writeWorkbook(p, data);
        return p;
    }();
    return path;
}

void readLarge(benchmark::State &state)
{
    const QString path = largeWorkbook();
    size_t rows = 0;
    // Reset after the workbook exists, so that building its strings does not count towards the
    // reader's peak.
    tvx::test::resetPeakMemory();
    for (auto _ : state)
        rows = SpreadsheetReader::rows(path).size();
    state.counters["rows"] = double(rows);
    state.counters["peak_MB"] = tvx::test::peakMemoryMB();
}
BENCHMARK(readLarge)->Unit(benchmark::kMillisecond);

// Takes the function that makes the file, not a path, so a case left out by a filter never writes
// its workbook. Only ReadError counts as a refusal; another exception leaves the benchmark.
void refuse(benchmark::State &state, const QString &(*file)())
{
    const QString path = file();
    tvx::test::resetPeakMemory();
    bool refused = false;
    for (auto _ : state) {
        try {
            SpreadsheetReader::rows(path);
        } catch (const SpreadsheetReader::ReadError &) {
            refused = true;
        }
    }
    if (!refused)
        state.SkipWithError("not refused");
    state.counters["peak_MB"] = tvx::test::peakMemoryMB();
}
BENCHMARK_CAPTURE(refuse, zipBomb1GB, zipBomb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(refuse, lyingBomb256MB, lyingBomb)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(refuse, pastTheLastRow, pastTheLastRow)->Unit(benchmark::kMillisecond);

} // namespace

TVX_BENCHMARK_MAIN();
