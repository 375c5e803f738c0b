/*
 * Joins a preview monitor, a column of buttons and a programme monitor into one strip, and holds
 * the per-page rules behind them. The free functions choose by page what is staged, what TAKE and
 * TIRAR call, and whether the page's layer is on air; pages outside their cases get an empty stage
 * or no action. The buttons only call controllers and set no widget state themselves. The display
 * is brought up to date by refresh(), which runs once at the end of construction, on each changed
 * signal of the application controller and when a thumbnail reports back. It reads the state anew
 * each time, hands the stage to the preview and then updates the programme side.
 */
#include "window/StudioMonitors.h"

#include "controller/AppController.h"
#include "controller/ChurchController.h"
#include "controller/MediaController.h"
#include "controller/StreamController.h"
#include "devices/CaptureHub.h"
#include "graphics/renderer/EditTarget.h"
#include "graphics/renderer/Renderer.h"
#include "graphics/views/OperatorPreview.h"
#include "streaming/views/FrameMonitor.h"
#include "streaming/views/TileButton.h"
#include "streaming/StreamEngine.h"
#include "widgets/Tally.h"
#include "window/EditBanner.h"
#include "window/EditMenu.h"
#include "window/MediaThumbnails.h"
#include "window/MonitorFrame.h"
#include "window/StudioPreviewView.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tvx {

namespace {

// The result points into the caller's list, so it may be used only while that list lives and stays
// unmodified. An unset id skips the search and gives nullptr, the same as an id that is not found.
template <typename List> auto findByID(const List &list, const std::optional<QUuid> &id)
{
    auto found = list.end();
    if (id)
        found = std::find_if(list.begin(), list.end(), [&](const auto &e) { return e.id == *id; });
    return found == list.end() ? nullptr : &*found;
}

// Without a selected item the stage is empty, even while a style is being edited. With one, the
// style under edit replaces the item's own, so the preview follows the edit; if the edited id is
// not among the styles, the item's own style is used after all.
StudioStage gcStage(const AppController &c)
{
    const auto index = c.lowerThirdsController().selectedItemIndex();
    if (!index)
        return {};
    const LowerThird &item = c.lowerThirds().rundown()[size_t(*index)];
    const LTStyle *edited = nullptr;
    if (c.liveEdit().editing() == EditTarget::lowerStyle)
        edited = findByID(c.lowerThirds().styles(), c.lowerThirds().editingStyleID());
    return StagedLowerThird{item.title, item.subtitle, edited ? *edited : c.lowerThirdsController().style(item)};
}

QColor gray75() { return QColor::fromRgbF(0.75f, 0.75f, 0.75f); }

} // namespace

// The staged texts and paths are gathered afresh at each call from the current selection. An id
// whose item has left its list stages nothing, because findByID() then returns nullptr.
StudioStage studioStage(const AppController &c, AppPage page)
{
    switch (page) {
    case AppPage::gc: return gcStage(c);
    case AppPage::media:
        if (const MediaItem *item = findByID(c.media().settings().playlist, c.media().selection()))
            return StagedMedia{item->path, item->kind};
        return {};
    case AppPage::church:
        if (const Verse *verse = findByID(c.church().settings().verses, c.church().lastVerseID()))
            return StagedVerse{verse->reference, verse->text};
        return {};
    default: return {};
    }
}

// Media and church start from the same ids that studioStage() reads, so the two functions must be
// changed together or TAKE would air something other than the preview shows. Unlike studioStage(),
// this passes the id on without looking it up in the list; with no id it does nothing.
void studioTake(AppController &c, AppPage page)
{
    switch (page) {
    case AppPage::gc: c.lowerThirdsController().takeLowerThird(); return;
    case AppPage::media:
        if (const auto id = c.media().selection())
            c.mediaController().playMedia(*id, false);
        return;
    case AppPage::church:
        if (const auto id = c.church().lastVerseID())
            c.churchController().showVerse(*id);
        return;
    default: return;
    }
}

void studioOut(AppController &c, AppPage page)
{
    switch (page) {
    case AppPage::gc: c.lowerThirdsController().outLowerThird(); return;
    case AppPage::media: c.mediaController().stopMedia(); return;
    case AppPage::church: c.churchController().hideVerse(); return;
    default: return;
    }
}

bool studioOnAir(const AppController &c, AppPage page)
{
    switch (page) {
    case AppPage::gc: return c.lowerThirds().onAirID().has_value();
    case AppPage::media: return c.media().onAir();
    case AppPage::church: return c.church().verseOnID().has_value();
    default: return false;
    }
}

// False when nothing is being edited, and also when the edited graphic belongs to another page. A
// true result therefore guarantees that editing() holds a value, which refresh() relies on.
bool editingHere(const AppController &c, AppPage page)
{
    const auto &editing = c.liveEdit().editing();
    return editing && editPage(*editing) == rawValue(page);
}

std::shared_ptr<FrameSlot> previewSlot(AppController &c)
{
    if (!c.stream().pipelineOn())
        return nullptr;
    const auto &sources = c.stream().settings().sources;
    // The preview id is looked up among the current sources, so one that no longer matches any of
    // them gives no slot and the preview is drawn over black.
    const VideoSource *source = findByID(sources, c.streamController().previewSourceID());
    if (!source)
        return nullptr;
    return c.streamController().engine().hub().slot(*source);
}

StudioMonitors::StudioMonitors(AppController &c, AppPage page, QWidget *parent) : QWidget(parent), c_(c), page_(page)
{
    setObjectName(QStringLiteral("studioMonitors.") + rawValue(page));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    preview_ = new StudioPreviewView(*c.renderer());
    previewFrame_ = new MonitorFrame(preview_);
    banner_ = new EditBanner(c.lowerThirdsController());
    // The banner and the menu row are put in no layout here. They start hidden, and refresh()
    // hands one of them at a time to the preview frame as its top bar.
    banner_->hide();
    menuRow_ = new QWidget;
    auto *menuLine = new QHBoxLayout(menuRow_);
    menuLine->setContentsMargins(6, 6, 6, 6);
    menuLine->addStretch(1);
    menu_ = new EditMenu(c.lowerThirdsController(), page);
    menuLine->addWidget(menu_);
    menuRow_->hide();
    row->addWidget(previewFrame_, 1);

    auto *column = new QWidget;
    column->setFixedWidth(92);
    auto *stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    stack->addStretch(1);
    take_ = new TileButton({Tally::onAir(), false, 52, designFont(15, QFont::Black), 8});
    take_->setText(QStringLiteral("TAKE"));
    take_->setToolTip(QStringLiteral("Coloca no programa o grafismo da prévia"));
    connect(take_, &QPushButton::clicked, this, [this] {
        // The order matters: the preview shows the lower third in the style under edit, so that
        // edit is applied before the take.
        c_.lowerThirdsController().applyEditIfEditing({EditTarget::lowerStyle});
        studioTake(c_, page_);
    });
    stack->addWidget(take_);
    out_ = new TileButton({QColor(255, 149, 0), false, 30, designFont(12, QFont::Bold), 8});
    out_->setText(QStringLiteral("TIRAR"));
    out_->setToolTip(QStringLiteral("Tira do programa a camada desta página"));
    connect(out_, &QPushButton::clicked, this, [this] { studioOut(c_, page_); });
    stack->addWidget(out_);
    switchRow_ = new QWidget;
    auto *pair = new QHBoxLayout(switchRow_);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->setSpacing(4);
    cut_ = new TileButton({gray75(), false, 26, designFont(11, QFont::Black), 8});
    cut_->setText(QStringLiteral("CUT"));
    cut_->setToolTip(QStringLiteral("Corte seco: a câmera da prévia entra no ar"));
    connect(cut_, &QPushButton::clicked, this, [this] { c_.streamController().swapPreview(TransitionKind::cut); });
    auto_ = new TileButton({gray75(), false, 26, designFont(11, QFont::Black), 8});
    auto_->setText(QStringLiteral("AUTO"));
    auto_->setToolTip(QStringLiteral("Fusão: a câmera da prévia entra no ar"));
    connect(auto_, &QPushButton::clicked, this, [this] { c_.streamController().swapPreview(TransitionKind::fade); });
    pair->addWidget(cut_);
    pair->addWidget(auto_);
    stack->addWidget(switchRow_);
    stack->addStretch(1);
    row->addWidget(column);

    // The stack starts with the graphics view alone; refreshProgram() adds the second picture when
    // the stream pipeline is first found running.
    program_ = new QStackedWidget;
    auto *graphics = new OperatorPreview(*c.renderer(), [] { return PreviewMode::fill; });
    programGraphics_ = graphics;
    program_->addWidget(graphics);
    programFrame_ = new MonitorFrame(program_);
    row->addWidget(programFrame_, 1);

    connect(&c_, &AppController::changed, this, &StudioMonitors::refresh);
    // This must stay last, since refresh() uses the frames, buttons and program stack without
    // checking for null.
    refresh();
}

StudioMonitors::~StudioMonitors() = default;

QImage StudioMonitors::mediaImage(const StudioStage &stage, QString &problem)
{
    const auto *media = std::get_if<StagedMedia>(&stage);
    if (!media)
        return {};
    MediaThumbnails &thumbs = MediaThumbnails::shared();
    // The thumbnail may report back after this strip has been destroyed; the QPointer is null by
    // then and the call does nothing. Otherwise refresh() runs again and asks for the image anew.
    // As it changes widgets, the callback has to arrive on the GUI thread.
    QPointer<StudioMonitors> self(this);
    QImage image = thumbs.image(media->path, media->kind, *c_.renderer(), [self] {
        if (self)
            self->refresh();
    });
    // Set only for a staged media item. On the early return above, the caller's string is left as
    // it was, which is why refresh() starts with an empty one.
    problem = thumbs.problem(media->path);
    return image;
}

void StudioMonitors::refresh()
{
    const StudioStage stage = studioStage(c_, page_);
    const bool editing = editingHere(c_, page_);
    QString problem;
    const QImage still = mediaImage(stage, problem);
    // This is the view's own two-argument update(), not the repaint of QWidget. The strip always
    // passes active as true; the view combines that with its own visibility and the minimised
    // state of its window before it lets frames be drawn.
    preview_->update({previewSlot(c_), stage, still}, true);
    preview_->setToolTip(problem.isEmpty() ? QString()
                                           : QStringLiteral("Sem miniatura: ") + problem);
    previewFrame_->setCaption(editing ? QStringLiteral("EDIÇÃO") : QStringLiteral("PRÉVIA"), previewDetail(stage),
                              editing ? Tally::warning() : Tally::ready());
    if (editing) {
        // The dereference depends on editingHere() having been true, which it is only with an edit
        // set.
        banner_->setTarget(*c_.liveEdit().editing());
        previewFrame_->setTopBar(banner_);
    } else {
        previewFrame_->setTopBar(menuRow_);
    }

    // TAKE is both lit and clickable only with something staged. TIRAR is merely lit while the
    // page's layer is on air and is not disabled otherwise, so it can be pressed at any time.
    take_->setOn(isStaged(stage));
    take_->setEnabled(isStaged(stage));
    out_->setOn(studioOnAir(c_, page_));
    switchRow_->setVisible(!c_.stream().settings().sources.empty());
    // Whatever swapNeeds() reports counts as an obstacle, and CUT and AUTO are disabled together.
    // This is separate from the row's visibility, which depends only on there being a video
    // source.
    const bool swappable = !c_.streamController().swapNeeds();
    cut_->setEnabled(swappable);
    auto_->setEnabled(swappable);
    refreshProgram();
}

void StudioMonitors::refreshProgram()
{
    const auto source = c_.stream().settings().program();
    programFrame_->setCaption(QStringLiteral("PROGRAMA"), source ? source->name : QString(), Tally::onAir());
    if (c_.stream().pipelineOn()) {
        // The monitor is made the first time the pipeline is found running and then kept. Later
        // switches only change the current widget of the stack, so turning the pipeline off and on
        // again adds no second monitor.
        if (!programFrameMonitor_) {
            programFrameMonitor_ = new FrameMonitor(FrameMonitor::engineSource(c_.streamController().engine()), false);
            program_->addWidget(programFrameMonitor_);
        }
        program_->setCurrentWidget(programFrameMonitor_);
    } else {
        program_->setCurrentWidget(programGraphics_);
    }
}

QString StudioMonitors::previewTitle() const { return previewFrame_->title(); }
QString StudioMonitors::previewCaption() const { return previewFrame_->detail(); }
QString StudioMonitors::programCaption() const { return programFrame_->detail(); }
QWidget *StudioMonitors::programContent() const { return program_->currentWidget(); }
// isHidden() tells whether the row itself was hidden. isVisible() would also be false while the
// window or a parent is not shown, and so would not reflect the decision made in refresh().
bool StudioMonitors::switchRowShown() const { return !switchRow_->isHidden(); }

// Compares the exact text on the button, so changing a label also changes the key that finds it.
// An unknown label gives nullptr.
TileButton *StudioMonitors::tile(const QString &label) const
{
    for (TileButton *t : {take_, out_, cut_, auto_})
        if (t->text() == label)
            return t;
    return nullptr;
}

} // namespace tvx
