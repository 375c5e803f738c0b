/*
 * Edits one channel through controls that write single fields by way of channelBinding, and a
 * refresh that copies the stored channel back into them. The form holds the channel's id rather
 * than the channel, so it stays valid when the list is reordered; once the channel is gone, it
 * shows the binding's fallback and its writes are dropped. The picker's entries and the channel
 * count are worked out again from the controller on every refresh, as devices can come and go
 * while the form is open.
 */
#include "audio/views/ChannelInputForm.h"

#include "controller/AudioController.h"
#include "controller/StreamController.h"
#include "audio/views/ChannelBinding.h"
#include "core/TextRoom.h"
#include "devices/CaptureHub.h"
#include "streaming/StreamEngine.h"
#include "widgets/ElidedLineEdit.h"
#include "widgets/NamePicker.h"
#include "widgets/ViewStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace tvx {

namespace {

// Tells inputs with a prefixed id from local ones, so that inputEntries does not offer a missing
// prefixed input as a lost local device.
bool startsWithSourcePrefix(const QString &id)
{
    for (const char *prefix : {"decklink:", "media:", "ndi:"})
        if (id.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

bool listed(const std::vector<CaptureDeviceInfo> &list, const QString &id)
{
    return std::any_of(list.begin(), list.end(), [&](const CaptureDeviceInfo &d) { return d.id == id; });
}

} // namespace

std::vector<std::pair<QString, QString>> ChannelInputForm::inputEntries(AudioController &c, const QUuid &id)
{
    std::vector<std::pair<QString, QString>> entries;
    // A removed channel gives nullopt here and so adds no entry for its input; the binding would
    // hand back a fallback channel instead.
    const std::optional<AudioChannel> ch = findChannel(c.stream(), id);
    // A local input that has gone keeps its place as "Desconectado".
    if (ch && !listed(c.stream().state().audioDevices(), ch->deviceID) && !startsWithSourcePrefix(ch->deviceID))
        entries.emplace_back(c.audioDeviceName(ch->deviceID), ch->deviceID);
    for (const AudioController::InternalAudio &own : AudioController::internalAudio())
        entries.emplace_back(own.name, own.id);
    for (const CaptureDeviceInfo &d : c.stream().state().audioDevices())
        entries.emplace_back(d.name, d.id);
    // The entry's value is a key built from the name, not d.id, and it is this key that gets
    // stored as the channel's deviceID.
    for (const CaptureDeviceInfo &d : c.stream().state().deckLinkInputs())
        entries.emplace_back(d.name + QStringLiteral(" (SDI/HDMI)"), sourcekey::deckLink(d.name));
    for (const CaptureDeviceInfo &d : c.stream().state().ndiSources())
        entries.emplace_back(d.name + QStringLiteral(" (NDI)"), d.id);
    // A chosen NDI source that is not announced now is kept at the end of the list, so the picker
    // can still show it.
    if (ch && ch->deviceID.startsWith(QStringLiteral("ndi:")) && !listed(c.stream().state().ndiSources(), ch->deviceID))
        entries.emplace_back(c.audioDeviceName(ch->deviceID), ch->deviceID);
    return entries;
}

int ChannelInputForm::channelCount(AudioController &c, const QString &deviceID)
{
    // The capture hub knows the count of an open input; before its first
    // sound, the sound server's count from the device list; else a pair.
    int n = c.stream().engine().hub().channelCount(deviceID);
    // A device listed with 32 channels gives 32; one that is not listed, or is listed with a count
    // below 1, ends up as 2.
    if (n < 1)
        for (const CaptureDeviceInfo &d : c.stream().state().audioDevices())
            if (d.id == deviceID)
                n = d.channels;
    return n < 1 ? 2 : n;
}

ChannelInputForm::ChannelInputForm(AudioController &c, const QUuid &id, bool showName, std::function<void()> onRemove,
                                   QWidget *parent)
    : QWidget(parent), c_(c), id_(id), onRemove_(std::move(onRemove))
{
    // Copied into the handlers below. It carries the id and a reference to the stream controller,
    // which must outlive the form.
    auto channel = channelBinding(c.stream(), id);
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    if (showName) {
        auto *name = new ElidedLineEdit;
        name->setRoom(TextRoom::name);
        name_ = name;
        name_->setPlaceholderText(QStringLiteral("Nome"));
        // textEdited is sent for typing but not for setText, which is why refresh can set the name
        // without blocking signals.
        connect(name_, &QLineEdit::textEdited, this, [channel](const QString &t) { bind::field(channel, &AudioChannel::name).write(t); });
        rows->addWidget(name_);
    }
    auto *pickerRow = new QHBoxLayout;
    pickerRow->addWidget(new QLabel(QStringLiteral("Entrada")));
    // A device's long name is cut with "…" and told whole in the tooltip.
    picker_ = new NamePicker(16);
    connect(picker_, &QComboBox::activated, this, [this, channel](int index) {
        bind::field(channel, &AudioChannel::deviceID).write(picker_->itemData(index).toString());
    });
    pickerRow->addWidget(picker_, 1);
    rows->addLayout(pickerRow);

    auto *stepRow = new QHBoxLayout;
    stepperTitle_ = new QLabel;
    stepper_ = new QSpinBox;
    stepper_->setMinimum(1);
    connect(stepper_, &QSpinBox::valueChanged, this, [channel](int v) {
        bind::field(channel, &AudioChannel::firstChannel).write(v);
    });
    stepRow->addWidget(stepperTitle_, 1);
    stepRow->addWidget(stepper_);
    rows->addLayout(stepRow);

    stereo_ = new QCheckBox;
    connect(stereo_, &QCheckBox::toggled, this, [channel](bool on) { bind::field(channel, &AudioChannel::stereo).write(on); });
    rows->addWidget(stereo_);

    auto *delayRow = new QWidget;
    delayRow->setToolTip(QStringLiteral("Atrasa o som deste canal para ficar junto com o vídeo (ex.: mesa de som "
                                        "adiantada em relação à câmera)"));
    auto *delayLayout = new QHBoxLayout(delayRow);
    delayLayout->setContentsMargins(0, 0, 0, 0);
    delayLayout->addWidget(new QLabel(QStringLiteral("Atraso")));
    delay_ = new QSlider(Qt::Horizontal);
    // The range spans 0 to 500 ms; position 24 is stored as 120.
    delay_->setRange(0, 100); // 5 ms steps
    connect(delay_, &QSlider::valueChanged, this, [channel](int v) {
        bind::field(channel, &AudioChannel::delayMs).write(v * 5.0);
    });
    delayLayout->addWidget(delay_, 1);
    delayText_ = new QLabel;
    delayText_->setFont(view::captionFont());
    delayText_->setFixedWidth(52);
    delayText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    delayLayout->addWidget(delayText_);
    rows->addWidget(delayRow);

    auto *remove = new QPushButton(QStringLiteral("Remover canal"));
    remove->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(remove, &QPushButton::clicked, this, [this] {
        // Runs before the removal, so that the host can close first. In ChannelStrip it closes the
        // popup holding this form; the deletion that follows a close is deferred, so id_ is still
        // there for the next call.
        if (onRemove_)
            onRemove_();
        c_.removeAudioChannel(id_);
    });
    rows->addWidget(remove);

    connect(&c.stream().state(), &StreamState::changed, this, &ChannelInputForm::refresh);
    refresh();
}

void ChannelInputForm::refresh()
{
    const AudioChannel ch = channelBinding(c_.stream(), id_)();
    // Setting the same text again would move the cursor to the end while the user types in the
    // middle of the name. The field is null when the form was made without a name.
    if (name_ && name_->text() != ch.name)
        name_->setText(ch.name);

    const QSignalBlocker blockPicker(picker_);
    picker_->clear();
    for (const auto &[title, value] : inputEntries(c_, id_))
        picker_->addItem(title, value);
    // findData gives -1 for an id with no entry, which leaves the picker with nothing selected.
    picker_->setCurrentIndex(picker_->findData(ch.deviceID));

    const int count = channelCount(c_, ch.deviceID);
    const QSignalBlocker blockStepper(stepper_);
    // The limit is at least 64 even for a smaller device, so a stored first channel of 33 stays
    // visible while the input reports 2; the title then reads "33 de 2". Signals are blocked
    // already, since lowering the maximum can change the value by itself.
    stepper_->setMaximum(std::max(count, 64));
    stepper_->setValue(int(std::clamp<qint64>(ch.firstChannel, 1, std::max(count, 64))));
    stepperTitle_->setText(QStringLiteral("Canal inicial: %1 de %2").arg(ch.firstChannel).arg(count));

    const QSignalBlocker blockStereo(stereo_);
    stereo_->setChecked(ch.stereo);
    stereo_->setText(QStringLiteral("Estéreo (canal %1 e o seguinte)").arg(ch.firstChannel));

    const QSignalBlocker blockDelay(delay_);
    // A delay between steps is shown at the nearest one: 122 ms gives lround(24.4), position 24.
    // The text keeps the stored 122, and nothing is written back.
    if (!delay_->isSliderDown())
        delay_->setValue(int(std::lround(ch.delayMs / 5)));
    delayText_->setText(QStringLiteral("%1 ms").arg(qint64(std::trunc(ch.delayMs))));
}

} // namespace tvx
