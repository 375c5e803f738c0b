/*
 * Builds the remote control panel once, in the constructor, and from then on redraws it in
 * refresh(). The switch and the port are written to QSettings, and the switch, Enter in the port
 * field or the apply button restarts the control; the PIN goes to ControlState instead. The
 * changed signal of that state brings refresh(), which reads settings and state back into the
 * widgets. The address list is cached in shownAddresses_, taken at construction and at each show,
 * so a state change does not look the addresses up again.
 */
#include "remote/views/ControlSettingsView.h"

#include "controller/ControlController.h"
#include "remote/ControlCatalog+Addresses.h"
#include "remote/ControlServer.h"
#include "widgets/Symbols.h"
#include "widgets/Tally.h"
#include "widgets/ViewStyle.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace tvx {

namespace {

QLabel *caption(const QString &text, bool secondary = true)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setFont(view::captionFont());
    if (secondary)
        view::setSecondary(label);
    return label;
}

} // namespace

// The remainder keeps the last four decimal digits and the format pads them: 42 gives "0042",
// 123456 gives "3456".
QString ControlSettingsView::drawPin(quint32 number) { return QString::asprintf("%04u", number % 10000); }

ControlSettingsView::ControlSettingsView(ControlController &c, QWidget *parent) : QWidget(parent), c_(c)
{
    // Both hooks need a value before the constructor ends, because it calls addresses() itself. A
    // replacement assigned after construction is first asked for addresses at the next show.
    addresses = [] { return ControlCatalog::localAddresses(); };
    openBrowser = [](const QUrl &url) { QDesktopServices::openUrl(url); };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    enabled_ = new QCheckBox(QStringLiteral("Aceitar controle pela rede"));
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
        // Stored before the restart, so that the restart finds the new value.
        QSettings().setValue(QStringLiteral("control.enabled"), on);
        c_.restartControl();
    });
    column->addWidget(enabled_);

    auto *portRow = new QHBoxLayout;
    portRow->addWidget(new QLabel(QStringLiteral("Porta")));
    port_ = new QLineEdit;
    port_->setFixedWidth(80);
    port_->setPlaceholderText(QStringLiteral("8765"));
    // Each edit that parses as an integer is stored, with no range check here; an empty field or
    // letters leave the last stored port. Typing 9000 stores 9, 90 and 900 on the way, which is
    // why the restart waits for Enter or the button.
    connect(port_, &QLineEdit::textEdited, this, [](const QString &text) {
        bool ok = false;
        const int port = text.trimmed().toInt(&ok);
        if (ok)
            QSettings().setValue(QStringLiteral("control.port"), port);
    });
    connect(port_, &QLineEdit::returnPressed, &c_, &ControlController::restartControl);
    portRow->addWidget(port_);
    apply_ = new QPushButton(QStringLiteral("Aplicar"));
    connect(apply_, &QPushButton::clicked, &c_, &ControlController::restartControl);
    portRow->addWidget(apply_);
    portRow->addStretch(1);
    column->addLayout(portRow);

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    dot_ = new QWidget;
    dot_->setFixedSize(8, 8);
    statusRow->addWidget(dot_);
    status_ = caption({});
    statusRow->addWidget(status_, 1);
    column->addLayout(statusRow);

    auto *pinRow = new QHBoxLayout;
    pinRow->addWidget(new QLabel(QStringLiteral("PIN")));
    pin_ = new QLineEdit;
    pin_->setFixedWidth(90);
    pin_->setPlaceholderText(QStringLiteral("sem PIN"));
    // textEdited comes from the user's typing and not from setText, so refresh() can fill the
    // field without sending the PIN back to the state.
    connect(pin_, &QLineEdit::textEdited, &c_.state(), &ControlState::setPin);
    pinRow->addWidget(pin_);
    draw_ = new QPushButton(QStringLiteral("Gerar"));
    // The bound is exclusive: the draw gives 0 to 9999, which drawPin turns into "0000" to "9999".
    connect(draw_, &QPushButton::clicked, this,
            [this] { c_.state().setPin(drawPin(QRandomGenerator::system()->bounded(10000u))); });
    pinRow->addWidget(draw_);
    pinRow->addStretch(1);
    column->addLayout(pinRow);

    // Built without the secondary look, because refresh() chooses the look of this note by whether
    // a PIN is set.
    pinNote_ = caption({}, false);
    column->addWidget(pinNote_);

    auto *divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    // Companion has no module of ours: its generic HTTP one sends each action to an address.
    auto *companion = caption(QStringLiteral("No Companion, módulo <b>Generic: HTTP Requests</b>, com GET ou POST para "
                                             "http://<i>endereço</i>:<i>porta</i>/api/action/<i>ação</i> "
                                             "(ex.: …/api/action/lt_take):"),
                              false);
    companion->setTextFormat(Qt::RichText);
    column->addWidget(companion);
    lines_ = new QLabel;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(view::captionFont().pointSizeF());
    lines_->setFont(mono);
    lines_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(lines_);

    browser_ = new QPushButton(QStringLiteral("Abrir controle no navegador"));
    connect(browser_, &QPushButton::clicked, this, [this] {
        // The port is asked for at the click, so a restart on another port since the panel was
        // drawn is followed.
        openBrowser(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(reachablePort())));
    });
    column->addWidget(browser_, 0, Qt::AlignLeft);

    auto *note = caption(QStringLiteral(
        "Parar transmissão e gravação pelo controle pede dois toques em até 3 s (o botão pisca âmbar)."));
    note->setFont(view::caption2Font());
    column->addWidget(note);

    connect(&c_.state(), &ControlState::changed, this, &ControlSettingsView::refresh);
    shownAddresses_ = addresses();
    refresh();
}

int ControlSettingsView::reachablePort() const
{
    // The port of a listening server wins, since the stored one may have been edited with no
    // restart yet. Otherwise the stored port is brought into range: 80 gives 1024 and 70000 gives
    // 65535.
    if (const ControlServer *server = c_.controlServer(); server && server->listening())
        return server->port();
    return std::clamp(c_.controlPort(), 1024, 65535);
}

void ControlSettingsView::refresh()
{
    QSettings settings;
    {
        // setChecked emits toggled when the value differs, and that handler would write the
        // setting and restart the control. Blocked, a redraw only shows the state.
        const QSignalBlocker block(enabled_);
        enabled_->setChecked(c_.controlEnabled());
    }
    // A field with focus is left alone here and below, so a state change that arrives while the
    // operator types does not overwrite the text.
    if (!port_->hasFocus())
        port_->setText(QString::number(c_.controlPort()));
    if (!pin_->hasFocus())
        pin_->setText(settings.value(QStringLiteral("control.pin")).toString());

    // One flag colours the dot and, at the end, enables the browser button, so the two agree.
    const bool ok = c_.state().ok();
    dot_->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;")
                            .arg((ok ? Tally::ready() : Tally::off()).name()));
    status_->setText(c_.state().status());

    if (c_.controlPIN().isEmpty()) {
        pinNote_->setText(QStringLiteral("⚠ Sem PIN, qualquer pessoa na mesma rede (ex.: Wi-Fi da igreja) pode "
                                         "controlar o Tavrixel e até encerrar a transmissão."));
        pinNote_->setPalette(palette());
        pinNote_->setStyleSheet(QStringLiteral("color: %1;").arg(Tally::warning().name()));
    } else {
        pinNote_->setText(QStringLiteral("O navegador pede o PIN uma vez por aparelho. No Companion, envie o mesmo "
                                         "PIN no cabeçalho X-TVX-PIN ou acrescente ?pin=PIN ao endereço."));
        // The warning colour of the other branch stays in the label's style sheet until replaced,
        // so it is cleared before the secondary look is applied.
        pinNote_->setStyleSheet({});
        view::setSecondary(pinNote_);
    }

    QStringList lines{QStringLiteral("Mesmo computador: 127.0.0.1 · porta %1").arg(reachablePort())};
    for (const QString &address : shownAddresses_)
        lines << QStringLiteral("Outro micro: ") + address;
    lines_->setText(lines.join(u'\n'));
    browser_->setEnabled(ok);
}

void ControlSettingsView::showEvent(QShowEvent *event)
{
    // The machine may have joined another network while the panel was hidden, so the addresses are
    // taken anew before refresh() writes them out.
    shownAddresses_ = addresses();
    refresh();
    QWidget::showEvent(event);
}

} // namespace tvx
