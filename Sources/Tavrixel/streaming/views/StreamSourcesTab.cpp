/*
 * Edits the list of video sources and the settings tied to it, and keeps no copy of them. Each
 * StreamState::changed runs refresh, which updates the add menu, the source rows, the NDI box and
 * the graphics box from the current settings; edits go back as a write to one field, a whole
 * settings copy or a controller call. Rows are keyed by source id and reused, so a name being
 * typed is not replaced under the cursor. The constructor has to create the menu and both boxes
 * before its first refresh, which uses them without null checks.
 */
#include "streaming/views/StreamSourcesTab.h"

#include "audio/views/ChannelBinding.h"
#include "controller/ChurchState.h"
#include "controller/StreamController.h"
#include "core/TextRoom.h"
#include "widgets/ElidedLabel.h"
#include "widgets/ElidedLineEdit.h"
#include "widgets/NamePicker.h"
#include "widgets/SectionTitle.h"
#include "widgets/ShownText.h"
#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"
#include "widgets/WheelGuard.h"
#include "widgets/WrappingCheckBox.h"
#include "streaming/views/StreamTabSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvx {

namespace {

const QString &ndiVendorAddress = *new QString(QStringLiteral("ndi.video/tools"));

// One source, found by id at every read; once it is gone its name reads
// empty and edits do nothing.
class SourceRow final : public QWidget {
public:
    SourceRow(StreamController &c, QUuid id, QWidget *parent) : QWidget(parent), c_(c), id_(id)
    {
        setObjectName(id.toString(QUuid::WithoutBraces));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        icon_ = new QLabel(this);
        icon_->setFixedWidth(22);
        icon_->setAlignment(Qt::AlignCenter);
        name_ = new ElidedLineEdit(this);
        name_->setRoom(TextRoom::name);
        name_->setPlaceholderText(QStringLiteral("Nome"));
        // textEdited reports typing only, not text set by code, so refresh does not set off a
        // rename.
        connect(name_, &QLineEdit::textEdited, this, [this](const QString &text) { rename(text); });
        detail_ = new QLabel(this);
        detail_->setObjectName(QStringLiteral("detalhe"));
        detail_->setFont(view::captionFont());
        view::setSecondary(detail_);
        detail_->setFixedWidth(150);
        auto *remove = new QToolButton(this);
        remove->setAutoRaise(true);
        remove->setIcon(symbol(QStringLiteral("trash")));
        remove->setToolTip(QStringLiteral("Apagar fonte"));
        connect(remove, &QToolButton::clicked, this, [this] { c_.removeVideoSource(id_); });
        row->addWidget(icon_);
        row->addWidget(name_, 1);
        row->addWidget(detail_);
        row->addWidget(remove);
        refresh();
    }

    void refresh()
    {
        const VideoSource *source = find(c_.state().settings());
        if (!source)
            return;
        name_->follow(source->name);
        icon_->setPixmap(symbol(StreamSourcesTab::kindSymbol(*source)).pixmap(18, 18));
        const QString detail = StreamSourcesTab::detail(c_, *source);
        detail_->setText(shown::elided(detail_->fontMetrics(), detail, detail_->width()));
        detail_->setToolTip(shown::head(detail, ElidedLabel::tooltipRoom));
    }

private:
    // Returns a pointer into s, or null when no source has this id, so s must stay alive and
    // unchanged while the result is used. With repeated ids the first entry wins, as it does in
    // rename.
    const VideoSource *find(const StreamSettings &s) const
    {
        for (const VideoSource &v : s.sources)
            if (v.id == id_)
                return &v;
        return nullptr;
    }
    // Works on a copy of the settings and passes it back whole, once, at the first match; if the
    // id is not found, setSettings is not called and nothing changes.
    void rename(const QString &text)
    {
        StreamSettings s = c_.state().settings();
        for (VideoSource &v : s.sources) {
            if (v.id == id_) {
                v.name = text;
                c_.state().setSettings(s);
                return;
            }
        }
    }

    StreamController &c_;
    QUuid id_;
    QLabel *icon_ = nullptr;
    ElidedLineEdit *name_ = nullptr;
    QLabel *detail_ = nullptr;
};

} // namespace

// Shared with the tiles of the live tab, so a source has the same icon in both. The switch has no
// default, which lets a compiler warn about a kind without a case; the empty string is for values
// outside the enum.
QString StreamSourcesTab::kindSymbol(const VideoSource &source)
{
    switch (source.kind) {
    case VideoSourceKind::capture: return QStringLiteral("video");
    case VideoSourceKind::decklink: return QStringLiteral("cable.connector");
    case VideoSourceKind::ndi: return QStringLiteral("network");
    case VideoSourceKind::black: return QStringLiteral("square.stack.3d.up");
    }
    return {};
}

// Only a capture source is checked against the devices present: its id is looked up to get the
// name, and a missing device reads "Desconectado". The other kinds are described from the source
// alone, so deviceID "CAM 1" of kind ndi reads "NDI: CAM 1" whether or not it is on the network
// now.
QString StreamSourcesTab::detail(const StreamController &c, const VideoSource &source)
{
    switch (source.kind) {
    case VideoSourceKind::capture:
        for (const CaptureDeviceInfo &d : c.state().videoDevices())
            if (d.id == source.deviceID)
                return d.name;
        return QStringLiteral("Desconectado");
    case VideoSourceKind::decklink: return QStringLiteral("Blackmagic: ") + source.deviceID;
    case VideoSourceKind::ndi: return QStringLiteral("NDI: ") + source.deviceID;
    case VideoSourceKind::black: return QStringLiteral("Preto + grafismos");
    }
    return {};
}

StreamSourcesTab::StreamSourcesTab(StreamController &c, const ChurchState &church, QWidget *parent)
    : QWidget(parent), c_(c), church_(church)
{
    QVBoxLayout *col = streamtab::column(this);
    auto *heading = new QHBoxLayout;
    heading->addWidget(new SectionTitle(QStringLiteral("Fontes de vídeo"), this));
    heading->addStretch();
    add_ = new QToolButton(this);
    add_->setText(QStringLiteral("Adicionar fonte"));
    add_->setIcon(symbol(QStringLiteral("plus")));
    add_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    add_->setPopupMode(QToolButton::InstantPopup);
    menu_ = new QMenu(add_);
    add_->setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &StreamSourcesTab::buildMenu);
    again_ = new QToolButton(this);
    again_->setIcon(symbol(QStringLiteral("arrow.clockwise")));
    again_->setToolTip(QStringLiteral("Procurar câmeras e placas de novo"));
    connect(again_, &QToolButton::clicked, &c, &StreamController::refreshCaptureDevices);
    heading->addWidget(add_);
    heading->addWidget(again_);
    col->addLayout(heading);

    list_ = new QVBoxLayout;
    list_->setContentsMargins(0, 0, 0, 0);
    col->addLayout(list_);
    buildNdiBox(col);
    buildGraphicsBox(col);
    col->addWidget(streamtab::help(
        QStringLiteral("A ATEM Mini aparece como câmera USB (\"Blackmagic Design\"). Na UltraStudio, a captura usa a "
                       "entrada SDI/HDMI; se ela já estiver mandando Fill + Key pela saída, confira no Desktop Video "
                       "Setup se o aparelho permite capturar e reproduzir ao mesmo tempo."),
        this));

    connect(&c.state(), &StreamState::changed, this, &StreamSourcesTab::refresh);
    // church_ is read only for the warning in refreshNdi, so the rows and the menu need no update
    // here.
    connect(&church, &ChurchState::changed, this, &StreamSourcesTab::refreshNdi);
    refresh();
}

QWidget *StreamSourcesTab::row(const QUuid &id) const
{
    const auto it = rows_.find(id);
    return it == rows_.end() ? nullptr : it->second;
}

void StreamSourcesTab::refresh()
{
    // An open menu is left alone; it is built again when it opens next.
    if (!menu_->isVisible())
        buildMenu();
    refreshRows();
    refreshNdi();
    const QSignalBlocker block(burn_);
    burn_->setChecked(c_.state().settings().burnGraphics);
}

// Builds the menu from nothing out of the device lists in the state. The camera and Blackmagic
// sections appear only when they have entries; the NDI section is there in any case, with a
// disabled line when NDI is not available or no source has been seen.
void StreamSourcesTab::buildMenu()
{
    menu_->clear();
    auto devices = [this](const QString &section, const std::vector<CaptureDeviceInfo> &list) {
        menu_->addSection(section);
        // The device is copied into the action, so the entry still works if the list in the state
        // is replaced while the menu is open.
        for (const CaptureDeviceInfo &d : list)
            menu_->addAction(d.name, this, [this, d] { c_.addVideoSource(d); });
    };
    if (!c_.state().videoDevices().empty())
        devices(QStringLiteral("Câmeras e USB"), c_.state().videoDevices());
    if (!c_.state().deckLinkInputs().empty())
        devices(QStringLiteral("Blackmagic (SDI/HDMI)"), c_.state().deckLinkInputs());
    QString note;
    // Availability is tested first, since without NDI an empty list says nothing about the
    // network.
    if (!c_.state().ndiAvailable())
        note = QStringLiteral("NDI não instalado neste computador (instale o NDI Tools)");
    else if (c_.state().ndiSources().empty())
        note = QStringLiteral("Nenhuma fonte NDI na rede ainda");
    menu_->addSection(QStringLiteral("NDI (rede)"));
    if (!note.isEmpty())
        menu_->addAction(note)->setEnabled(false);
    for (const CaptureDeviceInfo &d : c_.state().ndiSources())
        menu_->addAction(d.name, this, [this, d] { c_.addVideoSource(d); });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Só grafismo (fundo preto)"), this, [this] { c_.addVideoSource(std::nullopt); });
}

// Matches rows to sources by id and moves only those out of place. With rows A, B, C and sources
// C, A, B, row C is taken from index 2 to 0, after which A and B already stand at 1 and 2. What
// remains in rows_ at the end belongs to removed sources.
void StreamSourcesTab::refreshRows()
{
    std::map<QUuid, QWidget *> next;
    int at = 0;
    for (const VideoSource &v : c_.state().settings().sources) {
        if (next.count(v.id))
            continue;
        QWidget *w = nullptr;
        if (auto it = rows_.find(v.id); it != rows_.end()) {
            w = it->second;
            rows_.erase(it);
            static_cast<SourceRow *>(w)->refresh();
        } else {
            w = new SourceRow(c_, v.id, this);
        }
        // A new row is not in the layout yet, so indexOf gives -1 and the same branch inserts it;
        // removeWidget then has nothing to take out.
        if (list_->indexOf(w) != at) {
            list_->removeWidget(w);
            list_->insertWidget(at, w);
        }
        ++at;
        next[v.id] = w;
    }
    // Hidden at once, since the deletion itself waits for the event loop and the row would stay on
    // screen until then.
    for (auto &[id, w] : rows_) {
        w->hide();
        w->deleteLater();
    }
    rows_ = std::move(next);
}

void StreamSourcesTab::buildNdiBox(QVBoxLayout *col)
{
    auto *box = new QGroupBox(QStringLiteral("NDI (rede)"), this);
    auto *rows = new QVBoxLayout(box);
    rows->setSpacing(6);
    rows->setContentsMargins(4, 4, 4, 4);

    auto *find = new QHBoxLayout;
    ips_ = new QLineEdit(box);
    ips_->setPlaceholderText(QStringLiteral("IP do computador do Holyrics (opcional)"));
    connect(ips_, &QLineEdit::textEdited, this,
            [this](const QString &text) { streamField(c_, &StreamSettings::ndiExtraIPs).write(text); });
    search_ = new QPushButton(QStringLiteral("Procurar"), box);
    connect(search_, &QPushButton::clicked, &c_, &StreamController::refreshNDISources);
    find->addWidget(ips_, 1);
    find->addWidget(search_);
    rows->addLayout(find);

    // The question above its answer: side by side they are wider than the inspector.
    auto *pick = new QVBoxLayout;
    auto *question = new QLabel(QStringLiteral("Quando o Holyrics tocar um vídeo, pôr no ar"), box);
    question->setWordWrap(true);
    pick->addWidget(question);
    holyrics_ = new NamePicker(12, box);
    WheelGuard::guard(holyrics_);
    // activated comes from the user's choice, not from setCurrentIndex in refreshNdi. The first
    // entry carries no data and is stored as no source; the others carry the id as text, which is
    // parsed back into a QUuid.
    connect(holyrics_, &QComboBox::activated, this, [this](int i) {
        const QVariant v = holyrics_->itemData(i);
        streamField(c_, &StreamSettings::holyricsVideoSourceID)
            .write(v.isNull() ? std::nullopt : std::optional(QUuid(v.toString())));
    });
    pick->addWidget(holyrics_);
    rows->addLayout(pick);
    warning_ = streamtab::warning(
        QStringLiteral("Conecte o Holyrics na aba Igreja (API) para a troca automática funcionar."), box);
    rows->addWidget(warning_);
    ndiHelp_ = streamtab::help({}, box);
    rows->addWidget(ndiHelp_);
    col->addWidget(box);
}

void StreamSourcesTab::refreshNdi()
{
    const StreamSettings &s = c_.state().settings();
    // setText moves the cursor to the end, so it is skipped when the field already holds the
    // stored text, as after the user's own typing.
    if (ips_->text() != s.ndiExtraIPs)
        ips_->setText(s.ndiExtraIPs);

    // Clearing and filling the box changes its current index, and without the block those changes
    // would be signalled.
    const QSignalBlocker block(holyrics_);
    // Rebuilt only when the sources changed, so an open pop-up stays put.
    QStringList items{QStringLiteral("Desligado")};
    // Name and id together form the key, so a rename or a new order also counts as a change.
    for (const VideoSource &v : s.sources)
        items << v.name + QLatin1Char('\n') + v.id.toString();
    // The same keys read back from the box, where entry 0 has no id. On the first run the box is
    // empty, so the two lists differ and it gets filled.
    QStringList shown;
    for (int i = 0; i < holyrics_->count(); ++i)
        shown << (i == 0 ? holyrics_->itemText(0)
                         : holyrics_->itemText(i) + QLatin1Char('\n') + holyrics_->itemData(i).toString());
    if (items != shown) {
        holyrics_->clear();
        holyrics_->addItem(QStringLiteral("Desligado"), QVariant());
        for (const VideoSource &v : s.sources)
            holyrics_->addItem(v.name, v.id.toString());
    }
    // A chosen source that was removed selects nothing, and still counts as chosen.
    holyrics_->setCurrentIndex(s.holyricsVideoSourceID ? holyrics_->findData(s.holyricsVideoSourceID->toString()) : 0);
    warning_->setVisible(s.holyricsVideoSourceID && !church_.holyricsRunning());

    // Ends the function early, so whatever has to be updated with or without NDI must stand above
    // this point.
    if (!c_.state().ndiAvailable()) {
        ndiHelp_->setText(QStringLiteral("Para receber NDI, instale o NDI Tools (gratuito, ") + ndiVendorAddress
                          + QStringLiteral(") neste computador e reabra o Tavrixel."));
        return;
    }
    QStringList seen;
    for (const CaptureDeviceInfo &d : c_.state().ndiSources())
        seen << d.name;
    ndiHelp_->setText(
        QStringLiteral("Fontes vistas agora: ") + (seen.isEmpty() ? QStringLiteral("nenhuma") : seen.join(QStringLiteral(", ")))
        + QStringLiteral(". No Holyrics, ligue a saída NDI; ela aparece em \"Adicionar fonte\". Se não aparecer, "
                         "digite o IP daquele computador acima. Com a troca automática, o vídeo entra com fusão quando "
                         "o Holyrics começa a tocar e o programa volta para a fonte anterior quando termina. Também dá "
                         "para trocar na mão, como qualquer fonte (TAKE, Companion ou celular)."));
}

void StreamSourcesTab::buildGraphicsBox(QVBoxLayout *col)
{
    auto *box = new QGroupBox(QStringLiteral("Grafismos"), this);
    auto *rows = new QVBoxLayout(box);
    rows->setSpacing(6);
    rows->setContentsMargins(4, 4, 4, 4);
    burn_ = new WrappingCheckBox(QStringLiteral("Colocar os grafismos do Tavrixel por cima do vídeo da transmissão"), box);
    // clicked carries the state after the click, so the value can be written as it is.
    connect(burn_, &QCheckBox::clicked, this,
            [this](bool on) { streamField(c_, &StreamSettings::burnGraphics).write(on); });
    rows->addWidget(burn_);
    rows->addWidget(streamtab::help(
        QStringLiteral("Desligue se o vídeo já chega com os grafismos — por exemplo, quando o Tavrixel entra na ATEM "
                       "pelo HDMI (DSK) e você transmite o programa da ATEM pela USB. Assim eles não aparecem em "
                       "dobro."),
        box));
    col->addWidget(box);
}

} // namespace tvx
