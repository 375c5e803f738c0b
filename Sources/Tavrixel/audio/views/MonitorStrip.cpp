/*
 * Builds the headphone strip: a volume fader, its readout and a status line. Drag steps go to the
 * headphone output at once and to the readout through the shared LiveDB. Changes in the stream
 * settings or the audio state run refresh(), which rebuilds the status text and its colour from
 * the current settings and output list.
 */
#include "audio/views/MonitorStrip.h"

#include "audio/MonitorOutput.h"
#include "audio/views/ChannelBinding.h"
#include "audio/views/DBReadout.h"
#include "audio/views/LiveDB.h"
#include "audio/views/VerticalFader.h"
#include "controller/AudioController.h"
#include "widgets/ViewStyle.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace tvx {

// The fader works in dB but the output is given a linear factor, 10^(v/20): 0 dB gives 1.0 and -20
// dB gives 0.1. The lambdas hold the controller by reference, so it must outlive the strip.
MonitorStrip::MonitorStrip(AudioController &c, QWidget *parent) : StripFrame(parent), c_(c)
{
    live_ = new LiveDB(this);
    setFixedWidth(100);
    QColor fill = tallyWarning;
    fill.setAlphaF(0.08f);
    setFill(fill);
    setToolTip(QStringLiteral("Escolha a saída dos fones no painel da direita › Fones / retorno"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);

    auto *title = new QLabel(QStringLiteral("FONES"));
    QFont bold = view::captionFont();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);

    // Each step is heard at once; the settings are written when the drag ends.
    fader_ = new VerticalFader(streamField(c.stream(), &StreamSettings::monitorDB), live_,
                               [&c](double v) { c.headphones().setVolume(float(std::pow(10.0, v / 20))); }, -60, 12);
    col->addWidget(fader_, 1, Qt::AlignHCenter);
    readout_ = new DBReadout(live_, [&c] { return c.stream().state().settings().monitorDB; });
    col->addWidget(readout_);
    status_ = new QLabel;
    status_->setFont(view::caption2Font());
    status_->setAlignment(Qt::AlignCenter);
    status_->setWordWrap(true);
    // A fixed height keeps the strip's layout still when a longer PFL list wraps.
    status_->setFixedHeight(34);
    col->addWidget(status_);

    // Both sources are needed: the chosen device and the PFL flags are in the settings, the list
    // of present outputs is in the audio state.
    connect(&c.stream().state(), &StreamState::changed, this, &MonitorStrip::refresh);
    connect(&c.state(), &AudioState::changed, this, &MonitorStrip::refresh);
    refresh();
}

// The first case that fits wins: no device chosen, chosen device not among the outputs, PFL
// channels, master. The check for a chosen device must come first, because the search dereferences
// its id. PFL names keep the channel order.
QString MonitorStrip::statusText(const AudioController &c)
{
    const StreamSettings &s = c.stream().state().settings();
    if (!s.monitorDeviceUID)
        return QStringLiteral("sem saída");
    const auto &outs = c.state().outputs();
    if (std::none_of(outs.begin(), outs.end(), [&](const AudioOutputDevice &d) { return d.id == *s.monitorDeviceUID; }))
        return QStringLiteral("Desconectado");
    QStringList pfl;
    for (const AudioChannel &ch : s.channels)
        if (ch.pfl)
            pfl << ch.name;
    return pfl.isEmpty() ? QStringLiteral("ouvindo o master") : QStringLiteral("PFL: ") + pfl.join(QStringLiteral(", "));
}

void MonitorStrip::setFaderHeight(int height) { fader_->setFixedHeight(height); }

void MonitorStrip::refresh()
{
    readout_->refresh();
    fader_->update();
    status_->setText(statusText(c_));
    const auto &channels = c_.stream().state().settings().channels;
    const bool anyPfl = std::any_of(channels.begin(), channels.end(), [](const AudioChannel &ch) { return ch.pfl; });
    QPalette p = status_->palette();
    // The normal colour comes from the strip's palette, not the label's, which may still hold the
    // warning colour from the last refresh.
    QColor colour = anyPfl ? tallyWarning : palette().color(QPalette::WindowText);
    if (!anyPfl)
        colour.setAlphaF(0.6f);
    p.setColor(QPalette::WindowText, colour);
    status_->setPalette(p);
}

} // namespace tvx
