/*
 * Draws a two-bus switcher and passes its clicks to the StreamController. Clicks only send
 * commands or write the fade setting; what the panel shows comes back through StreamState::changed
 * into refresh, which rebuilds the tiles when the source list differs and otherwise just switches
 * their on look. shownSources_, programTiles_ and previewTiles_ run in step, one entry per source
 * in the same order. While a fade runs and the panel is visible, a timer redraws the AUTO fill
 * from the clock.
 */
#include "streaming/views/SwitcherPanel.h"

#include "audio/views/ChannelBinding.h"
#include "controller/StreamController.h"
#include "widgets/SectionTitle.h"
#include "widgets/ViewStyle.h"
#include "widgets/Tally.h"
#include "streaming/views/TileButton.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvx {

// Allocated and never freed, so it is still callable while other static objects are being
// destroyed.
std::function<QDateTime()> &SwitcherPanel::clock =
    *new std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); });

namespace {

constexpr int minColumn = 58;
constexpr int gap = 4;
constexpr int busLabelWidth = 30;

QLabel *busLabel(const QString &text, const QColor &color)
{
    auto *label = new QLabel(text);
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPixelSize(10);
    f.setBold(true);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    label->setFixedWidth(busLabelWidth);
    return label;
}

const QColor &transitionGrey()
{
    static const QColor c = QColor::fromRgbF(0.75f, 0.75f, 0.75f);
    return c;
}

} // namespace

QString SwitcherPanel::fadeLabel(double seconds) { return QString::asprintf("Fusão %.2g s", seconds); }

// "%.2g" drops trailing zeros: 0.75 gives "0.75 s" and 1.0 gives "1 s".
QString SwitcherPanel::presetTitle(double seconds) { return QString::asprintf("%.2g s", seconds); }

SwitcherPanel::SwitcherPanel(StreamController &c, QWidget *parent) : CardFrame(parent), c_(c)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(6);

    auto *header = new QHBoxLayout;
    header->addWidget(new SectionTitle(QStringLiteral("Switcher")));
    header->addStretch();
    fadeMenu_ = new QToolButton;
    fadeMenu_->setAutoRaise(true);
    fadeMenu_->setPopupMode(QToolButton::InstantPopup);
    fadeMenu_->setFont(view::captionFont());
    fadeMenu_->setFocusPolicy(Qt::NoFocus);
    auto *menu = new QMenu(fadeMenu_);
    for (double preset : fadePresets)
        menu->addAction(presetTitle(preset), this,
                        [this, preset] { streamField(c_, &StreamSettings::fadeSeconds).write(preset); });
    fadeMenu_->setMenu(menu);
    header->addWidget(fadeMenu_);
    col->addLayout(header);

    // grid is a reference to the member, so the call fills in programGrid_ or previewGrid_; both
    // must be set before refresh places the first tiles.
    auto bus = [&](const QString &name, const QColor &color, QGridLayout *&grid) {
        auto *row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(busLabel(name, color), 0, Qt::AlignVCenter);
        grid = new QGridLayout;
        grid->setHorizontalSpacing(gap);
        grid->setVerticalSpacing(gap);
        row->addLayout(grid, 1);
        col->addLayout(row);
    };
    bus(QStringLiteral("PGM"), Tally::onAir(), programGrid_);
    bus(QStringLiteral("PVW"), Tally::ready(), previewGrid_);

    auto *transitions = new QHBoxLayout;
    transitions->setSpacing(6);
    const TileButtonStyle look{transitionGrey(), false, 34, designFont(14, QFont::ExtraBold), 8};
    cut_ = new TileButton(look);
    cut_->setText(QStringLiteral("CUT"));
    cut_->setToolTip(QStringLiteral("Corte seco: a prévia (verde) entra no ar"));
    auto_ = new TileButton(look);
    auto_->setText(QStringLiteral("AUTO"));
    auto_->setToolTip(QStringLiteral("Fusão: a prévia entra no ar com transição suave"));
    connect(cut_, &QPushButton::clicked, this, [this] { c_.swapPreview(TransitionKind::cut); });
    connect(auto_, &QPushButton::clicked, this, [this] { c_.swapPreview(TransitionKind::fade); });
    transitions->addWidget(cut_);
    transitions->addWidget(auto_);
    col->addLayout(transitions);

    fadeTimer_ = new QTimer(this);
    // Integer division gives 33 ms, about 30 redraws a second. The timer isn't started here:
    // refresh decides that.
    fadeTimer_->setInterval(1000 / 30);
    connect(fadeTimer_, &QTimer::timeout, this, &SwitcherPanel::showProgress);

    connect(&c_.state(), &StreamState::changed, this, &SwitcherPanel::refresh);
    refresh();
}

double SwitcherPanel::progress(const QDateTime &now) const
{
    const std::optional<QDateTime> &started = c_.state().transitionStartedAt();
    if (!started)
        return 0;
    const double fade = c_.state().settings().fadeSeconds;
    // Written as a negation so that NaN is caught along with zero and negative durations, before
    // the division.
    if (!(fade > 0))
        return 0;
    // With a fade of 0.5 s, 300 ms after the start gives 0.3 / 0.5 = 0.6. The clamp holds 1 once
    // the time is over, and 0 if the clock reads earlier than the start.
    return std::clamp(started->msecsTo(now) / 1000.0 / fade, 0.0, 1.0);
}

void SwitcherPanel::showProgress()
{
    const double p = progress(clock());
    // At 0 and at 1 the tile draws no underlay, so this same call also takes the fill away when
    // the fade ends.
    auto_->setUnderlay(p, withOpacity(Tally::onAir(), 0.55));
}

void SwitcherPanel::refresh()
{
    const StreamSettings &s = c_.state().settings();
    fadeMenu_->setText(fadeLabel(s.fadeSeconds));
    const bool swappable = !c_.swapNeeds();
    cut_->setEnabled(swappable);
    auto_->setEnabled(swappable);
    std::vector<std::pair<QUuid, QString>> sources;
    for (const VideoSource &v : s.sources)
        sources.emplace_back(v.id, v.name);
    // Ids, names and order are compared, so a renamed or moved source gets new tiles. Other
    // changes keep the existing buttons, which spares the layout work on every state change.
    if (sources != shownSources_) {
        shownSources_ = std::move(sources);
        rebuildTiles();
    }
    const std::optional<VideoSource> program = s.program();
    const std::optional<QUuid> preview = c_.previewSourceID();
    for (size_t i = 0; i < shownSources_.size(); ++i) {
        programTiles_[i]->setOn(program && program->id == shownSources_[i].first);
        previewTiles_[i]->setOn(preview && *preview == shownSources_[i].first);
    }
    // The fill runs only while a fade does and the panel is on screen.
    const bool fading = c_.state().transitionStartedAt().has_value();
    if (fading && isVisible())
        fadeTimer_->start();
    else
        fadeTimer_->stop();
    showProgress();
}

void SwitcherPanel::rebuildTiles()
{
    for (TileButton *t : programTiles_)
        delete t;
    for (TileButton *t : previewTiles_)
        delete t;
    programTiles_.clear();
    previewTiles_.clear();
    const QFont font = designFont(10.5, QFont::DemiBold);
    for (const auto &[id, name] : shownSources_) {
        auto *pgm = new TileButton({Tally::onAir(), false, 26, font, 6});
        pgm->setText(name);
        pgm->setToolTip(QStringLiteral("Corta direto para ") + name);
        pgm->setMinimumWidth(minColumn);
        connect(pgm, &QPushButton::clicked, this, [this, id = id] { c_.takeSource(id, TransitionKind::cut); });
        programTiles_.push_back(pgm);
        auto *pvw = new TileButton({Tally::ready(), false, 26, font, 6});
        pvw->setText(name);
        pvw->setToolTip(QStringLiteral("Prepara ") + name + QStringLiteral(" na prévia"));
        pvw->setMinimumWidth(minColumn);
        connect(pvw, &QPushButton::clicked, this, [this, id = id] { c_.selectPreview(id); });
        previewTiles_.push_back(pvw);
    }
    // placeTiles returns early when the count is unchanged; 0 can't be a result there, so the new
    // tiles are certain to be placed.
    columns_ = 0;
    placeTiles();
}

void SwitcherPanel::placeTiles()
{
    // As many columns of at least 58 points as the width allows.
    const int room = width() - 20 - busLabelWidth - 6;
    // n columns need 58n + 4(n - 1) points, hence the gap added on both sides of the division. At
    // a width of 360 the room, without margins, bus label and spacing, is 304, and 308 / 62 gives
    // 4; five would need 306. A panel with little or negative room still gets one column.
    const int columns = std::max(1, (room + gap) / (minColumn + gap));
    if (columns == columns_)
        return;
    columns_ = columns;
    for (auto [grid, tiles] : {std::pair{programGrid_, &programTiles_}, std::pair{previewGrid_, &previewTiles_}}) {
        for (TileButton *t : *tiles)
            grid->removeWidget(t);
        for (size_t i = 0; i < tiles->size(); ++i)
            grid->addWidget((*tiles)[i], int(i) / columns, int(i) % columns);
        // A grid keeps its column count after it has held more columns, so the left-over ones get
        // stretch 0 and take no share of the width.
        for (int c = 0; c < grid->columnCount(); ++c)
            grid->setColumnStretch(c, c < columns ? 1 : 0);
    }
}

void SwitcherPanel::resizeEvent(QResizeEvent *event)
{
    CardFrame::resizeEvent(event);
    placeTiles();
}

void SwitcherPanel::showEvent(QShowEvent *event)
{
    CardFrame::showEvent(event);
    // A fade that began while the panel was hidden left the timer stopped; this starts it if the
    // fade is still under way.
    refresh();
}

void SwitcherPanel::hideEvent(QHideEvent *event)
{
    CardFrame::hideEvent(event);
    // Otherwise a hidden panel would go on redrawing 30 times a second until the next state
    // change.
    fadeTimer_->stop();
}

} // namespace tvx
