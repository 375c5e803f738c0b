// Importing, linking and exporting the rundown through the controller.
#include "AppControllerTestAccess.h"
#include "core/ControllerFixture.h"

#include "sheets/LinkedSheetWatcher.h"
#include "sheets/RundownImport.h"
#include "graphics/renderer/Renderer.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

namespace {

// Runs the linked-sheet code against real files in the fixture's folder. A test writes a sheet
// with a chosen date, links it, rewrites it under the same name with another date, and steps the
// watch by hand; then it compares the rundown, the selection, the item on air and the messages.
// The dates decide what a step reads, so the ages a test passes matter more than the order of its
// writes.
class LinkedRundown : public ::testing::Test, public ControllerFixture {
protected:
    void SetUp() override { start(); }

    AppController &c() { return *controller; }

    // Writes a sheet and dates it `age` seconds after a fixed moment, so a
    // test can move a file's date forward or back without waiting.
    QString writeSheet(const QString &name, const QByteArray &text, int age)
    {
        const QString path = folder + "/" + name;
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        file.flush();  // a later flush would date the file now
        // Qt sets a file time only on an open file, so this comes before the destructor closes it.
        file.setFileTime(base.addSecs(age), QFileDevice::FileModificationTime);
        return path;
    }

    void link(const QString &path)
    {
        // The path goes in first, because the reload is given none and reads whatever is linked.
        c().lowerThirds().setLinkedSheetPath(path);
        c().lowerThirdsController().reloadLinkedSheet(true);
        c().save();
    }

    // One tick of the watch.
    void check()
    {
        advance(LinkedSheetWatcher::interval);
        c().lowerThirdsController().checkLinkedSheetStep();
    }

    // Order, duplicates and empty titles are kept, so one comparison checks all three.
    QStringList titles()
    {
        QStringList out;
        for (const auto &item : c().lowerThirds().rundown())
            out << item.title;
        return out;
    }

    // The index counts from 0 and must be inside the rundown. Taking works on the selection, so
    // this moves it; a test that wants another item selected sets that afterwards.
    void takeOnAir(int index)
    {
        c().lowerThirds().setSelection(c().lowerThirds().rundown()[size_t(index)].id);
        c().lowerThirdsController().takeLowerThird();
    }

    // A day back, so that ages of a few seconds still give dates in the past. It is set once per
    // test, which keeps the ages of one test comparable.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
};

TEST_F(LinkedRundown, ImportAppendsAndSelectsTheFirstImportedItem)
{
    c().lowerThirds().setRundown({LowerThird{QUuid::createUuid(), "A", "a", {}}, LowerThird{QUuid::createUuid(), "B", "b", {}}});
    // The last row has a role but no name and still counts: three items, the third with an empty
    // title.
    const QString sheet = writeSheet("convidados.csv", "Nome;Cargo\nAna;Repórter\nBia;Câmera\n;Produção\n", 0);
    c().lowerThirdsController().importSheet(sheet);
    EXPECT_EQ(titles(), (QStringList{"A", "B", "Ana", "Bia", ""}));
    // A and B hold places 0 and 1, so the first imported item is at 2.
    EXPECT_EQ(c().lowerThirds().selection(), c().lowerThirds().rundown()[2].id);
    EXPECT_EQ(c().lowerThirds().sheetStatus(), "3 tarjas importadas de convidados.csv.");
    EXPECT_FALSE(c().lowerThirds().linkedSheetPath());

    // A sheet without usable rows changes nothing but the message.
    const auto before = c().lowerThirds().rundown();
    // Here the row has both cells empty, which leaves nothing to import.
    c().lowerThirdsController().importSheet(writeSheet("vazia.csv", "Nome;Cargo\n;\n", 0));
    EXPECT_EQ(c().errorMessage(), RundownImport::noRowsMessage);
    EXPECT_EQ(c().lowerThirds().rundown(), before);
    EXPECT_EQ(c().lowerThirds().sheetStatus(), "3 tarjas importadas de convidados.csv.");
}

TEST_F(LinkedRundown, ANewerSavedSheetReplacesTheRundownAndTheItemOnAirStays)
{
    const QString sheet = writeSheet("roteiro.csv", "Nome;Cargo\nAna;Repórter\nBia;Câmera\nCai;Som\nDan;Luz\nEva;Arte\n", 0);
    link(sheet);
    ASSERT_EQ(titles(), (QStringList{"Ana", "Bia", "Cai", "Dan", "Eva"}));
    // The text ends in the time of reading, so the test compares its beginning.
    EXPECT_TRUE(c().lowerThirds().sheetStatus().startsWith("5 tarjas de roteiro.csv · atualizado às ")) << c().lowerThirds().sheetStatus().toStdString();

    takeOnAir(1);  // Bia
    const QUuid onAir = *c().lowerThirds().onAirID();
    // Selects Dan, at place 3, so that the selection and the item on air can be told apart after
    // the reload.
    c().lowerThirds().setSelection(c().lowerThirds().rundown()[3].id);

    // Touching nothing: no re-read.
    const auto unchanged = c().lowerThirds().rundown();
    check();
    EXPECT_EQ(c().lowerThirds().rundown(), unchanged);

    // Saved again with Bia's new role, twice, and a new first row.
    writeSheet("roteiro.csv", "Nome;Cargo\nZoe;Direção\nBia;Produtora\nBia;Outra\nCai;Som\nDan;Luz\n", 10);
    check();
    EXPECT_EQ(titles(), (QStringList{"Zoe", "Bia", "Bia", "Cai", "Dan"}));
    EXPECT_EQ(c().lowerThirds().onAirID(), onAir);
    // Two rows are now named Bia. The first takes over the id on air and brings "Produtora"; the
    // second, "Outra", is a separate item.
    EXPECT_EQ(c().lowerThirds().rundown()[1].id, onAir);
    EXPECT_EQ(c().lowerThirdsController().onAirItem()->subtitle, "Produtora");
    // The new role must reach the picture too, not just the list.
    EXPECT_EQ(c().renderer()->snapshot().lowerSubtitle, "Produtora");
    // Place 3 was Dan and is now Cai, while Dan moved to 4: the selection does not follow the
    // name.
    EXPECT_EQ(c().lowerThirds().selection(), c().lowerThirds().rundown()[3].id);  // same place in the list

    // Bia's row is gone: she fades out; a shorter list selects its first item.
    writeSheet("roteiro.csv", "Nome;Cargo\nZoe;Direção\n", 20);
    check();
    EXPECT_EQ(titles(), QStringList{"Zoe"});
    EXPECT_FALSE(c().lowerThirds().onAirID());
    // Place 3 no longer exists in a list of one.
    EXPECT_EQ(c().lowerThirds().selection(), c().lowerThirds().rundown()[0].id);
}

TEST_F(LinkedRundown, ABrokenSheetIsReportedOncePerFileDate)
{
    const QString sheet = writeSheet("roteiro.xlsx", "isto não é um xlsx", 0);
    link(sheet);
    const QString corrupted = "Não consegui ler a planilha: o arquivo .xlsx parece corrompido ou está aberto/bloqueado";
    EXPECT_EQ(c().errorMessage(), corrupted);
    // A failed read keeps the link, so a later save can still be picked up.
    EXPECT_EQ(c().lowerThirds().linkedSheetPath(), sheet);

    // Cleared so that a repeated report would show; the two steps below see the same file date.
    c().setErrorMessage(std::nullopt);
    check();
    check();
    EXPECT_FALSE(c().errorMessage());

    // Saved again, still broken: reported again, once.
    writeSheet("roteiro.xlsx", "ainda não", 10);
    check();
    EXPECT_EQ(c().errorMessage(), corrupted);
    c().setErrorMessage(std::nullopt);
    check();
    EXPECT_FALSE(c().errorMessage());

    // "Recarregar agora" always tries and reports.
    c().lowerThirdsController().reloadLinkedSheet(true);
    // The file still has the date already reported, and the step above stayed silent about it.
    EXPECT_EQ(c().errorMessage(), corrupted);
}

TEST_F(LinkedRundown, AMissingFileIsReportedAndAnOlderCopyIsNotRead)
{
    // Starts at age 10 to leave room for an older copy at 5. There is no header row, and the first
    // line is read as an item.
    const QString sheet = writeSheet("roteiro.csv", "Ana;Repórter\n", 10);
    link(sheet);
    ASSERT_EQ(titles(), QStringList{"Ana"});

    QFile::remove(sheet);
    check();
    EXPECT_EQ(c().lowerThirds().sheetStatus(), "Planilha vinculada não encontrada: roteiro.csv");
    // The rows already read stay while the file is missing.
    EXPECT_EQ(titles(), QStringList{"Ana"});

    writeSheet("roteiro.csv", "Velha;Cópia\n", 5);
    check();
    // Age 5 is older than the 10 last read, and the file's absence in between did not reset that.
    EXPECT_EQ(titles(), QStringList{"Ana"});

    writeSheet("roteiro.csv", "Nova;Versão\n", 20);
    check();
    EXPECT_EQ(titles(), QStringList{"Nova"});

    c().lowerThirdsController().unlinkSheet();
    EXPECT_FALSE(c().lowerThirds().linkedSheetPath());
    EXPECT_EQ(c().lowerThirds().sheetStatus(), "Planilha desvinculada.");
    // Unlinking also forgets the date last read, but leaves the items in place.
    EXPECT_FALSE(AppControllerTestAccess::sheetModified(c()));
    EXPECT_EQ(titles(), QStringList{"Nova"});
}

TEST_F(LinkedRundown, ExportMatchesByteForByte)
{
    std::vector<LTStyle> styles = LTStyle::presets();
    const LTStyle gone;  // a style that is not in the list
    c().lowerThirds().setStyles(styles);
    c().lowerThirds().setRundown({LowerThird{QUuid::createUuid(), "José \"Zé\" Silva", "Prefeito; eleito", styles[0].id},
                    LowerThird{QUuid::createUuid(), "Ana", "", gone.id},
                    LowerThird{QUuid::createUuid(), "", "Só cargo", {}}});
    const QString path = folder + "/roteiro-gc.csv";
    ASSERT_TRUE(c().lowerThirdsController().exportRundown(path));
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // Data cells are quoted even when empty, inner quotes are doubled, and an unknown or absent
    // style gives an empty cell. No newline follows the last row.
    EXPECT_EQ(file.readAll(), "Nome;Cargo;Estilo\n"
                              "\"José \"\"Zé\"\" Silva\";\"Prefeito; eleito\";\"" + styles[0].name.toUtf8() + "\"\n"
                              "\"Ana\";\"\";\"\"\n"
                              "\"\";\"Só cargo\";\"\"");
    // Closed because the same QFile is opened again below, and opening an open one fails.
    file.close();

    c().lowerThirds().setRundown({});
    ASSERT_TRUE(c().lowerThirdsController().exportRundown(path));
    file.open(QIODevice::ReadOnly);
    EXPECT_EQ(file.readAll(), "Nome;Cargo;Estilo");

    // A failed export is reported.
    EXPECT_FALSE(c().lowerThirdsController().exportRundown(path + "/dentro-de-um-arquivo.csv"));
    // The path runs through the file just exported, which cannot be a folder.
    EXPECT_EQ(c().errorMessage(), "Não consegui exportar o roteiro: pasta não encontrada.");
}

} // namespace
