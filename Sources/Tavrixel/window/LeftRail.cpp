/*
 * Assembles a fixed-width scrolling column of project bar, programme preview, output tiles,
 * switcher and stream dock, and keeps it in step with the controller and the view settings. User
 * actions go straight to the controllers or settings; the rail does not update itself from them
 * but waits for the change signals, which all lead to LeftRail::refresh. That method reads the
 * current state again and passes it to the parts, and OutputTile::setOn drops values that are
 * already shown.
 */
#include "window/LeftRail.h"

#include "controller/AppController.h"
#include "controller/OutputsController.h"
#include "graphics/views/OperatorPreview.h"
#include "streaming/views/StreamDock.h"
#include "streaming/views/SwitcherPanel.h"
#include "streaming/views/TileButton.h"
#include "widgets/PictureCache.h"
#include "widgets/SectionTitle.h"
#include "widgets/Symbols.h"
#include "widgets/Tally.h"
#include "window/ProjectBar.h"
#include "window/ViewSettings.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tvx {

OutputTile::OutputTile(const QString &title, std::function<void()> action, std::function<void()> open,
                       QWidget *parent)
    : QFrame(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    // An empty widget that only reserves a place in the row; paintEvent looks it up by its object
    // name and draws the lamp at its position, so the name must match there.
    auto *dot = new QWidget;
    dot->setObjectName(QStringLiteral("dot"));
    dot->setFixedSize(9, 9);
    row->addWidget(dot);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *titleButton = new QPushButton(title);
    titleButton->setFlat(true);
    titleButton->setCursor(Qt::PointingHandCursor);
    titleButton->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    QFont tf = designFont(12, QFont::DemiBold);
    titleButton->setFont(tf);
    titleButton->setToolTip(QStringLiteral("Ajustes da saída"));
    // Both callbacks are called without a check, so a tile needs a non-empty function for each.
    connect(titleButton, &QPushButton::clicked, this, [open] { open(); });
    title_ = titleButton;
    texts->addWidget(title_);
    detail_ = new QLabel;
    detail_->setFont(designFont(10.5, QFont::Normal));
    QPalette muted = detail_->palette();
    muted.setColor(QPalette::WindowText, secondaryLabel(this, 1.0));
    detail_->setPalette(muted);
    texts->addWidget(detail_);
    row->addLayout(texts);
    row->addStretch(1);
    startStop_ = new TileButton({Tally::ready(), false, 26, designFont(11, QFont::Bold), 6});
    startStop_->setFixedWidth(36);
    connect(startStop_, &QPushButton::clicked, this, [action] { action(); });
    row->addWidget(startStop_);
    // Calls showOn directly, since setOn skips an unchanged state and could leave the texts,
    // symbol and tooltip unset.
    showOn(false);
}

// The rail refreshes on every change of the controller or the page: a tile
// whose state stays repaints nothing.
void OutputTile::setOn(bool on)
{
    if (on != on_)
        showOn(on);
}

void OutputTile::showOn(bool on)
{
    on_ = on;
    detail_->setText(on ? QStringLiteral("No ar") : QStringLiteral("Desligada"));
    startStop_->setTileStyle({on ? Tally::onAir() : Tally::ready(), on, 26, designFont(11, QFont::Bold), 6});
    startStop_->setSymbol(on ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"));
    startStop_->setToolTip(on ? QStringLiteral("Parar saída") : QStringLiteral("Iniciar saída"));
    update();
}

void OutputTile::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor back = secondaryLabel(this, 0.08);
    // The lamp and the button use different colours for the same state: while the output runs, the
    // lamp has the ready colour and the button the on-air colour; when it is stopped, the button
    // has the ready colour and the lamp the off colour.
    const QColor lamp = on_ ? Tally::ready() : Tally::off();
    const QRect dot = findChild<QWidget *>(QStringLiteral("dot"))->geometry();
    // The key names what varies in the drawing besides the rectangle: both colours and the dot's
    // corner. Anything new that the painting depends on must be added here, or a picture made for
    // another state could be reused.
    const QString key = QStringLiteral("tvx.output.%1.%2.%3,%4")
                            .arg(back.rgba())
                            .arg(lamp.rgba())
                            .arg(dot.x())
                            .arg(dot.y());
    paintCached(p, rect(), key, [&](QPainter &into) {
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 8, 8);
        into.fillPath(shape, back);
        into.setPen(Qt::NoPen);
        into.setBrush(lamp);
        into.drawEllipse(QRectF(dot));
    });
}

namespace {

// The rail's content asks its scroll view for the least height it can live
// with: the programme picture gives up height before the rail scrolls, so
// the live card stays whole on screen.
class RailContent final : public QWidget {
public:
    // QWidget's own version would return the layout's preferred height for this width; the minimum
    // lets the children shrink first. When the layout has no height-for-width, the base result of
    // -1 stands.
    int heightForWidth(int width) const override
    {
        return layout() && layout()->hasHeightForWidth() ? layout()->minimumHeightForWidth(width)
                                                         : QWidget::heightForWidth(width);
    }
};

} // namespace

LeftRail::LeftRail(AppController &controller, ViewSettings &settings, QWidget *parent)
    : QWidget(parent), c_(controller), settings_(settings)
{
    setObjectName(QStringLiteral("leftRail"));
    setFixedWidth(400);
    content_ = new RailContent;
    auto *stack = new QVBoxLayout(content_);
    stack->setContentsMargins(14, 14, 14, 14);
    stack->setSpacing(10);

    projectBar_ = new ProjectBar(c_.projectController());
    stack->addWidget(projectBar_);

    auto *programme = new QHBoxLayout;
    programme->addWidget(new SectionTitle(QStringLiteral("Programa")));
    programme->addStretch(1);
    auto *clearAll = new TileButton({QColor(255, 149, 0), false, 24, designFont(11, QFont::DemiBold), 6});
    clearAll->setObjectName(QStringLiteral("clearAll"));
    clearAll->setText(QStringLiteral("Limpar tudo"));
    clearAll->setSymbol(QStringLiteral("xmark.octagon.fill"));
    clearAll->setFixedWidth(118);
    clearAll->setToolTip(QStringLiteral("Tira todos os grafismos do ar (%1)")
                             .arg(QKeySequence(Qt::CTRL | Qt::Key_Backspace).toString(QKeySequence::NativeText)));
    connect(clearAll, &QPushButton::clicked, this, [this] { c_.clearAll(); });
    programme->addWidget(clearAll);
    stack->addLayout(programme);

    preview_ = new QWidget;
    auto *previewStack = new QVBoxLayout(preview_);
    previewStack->setContentsMargins(0, 0, 0, 0);
    previewStack->setSpacing(6);
    // Without a renderer the preview block holds only the mode buttons.
    if (c_.renderer()) {
        auto *monitor = new OperatorPreview(*c_.renderer(), [this] { return c_.previewMode(); });
        connect(&c_, &AppController::previewChanged, monitor, &OperatorPreview::refresh);
        previewStack->addWidget(monitor);
    }
    auto *modesRow = new QHBoxLayout;
    modesRow->setSpacing(0);
    // Each button's id is the integer value of its mode, so the click handler can cast it back and
    // refresh can look a button up by mode. The group is exclusive by default, so checking one
    // segment releases the others.
    modes_ = new QButtonGroup(this);
    const std::pair<PreviewMode, const char *> modes[] = {
        {PreviewMode::composite, "Composto"}, {PreviewMode::fill, "Fill"}, {PreviewMode::key, "Key"}};
    for (const auto &[mode, name] : modes) {
        auto *segment = new QPushButton(QString::fromUtf8(name));
        segment->setCheckable(true);
        modes_->addButton(segment, int(mode));
        modesRow->addWidget(segment);
    }
    // idClicked comes from clicks only, not from setChecked, so refresh can check a button without
    // sending the mode back to the controller.
    connect(modes_, &QButtonGroup::idClicked, this, [this](int id) { c_.setPreviewMode(PreviewMode(id)); });
    previewStack->addLayout(modesRow);
    stack->addWidget(preview_);

    auto *outputs = new QHBoxLayout;
    outputs->setSpacing(8);
    const auto openSettings = [this] { settings_.setPage(AppPage::settings); };
    sdi_ = new OutputTile(QStringLiteral("SDI Fill + Key"), [this] { c_.outputsController().toggleOutput(); }, openSettings);
    // The running state is read at each click, not when the tile is made, so the same button
    // starts or stops according to the state at that moment.
    screen_ = new OutputTile(
        QStringLiteral("Tela / HDMI"),
        [this] { c_.screen().running() ? c_.outputsController().stopScreenOutput() : c_.outputsController().startScreenOutput(); }, openSettings);
    outputs->addWidget(sdi_, 1);
    outputs->addWidget(screen_, 1);
    stack->addLayout(outputs);

    switcher_ = new SwitcherPanel(c_.streamController());
    stack->addWidget(switcher_);
    // The stretch takes up spare height and pushes the dock to the foot; the fixed spacing after
    // it keeps a gap of 6 when no height is spare.
    stack->addStretch(1);
    stack->addSpacing(6);
    dock_ = new StreamDock(c_.streamController());
    stack->addWidget(dock_);

    scroll_ = new QScrollArea(this);
    scroll_->setWidget(content_);
    // Lets the scroll area size the content to its viewport while respecting its minimum height,
    // which resizeEvent sets. Without it the content would not follow the rail's size.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // This desktop has no overlay scroll bars: a rail taller than the window
    // shows its bar, or the foot of the live card is cut with no sign of more.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);

    connect(&c_, &AppController::changed, this, &LeftRail::refresh);
    connect(&settings_, &ViewSettings::changed, this, &LeftRail::refresh);
    connect(&c_, &AppController::previewChanged, this, &LeftRail::refresh);
    // The signals report later changes only, so the first state has to be fetched here.
    refresh();
}

void LeftRail::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The content fills the rail's height at least, so the live card sits
    // at the foot; a taller content scrolls.
    content_->setMinimumHeight(std::max(0, height()));
}

void LeftRail::refresh()
{
    // Pages with studio monitors of their own show no preview here; nor
    // does a stored text that names no page hide it.
    const QString raw = settings_.pageRaw();
    // These are the page texts kept by the settings, not the segments from inspectorPageID, which
    // spells the last two "midia" and "igr". An unknown text matches none of the three, so the
    // preview stays visible.
    const bool monitorsOnPage = raw == QLatin1String("gc") || raw == QLatin1String("media") || raw == QLatin1String("church");
    preview_->setVisible(!monitorsOnPage);
    // The lookup gives null when no button carries the mode's number, and the current check mark
    // is then left alone.
    if (QAbstractButton *mode = modes_->button(int(c_.previewMode())); mode && !mode->isChecked())
        mode->setChecked(true);
    sdi_->setOn(c_.sdi().running());
    screen_->setOn(c_.screen().running());
    // With an empty source list the switcher is hidden and its height goes back to the column.
    switcher_->setVisible(!c_.stream().settings().sources.empty());
}

} // namespace tvx
