/*
 * Shows one channel as a mixer strip, with stored edits going through a binding by channel id and
 * live moves going straight to the engine's mixer. The fader and the readout share one LiveDB,
 * while livePan_ holds a pan drag that is not stored yet. StreamState::changed leads to refresh,
 * which updates the strip from the settings; meter levels arrive apart from that, through
 * setLevel. The popup edits the same channel with its own ChannelInputForm.
 */
#include "audio/views/ChannelStrip.h"
#include "widgets/Symbols.h"

#include "controller/AudioController.h"
#include "controller/StreamController.h"
#include "audio/views/ChannelBinding.h"
#include "audio/views/ChannelInputForm.h"
#include "audio/views/DBReadout.h"
#include "audio/views/LiveDB.h"
#include "audio/views/MeterBar.h"
#include "audio/views/VerticalFader.h"
#include "widgets/ElidedLineEdit.h"
#include "widgets/ViewStyle.h"
#include "streaming/StreamEngine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tvx {

void tintButton(QPushButton *button, const QColor &tint)
{
    // Light tints get black text. The colours that refresh passes all stay below the limit and get
    // white: the red comes to about 0.59, the grey to 0.57 and the amber to 0.5.
    const QColor text = tint.lightnessF() > 0.6 ? Qt::black : Qt::white;
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 4px; padding: 2px; }")
                              .arg(tint.name(), text.name()));
}

// The fraction is cut off, so 120.7 reads "120 ms"; zero or less shows the word instead.
QString ChannelStrip::settingsLabel(double delayMs)
{
    return delayMs > 0 ? QStringLiteral("%1 ms").arg(qint64(std::trunc(delayMs))) : QStringLiteral("Entrada");
}

ChannelStrip::ChannelStrip(AudioController &c, const QUuid &id, QWidget *parent) : StripFrame(parent), c_(c), id_(id)
{
    // Made before the fader and the readout because both are given this pointer.
    live_ = new LiveDB(this);
    auto channel = channelBinding(c.stream(), id);
    setFixedWidth(112);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);

    name_ = new ElidedLineEdit;
    name_->setPlaceholderText(QStringLiteral("Nome"));
    name_->setFrame(false);
    name_->setAlignment(Qt::AlignCenter);
    QFont nameFont = view::captionFont();
    nameFont.setBold(true);
    name_->setFont(nameFont);
    name_->setStyleSheet(QStringLiteral("background: transparent;"));
    connect(name_, &QLineEdit::textEdited, this, [channel](const QString &t) { bind::field(channel, &AudioChannel::name).write(t); });
    col->addWidget(name_);

    source_ = new QLabel;
    QFont small = font();
    small.setPointSizeF(7);
    source_->setFont(small);
    source_->setAlignment(Qt::AlignCenter);
    // Long device names take a second line rather than being cut.
    source_->setWordWrap(true);
    view::setSecondary(source_);
    col->addWidget(source_);

    auto *block = new QHBoxLayout;
    block->setSpacing(4);
    left_ = new MeterBar(true);
    right_ = new MeterBar(true);
    left_->setFixedWidth(6);
    right_->setFixedWidth(6);
    fader_ = new VerticalFader(bind::field(channel, &AudioChannel::gainDB), live_,
                               [this](double v) { c_.stream().engine().mixer().setLiveGain(id_, v); }, -60, 12);
    block->addStretch();
    block->addWidget(left_);
    block->addWidget(right_);
    block->addWidget(fader_);
    block->addStretch();
    col->addLayout(block, 1);

    // Takes a reader rather than a number, so that each call gets the gain stored at that moment.
    readout_ = new DBReadout(live_, [channel] { return channel().gainDB; });
    col->addWidget(readout_);

    pan_ = new QSlider(Qt::Horizontal);
    pan_->setRange(-100, 100);
    pan_->setFixedHeight(18);
    connect(pan_, &QSlider::valueChanged, this, [this, channel](int v) {
        // A drag plays live and is stored on release; a click on the track,
        // the keys and the wheel are single steps, stored at once.
        if (!pan_->isSliderDown()) {
            bind::field(channel, &AudioChannel::pan).write(v / 100.0);
            return;
        }
        // A handle dragged to -35 plays as -0.35, and the value is kept here until release.
        livePan_ = v / 100.0;
        c_.stream().engine().mixer().setLivePan(id_, *livePan_);
    });
    connect(pan_, &QSlider::sliderReleased, this, [this, channel] {
        // Empty when the handle was pressed and let go without moving, so there is nothing to
        // store.
        if (!livePan_)
            return;
        const double v = *livePan_;
        // Cleared before the write, since refresh leaves the pan slider alone as long as a live
        // value is held.
        livePan_.reset();
        bind::field(channel, &AudioChannel::pan).write(v);
    });
    col->addWidget(pan_);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    mute_ = new QPushButton(QStringLiteral("M"));
    mute_->setFixedSize(22, 20);
    mute_->setToolTip(QStringLiteral("Mudo"));
    connect(mute_, &QPushButton::clicked, this, [channel] {
        // Flips the stored flag as it is at the click; the button has no checked state of its own
        // and shows the flag by its tint.
        auto muted = bind::field(channel, &AudioChannel::muted);
        muted.write(!muted());
    });
    pfl_ = new QPushButton(QStringLiteral("PFL"));
    pfl_->setFixedSize(26, 20);
    QFont heavy = small;
    heavy.setWeight(QFont::Black);
    pfl_->setFont(heavy);
    pfl_->setToolTip(QStringLiteral("Ouvir só este canal nos fones (antes do fader)"));
    connect(pfl_, &QPushButton::clicked, this, [channel] {
        auto pfl = bind::field(channel, &AudioChannel::pfl);
        pfl.write(!pfl());
    });
    buttons->addStretch();
    buttons->addWidget(mute_);
    buttons->addWidget(pfl_);
    buttons->addStretch();
    col->addLayout(buttons);

    settings_ = new QToolButton;
    settings_->setAutoRaise(true);
    settings_->setIcon(symbol(QStringLiteral("gearshape")));
    settings_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    settings_->setFont(view::caption2Font());
    settings_->setCheckable(true);
    connect(settings_, &QToolButton::clicked, this, &ChannelStrip::toggleSettings);
    col->addWidget(settings_, 0, Qt::AlignHCenter);

    connect(&c.stream().state(), &StreamState::changed, this, &ChannelStrip::refresh);
    refresh();
}

void ChannelStrip::toggleSettings()
{
    if (popup_) {
        popup_->close();
        return;
    }
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->addWidget(new ChannelInputForm(c_, id_, false, [popup] { popup->close(); }));
    popup->setFixedWidth(320);
    // Covers every way of closing, including a click outside, which Qt::Popup handles itself.
    // Until the deferred deletion happens popup_ stays set.
    connect(popup, &QObject::destroyed, this, [this] {
        popup_ = nullptr;
        settings_->setChecked(false);
    });
    popup_ = popup;
    settings_->setChecked(true);
    // The size is settled before placing. The popup is a window, so the button's lower left corner
    // has to be mapped to screen coordinates.
    popup->adjustSize();
    popup->move(settings_->mapToGlobal(QPoint(0, settings_->height())));
    popup->show();
}

void ChannelStrip::setLevel(MeterLevel level)
{
    left_->setLevel(level.l);
    right_->setLevel(level.r);
}

void ChannelStrip::setFaderHeight(int height)
{
    // The meters take the fader's height so that the three stand level in the strip.
    fader_->setFixedHeight(height);
    left_->setFixedHeight(height);
    right_->setFixedHeight(height);
}

void ChannelStrip::refresh()
{
    // The binding always returns a channel, so only this lookup tells that the channel is gone;
    // the source label is then asked for with a null id.
    const std::optional<AudioChannel> found = findChannel(c_.stream(), id_);
    const AudioChannel ch = channelBinding(c_.stream(), id_)();
    name_->follow(ch.name);
    source_->setText(c_.audioDeviceName(found ? ch.deviceID : QString()));
    readout_->refresh();
    fader_->update();
    // During a drag the stored pan is older than the handle and would pull it back. The blocker
    // keeps setValue from writing the rounded value to the settings.
    if (!livePan_ && !pan_->isSliderDown()) {
        const QSignalBlocker block(pan_);
        pan_->setValue(int(std::lround(ch.pan * 100)));
    }
    pan_->setToolTip(ch.stereo ? QStringLiteral("Balanço") : QStringLiteral("Pan"));
    tintButton(mute_, ch.muted ? QColor(255, 59, 48) : QColor(142, 142, 147));
    tintButton(pfl_, ch.pfl ? tallyWarning : QColor(142, 142, 147));
    settings_->setText(settingsLabel(ch.delayMs));
    QColor fill = ch.pfl ? tallyWarning : QColor(142, 142, 147);
    // The opacity is 0.08 for the amber PFL fill and 0.08 × 1.6 = 0.128 for the grey one.
    fill.setAlphaF(0.08f * (ch.pfl ? 1.0f : 1.6f));
    setFill(fill);
}

} // namespace tvx
