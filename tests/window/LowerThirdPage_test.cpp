// The lower-third page as the operator works it, the page frame around every
// page and the lower-third settings column, driven offscreen.
#include "controller/ChurchController.h"
#include "graphics/ltops_support.h"

#include "widgets/ActionButton.h"
#include "widgets/ElidedLabel.h"
#include "graphics/views/ItemEditor.h"
#include "widgets/OpCard.h"
#include "graphics/views/RundownModel.h"
#include "media/views/MediaOperationView.h"
#include "media/views/MediaScrubber.h"
#include "media/views/NowPlayingBar.h"
#include "window/ContentView.h"
#include "window/GCOperationView.h"
#include "window/Inspector.h"
#include "window/InspectorSection.h"
#include "window/PageCenter.h"
#include "window/PageHeader.h"
#include "window/ViewSettings.h"

#include "core/StateStore.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace tvx;

namespace {

// Flattens a menu into one list, so that a single comparison checks wording, order and dividers
// together. A separator becomes a dash entry of its own, which lets an expected list such as
// import, link, dash, export also fix where the divider stands.
QStringList entries(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

// Matches the whole text, final ellipsis included, and gives null when no action carries it. The
// callers trigger the result directly, so the strings they pass must stay equal to the titles the
// menu shows.
QAction *entry(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

// Replaced widgets are hidden at once and deleted later: only shown ones count.
template <typename W> QList<W *> shown(QWidget *parent, const QString &name = {})
{
    QCoreApplication::processEvents(); // new widgets show on the next turn of the loop
    QList<W *> found;
    // The default name is a null string, which findChildren takes as no filter on the object name.
    // isHidden looks at the widget's own flag, so a widget counts even while a parent of it is not
    // on screen.
    for (W *w : parent->findChildren<W *>(name))
        if (!w->isHidden())
            found << w;
    return found;
}

// Reads the first shown label of that object name. With none shown it gives a null string, so a
// comparison with the expected text fails instead of reading through a missing label.
QString labelText(QWidget *parent, const char *name)
{
    const auto labels = shown<QLabel>(parent, QString::fromLatin1(name));
    return labels.isEmpty() ? QString() : labels.front()->text();
}

// Puts the lower-third page on top of the controller fixture. Tests change the state through c or
// through the page's own buttons, then compare what the page shows with what the controller holds;
// the two must agree whichever side began the change.
class Page : public test::ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        // Built after the base SetUp because it takes its controller from c, which has to exist by
        // then.
        view = std::make_unique<GCOperationView>(c->lowerThirdsController(), QColor(92, 140, 240));
        view->resize(1100, 600);
        view->show();
    }
    void TearDown() override
    {
        // The page goes before the base TearDown, so that it does not outlive the controller it
        // was built on.
        view.reset();
        ControllerFixture::TearDown();
    }
    void click(const QString &title) { view->button(title)->click(); }
    bool lit(const QString &title) { return view->button(title)->lit(); }
    // Sends the signal a menu gives just before it opens, so the entries are the ones for the
    // present link state without opening a pop-up. Call it before looking up an entry that depends
    // on the link.
    QStringList sheetEntries()
    {
        emit view->sheetMenu()->aboutToShow();
        return entries(view->sheetMenu());
    }
    // Reads the order from the controller's rundown and not from the list widget, so a test of a
    // move or a deletion checks the data behind the rows.
    QStringList titles() const
    {
        QStringList t;
        for (const LowerThird &item : c->lowerThirds().rundown())
            t << item.title;
        return t;
    }
    QString placeholder() { return labelText(view->editorSlot(), "placeholder"); }

    std::unique_ptr<GCOperationView> view;
};

TEST_F(Page, EmptyRundownShowsThePlaceholderAndTheToolsChangeNothing)
{
    c->lowerThirds().setRundown({});
    c->lowerThirds().setSelection(std::nullopt);
    EXPECT_EQ(view->list()->model()->rowCount(), 0);
    EXPECT_EQ(placeholder(), "Selecione uma tarja no roteiro.");
    EXPECT_TRUE(shown<ItemEditor>(view->editorSlot()).isEmpty());

    click("TAKE");
    advance(1.0);
    EXPECT_FALSE(c->lowerThirds().onAirID());
    EXPECT_FALSE(lit("TIRAR"));
    // Called on the controller itself, so what is checked is how the operations take a missing
    // selection, whatever the page's buttons allow.
    c->lowerThirdsController().duplicateSelected();
    c->lowerThirdsController().deleteSelected();
    EXPECT_TRUE(c->lowerThirds().rundown().empty());
    EXPECT_EQ(labelText(view->onAirRow(), "onAirTitle"), "Nenhuma tarja no ar");
}

TEST_F(Page, SelectingARowShowsItsEditorAndASelectionNamingNoItemShowsThePlaceholder)
{
    rundownOf(3);
    view->list()->setCurrentIndex(view->list()->model()->index(2, 0));
    EXPECT_EQ(c->lowerThirds().selection(), idAt(2));
    auto editors = shown<ItemEditor>(view->editorSlot());
    ASSERT_FALSE(editors.isEmpty());
    EXPECT_EQ(editors.back()->id(), idAt(2));

    // A fresh id belongs to no row. The selection is still set, but both the editor slot and the
    // list have to behave as if nothing were chosen.
    c->lowerThirds().setSelection(QUuid::createUuid());
    EXPECT_EQ(placeholder(), "Selecione uma tarja no roteiro.");
    EXPECT_TRUE(view->list()->selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(Page, TirarIsLitExactlyWhileSomethingIsMarkedOnAir)
{
    rundownOf(3);
    EXPECT_FALSE(lit("TIRAR"));
    EXPECT_EQ(labelText(view->onAirRow(), "onAirTitle"), "Nenhuma tarja no ar");

    click("TAKE");
    advance(1.0);
    EXPECT_TRUE(lit("TIRAR"));
    // The two lamps are separate: once the item is on air TIRAR is lit, while TAKE goes back to
    // unlit although its click caused it.
    EXPECT_FALSE(lit("TAKE"));
    EXPECT_EQ(labelText(view->onAirRow(), "onAirTitle"), "A");
    EXPECT_EQ(labelText(view->onAirRow(), "onAirSubtitle"), "cargo A");

    // An id that is no longer in the rundown still lights TIRAR, but the
    // on-air row has no item to show.
    c->lowerThirds().setOnAirID(QUuid::createUuid());
    EXPECT_TRUE(lit("TIRAR"));
    EXPECT_EQ(labelText(view->onAirRow(), "onAirTitle"), "Nenhuma tarja no ar");

    click("TIRAR");
    advance(1.0);
    EXPECT_FALSE(c->lowerThirds().onAirID());
    EXPECT_FALSE(lit("TIRAR"));
}

TEST_F(Page, AnOnAirItemWithoutSubtitleShowsTwoLines)
{
    rundownOf(1);
    // This auto makes a copy of the rundown, so the cleared subtitle reaches the controller only
    // when setRundown hands the whole list back.
    auto list = c->lowerThirds().rundown();
    list[0].subtitle.clear();
    c->lowerThirds().setRundown(list);
    click("TAKE");
    advance(1.0);
    EXPECT_EQ(labelText(view->onAirRow(), "onAirTitle"), "A");
    EXPECT_TRUE(shown<QLabel>(view->onAirRow(), "onAirSubtitle").isEmpty());
}

// A name or a role of any length takes at most two lines under the editor,
// cut with "…": a long name was cut through a letter at the card's edge,
// and a long role wrapped to 15 lines and pushed the page's previews up.
TEST_F(Page, TheOnAirNameAndRoleKeepToTwoLinesCutWithAnEllipsis)
{
    rundownOf(1);
    click("TAKE");
    advance(1.0);
    QCoreApplication::processEvents();
    // The row's height with one short line for the name and one for the role. The growth with long
    // texts is measured against this value, so it has to be read before the texts are replaced.
    const int shortRow = view->onAirRow()->sizeHint().height();
    struct Case {
        const char *what;
        QString title, subtitle;
    };
    // Eleven letters fifty times over give 550 characters without a blank, which word wrapping
    // alone cannot break. The prose case after it has blanks and wraps, so the two reach the
    // ellipsis by different ways.
    const QString word = QStringLiteral("Maximiliano").repeated(50);
    const QString prose = QStringLiteral("Coordenador regional do ministério de louvor e adoração ").repeated(9);
    for (const Case &k : {Case{"one long word", word, word}, Case{"long prose", prose, prose}}) {
        SCOPED_TRACE(k.what);
        auto list = c->lowerThirds().rundown();
        list[0].title = k.title;
        list[0].subtitle = k.subtitle;
        c->lowerThirds().setRundown(list);
        QCoreApplication::processEvents();
        for (const char *name : {"onAirTitle", "onAirSubtitle"}) {
            const auto labels = shown<ElidedLabel>(view->onAirRow(), QString::fromLatin1(name));
            ASSERT_EQ(labels.size(), 1) << name;
            const QString drawn = labels.front()->shownText();
            // Lines are counted by their breaks: a text of n lines holds n - 1 of them, hence the
            // limit of onAirLines - 1.
            EXPECT_LE(drawn.count(u'\n'), GCOperationView::onAirLines - 1) << name;
            EXPECT_TRUE(drawn.endsWith(u'…')) << name << ": " << drawn.toStdString();
            // Measures the last drawn line, the one that carries the ellipsis. When the text has
            // no break, section gives the whole text, so a single line is measured as well.
            EXPECT_LE(labels.front()->fontMetrics().horizontalAdvance(drawn.section(u'\n', -1)),
                      labels.front()->contentsRect().width()) << name << " drawn past its card";
        }
        // This is a growth in pixels. Name and role may each gain one line, plus 8 pixels of
        // slack: at a line spacing of 16 the limit is 2 * 16 + 8 = 40.
        const int lines = view->onAirRow()->sizeHint().height() - shortRow;
        EXPECT_LE(lines, 2 * view->fontMetrics().lineSpacing() + 8) << "the row grew past two lines each";
    }
}

TEST_F(Page, LayerButtonsFollowTheLayersWhateverSwitchedThem)
{
    struct Case {
        const char *title;
        std::function<void()> toggle;
        std::function<bool()> on;
    };
    // Each case goes on through the controller and off through the page's button. The lamp has to
    // follow the layer state both times, which fails if the button keeps a state of its own.
    for (const Case &k : {Case{"Letreiro", [&] { c->lowerThirdsController().toggleCrawl(); }, [&] { return c->layers().crawlOn(); }},
                          Case{"Logo", [&] { c->lowerThirdsController().toggleLogo(); }, [&] { return c->layers().logoOn(); }},
                          Case{"Relógio", [&] { c->lowerThirdsController().toggleClock(); }, [&] { return c->layers().clockOn(); }}}) {
        SCOPED_TRACE(k.title);
        EXPECT_FALSE(lit(k.title));
        k.toggle(); // as a menu key or the remote control would
        EXPECT_TRUE(k.on());
        EXPECT_TRUE(lit(k.title));
        click(k.title);
        EXPECT_FALSE(k.on());
        EXPECT_FALSE(lit(k.title));
    }
}

TEST_F(Page, SheetMenuAndFooterFollowTheLink)
{
    c->lowerThirds().setSheetStatus("3 tarjas importadas de nomes.csv.");
    EXPECT_EQ(sheetEntries(), (QStringList{"Importar planilha (adicionar ao roteiro)…",
                                           "Vincular planilha (substitui e atualiza sozinho)…", "—",
                                           "Exportar roteiro (.csv)…"}));
    // With no linked sheet the footer tells the last status text. Further down, with a path set,
    // its tooltip is the file's name without the folder, even though a newer status was set after
    // the link.
    EXPECT_EQ(static_cast<QLabel *>(view->footer())->toolTip(), "3 tarjas importadas de nomes.csv.");

    c->lowerThirds().setLinkedSheetPath(QStringLiteral("/tmp/pasta/convidados.xlsx"));
    c->lowerThirds().setSheetStatus("Não consegui ler a planilha.");
    EXPECT_EQ(sheetEntries(), (QStringList{"Importar planilha (adicionar ao roteiro)…",
                                           "Vincular planilha (substitui e atualiza sozinho)…", "Recarregar agora",
                                           "Desvincular planilha", "—", "Exportar roteiro (.csv)…"}));
    EXPECT_EQ(view->footer()->toolTip(), "convidados.xlsx");

    // Looks the entry up in the menu as the last sheetEntries call filled it; the unlink entry is
    // there because a path was set by then.
    entry(view->sheetMenu(), "Desvincular planilha")->trigger();
    EXPECT_FALSE(c->lowerThirds().linkedSheetPath());
    EXPECT_EQ(view->footer()->toolTip(), "Planilha desvinculada.");
}

TEST_F(Page, CancellingTheLinkPanelChangesNothing)
{
    rundownOf(3);
    // Lets a save still pending from building the rundown run and reach the disk. Without this
    // wait it could land after the baseline is read and look like a change made by the cancelled
    // panel.
    advance(2.0);
    c->stateStore().drain();
    const int saves = c->saveGeneration();
    QFile before(stateFile);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray saved = before.readAll();
    const auto modified = QFileInfo(stateFile).lastModified();
    int asked = 0;
    // Takes the place of the file panel: it counts the question and returns an empty optional,
    // which is the answer of an operator who cancels.
    c->lowerThirdsController().sheetChooser = [&] {
        ++asked;
        return std::optional<QString>();
    };
    sheetEntries();
    entry(view->sheetMenu(), "Vincular planilha (substitui e atualiza sozinho)…")->trigger();
    advance(2.0);
    c->stateStore().drain();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(c->saveGeneration(), saves);
    EXPECT_FALSE(c->lowerThirds().linkedSheetPath());
    EXPECT_EQ(titles(), (QStringList{"A", "B", "C"}));
    QFile after(stateFile);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), saved);
    // The modification time catches a file written again with the same bytes, which the comparison
    // of contents above would let through.
    EXPECT_EQ(QFileInfo(stateFile).lastModified(), modified);
}

TEST_F(Page, ContextMenuActsOnTheRowClickedNotTheSelectedOne)
{
    rundownOf(3); // "A" selected
    // rowMenu hands over a menu that the test owns, hence the unique_ptr. The menu is bound to the
    // id it was made for, and here that is "C" while "A" stays selected.
    std::unique_ptr<QMenu> menu(view->rowMenu(idAt(2)));
    EXPECT_EQ(entries(menu.get()), (QStringList{"Colocar no ar", "Duplicar", "Excluir"}));
    entry(menu.get(), "Excluir")->trigger();
    EXPECT_EQ(titles(), (QStringList{"A", "B"}));
    EXPECT_EQ(view->list()->model()->rowCount(), 2);

    // The id is read again after the deletion: the rundown is now "A", "B", so position 1 is "B".
    std::unique_ptr<QMenu> second(view->rowMenu(idAt(1)));
    entry(second.get(), "Duplicar")->trigger();
    EXPECT_EQ(titles(), (QStringList{"A", "B", "B"}));

    std::unique_ptr<QMenu> third(view->rowMenu(idAt(0)));
    entry(third.get(), "Colocar no ar")->trigger();
    advance(1.0);
    EXPECT_EQ(c->lowerThirdsController().onAirItem()->title, "A");
}

TEST_F(Page, RightClickingARowAndChoosingExcluirDeletesThatRow)
{
    rundownOf(3); // "A" selected
    QListView *list = view->list();
    QCoreApplication::processEvents();
    const QPoint at = list->visualRect(list->model()->index(2, 0)).center();
    // Makes sure the point really lies on the third row before the event is sent; otherwise a
    // layout change would make the test delete another row and blame the menu.
    ASSERT_EQ(list->indexAt(at).row(), 2);
    // The menu runs its own loop: choose in it once it shows.
    QStringList shownEntries;
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *menu = qobject_cast<QMenu *>(w); menu && menu->isVisible()) {
                // The timer stops before the action runs, so a later tick cannot choose a second
                // time. Triggering an action does not close its menu, so close() is what ends the
                // menu's loop and lets sendEvent return.
                chooser.stop();
                shownEntries = entries(menu);
                entry(menu, "Excluir")->trigger();
                menu->close();
                return;
            }
    });
    chooser.start(5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    EXPECT_EQ(shownEntries, (QStringList{"Colocar no ar", "Duplicar", "Excluir"}));
    EXPECT_EQ(titles(), (QStringList{"A", "B"}));
}

TEST_F(Page, DraggingTheOnAirRowKeepsItOnAir)
{
    rundownOf(3);
    c->lowerThirds().setSelection(idAt(1));
    // Automatic advance is off so that the take of "B" does not depend on what the rundown does
    // next.
    c->lowerThirds().setAutoAdvance(false);
    click("TAKE");
    advance(1.0);
    const QUuid b = idAt(1);
    ASSERT_EQ(c->lowerThirds().onAirID(), b);

    // The destination is a gap counted before the row is taken out: 3 is the end of a three-row
    // list, so "B" ends in row 2. The on-air mark is kept by id, which is why it travels with the
    // row.
    view->moveRows({1}, 3);
    EXPECT_EQ(titles(), (QStringList{"A", "C", "B"}));
    EXPECT_EQ(c->lowerThirds().onAirID(), b);
    EXPECT_EQ(onAir().lowerTitle, "B");
    EXPECT_TRUE(lit("TIRAR"));
    const QModelIndex row = view->list()->model()->index(2, 0);
    EXPECT_TRUE(row.data(RundownModel::OnAirRole).toBool());
    EXPECT_EQ(row.data(RundownModel::IdRole).toUuid(), b);
}

TEST(RundownMove, FollowsTheStandardListMove)
{
    struct Case {
        std::vector<int> offsets;
        int destination;
        QString order;
    };
    // The destination counts gaps in the list before the move. Moving offset 0 to gap 3 of ABCD
    // puts A before D: BCAD. Gaps 1 and 2 both leave row 1 where it is, several rows keep their
    // order among themselves (0 and 2 to the end give BDAC), and 99 counts as the end.
    for (const Case &k : {Case{{0}, 3, "BCAD"}, Case{{0}, 4, "BCDA"}, Case{{3}, 0, "DABC"}, Case{{1}, 1, "ABCD"}, Case{{1}, 2, "ABCD"},
                          Case{{0, 2}, 4, "BDAC"}, Case{{1, 3}, 0, "BDAC"}, Case{{2}, 99, "ABDC"}}) {
        std::vector<LowerThird> list;
        for (QChar letter : QStringLiteral("ABCD")) {
            LowerThird item;
            item.title = letter;
            list.push_back(item);
        }
        QString order;
        for (const LowerThird &item : GCOperationView::moved(list, k.offsets, k.destination))
            order += item.title;
        EXPECT_EQ(order, k.order) << "destination " << k.destination;
    }
}

// ---- page frame and shared controls ---------------------------------------

class Frame : public test::ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        content = std::make_unique<ContentView>(*c, settings);
        content->resize(1600, 900);
        content->show();
    }
    void TearDown() override
    {
        content.reset();
        ControllerFixture::TearDown();
    }
    // Members are initialised in the order they are declared, so the stored window settings are
    // forgotten before ViewSettings is constructed. Moving this line below settings would let one
    // run's choices reach the next.
    bool forgotten = test::forgetWindowSettings();
    ViewSettings settings;
    std::unique_ptr<ContentView> content;
};

TEST_F(Frame, EveryPageHasItsTitleStripAndOnlyTheGraphicsPagesHaveMonitors)
{
    for (AppPage page : allPages) {
        SCOPED_TRACE(rawValue(page).toStdString());
        settings.setPage(page);
        PageCenter *center = content->pageCenter(page);
        EXPECT_TRUE(center->isVisible());
        EXPECT_EQ(center->header()->findChild<QLabel *>("pageTitle")->text(), title(page));
        EXPECT_EQ(center->header()->findChild<QLabel *>("badge")->text(),
                  page == AppPage::settings ? "Saídas" : "Operação");
        const bool graphics = page == AppPage::gc || page == AppPage::media || page == AppPage::church;
        // monitorsSlot is null on the pages without monitors, so its height may be asked only
        // inside the branch below.
        ASSERT_EQ(center->monitorsSlot() != nullptr, graphics);
        if (graphics) {
            EXPECT_LE(center->monitorsSlot()->maximumHeight(), 300);
        }
        EXPECT_NE(center->operation(), nullptr);
    }
}

TEST_F(Frame, HiddenInspectorIsShownAgainFromAnyPageTitleStrip)
{
    settings.setShowInspector(false);
    for (AppPage page : allPages) {
        settings.setPage(page);
        EXPECT_TRUE(content->pageCenter(page)->header()->showInspectorButton()->isVisible());
    }
    // One click on one page's strip is enough, since the strips follow the same stored setting.
    content->pageCenter(AppPage::audio)->header()->showInspectorButton()->click();
    EXPECT_TRUE(settings.showInspector());
    for (AppPage page : allPages)
        EXPECT_FALSE(content->pageCenter(page)->header()->showInspectorButton()->isVisibleTo(content.get()));
    EXPECT_TRUE(content->findChild<QWidget *>("inspector")->isVisible());
}

// The media page: its operation view, its four inspector sections, and a
// scrubber that stops asking the player while another page is shown.
TEST_F(Frame, MediaPageSectionsAndAScrubberThatRestsWhileThePageIsHidden)
{
    Inspector *inspector = content->inspector(AppPage::media);
    // Key, title and open mark go into one string per section, so one comparison settles the
    // order, the names and which sections start open.
    QStringList shown;
    for (InspectorSection *s : inspector->sections())
        shown << s->setup().key + "=" + s->setup().title + (s->isOpen() ? " (aberta)" : "");
    EXPECT_EQ(shown, (QStringList{"inspetor.midia.player=Player (aberta)",
                                  "inspetor.midia.comerciais=Intervalo comercial",
                                  "inspetor.midia.patrocinio=Patrocínio", "inspetor.midia.telaL=Tela em L"}));
    InspectorSection *sponsors = inspector->section("inspetor.midia.patrocinio");
    EXPECT_EQ(sponsors->summaryText(), "0 logos");
    MediaSettings m = c->media().settings();
    m.sponsors = {"/logos/banco.png"};
    MediaItem clip;
    clip.name = "Abertura";
    clip.path = "/videos/abertura.mp4";
    m.playlist = {clip};
    c->media().setSettings(m);
    EXPECT_EQ(sponsors->summaryText(), "1 logos");

    settings.setPage(AppPage::media);
    auto *page = qobject_cast<MediaOperationView *>(content->pageCenter(AppPage::media)->operation());
    ASSERT_TRUE(page);
    // The clip's id was set when it was constructed and copied into the playlist with it, so the
    // local clip still names the stored item.
    c->media().setNowPlaying(clip.id);
    MediaScrubber *scrubber = page->bar()->scrubber();
    ASSERT_TRUE(scrubber);
    EXPECT_TRUE(scrubber->polling());
    settings.setPage(AppPage::gc);
    EXPECT_FALSE(scrubber->polling());
    settings.setPage(AppPage::media);
    EXPECT_TRUE(scrubber->polling());
}

TEST_F(Frame, LowerThirdSettingsAreSectionsInTheirOrderWithOnlyStylesOpen)
{
    Inspector *inspector = content->inspector(AppPage::gc);
    QStringList shown;
    for (InspectorSection *s : inspector->sections())
        shown << s->setup().key + "=" + s->setup().title + (s->isOpen() ? " (aberta)" : "");
    EXPECT_EQ(shown, (QStringList{"inspetor.gc.estilos=Estilos de tarja (aberta)",
                                  "inspetor.gc.letreiro=Letreiro (crawl)", "inspetor.gc.logo=Logo / bug",
                                  "inspetor.gc.relogio=Relógio",
                                  "inspetor.gc.aparencia=Aparência do letreiro e relógio",
                                  "inspetor.gc.tempos=Transição e tempos"}));
    // Closed sections are built when first opened; the state is stored.
    InspectorSection *crawl = inspector->section("inspetor.gc.letreiro");
    // No content exists until the header is clicked, so code that looks for a widget inside a
    // section must open the section first.
    EXPECT_EQ(crawl->content(), nullptr);
    crawl->header()->click();
    EXPECT_NE(crawl->content(), nullptr);
    EXPECT_TRUE(settings.value("inspetor.gc.letreiro").toBool());

    c->lowerThirds().setTransition(0.5);
    EXPECT_EQ(inspector->section("inspetor.gc.tempos")->summaryText(), "0.5 s");
    EXPECT_EQ(inspector->section("inspetor.gc.estilos")->summaryText(), QString::number(c->lowerThirds().styles().size()));
    EXPECT_EQ(crawl->summaryText(), "");
    c->lowerThirdsController().toggleCrawl();
    EXPECT_EQ(crawl->summaryText(), "no ar");
    EXPECT_EQ(inspector->section("inspetor.gc.logo")->summaryText(), "");
    c->layers().setLogoPath(QStringLiteral("/tmp/marcas/logo-igreja.png"));
    EXPECT_EQ(inspector->section("inspetor.gc.logo")->summaryText(), "logo-igreja.png");
}

TEST_F(Frame, ChurchSettingsAreSectionsInTheirOrderWithOnlyLyricsOpen)
{
    settings.setPage(AppPage::church);
    Inspector *inspector = content->inspector(AppPage::church);
    QStringList shown;
    for (InspectorSection *s : inspector->sections())
        shown << s->setup().key + "=" + s->setup().title + (s->isOpen() ? " (aberta)" : "");
    EXPECT_EQ(shown, (QStringList{"inspetor.igr.contagem=Contagem regressiva",
                                  "inspetor.igr.letras=Letras · Holyrics (aberta)", "inspetor.igr.web=Fonte web",
                                  "inspetor.igr.avisos=Avisos", "inspetor.igr.ofertas=Ofertas",
                                  "inspetor.igr.visual=Visual"}));
    EXPECT_EQ(inspector->section("inspetor.igr.letras")->summaryText(), "");
    c->church().setHolyricsOK(true);
    EXPECT_EQ(inspector->section("inspetor.igr.letras")->summaryText(), "conectado");
    // The church state starts with one announcement, so the summary is "1" before anything is
    // added and "2" after.
    EXPECT_EQ(inspector->section("inspetor.igr.avisos")->summaryText(), "1");
    c->churchController().addAnnouncement();
    EXPECT_EQ(inspector->section("inspetor.igr.avisos")->summaryText(), "2");
    // Every church section opens on its tab.
    for (InspectorSection *s : inspector->sections()) {
        if (!s->isOpen())
            s->header()->click();
        EXPECT_NE(s->content(), nullptr) << s->setup().key.toStdString();
    }
}

TEST(SharedControls, ActionButtonHeightAndLines)
{
    // The last argument is a requested height. 0 asks for the natural one, 64 is taken as given
    // because it is larger, and 5 is ignored because it is less than the text needs.
    const auto hint = [](QString subtitle, QString icon, int height) {
        ActionButton b({"TAKE", subtitle, icon, Qt::blue, false, height});
        return b.sizeHint();
    };
    const QSize one = hint("", "", 0);
    const QSize two = hint("Ctrl+1", "", 0);
    EXPECT_GT(two.height(), one.height()) << "a subtitle adds a line";
    EXPECT_GT(hint("", "play.fill", 0).width(), one.width()) << "a symbol takes room only when set";
    EXPECT_EQ(hint("Ctrl+1", "", 64).height(), 64);
    EXPECT_EQ(hint("Ctrl+1", "", 5).height(), two.height()) << "never below its natural height";
}

TEST(SharedControls, CardWithoutTitleHasNoHeadingStrip)
{
    auto *inside = new QLabel("conteúdo");
    OpCard card("", inside);
    card.resize(300, 200);
    card.show();
    EXPECT_EQ(card.heading(), nullptr);
    EXPECT_EQ(card.findChild<QFrame *>("divider"), nullptr);
    // The content starts at the top edge, with one pixel allowed, which shows that no empty strip
    // is left where a heading would be.
    EXPECT_LE(inside->geometry().top(), 1);

    OpCard titled("Roteiro", new QLabel("x"), new QToolButton);
    ASSERT_NE(titled.heading(), nullptr);
    EXPECT_EQ(titled.heading()->height(), 38);
}

} // namespace
