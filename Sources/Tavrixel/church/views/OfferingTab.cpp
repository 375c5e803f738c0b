/*
 * Builds the form for the offering card and keeps it in step with the stored OfferingSettings. The
 * constructor and pixFields() create the widgets, most of them bound straight to one settings
 * field, and refreshTab() reads the settings back to decide which blocks, warnings, preview and
 * format page are shown. PixFieldProblems::of() tests the PIX fields separately so that a message
 * lands under the field that caused it, while the QR and the copyable code come from a single
 * payload built from the whole settings. An amount that cannot be parsed never reaches the
 * settings: the controller holds a refusal text, and no payload is shown while it stands.
 */
#include "church/views/OfferingTab.h"

#include "church/Pix.h"
#include "controller/ChurchController.h"
#include "graphics/views/LayerButton.h"
#include "widgets/ElidedLabel.h"
#include "widgets/LabeledSlider.h"
#include "widgets/PlacementSliders.h"
#include "widgets/ViewStyle.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <limits>

namespace tvx {

namespace {

// The longest name and city the code carries, and the description's room.
constexpr int nameRoom = 25;
constexpr int cityRoom = 15;
constexpr int descriptionRoom = 40;
// Given to Pix::plain() as the room when the uncut text is needed, so that its length can be
// measured against the real limit.
constexpr int unlimited = std::numeric_limits<int>::max();

// The kept text is filled in last on purpose: a percent sign followed by a digit in it is then not
// taken for another placeholder.
QString cutNotice(const QString &what, int room, const QString &kept)
{
    return QStringLiteral("%1 passa de %2 letras: o QR leva \"%3\".").arg(what).arg(room).arg(kept);
}

// The QR of the payload on a white plate, drawn without smoothing.
class QRPreview final : public QWidget {
public:
    // The fixed side of 104 is the 96 pixel QR plus the 4 pixel white margin that paintEvent()
    // leaves on each side; change the three numbers together.
    explicit QRPreview(QWidget *parent) : QWidget(parent) { setFixedSize(104, 104); }
    void setPayload(const QString &payload)
    {
        // refreshTab() calls this on every refresh, so an unchanged payload returns here without
        // encoding the QR again.
        if (payload == payload_)
            return;
        payload_ = payload;
        // An empty payload leaves a null image, which makes hasImage() false and lets refreshTab()
        // hide the plate.
        qr_ = payload.isEmpty() ? QImage() : Pix::qrImage(payload, 300);
        update();
    }
    bool hasImage() const { return !qr_.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (!qr_.isNull())
            p.drawImage(QRect(4, 4, 96, 96), qr_);
    }

private:
    QString payload_;
    QImage qr_;
};

} // namespace

// Tests each field in a copy of the settings where the other suspects are neutral, because
// Pix::payload() gives one reason for the whole and not which field it belongs to. The key must be
// tested first: the description's check below relies on found.key.
PixFieldProblems PixFieldProblems::of(const OfferingSettings &o)
{
    PixFieldProblems found;
    QString why;
    // The key alone: the amount that makes no trouble.
    OfferingSettings keyOnly = o;
    keyOnly.pixAmount = 0;
    // A blank key is not reported here, since the tab has its own missingKey_ label for that case.
    if (!o.pixKey.trimmed().isEmpty() && !Pix::payload(keyOnly, &why))
        found.key = why;
    // The amount alone, with a key that makes no trouble.
    OfferingSettings amountOnly = o;
    amountOnly.pixKeyType = PixKeyType::cpf;
    amountOnly.pixKey = QStringLiteral("00000000000");
    // The same string served the key's test, so it is emptied lest the key's reason show up under
    // the amount.
    why.clear();
    if (!Pix::payload(amountOnly, &why))
        found.amount = why;
    // Lengths are taken after Pix::plain(), so the count is of the letters the code would carry
    // and not of those typed. The text is converted twice, once without a limit to measure it and
    // once with the real room to quote what is kept: a plain name of 30 letters exceeds 25 and the
    // notice quotes the cut form.
    const QString name = Pix::plain(o.pixName, unlimited);
    if (name.size() > nameRoom)
        found.name = cutNotice(QStringLiteral("O nome"), nameRoom, Pix::plain(o.pixName, nameRoom));
    const QString city = Pix::plain(o.pixCity, unlimited);
    if (city.size() > cityRoom)
        found.city = cutNotice(QStringLiteral("A cidade"), cityRoom, Pix::plain(o.pixCity, cityRoom));
    const QString description = Pix::plain(o.pixDescription, unlimited);
    // The two description notices exclude each other: one over 40 letters only reports the cut,
    // and the shared field is checked only for a description within its room and a key that
    // passed.
    if (description.size() > descriptionRoom) {
        found.description =
            cutNotice(QStringLiteral("A descrição"), descriptionRoom, Pix::plain(o.pixDescription, descriptionRoom));
    } else if (!description.isEmpty() && found.key.isEmpty()) {
        // The key and description share one field of 99 bytes.
        const QString key = Pix::normalizedKey(o.pixKey, o.pixKeyType);
        // The fixed parts add up to 26, so a key of 36 bytes uses 62 and leaves 37 for the
        // description: 38 letters pass the limit of 40 yet give 100 and bring the notice. With a
        // key of up to 33 bytes even 40 letters fit, as 26 + 33 + 40 is 99.
        const int used = 4 + 14 + 4 + int(key.toUtf8().size()) + 4;
        if (used + description.size() > 99)
            found.description = QStringLiteral("A descrição não cabe no QR junto com esta chave e fica de fora.");
    }
    return found;
}

// Lays out the boxes from top to bottom: message, QR source, account, format and the on-air
// button. The member widgets must all exist before the refresh at the end, because refreshTab()
// uses them without null checks.
OfferingTab::OfferingTab(ChurchController &c, QWidget *parent) : ChurchForm(c, parent)
{
    QBoxLayout *stack = column();
    // One binding to the whole offering section; bind::field() narrows it to a single member for
    // each control, so these controls need no write code of their own here.
    const Binding<OfferingSettings> offering = church(&ChurchSettings::offering);

    auto [messageBox, message] = group(QStringLiteral("Mensagem"));
    message->addWidget(lineEdit(bind::field(offering, &OfferingSettings::title), QStringLiteral("Título")));
    QPlainTextEdit *text = textEditor(bind::field(offering, &OfferingSettings::message));
    text->setFixedHeight(60);
    message->addWidget(text);
    stack->addWidget(messageBox);

    auto [qrBox, qr] = group(QStringLiteral("QR Code"));
    auto *source = new QHBoxLayout;
    source->addWidget(new QLabel(QStringLiteral("Origem"), this));
    // The choice made here decides which of the three blocks built below is visible. All three are
    // created once and stay in the layout, and refreshTab() shows the one that matches the source.
    source->addWidget(segmented(bind::field(offering, &OfferingSettings::qrSource),
                                {{OfferingQRSource::pix, QStringLiteral("Gerar do PIX")},
                                 {OfferingQRSource::image, QStringLiteral("Imagem pronta")},
                                 {OfferingQRSource::none, QStringLiteral("Sem QR Code")}}),
                      1);
    qr->addLayout(source);
    pix_ = pixFields();
    qr->addWidget(pix_);
    imageRow_ = new QWidget(this);
    auto *imageStack = new QVBoxLayout(imageRow_);
    imageStack->setContentsMargins(0, 0, 0, 0);
    auto *imageRow = new QHBoxLayout;
    imageName_ = new QLabel(imageRow_);
    view::setSecondary(imageName_);
    // An ignored width hint keeps a long file name from widening the whole form; the label takes
    // just the space the button leaves.
    imageName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *chooseQR = new QPushButton(QStringLiteral("Escolher imagem…"), imageRow_);
    // The caption doubles as the object name because button() searches by object name. A button
    // without this line cannot be found by its label.
    chooseQR->setObjectName(chooseQR->text());
    imageRow->addWidget(imageName_, 1);
    imageRow->addWidget(chooseQR);
    imageStack->addLayout(imageRow);
    imageStack->addWidget(hint(QStringLiteral("Use o QR que o banco gerou para a conta da igreja (PNG ou JPG).")));
    qr->addWidget(imageRow_);
    connect(chooseQR, &QPushButton::clicked, this, [this] { c_.chooseOfferingQRImage(); });
    noQR_ = hint(QStringLiteral("Só a mensagem e os dados da conta."));
    qr->addWidget(noQR_);
    stack->addWidget(qrBox);

    auto [accountBox, account] = group(QStringLiteral("Dados da conta"));
    account->addWidget(toggle(QStringLiteral("Mostrar a chave PIX escrita"), bind::field(offering, &OfferingSettings::showPixKey)));
    auto *bankRow = new QHBoxLayout;
    bankRow->addWidget(lineEdit(bind::field(offering, &OfferingSettings::bank), QStringLiteral("Banco")), 1);
    QLineEdit *agency = lineEdit(bind::field(offering, &OfferingSettings::agency), QStringLiteral("Agência"));
    agency->setFixedWidth(90);
    bankRow->addWidget(agency);
    QLineEdit *accountField = lineEdit(bind::field(offering, &OfferingSettings::account), QStringLiteral("Conta"));
    accountField->setFixedWidth(120);
    bankRow->addWidget(accountField);
    account->addLayout(bankRow);
    auto *holderRow = new QHBoxLayout;
    holderRow->addWidget(lineEdit(bind::field(offering, &OfferingSettings::holder), QStringLiteral("Favorecido (nome da igreja)")), 1);
    QLineEdit *document = lineEdit(bind::field(offering, &OfferingSettings::document), QStringLiteral("CNPJ / CPF"));
    document->setFixedWidth(170);
    holderRow->addWidget(document);
    account->addLayout(holderRow);
    account->addWidget(hint(QStringLiteral("Campos vazios não aparecem no grafismo.")));
    stack->addWidget(accountBox);

    auto [formatBox, format] = group(QStringLiteral("Formato"));
    // Besides storing the layout, this choice picks the page of formatPages_ on the next
    // refreshTab().
    format_ = picker(bind::field(offering, &OfferingSettings::layout),
                     std::vector<std::pair<OfferingLayout, QString>>{
                         {OfferingLayout::card, QStringLiteral("Cartão (terço inferior)")},
                         {OfferingLayout::side, QStringLiteral("Painel lateral")},
                         {OfferingLayout::fullscreen, QStringLiteral("Tela cheia")}});
    format->addWidget(labelled(QStringLiteral("Formato"), format_));
    const Binding<Placement> place = bind::field(offering, &OfferingSettings::placement);
    // One page per format, as tall as the tallest: a switch of format leaves
    // the tab's height, and so the inspector's scroll, where they were.
    formatPages_ = new QStackedWidget(this);
    cardSliders_ = placement(place, 0.3, 1.6);
    formatPages_->addWidget(cardSliders_);
    sideSliders_ = new QWidget(this);
    auto *side = new QVBoxLayout(sideSliders_);
    side->setContentsMargins(0, 0, 0, 0);
    // The side panel offers only size and vertical position. Both write to the same Placement as
    // the card's sliders, so a value changed here also applies when the format goes back to the
    // card.
    side->addWidget(slider(QStringLiteral("Tamanho"), bind::field(place, &Placement::scale), 0.5, 1.4, QStringLiteral("%.2f")));
    side->addWidget(slider(QStringLiteral("Vertical"), bind::field(place, &Placement::y), 0, 1, QStringLiteral("%.2f")));
    side->addStretch(1);
    formatPages_->addWidget(sideSliders_);
    // The background's name above its buttons: beside them it was cut in
    // the inspector's width.
    fullRow_ = new QWidget(this);
    auto *fullStack = new QVBoxLayout(fullRow_);
    fullStack->setContentsMargins(0, 0, 0, 0);
    background_ = new ElidedLabel(fullRow_);
    background_->setObjectName(QStringLiteral("background"));
    view::setSecondary(background_);
    fullStack->addWidget(background_);
    auto *full = new QHBoxLayout;
    auto *chooseBackground = new QPushButton(QStringLiteral("Imagem de fundo…"), fullRow_);
    chooseBackground->setObjectName(chooseBackground->text());
    dropBackground_ = new QPushButton(QStringLiteral("Tirar"), fullRow_);
    dropBackground_->setObjectName(dropBackground_->text());
    full->addWidget(chooseBackground);
    full->addWidget(dropBackground_);
    full->addStretch(1);
    fullStack->addLayout(full);
    // The stacked pages share one height, so the stretch takes up the spare room and keeps the
    // name and buttons at the top.
    fullStack->addStretch(1);
    formatPages_->addWidget(fullRow_);
    format->addWidget(formatPages_);
    connect(chooseBackground, &QPushButton::clicked, this,
            [this] { c_.chooseOfferingBackground(); });
    // Only the stored path is dropped, and the image file itself is not touched. The settings are
    // copied, changed and set as a whole, so the other fields keep their present values.
    connect(dropBackground_, &QPushButton::clicked, this, [this] {
        ChurchSettings s = c_.state().settings();
        s.offering.bgImagePath.reset();
        c_.state().setSettings(s);
    });
    stack->addWidget(formatBox);

    // The button's two callbacks hold the controller itself and not this tab, so the controller
    // has to outlive the button.
    ChurchController *ctl = &c_;
    stack->addWidget(new LayerButton(QStringLiteral("Ofertas"), c_.state(), [ctl] { return ctl->state().offeringOn(); },
                                     [ctl] { ctl->toggleOffering(); }, this));
    stack->addStretch(1);
    // Registered after pixFields() has added its own callback and once every widget exists. The
    // call that follows fills the parts that no binding drives, such as the warnings, the preview
    // and the file names.
    onRefresh([this] { refreshTab(); });
    refresh();
}

// Makes a hidden warning line for one PIX field. The name is its only handle: refreshTab() finds
// the label again through problem(), so it must match an entry of the table there.
QLabel *OfferingTab::problemLabel(const QString &name)
{
    auto *label = new QLabel(this);
    label->setObjectName(name);
    label->setFont(view::captionFont());
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #ff9500;"));
    label->hide();
    return label;
}

// Builds the block shown while the QR is generated from PIX, and sets the members that
// refreshTab() later fills: the amount field, preview, code text, advice and missing-key line. The
// caller places the block and controls its visibility.
QWidget *OfferingTab::pixFields()
{
    auto *block = new QWidget(this);
    auto *stack = new QVBoxLayout(block);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    const Binding<OfferingSettings> offering = church(&ChurchSettings::offering);

    auto *keyRow = new QHBoxLayout;
    keyType_ = picker(bind::field(offering, &OfferingSettings::pixKeyType),
                      std::vector<std::pair<PixKeyType, QString>>{{PixKeyType::cnpj, QStringLiteral("CNPJ")},
                                                                  {PixKeyType::cpf, QStringLiteral("CPF")},
                                                                  {PixKeyType::phone, QStringLiteral("Telefone")},
                                                                  {PixKeyType::email, QStringLiteral("E-mail")},
                                                                  {PixKeyType::random, QStringLiteral("Chave aleatória")}});
    keyType_->setToolTip(QStringLiteral("Tipo de chave"));
    keyRow->addWidget(keyType_);
    keyRow->addStretch(1);
    stack->addLayout(keyRow);
    // The key on a line of its own: an e-mail or a random key is read whole
    // as it is typed, even in the narrow inspector.
    stack->addWidget(lineEdit(bind::field(offering, &OfferingSettings::pixKey), QStringLiteral("Chave PIX")));
    stack->addWidget(problemLabel(QStringLiteral("key")));

    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(lineEdit(bind::field(offering, &OfferingSettings::pixName),
                                QStringLiteral("Nome do recebedor (como no banco)")), 1);
    QLineEdit *city = lineEdit(bind::field(offering, &OfferingSettings::pixCity), QStringLiteral("Cidade"));
    city->setFixedWidth(150);
    nameRow->addWidget(city);
    stack->addLayout(nameRow);
    stack->addWidget(problemLabel(QStringLiteral("name")));
    stack->addWidget(problemLabel(QStringLiteral("city")));

    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(QStringLiteral("Valor"), block));
    // Not bound like the fields around it: its text is parsed only when editing ends, so a
    // half-typed number never reaches the stored amount.
    amount_ = new QLineEdit(block);
    amount_->setPlaceholderText(QStringLiteral("0 = livre"));
    amount_->setFixedWidth(100);
    amountRow->addWidget(amount_);
    auto *free = new QLabel(QStringLiteral("(0 = a pessoa digita o valor)"), block);
    free->setFont(view::captionFont());
    view::setSecondary(free);
    amountRow->addWidget(free);
    amountRow->addStretch(1);
    stack->addLayout(amountRow);
    stack->addWidget(problemLabel(QStringLiteral("amount")));
    const Binding<double> amount = bind::field(offering, &OfferingSettings::pixAmount);
    // Stored when the edit ends. A text that is no amount keeps the stored
    // one, so the QR of that one leaves the card until the field is mended.
    connect(amount_, &QLineEdit::editingFinished, this, [this, amount] {
        // Three outcomes meet here: a parsed amount is stored and lifts any refusal, a text that
        // is no amount sets the refusal, and in both cases the tab is refreshed.
        const std::optional<double> v = Pix::parseAmount(amount_->text());
        ChurchController &church = c_;
        if (!v) {
            church.setRefusedOfferingAmount(QStringLiteral("O valor precisa ser um número, como 50,00."));
        } else {
            amount.write(*v);
            // Lifting the refusal is what allows refreshTab() to build a payload again, and the
            // amount is already written by then.
            church.setRefusedOfferingAmount({});
        }
        // Needed for the refused case above all, which changes no stored setting but must still
        // show its warning and hide the code.
        refresh();
    });
    // Shown in the Brazilian form whatever the system's locale: what is
    // shown must read back as the same amount.
    onRefresh([this, amount] {
        // The text is left alone while the operator is typing, and also while a refusal stands, so
        // the wrong text stays visible beside its warning. Otherwise a stored 1234.5 is shown as
        // 1.234,50. After Enter the field still has focus, so the typed form remains until a
        // refresh that comes once focus has left.
        if (!amount_->hasFocus() && c_.refusedOfferingAmount().isEmpty())
            amount_->setText(QLocale(QLocale::Portuguese, QLocale::Brazil).toString(amount(), 'f', 2));
    });

    stack->addWidget(lineEdit(bind::field(offering, &OfferingSettings::pixDescription),
                              QStringLiteral("Descrição (opcional, ex.: OFERTA)")));
    stack->addWidget(problemLabel(QStringLiteral("description")));

    // The plate, the code and the copy button share this parent so that refreshTab() can hide them
    // with one call.
    payloadRow_ = new QWidget(block);
    auto *row = new QHBoxLayout(payloadRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Held in the header as a plain QWidget because QRPreview is local to this source file.
    // refreshTab() casts it back, so nothing but a QRPreview may be assigned to it.
    preview_ = new QRPreview(payloadRow_);
    row->addWidget(preview_, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *heading = new QLabel(QStringLiteral("PIX copia e cola"), payloadRow_);
    QFont semibold = view::captionFont();
    semibold.setWeight(QFont::DemiBold);
    heading->setFont(semibold);
    texts->addWidget(heading);
    // The code has no blanks: it wraps at any character, four lines at most.
    payload_ = new QPlainTextEdit(payloadRow_);
    payload_->setReadOnly(true);
    payload_->setFrameShape(QFrame::NoFrame);
    payload_->setWordWrapMode(QTextOption::WrapAnywhere);
    payload_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    payload_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    payload_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The width hint is ignored so that the long unbroken code does not widen the form, and the
    // height is fixed by the line count below.
    payload_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    payload_->viewport()->setAutoFillBackground(false);
    QFont mono = view::caption2Font();
    mono.setStyleHint(QFont::Monospace);
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    payload_->setFont(mono);
    // With the document's own margin gone, the height below is just four text lines and 6 spare
    // pixels: a line spacing of 13 gives 58. The scroll bars are off, so a longer code would be
    // cut from view.
    payload_->document()->setDocumentMargin(0);
    payload_->setFixedHeight(QFontMetrics(mono).lineSpacing() * 4 + 6);
    texts->addWidget(payload_);
    QPushButton *copy = smallButton(QStringLiteral("Copiar código"));
    // The row becomes the button's parent, so the button disappears with the code it copies.
    copy->setParent(payloadRow_);
    copy->setObjectName(copy->text());
    texts->addWidget(copy, 0, Qt::AlignLeft);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    stack->addWidget(payloadRow_);
    connect(copy, &QPushButton::clicked, this, [this] { c_.copyPixPayload(); });
    // Shown only together with a payload, since without one there is no QR to test.
    advice_ = hint(QStringLiteral("Antes do culto, teste: leia o QR com o app do banco e confira nome e chave "
                                  "(não precisa concluir o pagamento)."));
    advice_->setParent(block);
    stack->addWidget(advice_);
    missingKey_ = new QLabel(QStringLiteral("Digite a chave PIX para gerar o QR Code."), block);
    missingKey_->setFont(view::captionFont());
    missingKey_->setStyleSheet(QStringLiteral("color: #ff9500;"));
    stack->addWidget(missingKey_);
    return block;
}

// Searches all descendants by object name and returns null for a name that problemLabel() was
// never given.
QLabel *OfferingTab::problem(const QString &field) const { return findChild<QLabel *>(field); }

// Compares the placeholder exactly and returns the first match, or null when there is none. A
// reworded placeholder therefore also changes the text that callers have to pass.
QLineEdit *OfferingTab::field(const QString &placeholder) const
{
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        if (edit->placeholderText() == placeholder)
            return edit;
    return nullptr;
}

// Finds only push buttons whose object name was set to their caption, and returns null otherwise.
QPushButton *OfferingTab::button(const QString &label) const { return findChild<QPushButton *>(label); }

// Brings every part that depends on more than one field up to date from the stored settings. It
// writes no settings, so it can run after any change without starting another one.
void OfferingTab::refreshTab()
{
    const OfferingSettings &o = c_.state().settings().offering;
    pix_->setVisible(o.qrSource == OfferingQRSource::pix);
    imageRow_->setVisible(o.qrSource == OfferingQRSource::image);
    noQR_->setVisible(o.qrSource == OfferingQRSource::none);
    imageName_->setText(fileNameOr(o.qrImagePath, QStringLiteral("Nenhuma imagem")));

    // The fields say what is wrong as the operator types; the preview shows
    // a QR only for a code that is valid.
    PixFieldProblems problems = PixFieldProblems::of(o);
    // A refused amount was never stored, so the check above looked at the older stored amount and
    // may have found nothing wrong. The refusal replaces that result under the amount field.
    const QString &refused = c_.refusedOfferingAmount();
    if (!refused.isEmpty())
        problems.amount = refused;
    // The names must be those given to problemLabel() in pixFields(): the loop uses the label it
    // finds without a null check.
    const std::pair<const char *, QString> each[] = {{"key", problems.key},
                                                     {"name", problems.name},
                                                     {"city", problems.city},
                                                     {"amount", problems.amount},
                                                     {"description", problems.description}};
    for (const auto &[name, text] : each) {
        QLabel *label = problem(QString::fromLatin1(name));
        label->setText(text);
        // An empty text hides the label, so a field without trouble takes no space in the form.
        label->setVisible(!text.isEmpty());
    }
    // While an amount is refused the payload stays empty even if the stored settings are valid, so
    // the tab never shows a code for an amount other than the one on screen. A payload that fails
    // to build also becomes empty, and the lines below need only that one test.
    const QString payload = refused.isEmpty() ? Pix::payload(o).value_or(QString()) : QString();
    static_cast<QRPreview *>(preview_)->setPayload(payload);
    payloadRow_->setVisible(!payload.isEmpty());
    advice_->setVisible(!payload.isEmpty());
    // Only while no key is typed: a refused key says its own reason.
    missingKey_->setVisible(payload.isEmpty() && o.pixKey.trimmed().isEmpty());
    // Asked after setPayload(), which may have replaced the image. If no image came out of a
    // payload, only the plate is hidden and the code can still be copied.
    preview_->setVisible(static_cast<QRPreview *>(preview_)->hasImage());
    // Setting the text again would drop the operator's selection and cursor, so it is done only
    // when the code has changed.
    if (payload_->toPlainText() != payload)
        payload_->setPlainText(payload);

    // Any layout other than side or fullscreen falls to the card's sliders.
    formatPages_->setCurrentWidget(o.layout == OfferingLayout::side         ? sideSliders_
                                   : o.layout == OfferingLayout::fullscreen ? fullRow_
                                                                            : cardSliders_);
    background_->setFullText(fileNameOr(o.bgImagePath, QStringLiteral("Fundo: cor do painel com brilho")));
    // The path is optional, and an unset one and an empty one both count as no image, so there is
    // nothing to remove.
    dropBackground_->setEnabled(o.bgImagePath && !o.bgImagePath->isEmpty());
}

} // namespace tvx
