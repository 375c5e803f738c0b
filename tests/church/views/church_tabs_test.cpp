// The church tabs as the operator meets them: each control writes the
// church settings and every change, wherever it came from, shows at once.

#include "church/views/AnnouncementsTab.h"
#include "church/views/CardList.h"
#include "church/views/ChurchLookTab.h"
#include "church/views/CountdownTab.h"
#include "church/views/LyricsTab.h"
#include "church/views/VersesTab.h"
#include "church/views/OfferingTab.h"
#include "church/ChurchGraphics.h"
#include "church/Pix.h"
#include "church_pages_support.h"
#include "controller/ChurchController.h"
#include "core/StateStore.h"
#include "graphics/views/LayerButton.h"
#include "widgets/ElidedLabel.h"
#include "widgets/PlacementSliders.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

using namespace tvx;
using namespace tvx::test;

namespace {
// Drives the church tabs through their own widgets and compares what the settings, the graphics on
// air and the state file then hold. A test builds a tab over the fixture's controller and changes
// something either by clicking and typing in the tab or by store(), which goes round the tab's
// widgets, so both directions are covered. The results are read back through settings(), church(),
// onAir() or savedChurch(). Tests that ask isVisible() show the tab first; the others ask
// isVisibleTo(&tab), which also works for a tab that was never shown.
class ChurchTabs : public ChurchFixture {
protected:
    // Returned by value: a change to the result stays in the copy until store() hands it back.
    ChurchSettings settings() const { return c->church().settings(); }
    // Reads the whole settings, lets `change` edit them and sets them in one go, so fields the
    // lambda leaves alone keep their values. An open tab has to follow such a change without any
    // of its widgets being touched.
    void store(const std::function<void(ChurchSettings &)> &change)
    {
        ChurchSettings s = settings();
        change(s);
        c->church().setSettings(s);
    }
    // Types into a field as the operator does.
    static void type(QLineEdit *field, const QString &text)
    {
        // Real key events rather than setText(), because QLineEdit emits textEdited only for edits
        // made by the user.
        field->setFocus();
        field->selectAll();
        // Backspace removes the selected text by itself, so an empty `text`, which sends no
        // further key, still leaves the field empty. The tables with a "" case depend on it.
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // The church settings as written to the state file.
    QJsonObject savedChurch()
    {
        // The step in time and the drain come before the file is opened, so the read meets the
        // settings just stored and not an earlier save.
        advance(1);
        c->stateStore().drain();
        QFile file(c->stateStore().path());
        file.open(QIODevice::ReadOnly);
        // Text that is no JSON, or a state without "church", ends as an empty object, so it is the
        // caller's comparison that fails.
        return QJsonDocument::fromJson(file.readAll()).object().value("church").toObject();
    }
};
} // namespace

TEST_F(ChurchTabs, CountdownReadout)
{
    struct Case {
        double remaining;
        const char *endText;
        const char *shown;
    };
    // Fractions of a second round up: 59.01 counts as 60 and shows 01:00, 0.2 still shows 00:01,
    // so zero is not displayed while time is left. Hours appear from 3600 on, which 3599.2 already
    // reaches. At 0 and below the end text takes over, even when it is empty.
    const Case cases[] = {
        {3599.0, "FIM", "59:59"},  {3599.2, "FIM", "1:00:00"}, {3600.5, "FIM", "1:00:01"},
        {59.01, "FIM", "01:00"},   {0.2, "FIM", "00:01"},      {0, "BEM-VINDOS", "BEM-VINDOS"},
        {-30, "BEM-VINDOS", "BEM-VINDOS"}, {-1, "", ""},
    };
    for (const Case &k : cases)
        EXPECT_EQ(CountdownTab::readout(k.remaining, QString::fromUtf8(k.endText)), QString::fromUtf8(k.shown))
            << k.remaining;

    // On air, the tab reads the controller's end; past it, the end text; a
    // correction after the end counts from now.
    CountdownTab tab(c->churchController(), pageServices(*c));
    c->churchController().startCountdown();
    EXPECT_TRUE(tab.readoutLabel()->isVisibleTo(&tab));
    EXPECT_EQ(tab.readoutLabel()->text(), "05:00");
    // The countdown started at 05:00, which is 300 seconds, so 400 puts the clock 100 seconds past
    // the end. tick() then makes the tab read the time again.
    wall += 400;
    tab.tick();
    EXPECT_EQ(tab.readoutLabel()->text(), "BEM-VINDOS");
    // Added to the old end, 300 seconds would leave 200, or 03:20. Reading 05:00 proves that the
    // new end is counted from the present moment.
    tab.button("+5 min")->click();
    EXPECT_EQ(tab.readoutLabel()->text(), "05:00");
    // Reaching the end does not take the countdown off the air; this click does, and the readout
    // goes with it.
    tab.onAirButton()->click();
    EXPECT_FALSE(c->church().countdownOn());
    EXPECT_FALSE(tab.readoutLabel()->isVisibleTo(&tab));
}

TEST_F(ChurchTabs, ATimeOfDayTheCountdownCannotReadIsRefusedBesideTheField)
{
    // The time field belongs to this mode, and the visibility checks below need it on screen.
    store([](ChurchSettings &s) { s.countdown.mode = CountdownMode::untilTime; });
    CountdownTab tab(c->churchController(), pageServices(*c));
    tab.show();
    ASSERT_TRUE(tab.timeField()->isVisible());
    EXPECT_FALSE(tab.timeProblem()->isVisible());
    struct Case {
        const char *typed;
        const char *stored;
    };
    // An accepted time is stored just as typed: "7h30" and "8" are not rewritten as hours and
    // minutes. A refused one leaves the 19:00 that was there.
    const Case cases[] = {
        {"25:99", "19:00"}, {"", "19:00"}, {"12:60", "19:00"}, {"abc", "19:00"},
        {"7h30", "7h30"},   {"20:15", "20:15"}, {"8", "8"},
    };
    for (const Case &k : cases) {
        // Back to 19:00 before each case, so that a refusal shows as this value and not as the
        // time accepted in the case before.
        store([](ChurchSettings &s) { s.countdown.targetTime = QStringLiteral("19:00"); });
        type(tab.timeField(), QString::fromUtf8(k.typed));
        QTest::keyClick(tab.timeField(), Qt::Key_Return);
        EXPECT_EQ(settings().countdown.targetTime, QString::fromUtf8(k.stored)) << k.typed;
        // No case types "19:00" itself, so a difference between typed and stored means a refusal
        // and nothing else.
        const bool refused = QString::fromUtf8(k.typed) != QString::fromUtf8(k.stored);
        EXPECT_EQ(tab.timeProblem()->isVisible(), refused) << k.typed;
        // The operator's text stays in the field to be mended.
        EXPECT_EQ(tab.timeField()->text(), QString::fromUtf8(k.typed));
    }
    // An unreadable time from an older file shows the message too.
    tab.timeField()->clearFocus();
    // store() does not pass through the field's own check, so 25:99 does reach the settings. The
    // field gave up the focus first and now swaps the "8" of the last case for the stored text.
    store([](ChurchSettings &s) { s.countdown.targetTime = QStringLiteral("25:99"); });
    EXPECT_EQ(tab.timeField()->text(), "25:99");
    EXPECT_TRUE(tab.timeProblem()->isVisible());
}

TEST_F(ChurchTabs, CountdownQuickMinutesAndFormat)
{
    // Starting from 2:30 gives the quick button seconds to clear, and the 18:45 shows that it
    // leaves the target time alone.
    store([](ChurchSettings &s) {
        s.countdown.minutes = 2;
        s.countdown.seconds = 30;
        s.countdown.targetTime = QStringLiteral("18:45");
    });
    CountdownTab tab(c->churchController(), pageServices(*c));
    tab.show();
    tab.button("5 min")->click();
    EXPECT_EQ(settings().countdown.minutes, 5);
    EXPECT_EQ(settings().countdown.seconds, 0);
    EXPECT_EQ(settings().countdown.targetTime, "18:45");
    EXPECT_EQ(tab.minutesStepper()->value(), 5);
    // The arrows move by 5, but the maximum is 59 and not 55, so 56 to 59 remain within range.
    EXPECT_EQ(tab.secondsStepper()->singleStep(), 5);
    EXPECT_EQ(tab.secondsStepper()->maximum(), 59);

    // Full screen trades the placement for the background row, and back.
    auto *sliders = tab.findChild<PlacementSliders *>();
    ASSERT_NE(sliders, nullptr);
    EXPECT_TRUE(sliders->isVisible());
    store([](ChurchSettings &s) { s.countdown.fullscreen = true; });
    EXPECT_FALSE(sliders->isVisible());
    // The button that removes the image is enabled only while there is one to remove.
    EXPECT_FALSE(tab.button("Tirar")->isEnabled());
    store([](ChurchSettings &s) { s.countdown.bgImagePath = QStringLiteral("/fotos/templo/fundo.png"); });
    EXPECT_TRUE(tab.button("Tirar")->isEnabled());
    EXPECT_TRUE(tab.findChildren<QLabel *>().size() > 0);
    tab.button("Tirar")->click();
    // Removing leaves the path unset, which is not the same as an empty path.
    EXPECT_FALSE(settings().countdown.bgImagePath.has_value());
}

TEST_F(ChurchTabs, AnnouncementsReorderAndReachTheSavedState)
{
    // The bodies have two lines so that the list can be seen to show only the first, and just B
    // has an image, which tells its card from the others after the move.
    store([](ChurchSettings &s) {
        s.announcements.clear();
        for (const char *title : {"A", "B", "C"}) {
            Announcement a;
            a.title = QString::fromLatin1(title);
            a.body = QStringLiteral("primeira linha\nsegunda linha");
            s.announcements.push_back(a);
        }
        s.announcements[1].imagePath = QStringLiteral("/artes/bazar.png");
    });
    AnnouncementsTab tab(c->churchController());
    // Nothing is selected in a new tab, so there is no card to edit or remove.
    EXPECT_FALSE(tab.removeButton()->isEnabled());
    EXPECT_FALSE(tab.editor()->isVisibleTo(&tab));
    EXPECT_EQ(tab.list()->count(), 3);
    EXPECT_EQ(tab.list()->itemWidget(tab.list()->item(1))->findChild<QLabel *>("icon")->property("symbol"), "photo");
    EXPECT_EQ(tab.list()->itemWidget(tab.list()->item(0))->findChild<QLabel *>("line")->text(), "primeira linha");

    // C to the top: the order on air and in the state file follows.
    tab.moveRows({2}, 0);
    // Reads the settings anew at each call, so the result is the stored order and not what the
    // list displays.
    const auto titles = [&] {
        QStringList t;
        for (const Announcement &a : settings().announcements)
            t << a.title;
        return t;
    };
    // Row 2 goes before row 0, so A, B, C becomes C, A, B. B and its image now stand at row 2, the
    // row picked further down.
    EXPECT_EQ(titles(), (QStringList{"C", "A", "B"}));
    EXPECT_EQ(tab.list()->rows().front().title, "C");
    EXPECT_EQ(onAir().part<ChurchGraphics>().announcements.front().title, "C");
    QStringList saved;
    for (const QJsonValue &a : savedChurch().value("announcements").toArray())
        saved << a.toObject().value("title").toString();
    EXPECT_EQ(saved, (QStringList{"C", "A", "B"}));

    // The image row of the selected card; "Tirar" drops the image.
    tab.list()->setCurrentRow(2);
    ASSERT_TRUE(tab.selection().has_value());
    EXPECT_TRUE(tab.editor()->isVisibleTo(&tab));
    // Only the file name of /artes/bazar.png is displayed, not its folder.
    EXPECT_EQ(tab.imageName()->text(), "bazar.png");
    tab.button("Tirar")->click();
    EXPECT_FALSE(settings().announcements[2].imagePath.has_value());
    EXPECT_EQ(tab.imageName()->text(), "Sem imagem");
    EXPECT_FALSE(tab.button("Tirar")->isEnabled());
    EXPECT_EQ(tab.list()->rows()[2].icon, "text.bubble");

    // On air, the skip button wakes; removing every card takes the rotation off.
    EXPECT_FALSE(tab.skipButton()->isEnabled());
    tab.onAirButton()->click();
    EXPECT_TRUE(c->church().announceOn());
    EXPECT_TRUE(tab.skipButton()->isEnabled());
    // The rows below move up after each removal, so picking row 0 again reaches the next card.
    // Three rounds empty the list.
    for (int i = 0; i < 3; ++i) {
        tab.list()->setCurrentRow(0);
        tab.removeButton()->click();
    }
    EXPECT_TRUE(settings().announcements.empty());
    EXPECT_FALSE(c->church().announceOn());
    EXPECT_EQ(tab.onAirButton()->text(), "Avisos no ar");
    EXPECT_FALSE(tab.removeButton()->isEnabled());
}

TEST_F(ChurchTabs, TheCardListCutsLongTextsWithAnEllipsisWholeInTheTooltip)
{
    const QString reference = QStringLiteral("Salmos 119:1-176, leitura responsiva do culto de domingo à noite");
    // trimmed() takes off the space left by the last repetition, so the text can be compared
    // exactly with the tooltip.
    const QString text = QStringLiteral("Bem-aventurados os retos em seus caminhos, que andam na lei do Senhor. ")
                             .repeated(6)
                             .trimmed();
    store([&](ChurchSettings &s) {
        s.verses.clear();
        Verse v;
        v.reference = reference;
        v.text = text + QStringLiteral("\nsegunda linha");
        s.verses.push_back(v);
    });
    VersesTab tab(c->churchController());
    // Narrow enough that both texts must be cut. The widths measured below are real only once the
    // tab is shown and the pending layout events have run.
    tab.resize(300, 900);
    tab.show();
    QCoreApplication::processEvents();
    QWidget *row = tab.list()->itemWidget(tab.list()->item(0));
    ASSERT_TRUE(row);
    EXPECT_LE(row->geometry().right(), tab.list()->viewport()->width()) << "the row is as wide as the list";
    const auto *title = qobject_cast<ElidedLabel *>(row->findChild<QLabel *>("title"));
    const auto *line = qobject_cast<ElidedLabel *>(row->findChild<QLabel *>("line"));
    // The cast gives null for a plain QLabel, so the test stops here before the loop uses the
    // pointers.
    ASSERT_TRUE(title && line);
    for (const ElidedLabel *label : {title, line}) {
        EXPECT_TRUE(label->shownText().endsWith(QChar(0x2026))) << label->shownText().toStdString();
        // The label's right edge, in the row's coordinates, must lie inside the row; otherwise the
        // ellipsis itself would be clipped.
        EXPECT_LE(label->mapTo(row, QPoint(label->width(), 0)).x(), row->width());
    }
    EXPECT_EQ(title->toolTip(), reference);
    EXPECT_EQ(line->toolTip(), text + QStringLiteral("\nsegunda linha"));
}

TEST_F(ChurchTabs, LyricsPartsTokenAndManualText)
{
    struct Case {
        LyricsTab::Part part;
        std::vector<const char *> shown;
    };
    const Case cases[] = {
        {LyricsTab::Part::live, {"No Holyrics agora", "Texto manual (sem Holyrics)"}},
        {LyricsTab::Part::settings, {"Holyrics (API Server)", "Aparência das letras"}},
        {LyricsTab::Part::all,
         {"Holyrics (API Server)", "No Holyrics agora", "Texto manual (sem Holyrics)", "Aparência das letras"}},
    };
    for (const Case &k : cases) {
        LyricsTab tab(c->churchController(), k.part);
        QStringList titles;
        for (QGroupBox *box : tab.findChildren<QGroupBox *>())
            titles << box->title();
        QStringList expected;
        for (const char *t : k.shown)
            expected << QString::fromUtf8(t);
        // The comparison includes order, so moving a group box within the tab fails here as much
        // as adding or dropping one.
        EXPECT_EQ(titles, expected);
    }

    LyricsTab tab(c->churchController(), LyricsTab::Part::all);
    // The token is masked until asked for, and goes to the controller.
    EXPECT_EQ(tab.tokenField()->echoMode(), QLineEdit::Password);
    type(tab.tokenField(), "segredo-123");
    EXPECT_EQ(settings().holyrics.token, "segredo-123");
    tab.showToken()->click();
    EXPECT_EQ(tab.tokenField()->echoMode(), QLineEdit::Normal);
    tab.showToken()->click();
    EXPECT_EQ(tab.tokenField()->echoMode(), QLineEdit::Password);
    QFile state(c->stateStore().path());
    // The save has to be finished before the file is read, or the missing token would prove
    // nothing.
    advance(1);
    c->stateStore().drain();
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the whole file, so the token may not appear in clear under any
    // key, although the settings in memory hold it.
    EXPECT_FALSE(state.readAll().contains("segredo-123"));

    // Port: whole numbers, never grouped.
    EXPECT_EQ(tab.portField()->text(), "8091");
    type(tab.portField(), "9000");
    EXPECT_EQ(settings().holyrics.port, 9000);

    // Blanks alone cannot go on air; the text goes without its blank lines.
    QPushButton *show = tab.button("Mostrar no ar");
    tab.manualEditor()->setPlainText("  \n\n  ");
    EXPECT_FALSE(show->isEnabled());
    tab.manualEditor()->setPlainText("\n  Aleluia\n\n");
    ASSERT_TRUE(show->isEnabled());
    show->click();
    EXPECT_TRUE(c->church().lyricsOn());
    // The spaces before the word go along with the blank lines: "\n  Aleluia\n\n" reaches the air
    // as "Aleluia".
    EXPECT_EQ(c->churchController().lyricsNow().text, "Aleluia");
    // Clearing empties the text on air but leaves the layer on, and the editor keeps its draft to
    // the last blank so it can be shown again.
    tab.button("Limpar texto")->click();
    EXPECT_TRUE(c->church().lyricsOn());
    EXPECT_TRUE(c->churchController().lyricsNow().text.isEmpty());
    EXPECT_EQ(tab.manualEditor()->toPlainText(), "\n  Aleluia\n\n");

    // The now section follows the controller; an empty title shows no line.
    c->church().setHolyricsText(QStringLiteral("Santo, santo, santo"));
    EXPECT_EQ(tab.nowText()->text(), "Santo, santo, santo");
    EXPECT_FALSE(tab.nowTitle()->isVisibleTo(&tab));
    c->church().setHolyricsTitle(QStringLiteral("Santo"));
    EXPECT_TRUE(tab.nowTitle()->isVisibleTo(&tab));
}

TEST_F(ChurchTabs, ChurchLooks)
{
    ChurchLookTab tab(c->churchController());
    // Fonts are set apart from the look: the next two looks change the colours and must leave
    // these names as they are.
    store([](ChurchSettings &s) {
        s.theme.font = QStringLiteral("DejaVuSans");
        s.theme.boldFont = QStringLiteral("DejaVuSans-Bold");
    });
    tab.button("Claro")->click();
    EXPECT_EQ(settings().theme.textColor, (RGBA{0.08, 0.09, 0.12, 1}));
    EXPECT_EQ(settings().theme.font, "DejaVuSans");
    tab.button("Azul sereno")->click();
    EXPECT_EQ(settings().theme.textColor, (RGBA{1, 1, 1, 1}));
    EXPECT_EQ(settings().theme.panelColor, (RGBA{0.03, 0.08, 0.18, 0.66}));
    EXPECT_EQ(settings().theme.boldFont, "DejaVuSans-Bold");
    tab.button("Dourado (padrão)")->click();
    // The whole theme is compared, fonts included, so nothing of the earlier choices may remain
    // after the default look.
    EXPECT_EQ(settings().theme, ChurchTheme{});
}

TEST_F(ChurchTabs, OfferingChoicesKeepWhatIsHidden)
{
    OfferingTab tab(c->churchController());
    tab.show();
    store([](ChurchSettings &s) {
        s.offering.pixKey = QStringLiteral("12.345.678/0001-95");
        s.offering.qrImagePath = QStringLiteral("/qr/banco.png");
        s.offering.placement = {0.3, 0.78, 1.2};
    });
    tab.button("Sem QR Code")->click();
    EXPECT_FALSE(tab.pixBlock()->isVisible());
    tab.button("Gerar do PIX")->click();
    EXPECT_TRUE(tab.pixBlock()->isVisible());
    EXPECT_EQ(tab.field("Chave PIX")->text(), "12.345.678/0001-95");
    // Neither choice above uses the operator's own image, yet its path survives both, ready for a
    // return to it.
    EXPECT_EQ(settings().offering.qrImagePath, "/qr/banco.png");

    // The side layout moves size and height only; x stays from the card.
    store([](ChurchSettings &s) { s.offering.layout = OfferingLayout::side; });
    EXPECT_FALSE(tab.findChild<PlacementSliders *>()->isVisible());
    store([](ChurchSettings &s) { s.offering.layout = OfferingLayout::fullscreen; });
    EXPECT_FALSE(tab.button("Tirar")->isEnabled());
    store([](ChurchSettings &s) { s.offering.layout = OfferingLayout::card; });
    // The placement set at the start is intact after passing through the side and full-screen
    // layouts.
    EXPECT_EQ(settings().offering.placement, (Placement{0.3, 0.78, 1.2}));
}

// In the inspector's width: a key is read whole as it is typed, the
// background line is not cut, and a switch of format leaves the scroll and
// the picker under the pointer where they were.
TEST_F(ChurchTabs, TheOfferingTabFitsTheInspector)
{
    QScrollArea inspector;
    inspector.setWidgetResizable(true);
    inspector.setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership in setWidget(), so the tab needs no delete. As the area is
    // resizable, the tab is laid out to the inspector's 380 pixels.
    auto *tab = new OfferingTab(c->churchController());
    inspector.setWidget(tab);
    inspector.resize(380, 500);
    inspector.show();

    QLineEdit *key = tab->field("Chave PIX");
    for (const char *typed : {"123e4567-e89b-12d3-a456-426614174000", "tesouraria.igreja@exemplo.com.br"}) {
        type(key, QString::fromLatin1(typed));
        QCoreApplication::processEvents();
        // The 8 pixels leave room for the field's frame and margins; a wider text would scroll
        // inside the field and hide its beginning.
        EXPECT_LT(key->fontMetrics().horizontalAdvance(key->text()), key->width() - 8) << typed;
    }

    store([](ChurchSettings &s) { s.offering.layout = OfferingLayout::fullscreen; });
    QCoreApplication::processEvents();
    ASSERT_TRUE(tab->backgroundName()->isVisible());
    // What is drawn, not the text held: the label cuts what its width lacks.
    EXPECT_EQ(tab->backgroundName()->shownText(), "Fundo: cor do painel com brilho");

    QScrollBar *bar = inspector.verticalScrollBar();
    // Without something to scroll, the position checks below would pass whatever the tab did.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    QComboBox *format = tab->formatPicker();
    const QPoint at = format->mapTo(inspector.viewport(), QPoint());
    const int scrolled = bar->value();
    // Passes through the three formats and back again, so the tab's height changes in both
    // directions between the checks.
    for (int i : {0, 1, 2, 1, 0}) {
        format->setCurrentIndex(i);
        // setCurrentIndex() does not emit activated, which Qt keeps for a choice by the user, so
        // the test sends it itself.
        emit format->activated(i);
        QCoreApplication::processEvents();
        // The picker's index is the number of the layout, so the order of its entries must match
        // OfferingLayout.
        EXPECT_EQ(int(settings().offering.layout), i);
        EXPECT_EQ(bar->value(), scrolled) << i;
        EXPECT_EQ(format->mapTo(inspector.viewport(), QPoint()), at) << i;
    }
}

TEST_F(ChurchTabs, EditingTheCardOnAirChangesTheAirAtEachKeystroke)
{
    VersesTab tab(c->churchController());
    EXPECT_FALSE(tab.editor()->isVisibleTo(&tab));
    EXPECT_FALSE(tab.button("Versículo no ar")->isEnabled());
    // The new card goes to the end of the list and is selected at once, which opens the editor and
    // enables the on-air button.
    tab.button("Novo")->click();
    ASSERT_TRUE(tab.selection().has_value());
    EXPECT_EQ(settings().verses.back().reference, "Livro 1:1");
    EXPECT_TRUE(tab.editor()->isVisibleTo(&tab));
    tab.button("Versículo no ar")->click();
    ASSERT_EQ(c->church().verseOnID(), tab.selection());

    QLineEdit *reference = tab.editor()->findChild<QLineEdit *>();
    ASSERT_NE(reference, nullptr);
    // No Return follows: the settings and the air must change with the typing itself.
    type(reference, "Rm 8");
    EXPECT_EQ(settings().verses.back().reference, "Rm 8");
    EXPECT_EQ(church().verseReference, "Rm 8");
    // These keys continue from where the cursor stands, turning "Rm 8" into "Rm 8:28" without
    // clearing the field.
    QTest::keyClicks(reference, ":28");
    EXPECT_EQ(church().verseReference, "Rm 8:28");

    // Picking a row records it for the studio monitors; the row menu acts
    // on the card on air whichever row it was opened on.
    tab.list()->setCurrentRow(0);
    EXPECT_EQ(c->church().lastVerseID(), settings().verses.front().id);
    // The menu is opened for the first card while the new one is on air. The action is found by
    // its position, so reordering the menu breaks this step.
    QMenu *menu = tab.rowMenu(settings().verses.front().id);
    menu->actions().at(1)->trigger();
    EXPECT_FALSE(c->church().verseOnID().has_value());

    // Removing the selected card ends the editor.
    tab.list()->setCurrentRow(1);
    tab.findChild<QToolButton *>("minus")->click();
    EXPECT_EQ(settings().verses.size(), 1u);
    // The card that remains is not selected in place of the removed one.
    EXPECT_FALSE(tab.selection().has_value());
    EXPECT_FALSE(tab.editor()->isVisibleTo(&tab));
}

// The card's QR always carries the amount the field shows: the Brazilian
// forms are taken, and a text that is no amount takes the QR off the card
// with the reason, the older amount kept but never on air.
TEST_F(ChurchTabs, TheCardsQRCarriesTheAmountInTheField)
{
    OfferingTab tab(c->churchController());
    tab.show();
    // With key, name and city filled in, the amount alone decides whether there is a QR in the
    // cases below.
    store([](ChurchSettings &s) {
        s.offering.pixKeyType = PixKeyType::cnpj;
        s.offering.pixKey = QStringLiteral("12.345.678/0001-95");
        s.offering.pixName = QStringLiteral("Igreja da Paz");
        s.offering.pixCity = QStringLiteral("Goiania");
    });
    const QString refused = QStringLiteral("O valor precisa ser um número, como 50,00.");
    struct Case {
        const char *typed;
        std::optional<double> amount;  // none: refused
    };
    // The dot groups thousands and the comma marks the decimals, so "R$ 1.000" is 1000 and not 1.
    // Words that number parsers often accept, "NaN" and "inf", are refused, as is a negative
    // amount. An empty field is a valid 0, not a refusal.
    const Case cases[] = {
        {"1.234,56", 1234.56}, {"R$ 50,00", 50}, {"NaN", std::nullopt}, {"50", 50},
        {"inf", std::nullopt}, {"R$50", 50},     {"1.234,56", 1234.56}, {"abc", std::nullopt},
        {"50,00", 50},         {"1,2,3", std::nullopt}, {"R$ 1.000", 1000}, {"-5", std::nullopt},
        {"", 0},
    };
    // The last amount accepted, which a refusal must leave in the settings: "1,2,3" comes after
    // "50,00", so 50 has to remain.
    double stored = 0;
    for (const Case &k : cases) {
        type(tab.amountField(), QString::fromUtf8(k.typed));
        QTest::keyClick(tab.amountField(), Qt::Key_Return);
        const QString onAir = c->churchController().offeringQRKey();
        if (!k.amount) {
            EXPECT_EQ(onAir, "") << k.typed;
            EXPECT_TRUE(church().offeringQR.isNull()) << k.typed;
            EXPECT_EQ(settings().offering.pixAmount, stored) << k.typed << ": never stored";
            EXPECT_EQ(tab.problem("amount")->text(), refused) << k.typed;
            EXPECT_TRUE(tab.problem("amount")->isVisible()) << k.typed;
            EXPECT_FALSE(tab.preview()->isVisible()) << k.typed;
            EXPECT_EQ(c->church().offeringProblem(), refused) << k.typed;
            EXPECT_EQ(tab.amountField()->text(), QString::fromUtf8(k.typed)) << "the field keeps what was typed";
            continue;
        }
        stored = *k.amount;
        EXPECT_EQ(settings().offering.pixAmount, *k.amount) << k.typed;
        // The expected code is built from the stored settings with the amount taken from the
        // table, so a wrong stored amount cannot make both sides agree.
        OfferingSettings expected = settings().offering;
        expected.pixAmount = *k.amount;
        EXPECT_EQ(onAir, *Pix::payload(expected)) << k.typed;
        EXPECT_FALSE(church().offeringQR.isNull()) << k.typed;
        EXPECT_EQ(tab.payloadText()->toPlainText(), onAir) << k.typed;
        EXPECT_FALSE(tab.problem("amount")->isVisible()) << k.typed;
    }
    // Reads the QR left by the last case, the empty text stored as 0, so that case must stay at
    // the end of the table.
    EXPECT_FALSE(c->churchController().offeringQRKey().contains("5407")) << "0 lets the payer type the amount";
}
