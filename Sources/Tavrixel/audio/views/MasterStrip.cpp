/*
 * Builds the master strip and paints the limiter's reduction. A fader drag goes through a shared
 * LiveDB to the readout and straight to the running mixer, while the buttons write the stream
 * settings. Levels come in through setLevels(); settings come in through StreamState::changed, and
 * both end in refresh(), which sets colours and visibility from the settings and the last
 * reduction.
 */
#include "audio/views/MasterStrip.h"

#include "controller/AudioController.h"
#include "controller/StreamController.h"
#include "audio/views/ChannelBinding.h"
#include "audio/views/ChannelStrip.h"
#include "audio/views/DBReadout.h"
#include "audio/views/LiveDB.h"
#include "audio/views/MeterBar.h"
#include "audio/views/VerticalFader.h"
#include "widgets/ViewStyle.h"
#include "streaming/StreamEngine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

// Takes the reduction as a negative number of dB and flips the sign for the tooltip: -3.2 reads
// "3.2 dB".
void ReductionBar::setReduction(double db)
{
    reduction_ = db;
    setToolTip(QStringLiteral("Limitador reduzindo %1 dB").arg(QString::number(-db, 'f', 1)));
    update();
}

void ReductionBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 89));
    p.drawRoundedRect(QRectF(rect()), 2, 2);
    // Both numbers are negative, so the share is positive: -3 fills a quarter of the height, -15
    // gives 1.25 and is held at 1. Zero or a positive value leaves just the groove.
    const double share = std::min(reduction_ / -12.0, 1.0);
    if (share <= 0)
        return;
    // Exactly -6 is still orange.
    p.setBrush(reduction_ < -6 ? QColor(255, 59, 48) : QColor(255, 149, 0));
    p.drawRoundedRect(QRectF(0, 0, width(), height() * share), 2, 2);
}

MasterStrip::MasterStrip(AudioController &c, QWidget *parent) : StripFrame(parent), c_(c)
{
    // Must exist before the fader and the readout, since both connect to it in their constructors.
    live_ = new LiveDB(this);
    setFixedWidth(120);
    QColor accent = palette().color(QPalette::Highlight);
    accent.setAlphaF(0.10f);
    setFill(accent);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);

    auto *title = new QLabel(QStringLiteral("MASTER"));
    QFont bold = view::captionFont();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    // The single space gives the otherwise empty label the height of a text line.
    auto *blank = new QLabel(QStringLiteral(" "));
    QFont small = font();
    small.setPointSizeF(7);
    blank->setFont(small);
    col->addWidget(blank);

    auto *block = new QHBoxLayout;
    block->setSpacing(4);
    left_ = new MeterBar(true);
    right_ = new MeterBar(true);
    left_->setFixedWidth(8);
    right_->setFixedWidth(8);
    // The fader commits to masterDB through the binding; the callback passes each drag step to the
    // mixer in dB, without touching the settings.
    fader_ = new VerticalFader(streamField(c.stream(), &StreamSettings::masterDB), live_,
                               [this](double v) { c_.stream().engine().mixer().setLiveMasterGain(v); }, -60, 12);
    bar_ = new ReductionBar;
    bar_->setFixedWidth(6);
    block->addStretch();
    block->addWidget(left_);
    block->addWidget(right_);
    block->addWidget(fader_);
    block->addWidget(bar_);
    block->addStretch();
    col->addLayout(block, 1);

    // Reads the setting anew at each refresh. The lambda holds the controller by reference, so the
    // controller must outlive the strip.
    readout_ = new DBReadout(live_, [&c] { return c.stream().state().settings().masterDB; });
    col->addWidget(readout_);
    col->addSpacing(18);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    mute_ = new QPushButton(QStringLiteral("M"));
    mute_->setFixedSize(22, 20);
    // The button keeps no checked state: a click writes the opposite of the stored flag, and
    // refresh() colours the button from the settings.
    connect(mute_, &QPushButton::clicked, this, [&c] {
        auto muted = streamField(c.stream(), &StreamSettings::masterMuted);
        muted.write(!muted());
    });
    limiter_ = new QPushButton(QStringLiteral("LIM"));
    limiter_->setFixedSize(26, 20);
    QFont heavy = small;
    heavy.setWeight(QFont::Black);
    limiter_->setFont(heavy);
    limiter_->setToolTip(QStringLiteral("Limitador do master"));
    connect(limiter_, &QPushButton::clicked, this, [&c] {
        auto on = streamField(c.stream(), &StreamSettings::limiterOn);
        on.write(!on());
    });
    buttons->addStretch();
    buttons->addWidget(mute_);
    buttons->addWidget(limiter_);
    buttons->addStretch();
    col->addLayout(buttons);
    auto *blank2 = new QLabel(QStringLiteral(" "));
    blank2->setFont(view::caption2Font());
    col->addWidget(blank2);

    connect(&c.stream().state(), &StreamState::changed, this, &MasterStrip::refresh);
    refresh();
}

// The reduction is kept as well as passed to the bar, because refresh() needs it for the LIM tint
// and also runs on settings changes, when no new reading comes with it.
void MasterStrip::setLevels(MeterLevel level, double reduction)
{
    left_->setLevel(level.l);
    right_->setLevel(level.r);
    reduction_ = reduction;
    bar_->setReduction(reduction);
    refresh();
}

// One height for all four, so that the meters and the reduction bar line up with the fader's
// travel. The casts give the braced list a single element type.
void MasterStrip::setFaderHeight(int height)
{
    for (QWidget *w : {static_cast<QWidget *>(left_), static_cast<QWidget *>(right_), static_cast<QWidget *>(fader_),
                       static_cast<QWidget *>(bar_)})
        w->setFixedHeight(height);
}

void MasterStrip::refresh()
{
    const StreamSettings &s = c_.stream().state().settings();
    readout_->refresh();
    fader_->update();
    // A hidden bar gives up its place in the layout, and the stretches on both sides centre the
    // rest again.
    bar_->setVisible(s.limiterOn);
    tintButton(mute_, s.masterMuted ? QColor(255, 59, 48) : QColor(142, 142, 147));
    // Grey while off, whatever the reduction. While on, -0.3 dB keeps the idle teal and -2 dB
    // turns it orange, so tiny reductions don't make the button flicker.
    const QColor limiterTint = !s.limiterOn        ? QColor(142, 142, 147)
                               : reduction_ < -0.5 ? QColor(255, 149, 0)
                                                   : QColor(48, 176, 199);
    tintButton(limiter_, limiterTint);
}

} // namespace tvx
