/*
 * Builds the SDI output panel and ties it to the controller in a loop. A user's choice goes
 * straight to the SDI state or to a controller action, and the state's changed signal runs
 * refresh(), which rewrites the widgets from that state. The handlers listen to activated and
 * clicked, which Qt does not send for changes made by code, so refresh() cannot set them off. What
 * the panel shows should therefore be changed in the state, not in a widget.
 */
#include "devices/views/BlackmagicOutputView.h"
#include "widgets/Symbols.h"

#include "controller/OutputsController.h"
#include "devices/views/FocusWheel.h"
#include "widgets/ViewStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace tvx {

namespace {

// Fills a picker with "—" and the options, and selects the one whose value
// is `current` ("—" when none is).
void fillPicker(QComboBox *picker, const std::vector<std::pair<QString, QVariant>> &options, const QVariant &current)
{
    // Clearing and refilling moves the current index, and the blocker keeps those steps from being
    // signalled as choices.
    const QSignalBlocker quiet(picker);
    picker->clear();
    // This row carries no value, so its itemData is invalid and the handlers read it as no choice.
    picker->addItem(QStringLiteral("—"));
    for (const auto &[text, value] : options)
        picker->addItem(text, value);
    // findData gives -1 for a value not listed, which becomes row 0: a stored index 2 with only
    // devices 0 and 1 present shows "—", and the stored value is left alone.
    const int index = current.isValid() ? picker->findData(current) : 0;
    picker->setCurrentIndex(std::max(0, index));
}

} // namespace

BlackmagicOutputView::BlackmagicOutputView(OutputsController &controller, QWidget *parent)
    : QWidget(parent), c_(controller)
{
    // The widgets are made without a parent; they get one when their layouts join the column
    // installed on this panel.
    device_ = new QComboBox;
    format_ = new QComboBox;
    key_ = new QComboBox;
    for (QComboBox *picker : {device_, format_, key_})
        FocusWheel::apply(picker);
    // The row order is part of the logic: a row number picks the key mode from allCases, and
    // refresh() turns the mode back into a row by casting it. A new mode needs its row at the same
    // position.
    key_->addItems({QStringLiteral("Externo — Fill (SDI A) + Key (SDI B)"), QStringLiteral("Interno — sobre a entrada SDI"),
                    QStringLiteral("Só Fill (sem keyer)")});
    premultiplied_ = new QCheckBox(QStringLiteral("Fill pré-multiplicado (recomendado)"));
    premultiplied_->setToolTip(QStringLiteral(
        "Ligado: ative 'Pre Multiplied Key' no switcher. Desligado: Fill em alfa direto (straight)."));
    main_ = new QPushButton;
    main_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    main_->setMinimumHeight(34);
    refresh_ = new QPushButton(QStringLiteral("Atualizar"));
    status_ = new QLabel;
    status_->setWordWrap(true);
    status_->setFont(view::calloutFont());
    view::setSecondary(status_);
    counters_ = new QLabel;
    QFont digits = view::captionFont();
    digits.setStyleHint(QFont::Monospace);
    counters_->setFont(digits);
    keying_ = new QLabel;
    keying_->setFont(view::captionFont());
    view::setSecondary(keying_);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Dispositivo"), device_);
    form->addRow(QStringLiteral("Formato"), format_);
    form->addRow(QStringLiteral("Key"), key_);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(main_, 1);
    buttons->addWidget(refresh_);
    auto *column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(premultiplied_);
    column->addLayout(buttons);
    column->addWidget(status_);
    column->addWidget(counters_);
    column->addWidget(keying_);

    // The item's value is stored, not its row, since row 0 is "—" and the first device sits in row
    // 1.
    connect(device_, &QComboBox::activated, this, [this](int i) {
        const QVariant v = device_->itemData(i);
        c_.sdi().setDeviceIndex(v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt);
    });
    connect(format_, &QComboBox::activated, this, [this](int i) {
        const QVariant v = format_->itemData(i);
        c_.sdi().setModeID(v.isValid() ? std::optional<quint32>(v.toUInt()) : std::nullopt);
    });
    connect(key_, &QComboBox::activated, this, [this](int i) { c_.sdi().setKeyMode(allCases<KeyMode>()[size_t(i)]); });
    connect(premultiplied_, &QCheckBox::clicked, this, [this](bool on) { c_.sdi().setPremultiplied(on); });
    connect(main_, &QPushButton::clicked, this, [this] { c_.toggleOutput(); });
    connect(refresh_, &QPushButton::clicked, this, [this] { c_.refreshDevices(); });
    connect(&c_.sdi(), &SdiState::changed, this, &BlackmagicOutputView::refresh);
    // No signal has arrived yet, so the first fill is done by hand.
    refresh();
}

void BlackmagicOutputView::refresh()
{
    const bool running = c_.sdi().running();
    std::vector<std::pair<QString, QVariant>> devices;
    for (const VideoDevice &d : c_.sdi().devices())
        devices.emplace_back(d.name, d.index);
    fillPicker(device_, devices, c_.sdi().deviceIndex() ? QVariant(*c_.sdi().deviceIndex()) : QVariant());
    // Null when no device is selected; the format picker then offers only "—" and the keying line
    // is hidden.
    const VideoDevice *selected = c_.selectedDevice();
    std::vector<std::pair<QString, QVariant>> modes;
    if (selected)
        for (const VideoMode &m : selected->modes)
            modes.emplace_back(m.name, m.id);
    fillPicker(format_, modes, c_.sdi().modeID() ? QVariant(*c_.sdi().modeID()) : QVariant());
    {
        const QSignalBlocker quiet(key_);
        key_->setCurrentIndex(int(c_.sdi().keyMode()));
    }
    premultiplied_->setChecked(c_.sdi().premultiplied());
    // Device, format, key mode and list refresh are locked while the output runs. The
    // premultiplied box and the main button stay usable, the latter because it is also the stop
    // button.
    for (QWidget *w : std::initializer_list<QWidget *>{device_, format_, key_, refresh_})
        w->setEnabled(!running);

    main_->setText(running ? QStringLiteral("Parar saída") : QStringLiteral("Iniciar saída"));
    main_->setIcon(symbol(running ? QStringLiteral("stop.circle.fill") : QStringLiteral("dot.radiowaves.left.and.right"), Qt::white));
    main_->setStyleSheet(running ? QStringLiteral("QPushButton { background: #d0302c; color: white; border-radius: 6px; padding: 6px 12px; }")
                                 : QStringLiteral("QPushButton { background: #0a64d8; color: white; border-radius: 6px; padding: 6px 12px; }"));
    status_->setText(c_.sdi().status());

    counters_->setVisible(running);
    counters_->setText(QStringLiteral("Buffer: %1 quadros · Atrasados: %2 · Perdidos: %3")
                           .arg(c_.sdi().bufferedFrames())
                           .arg(c_.sdi().lateFrames())
                           .arg(c_.sdi().droppedFrames()));
    // One late or dropped frame is enough to turn the line orange, and it stays so until both
    // counts are back at zero.
    const bool trouble = c_.sdi().lateFrames() > 0 || c_.sdi().droppedFrames() > 0;
    counters_->setProperty("trouble", trouble);
    if (trouble) {
        QPalette orange = counters_->palette();
        orange.setColor(QPalette::WindowText, QColor(255, 149, 0));
        counters_->setPalette(orange);
    } else {
        // An empty palette drops the orange set earlier, so that the secondary style starts from
        // the inherited colours.
        counters_->setPalette(QPalette());
        view::setSecondary(counters_);
    }

    keying_->setVisible(selected != nullptr);
    if (selected)
        keying_->setText(QStringLiteral("Key externo: %1 · Key interno: %2")
                             .arg(selected->externalKey ? QStringLiteral("sim") : QStringLiteral("não"),
                                  selected->internalKey ? QStringLiteral("sim") : QStringLiteral("não")));
}

} // namespace tvx
