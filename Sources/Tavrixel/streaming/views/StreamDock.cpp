/*
 * Builds the card that shows and controls the live stream: header, tiles, quality row,
 * destinations and a small mixer. Clicks go to the controller or into its settings, and the
 * changed signals of its state and monitor lead back to refresh(), which redraws each section from
 * what they report. Meter readings take a shorter path to showLevels() alone. While the card is
 * visible, a timer also redraws the header every half-second, for the elapsed time and the
 * blinking.
 */
#include "streaming/views/StreamDock.h"

#include "audio/views/ChannelBinding.h"
#include "controller/StreamController.h"
#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"
#include "streaming/views/BufferBar.h"
#include "streaming/views/ElapsedString.h"
#include "streaming/views/LiveTiles.h"
#include "streaming/views/MiniChannelRow.h"
#include "streaming/views/MuteButton.h"
#include "widgets/ElidedLabel.h"
#include "widgets/StatusDot.h"
#include "streaming/views/StatusLamp.h"
#include "streaming/views/StereoMeter.h"
#include "widgets/Tally.h"
#include "streaming/views/TileButton.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tvx {

// The header takes its time from here, so replacing this function moves both the elapsed time and
// the blink. The object lives on the heap and is never deleted, so it stays usable while other
// statics are destroyed at exit.
std::function<QDateTime()> &StreamDock::clock =
    *new std::function<QDateTime()>([] { return QDateTime::currentDateTimeUtc(); });

namespace {

// Live has the red, so an error shows purple; connecting and warning share one colour and differ
// by the row's button, which appears for a warning.
QColor lightColor(DestLight light)
{
    switch (light) {
    case DestLight::idle: return Tally::off();
    case DestLight::connecting: return Tally::warning();
    case DestLight::live: return Tally::onAir();
    case DestLight::warning: return Tally::warning();
    case DestLight::error: return standardPurple();
    }
    return Tally::off();
}

QFont boldFont(double points)
{
    QFont f;
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

// Keeps size and weight and swaps the family. Digits of equal width keep the running time and the
// rates from shifting as they change.
QFont monospaced(QFont f)
{
    f.setFamilies({QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    f.setStyleHint(QFont::Monospace);
    return f;
}

// The zero point for the blink. It falls on a whole second, so the half-second phases line up with
// those of the clock.
const QDateTime &referenceDate()
{
    static const QDateTime &d = *new QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
    return d;
}

// One destination while live: light, name, rate, send buffer, and
// "Reconectar" while it is in trouble.
class DestinationRow final : public QWidget {
public:
    // The row stores just the id and looks up the rest on each refresh, so it holds no pointer
    // into the destination list, which may change under it. The caller adds it to a layout, which
    // gives it its parent.
    DestinationRow(StreamController &c, const QUuid &id) : c_(c), id_(id)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        light_ = new StatusDot(7);
        light_->setObjectName(QStringLiteral("light"));
        row->addWidget(light_);
        name_ = new QLabel;
        QFont nf = view::captionFont();
        nf.setWeight(QFont::DemiBold);
        name_->setFont(nf);
        row->addWidget(name_);
        kbps_ = new QLabel;
        kbps_->setFont(monospaced(view::caption2Font()));
        view::setSecondary(kbps_);
        row->addWidget(kbps_);
        buffer_ = new BufferBar;
        buffer_->setFixedSize(46, 5);
        row->addWidget(buffer_);
        row->addStretch(1);
        reconnect_ = new QPushButton(QStringLiteral("Reconectar"));
        reconnect_->setObjectName(QStringLiteral("reconnect"));
        reconnect_->setFont(view::caption2Font());
        reconnect_->setAttribute(Qt::WA_MacMiniSize);
        row->addWidget(reconnect_);
        QObject::connect(reconnect_, &QPushButton::clicked, this, [this] { c_.reconnectDestination(id_); });
    }

    void refresh(const QString &name)
    {
        // An id the state or the monitor does not know yet falls back to idle, an empty tooltip, 0
        // kbps and an empty buffer.
        const DestLight light = c_.state().destState().value(id_, DestLight::idle);
        light_->setColor(lightColor(light));
        name_->setText(name);
        setToolTip(c_.state().destStatus().value(id_));
        const StreamMonitor &m = c_.monitor();
        kbps_->setText(QString::asprintf("%.0f kbps", m.kbps().value(id_, 0.0)));
        buffer_->setValue(m.buffer().value(id_, 0.0));
        // Hidden while connecting as well: the button shows for a warning or an error only.
        reconnect_->setVisible(light == DestLight::warning || light == DestLight::error);
    }

private:
    StreamController &c_;
    QUuid id_;
    StatusDot *light_ = nullptr;
    QLabel *name_ = nullptr;
    QLabel *kbps_ = nullptr;
    BufferBar *buffer_ = nullptr;
    QPushButton *reconnect_ = nullptr;
};

} // namespace

StreamDock::StreamDock(StreamController &c, QWidget *parent) : CardFrame(parent), c_(c)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(8);

    // 1. Header.
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    lamp_ = new StatusLamp;
    header->addWidget(lamp_);
    // The title and two lines under it, whatever they hold: the card keeps
    // its height when a recording or a failure starts, and a line too long
    // is cut with "…" and whole in its tooltip.
    auto *textBox = new QWidget;
    auto *texts = new QVBoxLayout(textBox);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    title_ = new QLabel;
    QFont headline = monospaced(boldFont(QApplication::font().pointSizeF() * 1.1));
    title_->setFont(headline);
    texts->addWidget(title_);
    // Two lines while there is no news, else one.
    subtitle_ = new ElidedLabel;
    subtitle_->setFont(view::captionFont());
    subtitle_->setMaxLines(2);
    view::setSecondary(subtitle_);
    texts->addWidget(subtitle_);
    message_ = new ElidedLabel;
    message_->setFont(view::captionFont());
    texts->addWidget(message_);
    texts->addStretch(1);
    const QFontMetrics caption(view::captionFont());
    // Room for the title, two gaps and two caption lines. With a title 18 high, captions 14 high
    // and a line spacing of 15, that is 18 + 2 + 14 + 15 = 49. Taking the larger of height and
    // spacing makes it fit both one label of two lines and two labels of one line.
    textBox->setFixedHeight(title_->sizeHint().height() + 2 * texts->spacing() + caption.height()
                            + std::max(caption.height(), caption.lineSpacing()));
    header->addWidget(textBox, 1);
    rec_ = new QWidget;
    auto *recRow = new QHBoxLayout(rec_);
    recRow->setContentsMargins(0, 0, 0, 0);
    recRow->setSpacing(4);
    recDot_ = new StatusDot(8);
    recRow->addWidget(recDot_);
    recText_ = new QLabel;
    QFont recFont = monospaced(view::captionFont());
    recFont.setBold(true);
    recText_->setFont(recFont);
    recRow->addWidget(recText_);
    rec_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    header->addWidget(rec_);
    col->addLayout(header);

    // 2. The three live tiles.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    const QFont tileFont = designFont(12, QFont::Bold);
    live_ = new TileButton({Tally::ready(), false, 32, tileFont, 8});
    live_->setToolTip(QStringLiteral("Ctrl+Shift+L")); // the menu command's keys; the tile binds none
    record_ = new TileButton({Tally::onAir(), false, 32, tileFont, 8});
    record_->setToolTip(QStringLiteral("Ctrl+Shift+R"));
    record_->setFixedWidth(84);
    sources_ = new TileButton({Tally::ready(), false, 32, tileFont, 8});
    sources_->setFixedWidth(40);
    // Without focus, a tile cannot be pressed by a Space key meant for another control.
    for (TileButton *t : {live_, record_, sources_}) {
        t->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(t);
    }
    // The live tile takes the spare width; the other two have fixed widths.
    buttons->setStretch(0, 1);
    connectLiveTiles(c_, live_, record_);
    // Decides by the state at the time of the click, not by how the tile looks.
    connect(sources_, &QPushButton::clicked, this, [this] {
        if (c_.state().pipelineOn())
            c_.stopStreamPipeline();
        else
            c_.startStreamPipeline();
    });
    col->addLayout(buttons);

    // 3. Quality row.
    quality_ = new QWidget;
    auto *qRow = new QHBoxLayout(quality_);
    qRow->setContentsMargins(0, 0, 0, 0);
    qRow->setSpacing(6);
    auto *gauge = new QLabel;
    gauge->setPixmap(symbol(QStringLiteral("gauge.with.dots.needle.33percent"), Tally::warning()).pixmap(16, 16));
    qRow->addWidget(gauge);
    qualityText_ = new QLabel;
    qualityText_->setFont(monospaced(view::captionFont()));
    qRow->addWidget(qualityText_);
    qRow->addStretch(1);
    raise_ = new QPushButton(QStringLiteral("Subir qualidade"));
    raise_->setFont(view::captionFont());
    raise_->setToolTip(
        QStringLiteral("Sobe um degrau (25%). Se a internet não aguentar, o app desce de novo para salvar a live."));
    connect(raise_, &QPushButton::clicked, this, [this] { c_.bitrateUp(); });
    qRow->addWidget(raise_);
    col->addWidget(quality_);

    // 4. Destinations while live.
    destinations_ = new QWidget;
    destinationRows_ = new QVBoxLayout(destinations_);
    destinationRows_->setContentsMargins(0, 0, 0, 0);
    destinationRows_->setSpacing(3);
    col->addWidget(destinations_);

    // 5. Mini mixer.
    auto *mixerBox = new QWidget;
    mixer_ = new QVBoxLayout(mixerBox);
    mixer_->setContentsMargins(0, 0, 0, 0);
    mixer_->setSpacing(4);
    auto *master = new QWidget;
    auto *mRow = new QHBoxLayout(master);
    mRow->setContentsMargins(0, 0, 0, 0);
    mRow->setSpacing(6);
    auto *masterLabel = new QLabel(QStringLiteral("MASTER"));
    QFont mf = view::caption2Font();
    mf.setBold(true);
    masterLabel->setFont(mf);
    masterLabel->setFixedWidth(64);
    mRow->addWidget(masterLabel);
    masterMeter_ = new StereoMeter;
    mRow->addWidget(masterMeter_, 1);
    masterGain_ = makeGainSlider();
    mRow->addWidget(masterGain_);
    masterMute_ = new MuteButton;
    mRow->addWidget(masterMute_);
    mixer_->addWidget(master);
    noChannels_ = new QLabel(QStringLiteral("Sem canais de áudio. Adicione na aba Áudio (Alt+5)."));
    noChannels_->setFont(view::caption2Font());
    noChannels_->setWordWrap(true);
    view::setSecondary(noChannels_);
    mixer_->addWidget(noChannels_);
    col->addWidget(mixerBox);
    // valueChanged also fires when code moves the slider, which is why refreshMixer blocks the
    // signal while it sets the value.
    connect(masterGain_, &QSlider::valueChanged, this,
            [this](int v) { streamField(c_, &StreamSettings::masterDB).write(sliderDB(v)); });
    // Writes the opposite of the stored flag; the button itself changes when refreshMixer sets it
    // from the settings.
    connect(masterMute_, &MuteButton::clicked, this,
            [this] { streamField(c_, &StreamSettings::masterMuted).write(!c_.state().settings().masterMuted); });

    // Single shot, because each firing works out the wait to the next half-second anew; a
    // repeating timer would carry any delay along. It is first started in showEvent.
    headerTimer_ = new QTimer(this);
    headerTimer_->setSingleShot(true);
    headerTimer_->setTimerType(Qt::PreciseTimer);
    connect(headerTimer_, &QTimer::timeout, this, [this] {
        refreshHeader();
        scheduleHeader();
    });

    connect(&c_.state(), &StreamState::changed, this, &StreamDock::refresh);
    connect(&c_.monitor(), &StreamMonitor::changed, this, &StreamDock::refresh);
    // Meter readings skip refresh(), so they touch the bars without rebuilding texts or rows.
    connect(&c_.monitor(), &StreamMonitor::metersChanged, this, &StreamDock::showLevels);
    refresh();
}

// The order decides: on air, the monitor's health counts alone; with the sources off, the lamp is
// off even if errors are still listed; only a running pipeline off the air turns source errors
// into a warning.
StreamHealth StreamDock::state() const
{
    if (c_.state().live())
        return c_.monitor().health();
    if (!c_.state().pipelineOn())
        return StreamHealth::off;
    return c_.state().sourceErrors().isEmpty() ? StreamHealth::ready : StreamHealth::warning;
}

QString StreamDock::title(const QDateTime &now) const
{
    if (c_.state().live())
        return QStringLiteral("NO AR ") + elapsedString(c_.state().startedAt(), now);
    return c_.state().pipelineOn() ? QStringLiteral("PRONTO") : QStringLiteral("FORA DO AR");
}

QString StreamDock::subtitle() const
{
    if (c_.state().live())
        return c_.monitor().healthText();
    return c_.state().pipelineOn() ? QStringLiteral("Fontes ligadas, fora do ar") : QStringLiteral("Fontes desligadas");
}

// Counts half-seconds since the reference date and is on for even ones: 0 to 499 ms gives 0, on;
// 500 to 999 gives 1, off; 1300 gives 2, on again. It depends on the time alone, so lamp and
// recording dot blink together.
bool StreamDock::blinkPhase(const QDateTime &now)
{
    const qint64 halves = referenceDate().msecsTo(now) / 500; // toward zero, as the whole part of 2t
    return halves % 2 == 0;
}

// Safe to repeat at any change: the sections read the current state and reuse their widgets where
// the ids still match.
void StreamDock::refresh()
{
    setBorder(c_.state().live() ? withOpacity(Tally::onAir(), 0.8) : secondaryLabel(this, 0.2), c_.state().live() ? 2 : 1);
    refreshHeader();
    refreshButtons();
    refreshQuality();
    refreshDestinations();
    refreshMixer();
}

void StreamDock::refreshHeader()
{
    // Read once, so the title, the lamp and the recording time in this pass belong to the same
    // instant.
    const QDateTime now = clock();
    const bool blink = blinkPhase(now);
    lamp_->setState(state(), blink);
    title_->setText(title(now));
    QPalette pal = title_->palette();
    // Off the air the colour comes from the card's own palette, since the label's palette may
    // still hold the red from before.
    pal.setColor(QPalette::WindowText, c_.state().live() ? Tally::onAir() : palette().color(QPalette::WindowText));
    title_->setPalette(pal);
    subtitle_->setFullText(subtitle());
    // A failed source stays in view while it fails, above the latest news.
    // News that only repeats a failure shown above is left out.
    const QStringList &errors = c_.state().sourceErrors();
    const QString failed = errors.join(QStringLiteral(" · "));
    QStringList lines;
    if (!failed.isEmpty())
        lines << failed;
    // A running recording hides the failure of an earlier one; after it stops, whatever failure
    // the state holds counts again.
    const QString recordFailure = c_.state().recording() ? QString() : c_.state().recordFailure();
    // One line per version that failed.
    if (!recordFailure.isEmpty())
        lines += recordFailure.split(QLatin1Char('\n'));
    const QString &news = c_.state().message();
    // With source errors A and B, news that reads "B" or "A · B" is dropped, while "C" gives "A ·
    // B · C". The record failure is compared as a whole, before its split into lines.
    if (!news.isEmpty() && news != failed && !errors.contains(news) && news != recordFailure)
        lines << news;
    const QString message = lines.join(QStringLiteral(" · "));
    message_->setFullText(message);
    message_->setVisible(!message.isEmpty());
    // The message takes the second line from the subtitle, so both cases fill the same fixed
    // height.
    subtitle_->setMaxLines(message.isEmpty() ? 2 : 1);
    // A failure is a warning; other texts (a saved file) are news.
    QPalette mp = message_->palette();
    const bool failing = !errors.isEmpty() || !recordFailure.isEmpty();
    mp.setColor(QPalette::WindowText, failing ? Tally::warning() : secondaryLabel(this, 1.0));
    message_->setPalette(mp);
    // The badge stays after a recording that failed, until the state clears the failure or a new
    // recording starts.
    rec_->setVisible(c_.state().recording() || !recordFailure.isEmpty());
    if (!recordFailure.isEmpty()) {
        static_cast<StatusDot *>(recDot_)->setColor(Tally::warning());
        recText_->setText(QStringLiteral("REC FALHOU"));
        rec_->setToolTip(recordFailure);
    } else if (c_.state().recording()) {
        // The dot dims to a quarter rather than vanish, in the same phase as the lamp.
        static_cast<StatusDot *>(recDot_)->setColor(withOpacity(Tally::onAir(), blink ? 1.0 : 0.25));
        // Pictures a recording skips are gone from its file: the operator sees it here.
        const quint64 lost = c_.monitor().recordDropped();
        // Its time runs from its first picture in a file; until then the files open.
        const std::optional<QDateTime> &since = c_.state().recordStartedAt();
        // Without a start time it reads "REC abrindo…"; afterwards it shows the elapsed time, and
        // with 12 lost pictures " · 12 perdidas" is added. With none lost, the tooltip is emptied
        // too, which clears an earlier failure text.
        recText_->setText(QStringLiteral("REC ") + (since ? elapsedString(since, now) : QStringLiteral("abrindo…"))
                          + (lost ? QStringLiteral(" · %1 perdidas").arg(lost) : QString()));
        rec_->setToolTip(lost ? QStringLiteral("%1 imagens não entraram na gravação desde o início").arg(lost) : QString());
    }
}

// Each tile shows what the state reports, so a start or stop made elsewhere, from a menu for
// instance, changes it as well.
void StreamDock::refreshButtons()
{
    const bool live = c_.state().live();
    live_->setTint(live ? Tally::onAir() : Tally::ready());
    live_->setOn(live);
    live_->setText(live ? QStringLiteral("ENCERRAR") : QStringLiteral("INICIAR TRANSMISSÃO"));
    live_->setSymbol(live ? QStringLiteral("stop.circle.fill") : QStringLiteral("dot.radiowaves.left.and.right"));
    const bool rec = c_.state().recording();
    record_->setOn(rec);
    record_->setText(rec ? QStringLiteral("PARAR") : QStringLiteral("REC"));
    record_->setSymbol(rec ? QStringLiteral("stop.fill") : QStringLiteral("record.circle"));
    const bool on = c_.state().pipelineOn();
    sources_->setOn(on);
    sources_->setSymbol(on ? QStringLiteral("video.fill") : QStringLiteral("video.slash"));
    sources_->setToolTip(on ? QStringLiteral("Desligar fontes") : QStringLiteral("Ligar fontes (prévia e medidores)"));
}

void StreamDock::refreshQuality()
{
    const StreamMonitor &m = c_.monitor();
    // Shows only a rate that has been lowered: 4500 of 6000 appears, 6000 of 6000 does not. A
    // target of 0 keeps the row hidden.
    const bool show = c_.state().live() && m.videoKbpsTarget() > 0 && m.videoKbpsNow() < m.videoKbpsTarget();
    quality_->setVisible(show);
    if (!show)
        return;
    qualityText_->setText(
        QStringLiteral("Qualidade: %1 de %2 kbps").arg(m.videoKbpsNow()).arg(m.videoKbpsTarget()));
    // The button is offered only when bitrateUpNeeds() has nothing to report; the text beside it
    // stays either way.
    raise_->setVisible(!c_.bitrateUpNeeds());
}

// Rows are rebuilt only if the enabled ids or their order change, so A, B turning into B, A makes
// new rows, while a new name just goes through refresh(). Off the air the wanted list is empty,
// which removes them.
void StreamDock::refreshDestinations()
{
    std::vector<std::pair<QUuid, QString>> wanted;
    if (c_.state().live())
        for (const StreamDestination &d : c_.state().settings().destinations)
            if (d.enabled)
                wanted.emplace_back(d.id, d.name);
    // Sizes are compared first, so the loop cannot index past the end of destRows_.
    bool same = wanted.size() == destRows_.size();
    for (size_t i = 0; same && i < wanted.size(); ++i)
        same = wanted[i].first == destRows_[i].first;
    if (!same) {
        // Deleting a widget also takes it out of its layout and its parent.
        for (auto &[id, row] : destRows_)
            delete row;
        destRows_.clear();
        for (const auto &[id, name] : wanted) {
            auto *row = new DestinationRow(c_, id);
            destinationRows_->addWidget(row);
            destRows_.emplace_back(id, row);
        }
    }
    // By now both lists hold the same ids in the same order, so one index serves both.
    for (size_t i = 0; i < wanted.size(); ++i)
        static_cast<DestinationRow *>(destRows_[i].second)->refresh(wanted[i].second);
    destinations_->setVisible(!destRows_.empty());
}

// Rows are matched by channel id: reused ones move from channels_ to next, and what is left in
// channels_ belongs to channels that are gone. Going from A, B to B, C keeps B's row, creates C's
// and deletes A's. Keeping a row matters because a refresh may come while its slider is being
// dragged.
void StreamDock::refreshMixer()
{
    const auto &channels = c_.state().settings().channels;
    std::map<QUuid, MiniChannelRow *> next;
    int at = 0;
    for (const AudioChannel &ch : channels) {
        if (next.count(ch.id))
            continue; // a repeated id shows once
        MiniChannelRow *row = nullptr;
        if (auto it = channels_.find(ch.id); it != channels_.end()) {
            row = it->second;
            channels_.erase(it);
        } else {
            row = new MiniChannelRow(c_, ch.id);
        }
        // Taken out and put back at its place in the list, so a new channel order shows. Counting
        // from 0 keeps the channel rows above the master row and the hint, which the constructor
        // added.
        mixer_->removeWidget(row);
        mixer_->insertWidget(at++, row);
        row->refresh();
        next[ch.id] = row;
    }
    // Must come before channels_ is replaced, as the map holds the last pointers to these rows.
    for (auto &[id, row] : channels_)
        delete row;
    channels_ = std::move(next);
    {
        // Without this, setting the slider would write its whole-number position, turned back into
        // decibels, over the stored gain.
        const QSignalBlocker quiet(masterGain_);
        masterGain_->setValue(sliderValue(c_.state().settings().masterDB));
    }
    masterMute_->setOn(c_.state().settings().masterMuted);
    noChannels_->setVisible(channels.empty());
    // A row made just now gets its level here instead of waiting for the next meter reading.
    showLevels();
}

void StreamDock::showLevels()
{
    const StreamMonitor &m = c_.monitor();
    // A channel without a reading gets a default level.
    for (auto &[id, row] : channels_)
        row->setLevel(m.channels().value(id));
    masterMeter_->setLevel(m.master());
}

std::vector<QUuid> StreamDock::destinationRowIDs() const
{
    std::vector<QUuid> ids;
    for (const auto &[id, row] : destRows_)
        ids.push_back(id);
    return ids;
}

// Null for an id without a row. The pointer holds only until refreshDestinations rebuilds the
// rows.
QWidget *StreamDock::destinationRow(const QUuid &id) const
{
    for (const auto &[rowID, row] : destRows_)
        if (rowID == id)
            return row;
    return nullptr;
}

// Walks the layout, because channels_ is sorted by id and would lose the order on screen. The cast
// skips the master row and the hint, which share the layout.
std::vector<MiniChannelRow *> StreamDock::channelRows() const
{
    std::vector<MiniChannelRow *> rows;
    for (int i = 0; i < mixer_->count(); ++i)
        if (auto *row = qobject_cast<MiniChannelRow *>(mixer_->itemAt(i)->widget()))
            rows.push_back(row);
    return rows;
}

void StreamDock::scheduleHeader()
{
    // To the next half-second, so the blink keeps in step with the clock.
    const qint64 ms = referenceDate().msecsTo(clock());
    // The inner sum turns the remainder of a time before 2001 positive: -200 becomes 300. At 1300
    // ms the remainder is 300, so the wait is 500 - 300 + 1 = 201 and ends at 1501; the extra
    // millisecond lands just inside the new phase, not on its edge. The wait is 2 to 501 ms.
    headerTimer_->start(int(500 - ((ms % 500) + 500) % 500) + 1);
}

// The header is redrawn at once, since its time and blink stood still while the card was hidden.
void StreamDock::showEvent(QShowEvent *event)
{
    CardFrame::showEvent(event);
    refreshHeader();
    scheduleHeader();
}

void StreamDock::hideEvent(QHideEvent *event)
{
    CardFrame::hideEvent(event);
    // Ends the chain of single shots, so a hidden card does not wake up twice a second; state and
    // monitor signals still refresh it.
    headerTimer_->stop();
}

} // namespace tvx
