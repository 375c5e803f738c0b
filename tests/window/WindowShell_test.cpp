// The window's shell: pages kept alive and made after start-up, the page
// bar, the left rail, the project bar, the inspector's sections and the
// About box, driven offscreen.
#include "controller/ControlController.h"
#include "graphics/ltops_support.h"
#include "controller/StreamController.h"

#include "church/views/ChurchOperationView.h"
#include "church/views/LyricsTab.h"
#include "church/views/VersesTab.h"
#include "church/ChurchSettings.h"
#include "controller/ChurchController.h"
#include "graphics/views/OperatorPreview.h"
#include "media/MediaSettings.h"
#include "media/views/AdsTab.h"
#include "media/views/MediaOperationView.h"
#include "media/views/PlayerTab.h"
#include "streaming/views/FrameMonitor.h"
#include "streaming/views/StreamDock.h"
#include "streaming/views/StreamPreview.h"
#include "streaming/views/SwitcherPanel.h"
#include "streaming/views/TileButton.h"
#include "widgets/ActionButton.h"
#include "widgets/PageVisibility.h"
#include "widgets/RowList.h"
#include "window/AboutWindow.h"
#include "window/AppCredits.h"
#include "window/ContentView.h"
#include "window/Inspector.h"
#include "window/InspectorSection.h"
#include "window/InspectorTable.h"
#include "window/KeepAlivePages.h"
#include "window/LeftRail.h"
#include "window/PageBar.h"
#include "window/PageCenter.h"
#include "window/ProjectBar.h"
#include "window/SplashWindow.h"
#include "window/ViewSettings.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

#include <algorithm>
#include <set>

using namespace tvx;

namespace {

// Fixture for the tests that need a whole window. It pairs one ViewSettings with a ContentView
// built on the base fixture's controller, so a test can change a setting, click a widget or change
// the controller and look at what the other two show. The settings object outlives the window,
// which lets a test drop the window and open another on the same stored state.
class Shell : public test::ControllerFixture {
protected:
    // Destroys the window while the controller and the settings it was built on still exist.
    void TearDown() override { content.reset(); }

    // Opens the window, on a stored page text if one is given. The text is written before the
    // window is made, so the window starts on it. ASSERT_TRUE needs a function that returns void,
    // which is why the window is reached through `content` and not returned.
    void open(const QString &storedPage = {})
    {
        // The default argument is a null string, and null means "leave the stored page alone". A
        // plain open() after content.reset() therefore behaves like a restart with what was stored
        // before.
        if (!storedPage.isNull())
            settings.setValue("tvx.page", storedPage);
        // The new window is made before the assignment would drop an old one. Tests that reopen
        // call content.reset() first, so two windows never share the settings.
        content = std::make_unique<ContentView>(*c, settings);
        content->resize(1440, 860);
        content->show();
        // The minute is a ceiling, not a delay: the wait ends as soon as the window is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(content.get(), 60'000));
    }
    // Reads the raw text and not the page, so a text that names no page comes back as it was
    // stored.
    QString stored() const { return settings.pageRaw(); }

    // Members are initialised in the order they are declared, so the stored window settings are
    // cleared before the ViewSettings below is made. Declared after it, the clearing would come
    // once that object already exists.
    bool forgotten = test::forgetWindowSettings();
    ViewSettings settings;
    std::unique_ptr<ContentView> content;
};

// ---- pages ------------------------------------------------------------------

TEST_F(Shell, PageKeysButtonsAndRailTitlesWriteTheStoredPage)
{
    open();
    // Window shortcuts answer in the active window, so the keys below are sent only after
    // activation has been confirmed.
    content->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(content.get(), 60'000));
    // In the order of allPages: one index ties together the key, the stored text and the page. For
    // i = 6 the key is Alt+7, the text "settings" and the page allPages[6].
    const char *raws[] = {"gc", "football", "media", "church", "audio", "stream", "settings"};
    // Backwards, so each key moves away from the page before.
    for (int i = 6; i >= 0; --i) {
        SCOPED_TRACE(raws[i]);
        QTest::keyClick(content.get(), Qt::Key(Qt::Key_1 + i), Qt::AltModifier);
        EXPECT_EQ(stored(), raws[i]);
        EXPECT_TRUE(content->pageCenter(allPages[size_t(i)])->isVisible());
        // The hint tells the same keys.
        EXPECT_EQ(content->pageBar()->button(allPages[size_t(i)])->toolTip(),
                  title(allPages[size_t(i)]) + QStringLiteral("  (Alt+%1)").arg(i + 1));
    }
    content->pageBar()->button(AppPage::stream)->click();
    EXPECT_EQ(stored(), "stream");
    content->rail()->screenTile()->titleButton()->click();
    EXPECT_EQ(stored(), "settings");
    EXPECT_FALSE(c->screen().running()) << "the title only opens the page";
    // Gathers the selected buttons into a list, so the comparison fails both when the settings
    // button is dark and when a second one is still lit.
    QStringList selected;
    for (AppPage page : allPages)
        if (content->pageBar()->button(page)->selected())
            selected << rawValue(page);
    EXPECT_EQ(selected, QStringList{"settings"});
}

// A remote control asks the controller for a page; the window shows it and
// the phone's state names it.
TEST_F(Shell, ARemotePageActionShowsThatPage)
{
    open();
    ASSERT_TRUE(c->controlController().runControl("page", {{"name", "church"}}));
    EXPECT_EQ(stored(), "church");
    EXPECT_TRUE(content->pageCenter(AppPage::church)->isVisible());
    EXPECT_TRUE(content->pageBar()->button(AppPage::church)->selected());
    EXPECT_EQ(c->controlController().controlState().value("page").toString(), "church");
    // The other direction: a page picked in the window must show up in the state that the remote
    // reads.
    content->pageBar()->button(AppPage::audio)->click();
    EXPECT_EQ(c->controlController().controlState().value("page").toString(), "audio");
    // Back to church first, so that the refused name below has a known page to leave in place.
    content->pageBar()->button(AppPage::church)->click();
    EXPECT_FALSE(c->controlController().runControl("page", {{"name", "nada"}}));
    EXPECT_TRUE(content->pageCenter(AppPage::church)->isVisible());
}

// One start of the window: the page text it finds stored, and the pages expected to be made later.
// The start page is not in `order`, because it already exists when the window has been
// constructed.
struct Sequence {
    const char *stored;
    std::vector<AppPage> order; // made after start-up, in this order
};

// Both the page area and the inspector column make the pages not yet
// visited 1.5 s after showing, then one every 0.3 s; a page visited before
// its turn is passed over without a wait.
TEST_F(Shell, OtherPagesAreMadeAfterStartUpOneAtATime)
{
    using P = AppPage;
    const std::vector<Sequence> cases{
        {"gc", {P::football, P::media, P::church, P::audio, P::stream, P::settings}},
        {"settings", {P::gc, P::football, P::media, P::church, P::audio, P::stream}},
    };
    for (const Sequence &run : cases) {
        SCOPED_TRACE(run.stored);
        settings.setValue("tvx.page", run.stored);
        // The lambdas below write into these lists by reference. The connections end with their
        // senders, so the content.reset() at the end of the loop body has to come before the lists
        // go out of scope.
        std::vector<std::pair<AppPage, double>> pages, inspectors;
        content = std::make_unique<ContentView>(*c, settings);
        // Times are taken from the scheduler that the test advances by hand, so the 1.5 s and 0.3
        // s steps can be checked exactly without real waiting.
        const double shown = scheduler.now();
        // Connected after construction, so the start page, which is already visited, is not
        // recorded.
        QObject::connect(content->pages(), &KeepAlivePages::created,
                         [&](AppPage p) { pages.emplace_back(p, scheduler.now() - shown); });
        QObject::connect(content->inspectors(), &KeepAlivePages::created,
                         [&](AppPage p) { inspectors.emplace_back(p, scheduler.now() - shown); });
        EXPECT_TRUE(content->pages()->visited(*pageFromRaw(run.stored)));
        content->show();
        // Just short of the first 1.5 s: nothing may have been made yet.
        scheduler.advance(1.49);
        EXPECT_TRUE(pages.empty());
        // Brings the clock to 3.49 s. The sixth and last page is due at 1.5 + 5 × 0.3 = 3.0 s, so
        // both lists are complete by now.
        scheduler.advance(2.0);
        // The page area and the inspector column run their own sequences, and both must give the
        // same order and times.
        for (const auto *made : {&pages, &inspectors}) {
            std::vector<AppPage> order;
            for (size_t i = 0; i < made->size(); ++i) {
                order.push_back((*made)[i].first);
                EXPECT_NEAR((*made)[i].second, 1.5 + 0.3 * double(i), 1e-6) << i;
            }
            EXPECT_EQ(order, run.order);
        }
        content.reset();
    }

    // Switching before the sequence reaches a page makes it at once; the
    // sequence then passes it over without a wait.
    settings.setValue("tvx.page", "gc");
    std::vector<std::pair<AppPage, double>> made;
    content = std::make_unique<ContentView>(*c, settings);
    const double shown = scheduler.now();
    QObject::connect(content->pages(), &KeepAlivePages::created,
                     [&](AppPage p) { made.emplace_back(p, scheduler.now() - shown); });
    content->show();
    // No scheduler time passes between this call and the check, so the page has to be made inside
    // setPage itself.
    settings.setPage(AppPage::media);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].first, AppPage::media);
    // Football is due at 1.5 s. Media already exists, so church takes the next turn at 1.8 s. Had
    // media used up a turn, church would come at 2.1 s and the list would hold two pages here
    // instead of three.
    scheduler.advance(1.8);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[1].first, AppPage::football);
    EXPECT_EQ(made[2].first, AppPage::church);
    EXPECT_NEAR(made[2].second, 1.8, 1e-6) << "media passed over without a wait";
    scheduler.advance(2.0);
    EXPECT_EQ(made.size(), 6u) << "every page but the first, once";
}

// An unknown stored text is read differently by the window's parts: the page area and the
// inspector fall back to gc, while the page bar matches the text itself and finds no button for
// it. Nothing rewrites the text on opening.
TEST_F(Shell, AStoredTextThatNamesNoPageShowsTheLowerThirdsAndSelectsNoButton)
{
    open("placar-antigo");
    EXPECT_TRUE(content->pageCenter(AppPage::gc)->isVisible());
    EXPECT_TRUE(content->inspector(AppPage::gc)->isVisible());
    for (AppPage page : allPages)
        EXPECT_FALSE(content->pageBar()->button(page)->selected()) << rawValue(page).toStdString();
    EXPECT_TRUE(content->rail()->preview()->isVisible()) << "for the rail the text names no page";
    EXPECT_EQ(stored(), "placar-antigo") << "left as it is until a page is picked";
    // The button of the current page writes the same text and changes nothing.
    settings.setPage(AppPage::gc);
    // Counting starts after setPage, because that call really does change the text, from
    // "placar-antigo" to "gc". The click that follows writes an equal value, which must not be
    // announced.
    int changes = 0;
    QObject::connect(&settings, &ViewSettings::changed, [&] { ++changes; });
    content->pageBar()->button(AppPage::gc)->click();
    EXPECT_EQ(changes, 0);
}

// A hidden page keeps its views alive but they read pageVisible false, get
// hidden, and the stream monitor stops looking at the engine.
TEST_F(Shell, AHiddenPageSeesItselfHiddenAndItsMonitorStops)
{
    // Running before the window opens, so the stream page's monitor has a pipeline to look at from
    // the start. At the end the order is reversed: the window goes first, then the pipeline stops.
    c->streamController().startStreamPipeline();
    open("stream");
    auto *preview = content->pageCenter(AppPage::stream)->findChild<StreamPreview *>();
    ASSERT_NE(preview, nullptr);
    FrameMonitor *monitor = preview->monitor();
    ASSERT_NE(monitor, nullptr);
    // A second widget of the same page, to show that pageVisible follows the page a widget sits in
    // and is not special to the monitor.
    QWidget *probe = content->pageCenter(AppPage::stream)->operation();
    EXPECT_TRUE(pageVisible(monitor));
    EXPECT_TRUE(monitor->looking());

    settings.setPage(AppPage::football);
    EXPECT_FALSE(pageVisible(monitor));
    EXPECT_FALSE(pageVisible(probe));
    EXPECT_FALSE(monitor->isVisible());
    EXPECT_FALSE(monitor->looking());
    EXPECT_TRUE(pageVisible(content->pageCenter(AppPage::football)->operation()));
    // The dock has no page above it, so no page switch can make it read hidden.
    EXPECT_TRUE(pageVisible(content->rail()->dock())) << "outside the pages everything reads true";
    EXPECT_EQ(preview->monitor(), monitor) << "never rebuilt";

    settings.setPage(AppPage::stream);
    EXPECT_TRUE(pageVisible(monitor));
    EXPECT_TRUE(monitor->looking());
    content.reset();
    c->streamController().stopStreamPipeline();
}

// One way of making a page live: a change to the controller's state, and the page whose button
// must light for it.
struct Liveness {
    const char *what;
    std::function<void(AppController &)> make;
    AppPage page;
};

// The cases change the controller's state directly and start no real output, then check the rule
// (pageIsLive) and the button that shows it. Nothing is switched off between cases, so lights add
// up; this is harmless because each case looks at a different page.
TEST_F(Shell, PageButtonsLightWhileSomethingOfTheirPageIsLive)
{
    open();
    // Makes a function that replaces the channel list with two channels, of which only the second
    // may have PFL on. A light that looked at the first channel alone would stay dark and fail the
    // test.
    const auto pfl = [](bool on) {
        return [on](AppController &c) {
            StreamSettings s = c.stream().settings();
            AudioChannel a, b;
            b.pfl = on;
            s.channels = {a, b};
            c.stream().setSettings(s);
        };
    };
    const std::vector<Liveness> cases{
        {"crawl", [](AppController &c) { c.layers().setCrawlOn(true); }, AppPage::gc},
        {"scorebug", [](AppController &c) { c.football().setScorebugOn(true); }, AppPage::football},
        {"sponsors", [](AppController &c) { c.media().setSponsorsOn(true); }, AppPage::media},
        {"verse", [](AppController &c) { c.church().setVerseOnID(QUuid::createUuid()); }, AppPage::church},
        {"pfl", pfl(true), AppPage::audio},
        {"recording", [](AppController &c) { c.stream().setRecording(true); }, AppPage::stream},
    };
    for (const Liveness &live : cases) {
        SCOPED_TRACE(live.what);
        live.make(*c);
        EXPECT_TRUE(pageIsLive(*c, live.page));
        EXPECT_TRUE(content->pageBar()->button(live.page)->live());
    }
    // The list still has two channels, but neither has PFL on now, so the audio button must go
    // dark again while the other pages stay live.
    pfl(false)(*c);
    EXPECT_FALSE(content->pageBar()->button(AppPage::audio)->live()) << "dark when the last PFL goes off";
    EXPECT_FALSE(pageIsLive(*c, AppPage::settings));
}

// ---- left rail ----------------------------------------------------------------

TEST_F(Shell, RailShowsThePreviewOnlyWherePagesHaveNoMonitorsAndFollowsTheOutputs)
{
    open();
    for (AppPage page : allPages) {
        settings.setPage(page);
        // An equality, so it checks both directions: the preview must be shown on pages without
        // monitors and hidden on those that have them.
        EXPECT_EQ(content->rail()->preview()->isVisible(), !PageCenter::hasMonitors(page)) << rawValue(page).toStdString();
    }
    // The button group uses the PreviewMode values as its ids. The click checks the way from
    // button to controller, and the setPreviewMode call below checks the way back.
    content->rail()->previewModes()->button(int(PreviewMode::key))->click();
    EXPECT_EQ(c->previewMode(), PreviewMode::key);
    c->setPreviewMode(PreviewMode::fill);
    EXPECT_TRUE(content->rail()->previewModes()->button(int(PreviewMode::fill))->isChecked());

    OutputTile *sdi = content->rail()->sdiTile();
    EXPECT_EQ(sdi->detail()->text(), "Desligada");
    EXPECT_EQ(sdi->startStop()->toolTip(), "Iniciar saída");
    // Sets the running state alone. The tile's text, hint and button must all follow that state
    // without anyone having clicked them.
    c->sdi().setRunning(true);
    EXPECT_EQ(sdi->detail()->text(), "No ar");
    EXPECT_EQ(sdi->startStop()->toolTip(), "Parar saída");
    EXPECT_TRUE(sdi->startStop()->isOn());
    // Settings counts as live through a running output: with none running, pageIsLive gives false
    // for it.
    EXPECT_TRUE(content->pageBar()->button(AppPage::settings)->live());
    c->sdi().setRunning(false);
}

TEST_F(Shell, ShorterWindowScrollsTheRailWithTheLiveCardAtItsEnd)
{
    open("football");
    content->resize(1440, 560);
    // Layouts are brought up to date by posted events. Without this the scroll bar's range would
    // still be that of the taller window.
    QCoreApplication::processEvents();
    LeftRail *rail = content->rail();
    QScrollBar *bar = rail->scroll()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_TRUE(bar->isVisible()) << "the operator sees that the rail goes on";
    // Both edges are mapped into the rail's coordinates, since the card sits inside the scrolled
    // content and the bar outside it. The card's right edge may touch the bar's left edge but not
    // pass it.
    EXPECT_LE(rail->dock()->mapTo(rail, QPoint(rail->dock()->width(), 0)).x(), bar->mapTo(rail, QPoint()).x())
        << "the bar covers nothing of the card";
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    // visibleRegion is what remains after the scroll area has clipped the card, so equal heights
    // mean that no row of it is cut off.
    EXPECT_EQ(rail->dock()->visibleRegion().boundingRect().height(), rail->dock()->height())
        << "scrolled to the end, the live card shows whole";

    content->resize(1440, 1400);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_FALSE(bar->isVisible()) << "a rail that fits shows no bar";
}

namespace {

// The card's scroll view around `tab` holds it without scrolling sideways.
QScrollArea *expectFitsSideways(QWidget *tab)
{
    // Walks up from the tab and stops at the nearest scroll area. The cast gives null for other
    // widgets, so the loop goes on, and a tab outside any scroll area ends with null.
    QScrollArea *scroll = nullptr;
    for (QWidget *up = tab->parentWidget(); up && !scroll; up = up->parentWidget())
        scroll = qobject_cast<QScrollArea *>(up);
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. The
    // null is handed back, and a caller that uses the result has to check it.
    EXPECT_NE(scroll, nullptr) << tab->metaObject()->className();
    if (!scroll)
        return nullptr;
    EXPECT_LE(scroll->widget()->minimumSizeHint().width(), scroll->viewport()->width())
        << tab->metaObject()->className();
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << tab->metaObject()->className();
    return scroll;
}

} // namespace

// The church page at the two window sizes: the lyrics and verses cards fit
// without scrolling sideways, and the six buttons stand in as many columns
// of at least 130 as the page's width holds.
TEST_F(Shell, ChurchPageFitsItsCardsAndGridsItsButtonsAtBothWindowSizes)
{
    open("church");
    // A window size and the number of rows that the six buttons should form there: two at 1440
    // wide, one at 1920.
    struct Case {
        int width, height, rows;
    };
    for (const Case k : {Case{1440, 860, 2}, Case{1920, 1040, 1}}) {
        SCOPED_TRACE(k.width);
        content->resize(k.width, k.height);
        QCoreApplication::processEvents();
        auto *view = content->findChild<ChurchOperationView *>();
        ASSERT_NE(view, nullptr);
        // The two cards are of different classes, so the casts give the braced list a single
        // element type.
        for (QWidget *tab : {static_cast<QWidget *>(view->lyrics()), static_cast<QWidget *>(view->verses())})
            expectFitsSideways(tab);
        // Buttons of one row share the same y, so the number of different values is the number of
        // rows. Two rows of three leave two entries in the set.
        std::set<int> tops;
        for (const char *title : {"Contagem", "Letras", "Fonte web", "Avisos", "Ofertas", "Versículo"}) {
            ActionButton *b = view->button(QString::fromUtf8(title));
            ASSERT_NE(b, nullptr);
            EXPECT_GE(b->width(), 130);
            tops.insert(b->y());
        }
        EXPECT_EQ(int(tops.size()), k.rows);
    }
}

// The media page at the two window sizes: neither list card scrolls
// sideways, and each header's "Adicionar…" and minus show whole at the
// card's right edge, on the title's line where there is room.
TEST_F(Shell, MediaPageFitsItsCardsAtBothWindowSizes)
{
    open("media");
    auto *view = content->findChild<MediaOperationView *>();
    ASSERT_NE(view, nullptr);
    for (const QSize size : {QSize(1440, 860), QSize(1440, 820), QSize(1920, 1040)}) {
        // Packs the size into one number for the failure message: 1440 × 860 reads 14400860 and
        // 1440 × 820 reads 14400820.
        SCOPED_TRACE(size.width() * 10000 + size.height());
        content->resize(size);
        QCoreApplication::processEvents();
        for (QWidget *tab : {static_cast<QWidget *>(view->playerTab()), static_cast<QWidget *>(view->adsTab())}) {
            SCOPED_TRACE(tab->metaObject()->className());
            QScrollArea *scroll = expectFitsSideways(tab);
            ASSERT_NE(scroll, nullptr);
            // The viewport's own rectangle. The two buttons are mapped into the same coordinates,
            // so contains() is true only if the whole button can be seen without scrolling.
            const QRect shown = scroll->viewport()->rect();
            auto *add = tab->findChild<QPushButton *>("add");
            auto *remove = tab->findChild<QPushButton *>("remove");
            ASSERT_TRUE(add && remove);
            const QRect addAt(add->mapTo(scroll->viewport(), QPoint()), add->size());
            const QRect removeAt(remove->mapTo(scroll->viewport(), QPoint()), remove->size());
            EXPECT_TRUE(shown.contains(addAt)) << "add at " << addAt.x() << " in " << shown.width();
            EXPECT_TRUE(shown.contains(removeAt));
            // Pixel columns count from 0, so the last column of a card 500 wide is 499. The minus
            // must end exactly there.
            EXPECT_EQ(remove->mapTo(tab, QPoint(remove->width() - 1, 0)).x(), tab->width() - 1)
                << "the minus keeps to the right";
            EXPECT_EQ(addAt.y(), removeAt.y());
            // With one header line the button sits near the top; on a second line it would be
            // pushed down towards the list. Half the list's y separates the two: with the list at
            // 80, the button must start above 40. Narrower windows may wrap, so they are not held
            // to this.
            if (size.width() == 1920)
                EXPECT_LT(add->mapTo(tab, QPoint()).y(), tab->findChild<RowList *>()->y() / 2)
                    << "one header line where the card is wide";
        }
    }
}

// ---- project bar ----------------------------------------------------------------

struct ProjectCase {
    // Empty means that no project file is open.
    const char *url;
    bool dirty;
    const char *title, *status;
    bool saveEnabled;
};

// The bar is driven by the project's address and its unsaved mark. Without an address the bar
// invites the user to save and keeps the button enabled; with one, the title is the file's name
// without folder and ending, and the button is enabled only while there are changes.
TEST_F(Shell, ProjectBarFollowsTheOpenProject)
{
    open();
    ProjectBar *bar = content->rail()->projectBar();
    const std::vector<ProjectCase> cases{
        {"", true, "Sem projeto salvo", "Salve para reutilizar em eventos recorrentes", true},
        {"/shows/Culto.tavrixel", false, "Culto", "Salvo", false},
        {"/shows/Culto.tavrixel", true, "Culto", "Alterações não salvas", true},
    };
    for (const ProjectCase &p : cases) {
        SCOPED_TRACE(p.status);
        // The first character of an empty text is 0, which picks the empty QUrl.
        c->project().setUrl(*p.url ? QUrl::fromLocalFile(p.url) : QUrl());
        c->project().setDirty(p.dirty);
        EXPECT_EQ(bar->titleLabel()->text(), p.title);
        EXPECT_EQ(bar->statusLabel()->text(), p.status);
        EXPECT_EQ(bar->saveButton()->isEnabled(), p.saveEnabled);
        // The menu is brought up to date on this signal, so emitting it gives the current entries
        // without popping the menu up. The actions must be read after it, not before.
        emit bar->projectsMenu()->aboutToShow();
        QAction *reveal = bar->projectsMenu()->actions().last();
        EXPECT_EQ(reveal->text(), "Mostrar na pasta");
        EXPECT_EQ(reveal->isEnabled(), *p.url != 0);
    }
    EXPECT_EQ(bar->saveButton()->text(), "Salvar  Ctrl+S");

    // Returns the menu's texts as the user would see them on opening it now, with a dash for each
    // separator so that the grouping is compared too.
    const auto menu = [&] {
        emit bar->projectsMenu()->aboutToShow();
        QStringList texts;
        for (QAction *a : bar->projectsMenu()->actions())
            texts << (a->isSeparator() ? QStringLiteral("—") : a->text());
        return texts;
    };
    // Without recent projects their group disappears together with its separator, leaving one dash
    // instead of two. Projects with the same file name in different folders both stay in the list.
    c->project().setRecentProjects({});
    EXPECT_EQ(menu(), (QStringList{"Novo projeto", "Abrir projeto…", "—", "Salvar como…", "Mostrar na pasta"}));
    c->project().setRecentProjects({"/a/Final.tavrixel", "/b/Final.tavrixel"});
    EXPECT_EQ(menu(), (QStringList{"Novo projeto", "Abrir projeto…", "—", "Final", "Final", "—", "Salvar como…",
                                   "Mostrar na pasta"}));
}

// ---- inspector -------------------------------------------------------------------

TEST_F(Shell, InspectorHasEverySectionWithItsKeyTitleAndDefault)
{
    // key, title, open on a new installation, edits a graphic in the preview
    const std::vector<std::tuple<QString, QString, bool, bool>> expected{
        {"inspetor.gc.estilos", "Estilos de tarja", true, true},
        {"inspetor.gc.letreiro", "Letreiro (crawl)", false, true},
        {"inspetor.gc.logo", "Logo / bug", false, true},
        {"inspetor.gc.relogio", "Relógio", false, true},
        {"inspetor.gc.aparencia", "Aparência do letreiro e relógio", false, true},
        {"inspetor.gc.tempos", "Transição e tempos", false, false},
        {"inspetor.fut.partida", "Partida, visual e posições", true, false},
        {"inspetor.midia.player", "Player", true, false},
        {"inspetor.midia.comerciais", "Intervalo comercial", false, false},
        {"inspetor.midia.patrocinio", "Patrocínio", false, true},
        {"inspetor.midia.telaL", "Tela em L", false, true},
        {"inspetor.igr.contagem", "Contagem regressiva", false, true},
        {"inspetor.igr.letras", "Letras · Holyrics", true, true},
        {"inspetor.igr.web", "Fonte web", false, false},
        {"inspetor.igr.avisos", "Avisos", false, true},
        {"inspetor.igr.ofertas", "Ofertas", false, true},
        {"inspetor.igr.visual", "Visual", false, true},
        {"inspetor.aud.entradas", "Entradas", true, false},
        {"inspetor.aud.fones", "Fones / retorno (PFL)", false, false},
        {"inspetor.aud.limitador", "Limitador do master", false, false},
        {"inspetor.tx.fontes", "Fontes de vídeo", true, false},
        {"inspetor.tx.destinos", "Destinos", false, false},
        {"inspetor.tx.vertical", "Vertical (Instagram)", false, false},
        {"inspetor.tx.qualidade", "Qualidade e gravação", false, false},
        {"inspetor.cfg.controle", "Controle pelo celular · PIN · Companion", true, false},
        {"inspetor.cfg.atalhos", "Atalhos de teclado", false, false},
    };
    // The stored settings were cleared by the fixture, so the open states read below are the
    // defaults.
    open();
    // Collected page by page and compared as one list, so a missing, extra or moved section fails
    // as well as a wrong title. The fourth value is whether the section has an edit slot.
    std::vector<std::tuple<QString, QString, bool, bool>> shown;
    for (AppPage page : allPages) {
        Inspector *inspector = content->inspector(page);
        for (InspectorSection *s : inspector->sections()) {
            shown.emplace_back(s->setup().key, s->setup().title, s->isOpen(), s->editSlot() != nullptr);
            // Closed sections build nothing; open ones with a view show it.
            if (!s->isOpen())
                EXPECT_EQ(s->content(), nullptr) << s->setup().key.toStdString();
            // A header with an edit slot keeps a margin of 6 on its right, one without keeps 14.
            const int right = s->header()->layout()->contentsMargins().right();
            EXPECT_EQ(right, s->editSlot() ? 6 : 14) << s->setup().key.toStdString();
        }
    }
    EXPECT_EQ(shown, expected);

    // The open state is the operator's and outlives the window.
    InspectorSection *fones = content->inspector(AppPage::audio)->section("inspetor.aud.fones");
    // This section starts closed, so one click opens it, and its content must be built by that
    // click. The window is then dropped and made again on the same settings, where the section has
    // to be found open.
    fones->header()->click();
    EXPECT_NE(fones->content(), nullptr);
    content.reset();
    open();
    EXPECT_TRUE(content->inspector(AppPage::audio)->section("inspetor.aud.fones")->isOpen());

    // A live edit begun from a closed section's header opens it.
    InspectorSection *logo = content->inspector(AppPage::gc)->section("inspetor.gc.logo");
    ASSERT_FALSE(logo->isOpen());
    logo->editBegan();
    EXPECT_TRUE(logo->isOpen());
    EXPECT_NE(logo->content(), nullptr);
}

// The column slides over 0.18 s, driven here by the animation's clock.
TEST_F(Shell, InspectorSlidesOutAndInAndTakesNoClicksOnceOut)
{
    open();
    QVariantAnimation *slide = content->inspectorSlide();
    QWidget *column = content->inspectorColumn();
    QWidget *inspector = content->inspectors();
    ASSERT_EQ(column->width(), 390);
    EXPECT_EQ(slide->duration(), 180);
    EXPECT_EQ(slide->easingCurve().type(), QEasingCurve::InOutQuad);

    settings.setShowInspector(false);
    // Paused as soon as it starts, the animation no longer follows real time, and setCurrentTime
    // alone decides where the column is. This is repeated after each switch below, since each one
    // starts the slide again.
    slide->pause();
    EXPECT_TRUE(inspector->isVisible()); // still sliding out
    // Half of the 180 ms. The InOutQuad curve is at exactly one half there, so 390 has shrunk to
    // 195.
    slide->setCurrentTime(90);
    QCoreApplication::processEvents();
    EXPECT_EQ(column->width(), 195);
    EXPECT_EQ(inspector->width(), 390); // moves out whole, never squeezed
    slide->setCurrentTime(180);
    QCoreApplication::processEvents();
    EXPECT_EQ(column->width(), 0);
    EXPECT_FALSE(inspector->isVisible());

    // Shown again halfway out of a hide: it comes back from where it is.
    settings.setShowInspector(true);
    slide->pause();
    EXPECT_TRUE(inspector->isVisible());
    settings.setShowInspector(false);
    slide->pause();
    settings.setShowInspector(true);
    slide->pause();
    // The switches follow each other with the clock held, so the column is still at 0. The last
    // slide has to start from that width, not from the full 390.
    EXPECT_EQ(slide->startValue().toInt(), 0);
    // A quarter of the time. The curve gives 2 × 0.25² = 0.125 there, so the column is about 48
    // wide, where an even slide would have reached about 97.
    slide->setCurrentTime(45);
    QCoreApplication::processEvents();
    EXPECT_GT(column->width(), 0);
    EXPECT_LT(column->width(), 195); // eased in: slow at first
    slide->setCurrentTime(180);
    QCoreApplication::processEvents();
    EXPECT_EQ(column->width(), 390);
    EXPECT_TRUE(inspector->isVisible());
    // The page area gets exactly what the other parts leave: at the fixture's 1440 that is 1440 −
    // 792 = 648.
    EXPECT_EQ(content->pages()->width() + 390 + 400 + 2, content->width());
}

// Every section's settings fit the 390-point column: none scrolls sideways,
// in the rows shown at first and in those other choices show.
TEST_F(Shell, EverySectionFitsTheInspectorsWidth)
{
    open();
    // Opens the page's sections first, because a closed one has no content and would measure only
    // its header. The page is then switched in the inspector column alone, without touching the
    // stored page.
    const auto fits = [&](AppPage page) {
        SCOPED_TRACE(rawValue(page).toStdString());
        Inspector *inspector = content->inspector(page);
        for (InspectorSection *s : inspector->sections())
            s->setOpen(true);
        content->inspectors()->setCurrent(page);
        QCoreApplication::processEvents();
        auto *scroll = inspector->findChild<QScrollArea *>();
        ASSERT_NE(scroll, nullptr);
        for (InspectorSection *s : inspector->sections())
            EXPECT_LE(s->minimumSizeHint().width(), scroll->viewport()->width()) << s->setup().key.toStdString();
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
    };
    for (AppPage page : allPages)
        fits(page);

    // A second pass with choices that bring up other rows. settings() is copied, changed and
    // handed back through setSettings, since changes to the copy alone reach nobody. Only church
    // and media are changed, so only these two are measured again.
    ChurchSettings church = c->church().settings();
    church.countdown.mode = CountdownMode::untilTime;
    church.countdown.fullscreen = true;
    church.offering.qrSource = OfferingQRSource::image;
    church.offering.layout = OfferingLayout::side;
    c->church().setSettings(church);
    c->churchController().startCountdown();
    MediaSettings media = c->media().settings();
    media.layout = MediaLayout::window;
    c->media().setSettings(media);
    fits(AppPage::church);
    fits(AppPage::media);
}

// One change to the controller, and the summary that the section with this key must show
// afterwards. The empty text stands for a header without a summary.
struct SummaryCase {
    const char *what;
    std::function<void(AppController &)> set;
    const char *key;
    const char *summary;
};

TEST_F(Shell, SectionSummariesFollowTheController)
{
    open();
    // Turns a change to the stream settings into a function on the controller: read the settings,
    // change the copy, write it back. Fields that a case does not name keep the values left by the
    // cases before it.
    const auto stream = [](std::function<void(StreamSettings &)> change) {
        return [change](AppController &c) {
            StreamSettings s = c.stream().settings();
            change(s);
            c.stream().setSettings(s);
        };
    };
    const std::vector<SummaryCase> cases{
        {"limiter off", stream([](StreamSettings &s) { s.limiterOn = false; }), "inspetor.aud.limitador", "desligado"},
        {"limiter at -1", stream([](StreamSettings &s) { s.limiterOn = true, s.limiterCeilingDB = -1; }),
         "inspetor.aud.limitador", "-1.0 dB"},
        {"no headphones", stream([](StreamSettings &s) { s.monitorDeviceUID.reset(); }), "inspetor.aud.fones",
         "desligado"},
        {"two channels", stream([](StreamSettings &s) { s.channels = {AudioChannel{}, AudioChannel{}}; }),
         "inspetor.aud.entradas", "2 canais"},
        {"one of two destinations on",
         stream([](StreamSettings &s) {
             // The second destination is a copy of the first and differs only in being off, so "1
             // ligados" shows that the summary counts enabled destinations and not the length of
             // the list.
             StreamDestination on = StreamDestination::make(StreamPlatform::custom), off = on;
             on.enabled = true, off.enabled = false;
             s.destinations = {on, off};
         }),
         "inspetor.tx.destinos", "1 ligados"},
        {"quality", stream([](StreamSettings &s) { s.height = 720, s.fps = 60; }), "inspetor.tx.qualidade", "720p60"},
        {"server down", [](AppController &c) { c.control().setOk(false); }, "inspetor.cfg.controle", ""},
        {"listening, PIN of blanks",
         [](AppController &c) {
             // Blanks do not count as a PIN: the summary must warn just as it would without one.
             QSettings().setValue("control.pin", "   ");
             c.control().setOk(true);
         },
         "inspetor.cfg.controle", "⚠ sem PIN"},
        {"listening with a PIN",
         [](AppController &c) {
             QSettings().setValue("control.pin", "4321");
             c.control().setOk(true);
         },
         "inspetor.cfg.controle", "PIN ativo"},
    };
    for (const SummaryCase &s : cases) {
        SCOPED_TRACE(s.what);
        s.set(*c);
        const QString key = QString::fromUtf8(s.key);
        // The page is worked out from the middle part of the key, and whatever is neither ".aud."
        // nor ".tx." is looked up under settings. A case for a section of another page needs a
        // branch here.
        const AppPage page = key.contains(".aud.") ? AppPage::audio : key.contains(".tx.") ? AppPage::stream : AppPage::settings;
        EXPECT_EQ(content->inspector(page)->section(key)->summaryText(), QString::fromUtf8(s.summary));
    }
    // The PIN is kept in the program's QSettings and not in the fixture's object, so it would
    // otherwise stay behind for later tests.
    QSettings().remove("control.pin");
}

// A title too long to share its line with the summary keeps its whole height
// above it.
TEST_F(Shell, ASummaryUnderALongTitleOverlapsNothing)
{
    // The PIN is removed and the server marked down before the window opens, so the header is
    // first laid out without a summary. The warning then arrives in a window already showing, and
    // the header has to make room for it.
    QSettings().remove("control.pin");
    c->control().setOk(false);
    open("settings");
    InspectorSection *section = content->inspector(AppPage::settings)->section("inspetor.cfg.controle");
    c->control().setOk(true);
    QCoreApplication::processEvents();
    QLabel *title = nullptr, *summary = nullptr;
    // The labels are told apart by their texts. If the summary has not appeared, its pointer stays
    // null and the ASSERT below stops the test before any geometry is read.
    for (auto *l : section->header()->findChildren<QLabel *>()) {
        if (l->text() == section->setup().title)
            title = l;
        if (l->text() == QStringLiteral("⚠ sem PIN"))
            summary = l;
    }
    ASSERT_TRUE(title && summary);
    EXPECT_GE(title->height(), title->sizeHint().height()) << "the title's descenders are cut";
    // bottom() is the last row inside the label, so a greater top means that the two share no row.
    EXPECT_GT(summary->geometry().top(), title->geometry().bottom()) << "the summary is under the title";
    EXPECT_LE(summary->geometry().bottom(), section->header()->height());
}

TEST_F(Shell, InspectorScrollPositionComesBackAfterARestart)
{
    open("stream");
    Inspector *inspector = content->inspector(AppPage::stream);
    for (InspectorSection *s : inspector->sections())
        s->setOpen(true);
    QCoreApplication::processEvents();
    QScrollBar *bar = inspector->findChild<QScrollArea *>()->verticalScrollBar();
    // A scroll bar limits its value to its maximum. With less than 200 to scroll, the position set
    // below would be cut short and the test would compare the wrong number.
    ASSERT_GT(bar->maximum(), 200);
    bar->setValue(200);
    content.reset();

    // The sections opened above are found open again, because their state is stored too. That
    // makes the content tall enough for the old position to be reached.
    open();
    settings.setPage(AppPage::stream);
    QCoreApplication::processEvents();
    EXPECT_EQ(content->inspector(AppPage::stream)->findChild<QScrollArea *>()->verticalScrollBar()->value(), 200);
}

// ---- About box --------------------------------------------------------------------

TEST(About, ShowsTheVersionAndBuildTheBuildSet)
{
    EXPECT_EQ(credits::version(), QStringLiteral("Versão %1 (%2)").arg(TVX_EXPECTED_VERSION, TVX_EXPECTED_BUILD));
    // The label is found by its object name, so renaming it in the window breaks this test.
    auto *shown = AboutWindow::shared().findChild<QLabel *>("version");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text(), credits::version());
    AboutWindow &about = AboutWindow::shared();
    about.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(about.size(), QSize(540, 420));
    // Both start at the opposite end, so the first widget looked at replaces them. With the
    // highest top at 30 and the lowest end at 390 in a box 420 high, 30 is left above and 30
    // below. One pixel of difference is allowed, since an odd remainder cannot be halved.
    int highest = about.height(), lowest = 0;
    for (const QWidget *w : about.findChildren<QWidget *>()) {
        highest = std::min(highest, w->geometry().top());
        // bottom() is the last row that belongs to the widget; one more gives the first free row.
        lowest = std::max(lowest, w->geometry().bottom() + 1);
    }
    EXPECT_NEAR(highest, about.height() - lowest, 1) << "what it shows sits in the middle, no block left empty under it";
    about.hide();
    // Saves a picture of the box for looking at by eye when the variable names a folder. Without
    // it the step is skipped, and the test's result does not depend on it.
    if (const QString dir = qEnvironmentVariable("TVX_SHOTS_DIR"); !dir.isEmpty())
        AboutWindow::shared().grab().save(dir + QStringLiteral("/sobre.png"));
    // A missing version or build is shown as a question mark, each on its own.
    const std::vector<std::tuple<QString, QString, QString>> cases{
        {"1.0", "7", "Versão 1.0 (7)"}, {"", "", "Versão ? (?)"}, {"2.4", "", "Versão 2.4 (?)"}};
    for (const auto &[version, build, text] : cases)
        EXPECT_EQ(credits::versionOf(version, build), text);
}

} // namespace

namespace {

// ---- start-up panel -----------------------------------------------------------------

TEST(StartUpPanel, WalksItsFourStepsOnceAndAClickClosesIt)
{
    // Times count from before the show: a step seen late can make the next
    // gap look short, but never a step early.
    QElapsedTimer clock;
    clock.start();
    SplashWindow::show();
    SplashWindow::show();
    SplashWindow *panel = SplashWindow::current();
    ASSERT_NE(panel, nullptr);
    int shown = 0;
    // Adds 1 for each visible top-level window that is a start-up panel; other windows give a null
    // cast and add 0.
    for (QWidget *w : QApplication::topLevelWidgets())
        shown += qobject_cast<SplashWindow *>(w) && w->isVisible();
    EXPECT_EQ(shown, 1) << "a second show makes no second panel";
    EXPECT_EQ(panel->size(), QSize(880, 360));
    EXPECT_EQ(SplashWindow::stepText(panel->step()), "Carregando grafismos");
    QStringList seen{SplashWindow::stepText(panel->step())};
    std::vector<qint64> at{0};
    // Looks at the panel again and again while events run, and notes a text and its time whenever
    // the text has changed. Text and time are added together, so both lists keep the same length.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QString text = SplashWindow::stepText(panel->step());
        if (seen.isEmpty() || seen.last() != text)
            seen << text, at.push_back(clock.elapsed());
        return panel->step() == 3;
    }, 60'000));
    // A busy machine may skip a look between two steps: every step seen is
    // in order and not early.
    const QStringList steps{"Carregando grafismos", "Preparando áudio e vídeo", "Procurando entradas e saídas",
                            "Abrindo projeto"};
    EXPECT_EQ(seen.last(), steps.last());
    qsizetype last = 0;
    // Starts at 1, since the first entry was checked above. A text that is not among the steps
    // gives index −1, which fails the comparison with `last`. Steps may be missing: seeing 0, 2, 3
    // is still in order.
    for (qsizetype k = 1; k < seen.size(); ++k) {
        const qsizetype i = steps.indexOf(seen[k]);
        EXPECT_GT(i, last) << qPrintable(seen[k]);
        // Measured by the step's own number and not by its place in `seen`, so a skipped step does
        // not shift the limit: step 2 may not be seen before two intervals have passed, less 2 ms
        // for rounding.
        EXPECT_GE(at[size_t(k)], qint64(i) * SplashWindow::stepIntervalMs - 2) << "step " << i;
        last = i;
    }
    if (const QString dir = qEnvironmentVariable("TVX_SHOTS_DIR"); !dir.isEmpty())
        panel->grab().save(dir + QStringLiteral("/painel-de-abertura.png"));
    QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(860, 20));
    EXPECT_FALSE(SplashWindow::isShown());
    SplashWindow::close(); // the scheduled close then does nothing
    EXPECT_EQ(SplashWindow::current(), nullptr);
}

// The illustration is drawn beside the making of the panel: its first
// picture has it, in place, and the text column beside it.
TEST(StartUpPanel, FirstPictureHasTheIllustrationInPlace)
{
    SplashWindow::show();
    SplashWindow *panel = SplashWindow::current();
    ASSERT_NE(panel, nullptr);
    // Taken straight after the show, without letting events run first, so an illustration that
    // arrived later would be missing from it.
    const QImage seen = panel->grab().toImage();
    // Points in the panel's own coordinates. Each expects a clearly light or a darker pixel and no
    // exact colour, with the limit at a lightness of 180 out of 255.
    const struct {
        QPoint at;
        bool light;
        const char *what;
    } cases[] = {
        {{614, 267}, true, "the mock lower third's card"},
        {{700, 120}, false, "the monitor's body"},
        {{200, 320}, false, "the panel's background under the text column"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(seen.pixelColor(c.at * seen.devicePixelRatio()).lightness() > 180, c.light) << c.what;
    // The name, white, left of the illustration.
    bool named = false;
    // Runs along one row across the text column until it meets a nearly white pixel. Which letter
    // it hits does not matter, so small shifts of the text do not break the test.
    for (int x = 44; x < 300 && !named; ++x)
        named = seen.pixelColor(QPoint(x, 140) * seen.devicePixelRatio()).lightness() > 240;
    EXPECT_TRUE(named);
    // The panel is shared by the whole program, so it is closed here and not left open for
    // whatever runs next.
    SplashWindow::close();
}

} // namespace
