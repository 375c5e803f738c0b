/*
 * Lays out the operator's live page once and then keeps it in step with the stream state. The
 * constructor creates the fixed widgets and wires the signals; after that each
 * StreamState::changed runs refresh, which reads the settings afresh. Source tiles are matched by
 * id, so a tile survives a rename or a new order, and the grid is laid out again only when the
 * order of ids or the number of columns that fit changes. Clicks go the other way, to the
 * controller or into a settings field.
 */
#include "streaming/views/StreamLiveTab.h"

#include "audio/views/ChannelBinding.h"
#include "controller/StreamController.h"
#include "widgets/LabeledSlider.h"
#include "widgets/ViewStyle.h"
#include "streaming/monitor/StreamMonitor.h"
#include "streaming/views/DestinationStatusList.h"
#include "streaming/views/LiveTiles.h"
#include "streaming/views/StereoMeter.h"
#include "streaming/views/StreamPreview.h"
#include "streaming/views/StreamSourcesTab.h"
#include "streaming/views/StreamTabSupport.h"
#include "widgets/Tally.h"
#include "streaming/views/TileButton.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace tvx {

namespace {

QFont boldFont(double size)
{
    QFont f;
    f.setPointSizeF(size);
    f.setBold(true);
    return f;
}

constexpr int tileMinWidth = 120;
constexpr int tileSpacing = 8;

} // namespace

StreamLiveTab::StreamLiveTab(StreamController &c, QWidget *parent) : QWidget(parent), c_(c)
{
    QVBoxLayout *col = streamtab::column(this);

    auto *monitors = new QHBoxLayout;
    monitors->setSpacing(10);
    monitor_ = new StreamPreview(c, false, this);
    verticalMonitor_ = new StreamPreview(c, true, this);
    verticalMonitor_->setMaximumWidth(130);
    monitors->addWidget(monitor_, 1, Qt::AlignTop);
    monitors->addWidget(verticalMonitor_, 0, Qt::AlignTop);
    col->addLayout(monitors);

    col->addWidget(buildProgramme());
    col->addWidget(buildButtons());
    destinations_ = new DestinationStatusList(c, this);
    col->addWidget(destinations_);
    col->addWidget(buildMaster());

    connect(&c.state(), &StreamState::changed, this, &StreamLiveTab::refresh);
    // Levels arrive on a signal of their own, so a meter step does not run the whole refresh.
    connect(&c.monitor(), &StreamMonitor::metersChanged, this,
            [this] { meter_->setLevel(c_.monitor().master()); });
    // Must stay after the builders, since refresh uses the pointers they set without checking
    // them.
    refresh();
}

QWidget *StreamLiveTab::buildProgramme()
{
    programme_ = new QGroupBox(QStringLiteral("Programa"), this);
    auto *stack = new QVBoxLayout(programme_);
    stack->setContentsMargins(4, 4, 4, 4);
    stack->setSpacing(8);
    grid_ = new QGridLayout;
    grid_->setSpacing(tileSpacing);
    grid_->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(grid_);

    auto *transition = new QHBoxLayout;
    auto *segments = new QWidget(programme_);
    segments->setFixedWidth(180);
    segments->setToolTip(QStringLiteral("Transição"));
    auto *seg = new QHBoxLayout(segments);
    seg->setContentsMargins(0, 0, 0, 0);
    seg->setSpacing(0);
    auto *group = new QButtonGroup(segments);
    cut_ = new QPushButton(QStringLiteral("Corte"), segments);
    fade_ = new QPushButton(QStringLiteral("Fusão"), segments);
    for (QPushButton *b : {cut_, fade_}) {
        b->setCheckable(true);
        group->addButton(b);
        seg->addWidget(b);
    }
    auto kind = streamField(c_, &StreamSettings::transition);
    // clicked, unlike toggled, is not emitted by the setChecked calls in refresh, so showing the
    // state does not write it back.
    connect(cut_, &QPushButton::clicked, this, [kind] { kind.write(TransitionKind::cut); });
    connect(fade_, &QPushButton::clicked, this, [kind] { kind.write(TransitionKind::fade); });
    duration_ = new LabeledSlider(QStringLiteral("Duração"), streamField(c_, &StreamSettings::fadeSeconds), 0.2, 2.0,
                                  QStringLiteral("%.1f s"), programme_);
    transition->addWidget(segments);
    transition->addWidget(duration_, 1);
    stack->addLayout(transition);
    return programme_;
}

QWidget *StreamLiveTab::buildButtons()
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    stream_ = new TileButton({Tally::ready(), false, 40, boldFont(14), 10}, row);
    record_ = new TileButton({Tally::onAir(), false, 40, boldFont(14), 10}, row);
    record_->setFixedWidth(140);
    connectLiveTiles(c_, stream_, record_);
    h->addWidget(stream_, 1);
    h->addWidget(record_);
    return row;
}

QWidget *StreamLiveTab::buildMaster()
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("Master"), row);
    title->setFont(view::captionFont());
    view::setSecondary(title);
    meter_ = new StereoMeter(row);
    h->addWidget(title);
    h->addWidget(meter_, 1);
    return row;
}

TileButton *StreamLiveTab::tile(const QUuid &id) const
{
    const auto it = tiles_.find(id);
    return it == tiles_.end() ? nullptr : it->second;
}

void StreamLiveTab::refresh()
{
    const StreamSettings &s = c_.state().settings();
    verticalMonitor_->setVisible(c_.needsVertical());
    refreshTiles();
    cut_->setChecked(s.transition == TransitionKind::cut);
    fade_->setChecked(s.transition == TransitionKind::fade);
    duration_->setVisible(s.transition == TransitionKind::fade);
    duration_->refresh();

    const bool live = c_.state().live();
    stream_->setText(live ? QStringLiteral("ENCERRAR TRANSMISSÃO") : QStringLiteral("INICIAR TRANSMISSÃO"));
    stream_->setSymbol(live ? QStringLiteral("stop.circle.fill") : QStringLiteral("dot.radiowaves.left.and.right"));
    stream_->setTint(live ? Tally::onAir() : Tally::ready());
    stream_->setOn(live);
    const bool recording = c_.state().recording();
    record_->setText(recording ? QStringLiteral("PARAR") : QStringLiteral("GRAVAR"));
    record_->setSymbol(recording ? QStringLiteral("stop.fill") : QStringLiteral("record.circle"));
    record_->setOn(recording);
}

// Reconciles the tiles with the source list: reused tiles move from tiles_ to next, missing ones
// are created, and what is left in tiles_ belongs to sources that are gone. For tiles {A, B} and
// sources {B, C}, B is kept, C is created and A is removed.
void StreamLiveTab::refreshTiles()
{
    const StreamSettings &s = c_.state().settings();
    const std::optional<VideoSource> program = s.program();
    const std::optional<QUuid> preview = c_.previewSourceID();
    std::map<QUuid, TileButton *> next;
    std::vector<QUuid> order;
    for (const VideoSource &v : s.sources) {
        // A repeated id gets one tile, from its first entry; going on would find that tile already
        // taken out of tiles_ and create another.
        if (next.count(v.id))
            continue;
        TileButton *t = nullptr;
        if (auto it = tiles_.find(v.id); it != tiles_.end()) {
            t = it->second;
            tiles_.erase(it);
        } else {
            t = new TileButton({standardGray(), false, 54, boldFont(12), 10}, programme_);
            const QUuid id = v.id;
            connect(t, &QPushButton::clicked, this, [this, id] { c_.takeSource(id); });
        }
        order.push_back(v.id);
        t->setText(v.name);
        t->setToolTip(v.name);
        t->setSymbol(StreamSourcesTab::kindSymbol(v));
        // A source that is both is shown as the programme.
        if (program && program->id == v.id) {
            t->setTint(Tally::onAir());
            t->setOn(true);
        } else if (preview && *preview == v.id) {
            t->setTint(Tally::ready());
            t->setOn(true);
        } else {
            t->setTint(standardGray());
            t->setOn(false);
        }
        next[v.id] = t;
    }
    // Hidden at once because deleteLater waits for the event loop; a tile whose own click led here
    // also stays valid until that handler has returned.
    for (auto &[id, t] : tiles_) {
        t->hide();
        t->deleteLater();
    }
    tiles_ = std::move(next);
    // New or removed tiles change the order too, so an unchanged order means the same tiles in the
    // same cells, with only their look updated.
    if (order != placed_) {
        placed_ = std::move(order);
        placeTiles();
    }
}

void StreamLiveTab::placeTiles()
{
    // Adaptive columns, each at least 120 wide.
    const int width = std::max(1, programme_->contentsRect().width() - 8);
    // The spacing added to the width makes up for the last column having none after it: 376 gives
    // 384 / 128 = 3 columns, 375 gives 383 / 128 = 2. The 8 taken off above is the box layout's
    // two side margins of 4, and the max keeps the divisor used below from being zero.
    columns_ = std::max(1, (width + tileSpacing) / (tileMinWidth + tileSpacing));
    // takeAt hands over only the layout item; the tiles themselves belong to programme_ and live
    // on.
    while (grid_->count() > 0)
        delete grid_->takeAt(0);
    int i = 0;
    for (const QUuid &id : placed_) {
        TileButton *t = tile(id);
        grid_->addWidget(t, i / columns_, i % columns_);
        t->show();
        ++i;
    }
    // columnCount does not shrink when the grid is emptied, so columns no longer used must lose
    // their stretch or they would keep taking width.
    for (int c = 0; c < grid_->columnCount(); ++c)
        grid_->setColumnStretch(c, c < columns_ ? 1 : 0);
}

void StreamLiveTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The same sum as in placeTiles; the two must agree, or the comparison with columns_ would lay
    // the grid out needlessly or miss a change.
    const int width = std::max(1, programme_->contentsRect().width() - 8);
    if (std::max(1, (width + tileSpacing) / (tileMinWidth + tileSpacing)) != columns_)
        placeTiles();
}

} // namespace tvx
