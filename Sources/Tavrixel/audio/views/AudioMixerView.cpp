/*
 * Builds the mixer page: a bar with the add menu, a rescan button and a note shown while the
 * pipeline is off, above a scrolling row of strips. A change of the stream state makes refresh()
 * match the channel strips to the channels in the settings, by id; meter signals only run
 * showLevels(), which copies readings into strips that exist. Strips are kept across refreshes,
 * and the height of the viewport sets one fader height for the whole row.
 */
#include "audio/views/AudioMixerView.h"
#include "widgets/Symbols.h"

#include "audio/views/AddAudioChannelMenu.h"
#include "audio/views/ChannelStrip.h"
#include "audio/views/MasterStrip.h"
#include "audio/views/MonitorStrip.h"
#include "controller/AudioController.h"
#include "controller/StreamController.h"
#include "widgets/ViewStyle.h"
#include "streaming/monitor/StreamMonitor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvx {

namespace {

QWidget *makeEmptyPanel(AudioController &c)
{
    auto *panel = new QFrame;
    panel->setFixedWidth(280);
    auto *col = new QVBoxLayout(panel);
    col->setAlignment(Qt::AlignCenter);
    auto *icon = new QLabel;
    icon->setPixmap(symbol(QStringLiteral("slider.vertical.3"), QColor(128, 128, 128)).pixmap(40, 40));
    icon->setAlignment(Qt::AlignCenter);
    col->addWidget(icon);
    auto *headline = new QLabel(QStringLiteral("Adicione as entradas de áudio"));
    QFont f = headline->font();
    f.setBold(true);
    headline->setFont(f);
    headline->setAlignment(Qt::AlignCenter);
    col->addWidget(headline);
    auto *caption = new QLabel(QStringLiteral("ATEM (USB), interface da mesa, microfones e os sons do próprio Tavrixel."));
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignCenter);
    caption->setFont(view::captionFont());
    view::setSecondary(caption);
    col->addWidget(caption);
    col->addWidget(new AddAudioChannelMenu(c), 0, Qt::AlignHCenter);
    return panel;
}

} // namespace

MixerStrips::MixerStrips(AudioController &c, QWidget *parent) : QScrollArea(parent), c_(c)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    row_ = new QHBoxLayout(content);
    // The page around the desk gives the margins; every point goes to strips.
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    row_->setSpacing(8);
    empty_ = makeEmptyPanel(c);
    master_ = new MasterStrip(c);
    phones_ = new MonitorStrip(c);
    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::VLine);
    divider->setObjectName(QStringLiteral("divider"));
    // Channel strips are inserted ahead of these four, so the fixed widgets keep to the end of the
    // row.
    row_->addWidget(empty_);
    row_->addWidget(divider);
    row_->addWidget(master_);
    row_->addWidget(phones_);
    setWidget(content);

    connect(&c.stream().state(), &StreamState::changed, this, &MixerStrips::refresh);
    connect(&c.monitor(), &StreamMonitor::metersChanged, this, &MixerStrips::showLevels);
    connect(&c.monitor(), &StreamMonitor::changed, this, &MixerStrips::showLevels);
    refresh();
}

// An offered 600 gives 400; 300 would give 100 and is raised to 150, the shortest fader there is.
int MixerStrips::faderHeightFor(int offered) { return std::max(offered - 200, 150); }

std::vector<ChannelStrip *> MixerStrips::channelStrips() const
{
    std::vector<ChannelStrip *> list;
    // Read from the layout, which has the order on screen; strips_ is sorted by id.
    for (int i = 0; i < row_->count(); ++i)
        if (auto *strip = qobject_cast<ChannelStrip *>(row_->itemAt(i)->widget()))
            list.push_back(strip);
    return list;
}

void MixerStrips::refresh()
{
    const auto &channels = c_.stream().state().settings().channels;
    std::map<QUuid, ChannelStrip *> next;
    int at = 0;
    for (const AudioChannel &ch : channels) {
        ChannelStrip *strip = nullptr;
        // Strips still wanted move from strips_ to next, so what is left in strips_ at the end
        // belongs to channels that are gone. With strips for A, B, C and channels C, A, the row
        // becomes C, A and B is deleted.
        if (auto it = strips_.find(ch.id); it != strips_.end()) {
            strip = it->second;
            strips_.erase(it);
        } else if (!next.count(ch.id)) {
            strip = new ChannelStrip(c_, ch.id);
            strip->setFaderHeight(faderHeight_);
        } else {
            continue; // a repeated id shows once
        }
        // Positions below at are already settled, and a strip taken out comes from at or later, so
        // removing it shifts none of them. For a new strip the removal does nothing.
        row_->removeWidget(strip);
        row_->insertWidget(at++, strip);
        next[ch.id] = strip;
    }
    // Deleted from the event loop, not here, as this refresh may have been set off from inside a
    // strip's own handler.
    for (auto &[id, strip] : strips_)
        strip->deleteLater();
    strips_ = std::move(next);
    empty_->setVisible(channels.empty());
    showLevels();
}

void MixerStrips::showLevels()
{
    // A desk in a hidden page skips the meter passes; it catches up when shown.
    if (!isVisible())
        return;
    const StreamMonitor &m = c_.monitor();
    for (auto &[id, strip] : strips_)
        strip->setLevel(m.channels().value(id));
    master_->setLevels(m.master(), m.limiterGR());
}

void MixerStrips::showEvent(QShowEvent *e)
{
    QScrollArea::showEvent(e);
    // Qt marks the widget visible before this event, so the check in showLevels() passes.
    showLevels();
}

void MixerStrips::resizeEvent(QResizeEvent *e)
{
    QScrollArea::resizeEvent(e);
    // In a scroll area this event carries the viewport's size, which leaves out a horizontal
    // scroll bar when one is shown.
    const int h = faderHeightFor(e->size().height());
    // Heights that give the same fader, such as all below 350, cause no new layout.
    if (h != faderHeight_) {
        faderHeight_ = h;
        applyFaderHeight();
    }
}

void MixerStrips::applyFaderHeight()
{
    // Strips made later get the current height in refresh().
    for (auto &[id, strip] : strips_)
        strip->setFaderHeight(faderHeight_);
    master_->setFaderHeight(faderHeight_);
    phones_->setFaderHeight(faderHeight_);
    empty_->setFixedHeight(faderHeight_ + 120);
}

AudioMixerView::AudioMixerView(AudioController &c, QWidget *parent) : QWidget(parent), c_(c)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QHBoxLayout;
    bar->addWidget(new AddAudioChannelMenu(c));
    auto *again = new QToolButton;
    again->setIcon(symbol(QStringLiteral("arrow.clockwise")));
    again->setToolTip(QStringLiteral("Procurar entradas e saídas de áudio de novo"));
    connect(again, &QToolButton::clicked, &c.stream(), &StreamController::refreshCaptureDevices);
    bar->addWidget(again);
    bar->addStretch();
    note_ = new QWidget;
    auto *noteRow = new QHBoxLayout(note_);
    noteRow->setContentsMargins(0, 0, 0, 0);
    auto *noteText = new QLabel(QStringLiteral("Sinal desligado: ligue para ouvir e ver os medidores."));
    noteText->setFont(view::captionFont());
    view::setSecondary(noteText);
    noteRow->addWidget(noteText);
    auto *on = new QPushButton(QStringLiteral("Ligar sinal"));
    on->setDefault(true);
    connect(on, &QPushButton::clicked, &c.stream(), &StreamController::startStreamPipeline);
    noteRow->addWidget(on);
    bar->addWidget(note_);
    col->addLayout(bar);
    strips_ = new MixerStrips(c);
    col->addWidget(strips_, 1);
    // The strips have their own connection to the same signal; this one only switches the note.
    connect(&c.stream().state(), &StreamState::changed, this, &AudioMixerView::refresh);
    refresh();
}

void AudioMixerView::refresh() { note_->setVisible(!c_.stream().state().pipelineOn()); }

} // namespace tvx
