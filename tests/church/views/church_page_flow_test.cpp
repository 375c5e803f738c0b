// The church page end to end: a Bible file written here is imported,
// "Jo 3:16-18" goes on air and is stepped through; the PIX preview grabbed
// from the offering tab reads back with a QR reader. Run offscreen and on a
// virtual X display.

#include "church/views/AnnouncementsTab.h"
#include "church/views/CardList.h"
#include "church/views/ChurchLookTab.h"
#include "church/views/CountdownTab.h"
#include "church/views/LyricsTab.h"
#include "church/views/WebSourceTab.h"
#include "church/views/ChurchOperationView.h"
#include "church/views/OfferingTab.h"
#include "church/views/VersesTab.h"
#include "church/Pix.h"
#include "church/web/WebSource.h"
#include "church_pages_support.h"
#include "widgets/ActionButton.h"
#include "widgets/ElidedLabel.h"

#include <QComboBox>
#include <QDir>
#include <QScrollArea>
#include <QScrollBar>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tvx;
using namespace tvx::test;

namespace {
// Typed as one key press carrying the whole text, accents included.
void typeText(QWidget *field, const QString &text)
{
    field->setFocus();
    // Key_A only carries the event; the field inserts the text that comes with it. Even a very
    // long text therefore arrives as one edit, where QTest::keyClicks would send an event for each
    // character.
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_A, text, Qt::NoModifier);
}

// Adds short ways to read the church state and to scan a picture. What is on air can be read in
// two ways: onAirCard() looks up the stored id among the cards, and onAirReference() reads the
// reference held by the graphics state. Tests compare both, so a step that updates only one of
// them is noticed.
class ChurchPage : public ChurchFixture {
protected:
    // The web tab as the operator sees it, with the browser's page.
    ChurchPage() { webPage = &WebSource::make; }
    // Returns a copy: changing it has no effect until it is passed to setSettings(), and it has to
    // be read again after each change.
    ChurchSettings settings() const { return c->church().settings(); }
    QString onAirReference() const { return church().verseReference; }
    // Gives an empty string when no verse is on air, because an empty optional equals no card's
    // id, and also when the id belongs to no card.
    QString onAirCard() const
    {
        for (const Verse &v : settings().verses)
            if (c->church().verseOnID() == v.id)
                return v.reference;
        return {};
    }
    QString read(const QImage &picture)
    {
        const QString zbar = findProgram("zbarimg");
        EXPECT_FALSE(zbar.isEmpty()) << "zbarimg (zbar-tools) is needed";
        // The counter gives each scan its own file, so a later picture in the same test never
        // overwrites an earlier one.
        const QString path = dir.filePath(QStringLiteral("pix-%1.png").arg(++reads));
        // Whole-pixel enlargement: the reader wants more than two pixels a module.
        EXPECT_TRUE(picture.scaled(picture.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(path));
        QProcess p;
        p.start(zbar, {"--quiet", "--raw", path});
        EXPECT_TRUE(p.waitForFinished(120'000)) << "zbarimg still reading after 2 minutes";
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }
    QTemporaryDir dir;
    int reads = 0;
};
} // namespace

TEST_F(ChurchPage, ImportABiblePutJohn3OnAirAndStepThroughIt)
{
    const QString file = dir.filePath("teste.json");
    writeFile(file, johnBible());
    // Answers the file choice that the import button asks for, so the click below needs no dialog.
    c->churchController().bibleChooser = [file] { return std::optional<QString>(file); };

    ChurchOperationView page(c->churchController(), QColor(224, 168, 74));
    page.resize(1400, 900);
    page.show();
    VersesTab *verses = page.verses();
    // The field may be disabled or the status may say something, or both; what must not happen is
    // an enabled field with no status.
    EXPECT_FALSE(verses->referenceField()->isEnabled() && c->church().bibleStatus().isEmpty());

    verses->button("Importar…")->click();
    // Importing the file and loading it are two separate steps, each finished by hand here. The
    // newest load is the last in the list, and the check that the list is not empty has to come
    // before its index is computed.
    finishImports();
    ASSERT_FALSE(pendingLoads.empty());
    finishLoad(pendingLoads.size() - 1);
    EXPECT_EQ(settings().bibleFile, "teste.json");
    EXPECT_EQ(verses->versionPicker()->currentText(), "teste");
    EXPECT_EQ(verses->statusLine()->text(), "Teste: 1 livros, 22 versículos");
    ASSERT_TRUE(verses->referenceField()->isEnabled());

    // Typing shows the passage before it is added.
    const size_t before = settings().verses.size();
    QTest::keyClicks(verses->referenceField(), "Jo 3:16-18");
    EXPECT_TRUE(verses->previewReference()->isVisible());
    EXPECT_EQ(verses->previewReference()->fullText(), "João 3:16-18");

    verses->button("No ar")->click();
    // The reference keeps the returned copy alive to the end of the test. It is a snapshot from
    // just after the click, so later checks of the number of cards call settings() again.
    const auto &cards = settings().verses;
    ASSERT_EQ(cards.size(), before + 3);
    EXPECT_EQ(cards[before].reference, "João 3:16");
    EXPECT_EQ(cards[before + 2].reference, "João 3:18");
    EXPECT_EQ(cards[before + 2].text, "João 3:18 texto");
    EXPECT_EQ(verses->selection(), cards[before + 2].id) << "the last new card is selected";
    EXPECT_TRUE(verses->referenceField()->text().isEmpty());
    EXPECT_EQ(onAirCard(), "João 3:16") << "the first new card is on air";
    EXPECT_EQ(onAirReference(), "João 3:16");
    EXPECT_TRUE(page.button("Versículo")->lit());
    EXPECT_TRUE(verses->list()->rows()[before].onAir);

    // Stepping: forward to the end, where it stays, and back.
    struct Step {
        const char *button;
        const char *onAir;
    };
    const Step steps[] = {{"Próximo", "João 3:17"}, {"Próximo", "João 3:18"}, {"Próximo", "João 3:18"},
                          {"Anterior", "João 3:17"}};
    for (const Step &s : steps) {
        verses->button(QString::fromUtf8(s.button))->click();
        advance(1.5);
        EXPECT_EQ(onAirCard(), QString::fromUtf8(s.onAir)) << s.button;
        EXPECT_EQ(onAirReference(), QString::fromUtf8(s.onAir)) << s.button;
    }
    // The "NO AR" badge moved with it.
    const std::vector<CardList::Row> rows = verses->list()->rows();
    EXPECT_FALSE(rows[before].onAir);
    EXPECT_TRUE(rows[before + 1].onAir);

    verses->button("Tirar")->click();
    // With no verse on air there is no position to step from, so the button for the next verse is
    // disabled as well.
    EXPECT_FALSE(c->church().verseOnID().has_value());
    EXPECT_FALSE(page.button("Versículo")->lit());
    EXPECT_FALSE(verses->button("Próximo")->isEnabled());

    // A reference it cannot find stays in the field with the reason.
    QTest::keyClicks(verses->referenceField(), "Jo 9:1");
    // Return tries to add the reference, as the buttons do. The failure adds no card, which the
    // count at the end confirms.
    QTest::keyClick(verses->referenceField(), Qt::Key_Return);
    EXPECT_EQ(verses->feedback()->fullText(), "Não encontrei \"Jo 9:1\". Ex.: Jo 3:16, Sl 23:1-4, 1 Co 13:4-7");
    EXPECT_EQ(verses->referenceField()->text(), "Jo 9:1");
    EXPECT_EQ(settings().verses.size(), before + 3);
}

// A pasted list of references or a paragraph is cut to the card's width,
// whole in a capped tooltip: the card never scrolls sideways, its buttons
// stay in view, and emptying the field takes the failure away.
TEST_F(ChurchPage, ALongReferenceNeverWidensTheVersesCard)
{
    const QString file = dir.filePath("teste.json");
    writeFile(file, johnBible());
    c->churchController().importBible(file);
    finishImports();
    finishLoad(pendingLoads.size() - 1);

    ChurchOperationView page(c->churchController(), QColor(224, 168, 74));
    page.resize(1300, 800);
    page.show();
    VersesTab *verses = page.verses();
    QScrollArea *card = nullptr;
    // Walks up from the tab to the nearest scroll area around it, since the tab has no direct
    // access to the one that holds it.
    for (QWidget *w = verses; w && !card; w = w->parentWidget())
        card = qobject_cast<QScrollArea *>(w);
    ASSERT_NE(card, nullptr);
    ASSERT_TRUE(verses->referenceField()->isEnabled());
    // Measured before any long text is typed; each later check compares with this width, so a
    // label that starts asking for more room is caught even while no scroll bar shows.
    const int narrowest = verses->minimumSizeHint().width();
    const auto fits = [&](const char *when) {
        // Layout changes are delivered as events. Without handling them first, the sizes and
        // positions below could still be those from before the typing.
        QCoreApplication::processEvents();
        EXPECT_FALSE(card->horizontalScrollBar()->isVisible()) << when;
        EXPECT_LE(verses->minimumSizeHint().width(), narrowest) << when;
        for (const char *label : {"Importar…", "Adicionar", "No ar"}) {
            QPushButton *b = verses->button(QString::fromUtf8(label));
            // Brings the button into the viewport's coordinates, so one that is only partly
            // scrolled out of view fails too.
            const QRect at(b->mapTo(card->viewport(), QPoint()), b->size());
            EXPECT_TRUE(card->viewport()->rect().contains(at)) << when << ": " << label;
        }
    };
    // Expects a text longer than both the line and the tooltip allow: each must end in an ellipsis
    // (U+2026), and the shown part including it must fit the label. The full text stays available
    // through fullText().
    const auto cut = [](ElidedLabel *line, const QString &whole) {
        EXPECT_EQ(line->fullText(), whole);
        EXPECT_TRUE(line->shownText().endsWith(QChar(0x2026))) << line->shownText().size();
        EXPECT_LE(line->fontMetrics().horizontalAdvance(line->shownText()), line->contentsRect().width());
        EXPECT_EQ(line->toolTip(), whole.left(ElidedLabel::tooltipRoom) + QChar(0x2026));
    };

    // 3,004 characters of references: a passage, its reference shown cut.
    QString references = QStringLiteral("Jo 3:1");
    // Each verse number comes from the length so far and stays between 1 and 20: "Jo 3:1" has 6
    // characters and gets ",7", then 8 characters give ",9".
    while (references.size() < 3004)
        references += QStringLiteral(",%1").arg(references.size() % 20 + 1);
    typeText(verses->referenceField(), references);
    ASSERT_TRUE(verses->previewReference()->isVisible());
    // The expected text is the label's own, so this checks the cut and the tooltip but not the
    // wording of the reference.
    cut(verses->previewReference(), verses->previewReference()->fullText());
    fits("a long list of references");

    // A paragraph is no reference: the failure is cut the same way.
    QString paragraph;
    while (paragraph.size() < 32000)
        paragraph += QStringLiteral("E disse Deus: haja luz; e houve luz. ");
    verses->referenceField()->clear();
    typeText(verses->referenceField(), paragraph);
    QTest::keyClick(verses->referenceField(), Qt::Key_Return);
    ASSERT_TRUE(verses->feedback()->isVisible());
    // The paragraph ends in a space, and the message quotes what was typed without it, hence
    // trimmed().
    cut(verses->feedback(), "Não encontrei \"" + paragraph.trimmed() + "\". Ex.: Jo 3:16, Sl 23:1-4, 1 Co 13:4-7");
    fits("a paragraph that is no reference");
    // Keys typed after it are shown with a line of the card's width, not the
    // whole failure laid out again.
    QTest::keyClicks(verses->referenceField(), " paz");
    EXPECT_LT(verses->feedback()->shownText().size(), 1000);
    fits("typing after the failure");

    verses->referenceField()->clear();
    EXPECT_FALSE(verses->feedback()->isVisible()) << "the failure was about what was typed";
    fits("the field emptied");
}

TEST_F(ChurchPage, ThePixPreviewReadsBackAsThePayload)
{
    OfferingTab tab(c->churchController());
    tab.resize(520, 900);
    tab.show();
    // Changes the settings behind the tab's back: it takes a copy, alters the offering and stores
    // it whole. The tab has to follow changes that did not come from its own fields.
    const auto store = [&](const std::function<void(OfferingSettings &)> &change) {
        ChurchSettings s = settings();
        change(s.offering);
        c->church().setSettings(s);
    };
    // No key yet: no QR, the orange hint.
    EXPECT_FALSE(tab.preview()->isVisible());
    EXPECT_TRUE(tab.missingKey()->isVisible());

    QTest::keyClicks(tab.field("Chave PIX"), "12.345.678/0001-95");
    QTest::keyClicks(tab.field("Nome do recebedor (como no banco)"), "Igreja da Paz");
    typeText(tab.field("Cidade"), QStringLiteral("Goiânia"));
    ASSERT_TRUE(tab.preview()->isVisible());
    // Built from the stored settings, not from the typed strings, so it also depends on the tab
    // having saved each field as it was typed.
    const QString payload = *Pix::payload(settings().offering);
    EXPECT_EQ(tab.payloadText()->toPlainText(), payload);
    // Scans a grab of the widget as drawn, not the image behind it, so scaling or margins that
    // make the code unreadable would show here.
    EXPECT_EQ(read(tab.preview()->grab().toImage()), payload);

    // An accented 40-character name: the code carries its first 25 letters,
    // and the field says so.
    const QString longName = QStringLiteral("Comunhão Evangélica São João Batista Sul");
    ASSERT_EQ(longName.size(), 40);
    // Typing adds to what is already there, so the earlier name has to go first.
    tab.field("Nome do recebedor (como no banco)")->clear();
    typeText(tab.field("Nome do recebedor (como no banco)"), longName);
    EXPECT_EQ(settings().offering.pixName, longName) << "stored as typed";
    EXPECT_TRUE(tab.problem("name")->isVisible());
    // "COMUNHAO EVANGELICA SAO J" is 8 + 1 + 10 + 1 + 3 + 1 + 1 = 25 characters. Accents are
    // folded, not dropped, so they do not change where the cut falls.
    EXPECT_EQ(tab.problem("name")->text(), "O nome passa de 25 letras: o QR leva \"COMUNHAO EVANGELICA SAO J\".");
    const QString shortened = *Pix::payload(settings().offering);
    EXPECT_TRUE(shortened.contains("5925COMUNHAO EVANGELICA SAO J"));
    EXPECT_EQ(read(tab.preview()->grab().toImage()), shortened);

    // Which field is wrong, as it is typed; no QR until it is mended.
    struct Case {
        std::function<void(OfferingSettings &)> change;
        const char *field;
        const char *says;
    };
    // The first and last cases keep the CNPJ kind and change only one value. "9999-1234" has eight
    // digits and so lacks the area code, and the e-mail fails because of the spaces inside it.
    const Case wrong[] = {
        {[](OfferingSettings &o) { o.pixKey = QStringLiteral("123"); }, "key", "A chave PIX é curta demais."},
        {[](OfferingSettings &o) {
             o.pixKeyType = PixKeyType::phone;
             o.pixKey = QStringLiteral("9999-1234");
         },
         "key", "A chave PIX de telefone precisa do DDD e do número."},
        {[](OfferingSettings &o) {
             o.pixKeyType = PixKeyType::email;
             o.pixKey = QStringLiteral("ofertas da igreja@exemplo.com");
         },
         "key", "A chave PIX tem caracteres que o PIX não aceita."},
        {[](OfferingSettings &o) { o.pixAmount = -5; }, "amount", "O valor do PIX precisa ser um número positivo."},
    };
    for (const Case &k : wrong) {
        // Goes back to a valid key and no amount before each case. The preview must return first,
        // otherwise its absence afterwards could be left over from the case before.
        store([](OfferingSettings &o) {
            o.pixKeyType = PixKeyType::cnpj;
            o.pixKey = QStringLiteral("12.345.678/0001-95");
            o.pixAmount = 0;
        });
        ASSERT_TRUE(tab.preview()->isVisible());
        store(k.change);
        EXPECT_EQ(tab.problem(QString::fromLatin1(k.field))->text(), QString::fromUtf8(k.says)) << k.says;
        EXPECT_TRUE(tab.problem(QString::fromLatin1(k.field))->isVisible()) << k.says;
        EXPECT_FALSE(tab.preview()->isVisible()) << k.says;
        // The hint about a missing key is only for an empty field; a wrong key gets its own
        // message instead.
        EXPECT_FALSE(tab.missingKey()->isVisible()) << k.says << ": a key was typed";
    }
}

// Each tab as the inspector hosts it, and the page with a verse on air;
// with TVX_SCREENSHOTS set, the pictures are kept in that folder.
TEST_F(ChurchPage, EveryTabDrawsWithItsPortugueseTexts)
{
    // When the variable is not set this is empty, and the pictures are still drawn and checked but
    // not saved.
    const QString keep = qEnvironmentVariable("TVX_SCREENSHOTS");
    const auto shoot = [&](QWidget *view, const QString &name, QSize size) {
        QScrollArea frame;
        frame.setWidgetResizable(true);
        frame.setWidget(view);
        frame.resize(size);
        frame.show();
        view->adjustSize();
        // Takes the given width but grows to the height the view asks for, so the picture holds
        // the whole tab and not just the part that fits in the frame.
        view->resize(size.width(), std::max(size.height(), view->sizeHint().height()));
        const QImage picture = view->grab().toImage();
        EXPECT_FALSE(picture.isNull()) << name.toStdString();
        if (!keep.isEmpty()) {
            QDir().mkpath(keep);
            EXPECT_TRUE(picture.save(keep + u'/' + name + QStringLiteral(".png")));
        }
        // The scroll area owns the view after setWidget(), so it is taken back before being
        // deleted. Callers pass a newly created view and must not use it after this call.
        frame.takeWidget();
        delete view;
    };
    c->church().setHolyricsStatus(QStringLiteral("Desconectado"));
    shoot(new CountdownTab(c->churchController(), pageServices(*c)), QStringLiteral("aba-contagem"), {380, 700});
    shoot(new LyricsTab(c->churchController(), LyricsTab::Part::settings), QStringLiteral("aba-letras-ajustes"), {380, 900});
    shoot(new WebSourceTab(c->churchController(), c->webSource()), QStringLiteral("aba-fonte-web"), {380, 1300});
    shoot(new AnnouncementsTab(c->churchController()), QStringLiteral("aba-avisos"), {380, 700});
    {
        // Stored before the offering tab is created, so its picture shows a QR code. The
        // 40-character name also brings up the note about the 25-letter limit.
        ChurchSettings s = settings();
        s.offering.pixKey = QStringLiteral("12.345.678/0001-95");
        s.offering.pixName = QStringLiteral("Comunhão Evangélica São João Batista Sul");
        s.offering.pixCity = QStringLiteral("Goiânia");
        c->church().setSettings(s);
    }
    shoot(new OfferingTab(c->churchController()), QStringLiteral("aba-ofertas"), {420, 1200});
    shoot(new ChurchLookTab(c->churchController()), QStringLiteral("aba-visual"), {380, 400});

    const QString file = dir.filePath("teste.json");
    writeFile(file, johnBible());
    c->churchController().importBible(file);
    finishImports();
    finishLoad(pendingLoads.size() - 1);
    // An empty result means success here, so the assertion stops the test if the passage could not
    // be added.
    ASSERT_FALSE(c->churchController().addVersesFromBible(QStringLiteral("Jo 3:16-18"), true, true).has_value());
    c->churchController().sendManualLyrics(QStringLiteral("Grande é o Senhor"));
    c->church().setHolyricsText(QStringLiteral("Grande é o Senhor e mui digno de louvor"));
    // Created with new because shoot() deletes it, which is also why the buttons are checked
    // before the picture is taken.
    auto *page = new ChurchOperationView(c->churchController(), QColor(224, 168, 74));
    EXPECT_TRUE(page->button("Versículo")->lit());
    EXPECT_TRUE(page->button("Letras")->lit());
    shoot(page, QStringLiteral("pagina-versiculo-no-ar"), {1300, 900});
}
