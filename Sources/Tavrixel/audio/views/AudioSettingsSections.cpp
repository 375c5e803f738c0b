/*
 * Builds the settings panels for channel inputs, the headphone output and the master limiter, all
 * as views over the same stream settings. A control's signal writes one field through streamField,
 * which copies the settings, changes that field and assigns the whole back. StreamState::changed
 * is wired to refresh, which copies the stored values into the widgets. The monitor and limiter
 * refreshes block the signals of the controls they set, or showing a value would count as a user's
 * edit and be written again. The constructors call refresh last because it needs the widgets to
 * exist.
 */
#include "audio/views/AudioSettingsSections.h"
#include "controller/AudioController.h"
#include "widgets/Symbols.h"

#include "audio/views/AddAudioChannelMenu.h"
#include "audio/views/ChannelBinding.h"
#include "audio/views/ChannelInputForm.h"
#include "widgets/ViewStyle.h"
#include "controller/StreamController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tvx {

QLabel *audioNote(const QString &text)
{
    // Starts without a parent; the callers here add it to a panel's layout, which makes that panel
    // its owner.
    auto *note = new QLabel(text);
    note->setWordWrap(true);
    note->setFont(view::captionFont());
    view::setSecondary(note);
    return note;
}

// ---- inputs -------------------------------------------------------------

AudioInputsSettings::AudioInputsSettings(AudioController &c, QWidget *parent) : QWidget(parent), c_(c)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->addWidget(new AddAudioChannelMenu(c));
    top->addStretch();
    auto *again = new QToolButton;
    again->setIcon(symbol(QStringLiteral("arrow.clockwise")));
    again->setToolTip(QStringLiteral("Procurar entradas e saídas de áudio de novo"));
    connect(again, &QToolButton::clicked, &c.stream(), &StreamController::refreshCaptureDevices);
    top->addWidget(again);
    col->addLayout(top);
    // A layout of its own for the forms lets refresh reorder them without moving the menu row
    // above or the note below.
    forms_ = new QVBoxLayout;
    col->addLayout(forms_);
    col->addWidget(audioNote(QStringLiteral(
        "Cada canal pega uma entrada (ou um par de canais dela): ATEM Mini (USB) para o som do programa, a interface "
        "da mesa (X32/Dante) nos canais 1-2, um microfone mono no canal 3. Se o som da ATEM chega por dois caminhos "
        "(USB e HDMI), deixe só um aberto para não dobrar.")));
    connect(&c.stream().state(), &StreamState::changed, this, &AudioInputsSettings::refresh);
    refresh();
}

void AudioInputsSettings::refresh()
{
    // Forms are kept by channel id: a new channel adds one at the end, a removed one drops its own.
    std::map<QString, QWidget *> next;
    for (const AudioChannel &ch : c_.stream().state().settings().channels) {
        const QString key = ch.id.toString();
        auto it = boxes_.find(key);
        QWidget *box = nullptr;
        if (it != boxes_.end()) {
            box = it->second;
            // What is still in boxes_ after the loop has no channel any more, and that remainder
            // is what gets deleted below.
            boxes_.erase(it);
        } else {
            auto *group = new QGroupBox;
            auto *inner = new QVBoxLayout(group);
            inner->addWidget(new ChannelInputForm(c_, ch.id, true));
            box = group;
        }
        // Taking each form out and adding it at the end puts the forms in channel order. With A,
        // B, C on screen and the order now C, A, B, the steps give A B C, then B C A, then C A B.
        // A new form is not in the layout yet, so removing it does nothing.
        forms_->removeWidget(box);
        forms_->addWidget(box);
        next[key] = box;
    }
    // Deferred, because refresh can be reached from the click on a form's own remove button, which
    // must outlive its handler.
    for (auto &[key, box] : boxes_)
        box->deleteLater();
    boxes_ = std::move(next);
}

// ---- headphones ---------------------------------------------------------

MonitorSettings::MonitorSettings(AudioController &c, QWidget *parent) : QWidget(parent), c_(c)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    auto *pickRow = new QHBoxLayout;
    pickRow->addWidget(new QLabel(QStringLiteral("Saída dos fones")));
    picker_ = new QComboBox;
    // The activated signal comes from a user's pick and not from setCurrentIndex. The "Desligado"
    // entry carries a null QVariant, which is stored as no device at all.
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const QVariant v = picker_->itemData(index);
        streamField(c_.stream(), &StreamSettings::monitorDeviceUID).write(v.isNull() ? std::nullopt : std::optional(v.toString()));
    });
    pickRow->addWidget(picker_, 1);
    col->addLayout(pickRow);

    auto *volumeRow = new QHBoxLayout;
    volumeRow->addWidget(new QLabel(QStringLiteral("Volume")));
    volume_ = new QSlider(Qt::Horizontal);
    // The ends stand for -60 dB and +12 dB; a position of -125 is written as -12.5.
    volume_->setRange(-600, 120); // tenths of a dB
    connect(volume_, &QSlider::valueChanged, this,
            [this](int v) { streamField(c_.stream(), &StreamSettings::monitorDB).write(v / 10.0); });
    volumeRow->addWidget(volume_, 1);
    volumeText_ = new QLabel;
    volumeText_->setFont(view::captionFont());
    volumeText_->setFixedWidth(46);
    volumeText_->setAlignment(Qt::AlignCenter);
    volumeRow->addWidget(volumeText_);
    col->addLayout(volumeRow);
    col->addWidget(audioNote(QStringLiteral("Nos fones toca o master. Aperte PFL num canal para ouvir só ele (antes do "
                                            "fader e do mudo) — dá para conferir um microfone sem colocá-lo no ar.")));
    clearPfl_ = new QPushButton(QStringLiteral("Desligar todos os PFL"));
    clearPfl_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(clearPfl_, &QPushButton::clicked, this, [this] {
        const size_t n = c_.stream().state().settings().channels.size();
        // Each pass takes a fresh copy of the settings, so a change made by a listener during the
        // previous assignment is kept. The second bound is read again for the same reason: the
        // list may have become shorter than n. Three channels mean three assignments, including
        // those whose PFL is already off.
        for (size_t i = 0; i < n && i < c_.stream().state().settings().channels.size(); ++i) {
            StreamSettings s = c_.stream().state().settings();
            s.channels[i].pfl = false;
            c_.stream().state().setSettings(s);
        }
    });
    col->addWidget(clearPfl_);
    connect(&c.stream().state(), &StreamState::changed, this, &MonitorSettings::refresh);
    // Two sources feed this panel: the chosen device and volume come from the stream state, the
    // list of outputs from the audio state.
    connect(&c.state(), &AudioState::changed, this, &MonitorSettings::refresh);
    refresh();
}

void MonitorSettings::refresh()
{
    const StreamSettings &s = c_.stream().state().settings();
    const QSignalBlocker blockPicker(picker_);
    picker_->clear();
    picker_->addItem(QStringLiteral("Desligado"), QVariant());
    bool listed = false;
    for (const AudioOutputDevice &d : c_.state().outputs()) {
        picker_->addItem(d.name, d.id);
        listed = listed || (s.monitorDeviceUID && d.id == *s.monitorDeviceUID);
    }
    // A chosen output that is not there now keeps its place until it returns.
    if (s.monitorDeviceUID && !listed)
        picker_->insertItem(1, QStringLiteral("Desconectado"), *s.monitorDeviceUID);
    // The chosen id has an entry by now, either listed or just inserted as disconnected, so
    // findData can find it. Index 0 is "Desligado".
    picker_->setCurrentIndex(s.monitorDeviceUID ? picker_->findData(*s.monitorDeviceUID) : 0);

    const QSignalBlocker blockVolume(volume_);
    // While the user holds the handle it is left alone, so a refresh cannot pull it away; the text
    // below still follows the stored value.
    if (!volume_->isSliderDown())
        volume_->setValue(int(std::lround(s.monitorDB * 10)));
    // Whole decibels with a sign: 3.6 reads "+4 dB" and -12.5 reads "-13 dB". A value such as -0.4
    // rounds to negative zero, which passes the >= 0 test; printing plain 0.0 instead gives "+0
    // dB" rather than "+-0 dB".
    const double shown = std::round(s.monitorDB);
    volumeText_->setText((shown >= 0 ? QStringLiteral("+") : QString()) + QString::number(shown == 0 ? 0.0 : shown, 'f', 0)
                         + QStringLiteral(" dB"));
    clearPfl_->setVisible(std::any_of(s.channels.begin(), s.channels.end(), [](const AudioChannel &ch) { return ch.pfl; }));
}

// ---- limiter ------------------------------------------------------------

LimiterSettings::LimiterSettings(AudioController &c, QWidget *parent) : QWidget(parent), c_(c)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    toggle_ = new QCheckBox(QStringLiteral("Limitador ligado"));
    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) { streamField(c_.stream(), &StreamSettings::limiterOn).write(on); });
    col->addWidget(toggle_);
    ceilingRow_ = new QWidget;
    auto *row = new QHBoxLayout(ceilingRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Teto")));
    ceiling_ = new QSlider(Qt::Horizontal);
    // The range covers -6.0 to 0.0 dB; a position of -3 is stored as -1.5, and refresh doubles
    // that to get -3 back.
    ceiling_->setRange(-12, 0); // half-dB steps
    connect(ceiling_, &QSlider::valueChanged, this,
            [this](int v) { streamField(c_.stream(), &StreamSettings::limiterCeilingDB).write(v / 2.0); });
    row->addWidget(ceiling_, 1);
    ceilingText_ = new QLabel;
    ceilingText_->setFont(view::captionFont());
    ceilingText_->setFixedWidth(52);
    ceilingText_->setAlignment(Qt::AlignCenter);
    row->addWidget(ceilingText_);
    col->addWidget(ceilingRow_);
    col->addWidget(audioNote(QStringLiteral(
        "Segura os picos para o som nunca estourar na transmissão e na gravação. O medidor \"LIM\" no master mostra "
        "quanto ele está reduzindo; se ficar vermelho o tempo todo, abaixe o master ou os canais.")));
    connect(&c.stream().state(), &StreamState::changed, this, &LimiterSettings::refresh);
    refresh();
}

void LimiterSettings::refresh()
{
    const StreamSettings &s = c_.stream().state().settings();
    const QSignalBlocker blockToggle(toggle_);
    toggle_->setChecked(s.limiterOn);
    ceilingRow_->setEnabled(s.limiterOn);
    // The slider clamps a stored ceiling below its range, for example -9 dB at its -6 dB end. With
    // signals blocked the clamped value is not written back, and the text still shows -9.0.
    const QSignalBlocker blockCeiling(ceiling_);
    if (!ceiling_->isSliderDown())
        ceiling_->setValue(int(std::lround(s.limiterCeilingDB * 2)));
    ceilingText_->setText(QString::number(s.limiterCeilingDB, 'f', 1) + QStringLiteral(" dB"));
}

} // namespace tvx
