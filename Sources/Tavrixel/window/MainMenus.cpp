/*
 * Builds the window's menu bar and turns its commands into calls on the controllers and the view
 * settings. The constructor runs the four builders first, because refreshTitles writes to the
 * commands and the submenu they store. After that the stream, project and settings signals each
 * lead to refreshTitles, which updates the changing titles and enabled states. The object is a
 * child of the window, and the controller and settings must outlive it.
 */
#include "window/MainMenus.h"

#include "controller/AppController.h"
#include "controller/ChurchController.h"
#include "controller/MediaController.h"
#include "controller/StreamController.h"
#include "controller/OutputsController.h"
#include "window/AboutWindow.h"
#include "window/ViewSettings.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace tvx {

namespace {
// A modifier constant joined to a key gives the combination this takes: CtrlShift | Qt::Key_S
// becomes Ctrl+Shift+S.
QKeySequence keys(QKeyCombination combination) { return QKeySequence(combination); }
constexpr auto Ctrl = Qt::CTRL;
constexpr auto CtrlShift = Qt::CTRL | Qt::SHIFT;
constexpr auto CtrlAlt = Qt::CTRL | Qt::ALT;
} // namespace

MainMenus::MainMenus(QMainWindow &window, AppController &controller, ViewSettings &settings,
                     std::function<void()> quit)
    : QObject(&window), window_(window), controller_(controller), settings_(settings)
{
    buildApplicationMenu(std::move(quit));
    buildFileMenu();
    buildViewMenu();
    buildGraphicsMenu();
    connect(&controller_.stream(), &StreamState::changed, this, &MainMenus::refreshTitles);
    connect(&controller_.project(), &ProjectState::changed, this, &MainMenus::refreshTitles);
    connect(&settings_, &ViewSettings::changed, this, &MainMenus::refreshTitles);
    refreshTitles();
}

// An empty shortcut leaves the command without a key, and an empty `run` leaves it disabled with
// nothing connected. Keys must be unique across the window: Qt treats a shortcut shared by two
// enabled actions as ambiguous and triggers neither.
QAction *MainMenus::add(QMenu *menu, const QString &title, const QKeySequence &shortcut, std::function<void()> run)
{
    QAction *action = menu->addAction(title);
    action->setShortcut(shortcut);
    // Shown wherever the menu opens (desktops that hide shortcuts in
    // context menus, keyboard navigation): the operator learns the keys here.
    action->setShortcutVisibleInContextMenu(true);
    action->setEnabled(bool(run));
    if (run)
        connect(action, &QAction::triggered, this, [run] { run(); });
    return action;
}

// Searches the menu bar's descendants, submenus included, and compares the whole text, so a
// closing "…" counts. Titles that follow the state must be asked for as they stand: while
// recording, the record command is found as "Parar gravação", not "Gravar".
QAction *MainMenus::command(const QString &title) const
{
    for (QAction *action : window_.menuBar()->findChildren<QAction *>())
        if (action->text() == title)
            return action;
    return nullptr;
}

void MainMenus::buildApplicationMenu(std::function<void()> quit)
{
    QMenu *menu = window_.menuBar()->addMenu(QStringLiteral("Tavrixel"));
    add(menu, QStringLiteral("Sobre o Tavrixel"), {}, [] { AboutWindow::shared().present(); });
    menu->addSeparator();
    add(menu, QStringLiteral("Sair do Tavrixel"), keys(Ctrl | Qt::Key_Q), std::move(quit));
}

void MainMenus::buildFileMenu()
{
    QMenu *menu = window_.menuBar()->addMenu(QStringLiteral("Arquivo"));
    ProjectController &project = controller_.projectController();
    add(menu, QStringLiteral("Novo projeto"), keys(Ctrl | Qt::Key_N), [&project] { project.newProject(); });
    add(menu, QStringLiteral("Abrir projeto…"), keys(Ctrl | Qt::Key_O), [&project] { project.openProjectPanel(); });
    recentMenu_ = menu->addMenu(QStringLiteral("Abrir recente"));
    connect(recentMenu_, &QMenu::aboutToShow, this, &MainMenus::listRecentProjects);
    menu->addSeparator();
    // A project with an empty URL has no place to be written to, so plain save becomes "save as".
    // The URL is read at each trigger, not when the menu is built.
    add(menu, QStringLiteral("Salvar projeto"), keys(Ctrl | Qt::Key_S), [this] {
        if (controller_.project().url().isEmpty())
            controller_.projectController().saveProjectAs();
        else
            controller_.projectController().writeProject(controller_.project().url());
    });
    add(menu, QStringLiteral("Salvar projeto como…"), keys(CtrlShift | Qt::Key_S),
        [this] { controller_.projectController().saveProjectAs(); });
    // Stored because refreshTitles enables it only while the project has a URL.
    revealCommand_ = add(menu, QStringLiteral("Mostrar projeto na pasta"), {},
                         [this] { controller_.projectController().revealProjectInFinder(); });
}

void MainMenus::buildViewMenu()
{
    QMenu *menu = window_.menuBar()->addMenu(QStringLiteral("Exibir"));
    // The title given here lasts only until refreshTitles runs at the end of the constructor.
    inspectorCommand_ = add(menu, QStringLiteral("Ocultar painel de configuração"), keys(CtrlAlt | Qt::Key_I),
                            [this] { settings_.setShowInspector(!settings_.showInspector()); });
    add(menu, QStringLiteral("Controle pelo celular e PIN…"), {}, [this] {
        // The inspector is set to shown, not toggled, so the command works from either state and
        // repeating it doesn't hide the panel.
        settings_.setPage(AppPage::settings);
        settings_.openSection(QStringLiteral("inspetor.cfg.controle"));
        settings_.setShowInspector(true);
    });
}

// Every command plays one controller operation.
void MainMenus::buildGraphicsMenu()
{
    QMenu *menu = window_.menuBar()->addMenu(QStringLiteral("Grafismos"));
    QAction *take = add(menu, QStringLiteral("Colocar GC no ar (TAKE)"), keys(Ctrl | Qt::Key_Return),
                        [this] { controller_.lowerThirdsController().takeLowerThird(); });
    // Enter first: the menu and the TAKE button both read "Ctrl+Enter"; Return works too.
    take->setShortcuts({keys(Ctrl | Qt::Key_Enter), keys(Ctrl | Qt::Key_Return)});
    QAction *out = add(menu, QStringLiteral("Tirar GC"), keys(CtrlShift | Qt::Key_Return),
                       [this] { controller_.lowerThirdsController().outLowerThird(); });
    // Replaces the single key given to add(), so Return has to be listed again. Qt counts the
    // keypad's Enter and the main Return as separate keys.
    out->setShortcuts({keys(CtrlShift | Qt::Key_Enter), keys(CtrlShift | Qt::Key_Return)});
    menu->addSeparator();
    // The lambdas refer to the controller object, not to this local name, so they stay valid after
    // the method returns for as long as that object lives.
    LowerThirdsController &lt = controller_.lowerThirdsController();
    add(menu, QStringLiteral("Letreiro no ar / tirar"), keys(Ctrl | Qt::Key_1), [&lt] { lt.toggleCrawl(); });
    add(menu, QStringLiteral("Logo no ar / tirar"), keys(Ctrl | Qt::Key_2), [&lt] { lt.toggleLogo(); });
    add(menu, QStringLiteral("Relógio no ar / tirar"), keys(Ctrl | Qt::Key_3), [&lt] { lt.toggleClock(); });
    menu->addSeparator();
    add(menu, QStringLiteral("Placar de futebol no ar / tirar"), keys(Ctrl | Qt::Key_4),
        [this] { controller_.footballController().toggleScorebug(); });
    add(menu, QStringLiteral("Iniciar / pausar relógio de jogo"), keys(Ctrl | Qt::Key_5),
        [this] { controller_.footballController().toggleMatchClock(); });
    add(menu, QStringLiteral("Tirar painel e banner de futebol"), keys(Ctrl | Qt::Key_6),
        [this] { controller_.footballController().hideSportsOverlays(); });
    menu->addSeparator();
    add(menu, QStringLiteral("Mídia no ar / tirar"), keys(Ctrl | Qt::Key_7),
        [this] { controller_.mediaController().toggleMediaOnAir(); });
    add(menu, QStringLiteral("Patrocínio no ar / tirar"), keys(Ctrl | Qt::Key_8),
        [this] { controller_.mediaController().toggleSponsors(); });
    add(menu, QStringLiteral("Tela em L no ar / tirar"), keys(Ctrl | Qt::Key_9),
        [this] { controller_.mediaController().toggleLFrame(); });
    add(menu, QStringLiteral("Pausar / continuar mídia"), keys(CtrlShift | Qt::Key_P),
        [this] { controller_.mediaController().toggleMediaPause(); });
    menu->addSeparator();
    // The same letter may serve several commands under different modifiers: Ctrl+O opens a
    // project, Ctrl+Alt+O toggles the offering and Ctrl+Shift+O the SDI output. Check a new
    // shortcut against the whole combination, not the letter alone.
    add(menu, QStringLiteral("Letras (Holyrics) no ar / tirar"), keys(CtrlAlt | Qt::Key_L),
        [this] { controller_.churchController().toggleLyrics(); });
    add(menu, QStringLiteral("Fonte web no ar / tirar"), keys(CtrlAlt | Qt::Key_B),
        [this] { controller_.churchController().toggleWeb(); });
    add(menu, QStringLiteral("Versículo no ar / tirar"), keys(CtrlAlt | Qt::Key_V),
        [this] { controller_.churchController().toggleVerse(); });
    add(menu, QStringLiteral("Próximo versículo"), keys(CtrlAlt | Qt::Key_Right),
        [this] { controller_.churchController().nextVerse(); });
    add(menu, QStringLiteral("Versículo anterior"), keys(CtrlAlt | Qt::Key_Left),
        [this] { controller_.churchController().previousVerse(); });
    add(menu, QStringLiteral("Ofertas no ar / tirar"), keys(CtrlAlt | Qt::Key_O),
        [this] { controller_.churchController().toggleOffering(); });
    add(menu, QStringLiteral("Contagem regressiva no ar / tirar"), keys(CtrlAlt | Qt::Key_C),
        [this] { controller_.churchController().toggleCountdown(); });
    add(menu, QStringLiteral("Avisos no ar / tirar"), keys(CtrlAlt | Qt::Key_A),
        [this] { controller_.churchController().toggleAnnouncements(); });
    menu->addSeparator();
    // live() is read at the moment of the trigger, so one command and one key both start and stop.
    // The title here is the idle one; refreshTitles swaps it when the stream changes.
    liveCommand_ = add(menu, QStringLiteral("Iniciar transmissão (NO AR)"), keys(CtrlShift | Qt::Key_L), [this] {
        if (controller_.stream().live())
            controller_.streamController().stopLive(true);
        else
            controller_.streamController().goLive();
    });
    // Looks at recording() alone, apart from live(), so this menu doesn't tie recording to the
    // broadcast.
    recordCommand_ = add(menu, QStringLiteral("Gravar"), keys(CtrlShift | Qt::Key_R), [this] {
        if (controller_.stream().recording())
            controller_.streamController().stopRecording();
        else
            controller_.streamController().startRecording();
    });
    menu->addSeparator();
    add(menu, QStringLiteral("Limpar tudo"), keys(Ctrl | Qt::Key_Backspace), [this] { controller_.clearAll(); });
    menu->addSeparator();
    add(menu, QStringLiteral("Iniciar / parar saída SDI"), keys(CtrlShift | Qt::Key_O),
        [this] { controller_.outputsController().toggleOutput(); });
    add(menu, QStringLiteral("Iniciar / parar saída em tela (HDMI)"), keys(CtrlShift | Qt::Key_T),
        [this] { controller_.outputsController().toggleScreenOutput(); });
}

// Listed when the submenu opens, so opening a project (which reorders the
// list) never deletes the item being chosen.
void MainMenus::listRecentProjects()
{
    // Deletes the entries left from the last opening; without this they would be listed again each
    // time.
    recentMenu_->clear();
    for (const QString &path : controller_.project().recentProjects()) {
        // completeBaseName drops the folder and only the last suffix: "/x/culto.manha.abc" reads
        // "culto.manha". Projects of the same name in different folders look alike here, but each
        // entry carries its own path.
        QAction *item = recentMenu_->addAction(QFileInfo(path).completeBaseName());
        item->setData(path);
        // Captured by value, so the entry keeps its own file even if the recent list is reordered
        // meanwhile.
        connect(item, &QAction::triggered, this,
                [this, path] { controller_.projectController().openProject(QUrl::fromLocalFile(path), true); });
    }
}

// Sets everything from the current state whichever signal came, so an extra call does no harm. New
// titles also change what command() finds. An empty recent list disables its submenu.
void MainMenus::refreshTitles()
{
    inspectorCommand_->setText(settings_.showInspector() ? QStringLiteral("Ocultar painel de configuração")
                                                         : QStringLiteral("Mostrar painel de configuração"));
    liveCommand_->setText(controller_.stream().live() ? QStringLiteral("Encerrar transmissão…")
                                                   : QStringLiteral("Iniciar transmissão (NO AR)"));
    recordCommand_->setText(controller_.stream().recording() ? QStringLiteral("Parar gravação") : QStringLiteral("Gravar"));
    revealCommand_->setEnabled(!controller_.project().url().isEmpty());
    recentMenu_->setEnabled(!controller_.project().recentProjects().isEmpty());
}

} // namespace tvx
