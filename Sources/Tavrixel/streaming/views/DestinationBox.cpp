/*
 * Builds the editor for one destination and keeps it in step with the controller's state. The box
 * holds the id and no copy of the destination: edits go straight to the settings or the
 * controller, and refresh() reads everything back into the widgets. Edits are taken from signals
 * that Qt sends for user input alone, so filling the widgets in refresh() does not write back.
 * Whether the key is readable is held by the tab, not here.
 */
#include "streaming/views/DestinationBox.h"

#include "controller/StreamController.h"
#include "core/TextRoom.h"
#include "widgets/Binding.h"
#include "widgets/ElidedLineEdit.h"
#include "widgets/NamePicker.h"
#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"
#include "widgets/WheelGuard.h"
#include "streaming/views/DestinationsTab.h"
#include "streaming/views/StreamTabSupport.h"

#include <QCheckBox>
#include <QColor>
#include <algorithm>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvx {

namespace {

// One field of the destination with that id, looked up at every read and write.
template <class Field>
Binding<Field> destinationField(StreamController &c, QUuid id, Field StreamDestination::*member, Field fallback)
{
    // The controller is captured by reference and has to outlive the binding; id, member and
    // fallback are copied. A read without a matching destination gives the fallback.
    return {[&c, id, member, fallback] {
                for (const StreamDestination &d : c.state().settings().destinations)
                    if (d.id == id)
                        return d.*member;
                return fallback;
            },
            [&c, id, member](const Field &v) {
                // Changes one field in a fresh copy of the settings and stores the whole copy, so
                // edits made elsewhere since the last read are kept. Without a matching id nothing
                // is stored.
                StreamSettings s = c.state().settings();
                for (StreamDestination &d : s.destinations) {
                    if (d.id == id) {
                        d.*member = v;
                        c.state().setSettings(s);
                        return;
                    }
                }
            }};
}

// Cut with "…" while not typed in, as the inspector's column is narrow.
QLineEdit *boundLine(Binding<QString> value, const QString &placeholder, int room, QWidget *parent)
{
    auto *edit = new ElidedLineEdit(parent);
    edit->setRoom(room);
    edit->setPlaceholderText(placeholder);
    // textEdited is sent for typing and not for setText(), which keeps refresh() from writing the
    // shown text back into the settings.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [value](const QString &text) { value.write(text); });
    return edit;
}

// Shows text from the state in either kind of field. The plain one, used for the key, is set only
// on a difference, because setText() moves the cursor to the end and would disturb typing in the
// middle.
void showText(QLineEdit *edit, const QString &text)
{
    if (auto *cut = qobject_cast<ElidedLineEdit *>(edit))
        cut->follow(text);
    else if (edit->text() != text)
        edit->setText(text);
}

const QColor errorRed(220, 38, 38);

// The server's and the key's titles, one width so their fields line up; a
// desktop's larger text widens both rather than cut one.
QLabel *fixedLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // 60 pixels is the least width; a title measuring 70 gives 72 on both labels, as each call
    // measures both titles.
    int widest = 60;
    for (const QString &title : {QStringLiteral("Servidor"), QStringLiteral("Chave")})
        widest = std::max(widest, label->fontMetrics().boundingRect(title).width() + 2);
    label->setFixedWidth(widest);
    return label;
}

} // namespace

DestinationBox::DestinationBox(StreamController &c, DestinationsTab &tab, QUuid id, QWidget *parent)
    : QGroupBox(parent), c_(c), tab_(tab), id_(id)
{
    setObjectName(id.toString(QUuid::WithoutBraces));
    auto *rows = new QVBoxLayout(this);
    rows->setSpacing(8);
    rows->setContentsMargins(4, 4, 4, 4);

    auto *top = new QHBoxLayout;
    enabled_ = new QCheckBox(this);
    enabled_->setToolTip(QStringLiteral("Transmitir para este destino"));
    // clicked is sent for the user's click and not for setChecked(). The refresh afterwards shows
    // what the controller made of the request, which may differ from the click.
    connect(enabled_, &QCheckBox::clicked, this, [this](bool on) {
        c_.setDestinationEnabled(id_, on);
        refresh();
    });
    name_ = boundLine(destinationField(c, id, &StreamDestination::name, QString()), QStringLiteral("Nome"),
                      TextRoom::name, this);
    remove_ = new QToolButton(this);
    remove_->setAutoRaise(true);
    remove_->setIcon(symbol(QStringLiteral("trash")));
    remove_->setToolTip(QStringLiteral("Apagar destino"));
    connect(remove_, &QToolButton::clicked, this, [this] { c_.removeDestination(id_); });
    top->addWidget(enabled_);
    top->addWidget(name_, 1);
    top->addWidget(remove_);
    rows->addLayout(top);

    auto *pickers = new QHBoxLayout;
    // Beside the format, a long platform name is cut with "…" rather than widen the panel.
    platform_ = new NamePicker(8, this);
    WheelGuard::guard(platform_);
    // The enum value travels as item data, so the handlers and refresh() do not depend on the
    // order of the entries.
    for (const auto &[p, raw] : streamPlatformNames())
        platform_->addItem(DestinationsTab::platformLabel(p), int(p));
    // activated is sent for the user's choice alone, so setCurrentIndex() in refresh() does not
    // change the platform again.
    connect(platform_, &QComboBox::activated, this, [this](int i) {
        DestinationsTab::changePlatform(c_, id_, StreamPlatform(platform_->itemData(i).toInt()));
    });
    format_ = new QComboBox(this);
    WheelGuard::guard(format_);
    format_->addItem(QStringLiteral("Horizontal 16:9"), int(StreamFormat::horizontal));
    format_->addItem(QStringLiteral("Vertical 9:16"), int(StreamFormat::vertical));
    connect(format_, &QComboBox::activated, this, [this](int i) {
        // The binding is made for this one write; its fallback plays no part, as that serves
        // reads.
        destinationField(c_, id_, &StreamDestination::format, StreamFormat::horizontal)
            .write(StreamFormat(format_->itemData(i).toInt()));
    });
    pickers->addWidget(platform_, 1);
    pickers->addWidget(format_, 1);
    rows->addLayout(pickers);

    auto *server = new QHBoxLayout;
    url_ = boundLine(destinationField(c, id, &StreamDestination::url, QString()),
                     QStringLiteral("rtmp://… ou rtmps://…"), TextRoom::line, this);
    server->addWidget(fixedLabel(QStringLiteral("Servidor"), this));
    server->addWidget(url_, 1);
    rows->addLayout(server);

    // The key goes to the key file only, at every keystroke.
    auto *keyRow = new QHBoxLayout;
    key_ = new QLineEdit(this);
    key_->setPlaceholderText(QStringLiteral("chave de transmissão"));
    connect(key_, &QLineEdit::textEdited, this, [this](const QString &text) { c_.setStreamKey(id_, text); });
    reveal_ = new QToolButton(this);
    reveal_->setAutoRaise(true);
    // The tab keeps the revealed state by id; refresh() then reads it for the echo mode, the icon
    // and the tooltip.
    connect(reveal_, &QToolButton::clicked, this, [this] {
        tab_.toggleReveal(id_);
        refresh();
    });
    keyRow->addWidget(fixedLabel(QStringLiteral("Chave"), this));
    keyRow->addWidget(key_, 1);
    keyRow->addWidget(reveal_);
    rows->addLayout(keyRow);

    help_ = streamtab::help({}, this);
    rows->addWidget(help_);
    status_ = new QLabel(this);
    status_->setFont(view::captionFont());
    status_->setWordWrap(true);
    rows->addWidget(status_);
    refresh();
}

void DestinationBox::refresh()
{
    // Stands in for a destination no longer in the settings: unchecked and with default fields, so
    // the code below needs no separate case.
    StreamDestination d;
    d.id = id_;
    d.enabled = false;
    const auto &all = c_.state().settings().destinations;
    if (auto it = std::find_if(all.begin(), all.end(), [this](const auto &x) { return x.id == id_; }); it != all.end())
        d = *it;

    {
        const QSignalBlocker block(enabled_);
        enabled_->setChecked(d.enabled);
    }
    showText(name_, d.name);
    showText(url_, d.url);
    // findData() gives -1 for a value not in the list, which leaves the picker without a
    // selection.
    platform_->setCurrentIndex(platform_->findData(int(d.platform)));
    format_->setCurrentIndex(format_->findData(int(d.format)));

    const bool plain = tab_.revealed(id_);
    key_->setEchoMode(plain ? QLineEdit::Normal : QLineEdit::Password);
    showText(key_, c_.streamKey(id_));
    reveal_->setIcon(symbol(plain ? QStringLiteral("eye.slash") : QStringLiteral("eye")));
    reveal_->setToolTip(plain ? QStringLiteral("Esconder a chave") : QStringLiteral("Mostrar a chave"));

    help_->setText(DestinationsTab::platformHelp(d.platform));

    const QString status = c_.state().destStatus().value(id_);
    // A hidden label takes no room in the layout, so a box without a status is shorter.
    status_->setVisible(!status.isEmpty());
    status_->setText(status);
    // Starts again from the box's own palette, so the red of an earlier error does not linger once
    // the state has changed.
    status_->setPalette(palette());
    if (c_.state().destState().value(id_, DestLight::idle) == DestLight::error) {
        QPalette p = status_->palette();
        p.setColor(QPalette::WindowText, errorRed);
        status_->setPalette(p);
    } else {
        view::setSecondary(status_);
    }
}

} // namespace tvx
