/*
 * Builds the lyrics form from up to four groups: the Holyrics connection, what is being projected
 * now, a manual text, and the look of the lyrics. The part given at construction picks the groups,
 * so the same class serves as a settings page, as a live card or as both. Settings travel through
 * bindings, while connecting, the token and the text on air go through the controller. Refresh
 * callbacks registered by each group bring the status, title, text and raw reply back from the
 * church state.
 */
#include "church/views/LyricsTab.h"

#include "controller/ChurchController.h"
#include "graphics/views/LayerButton.h"
#include "widgets/LabeledSlider.h"
#include "widgets/PlainTextField.h"
#include "widgets/StatusDot.h"
#include "widgets/ViewStyle.h"
#include "widgets/WrappingCheckBox.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace tvx {

QString LyricsTab::sampleText()
{
    return QStringLiteral("Grande é o Senhor e mui digno de louvor\nNa cidade do nosso Deus");
}

// The live part gets the two middle groups, the settings part the two outer ones, and any other
// value gets all four in this order. A group that is left out is never built, so its widgets and
// refresh callbacks do not exist in that instance.
LyricsTab::LyricsTab(ChurchController &c, Part part, QWidget *parent) : ChurchForm(c, parent)
{
    QBoxLayout *stack = column();
    if (part != Part::live)
        stack->addWidget(connectionBox());
    if (part != Part::settings) {
        stack->addWidget(nowBox());
        stack->addWidget(manualBox());
    }
    if (part != Part::live)
        stack->addWidget(styleBox());
    stack->addStretch(1);
    // Comes last because the groups register their refresh callbacks while they are being built.
    refresh();
}

// Matches the exact title among the group boxes at any depth. Returns null when the part shown
// does not include that group.
QGroupBox *LyricsTab::section(const QString &title) const
{
    for (QGroupBox *box : findChildren<QGroupBox *>())
        if (box->title() == title)
            return box;
    return nullptr;
}

// Goes by object name, so it finds the buttons below that were given their text as a name. The
// connect button has none, since its text changes with the state.
QPushButton *LyricsTab::button(const QString &label) const { return findChild<QPushButton *>(label); }

QGroupBox *LyricsTab::connectionBox()
{
    const Binding<HolyricsSettings> holyrics = church(&ChurchSettings::holyrics);
    auto [box, stack] = group(QStringLiteral("Holyrics (API Server)"));

    auto *address = new QHBoxLayout;
    address->addWidget(lineEdit(bind::field(holyrics, &HolyricsSettings::host), QStringLiteral("IP do computador do Holyrics")), 1);
    address->addWidget(new QLabel(QStringLiteral("Porta"), this));
    port_ = new QLineEdit(this);
    port_->setPlaceholderText(QStringLiteral("Porta"));
    port_->setFixedWidth(70);
    port_->setValidator(new QIntValidator(0, 65535, port_));
    address->addWidget(port_);
    stack->addLayout(address);
    const Binding<int> port = bind::field(holyrics, &HolyricsSettings::port);
    // Writes on each readable keystroke. An emptied field does not convert to a number, so the
    // previous port stays stored while a new one is typed.
    connect(port_, &QLineEdit::textEdited, this, [port](const QString &text) {
        bool ok = false;
        const int v = text.toInt(&ok);
        if (ok)
            port.write(v);
    });
    // Plain digits, never grouped: 8091, not 8.091.
    onRefresh([this, port] {
        // Skipped while the field has the focus; otherwise clearing it to type a new port would
        // bring the old number straight back.
        const QString stored = QString::number(port());
        if (!port_->hasFocus() && port_->text() != stored)
            port_->setText(stored);
    });

    // The token is a secret: masked until the operator asks to see it, and
    // kept by the controller in the key file.
    auto *tokenRow = new QHBoxLayout;
    tokenRow->addWidget(new QLabel(QStringLiteral("Token"), this));
    token_ = new QLineEdit(this);
    token_->setPlaceholderText(QStringLiteral("token criado no Holyrics"));
    token_->setEchoMode(QLineEdit::Password);
    tokenRow->addWidget(token_, 1);
    showToken_ = new QToolButton(this);
    showToken_->setText(QStringLiteral("mostrar"));
    showToken_->setCheckable(true);
    tokenRow->addWidget(showToken_);
    // Switches just the way the field displays its text; the token itself does not change.
    connect(showToken_, &QToolButton::toggled, this, [this](bool shown) {
        token_->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
        showToken_->setText(shown ? QStringLiteral("ocultar") : QStringLiteral("mostrar"));
    });
    // textEdited fires for typing but not for setText, so the refresh below does not send the
    // token back to the controller.
    connect(token_, &QLineEdit::textEdited, this,
            [this](const QString &text) { c_.setHolyricsToken(text); });
    onRefresh([this] {
        const QString &stored = c_.state().settings().holyrics.token;
        // Sets the text only on a difference, because setText moves the cursor to the end and
        // would disturb typing in the middle of the token.
        if (token_->text() != stored)
            token_->setText(stored);
    });
    connect_ = new QPushButton(this);
    tokenRow->addWidget(connect_);
    stack->addLayout(tokenRow);
    // The running state is asked for at the click and not taken from the button's label.
    connect(connect_, &QPushButton::clicked, this, [this] {
        c_.state().holyricsRunning() ? c_.stopHolyrics() : c_.startHolyrics();
    });

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(6);
    // Green once Holyrics answers, orange while trying, grey when stopped.
    auto *dot = new StatusDot(9, this);
    dot_ = dot;
    status_ = new QLabel(this);
    status_->setFont(view::captionFont());
    status_->setWordWrap(true);
    // Caps the status at two caption lines, so a long error message cannot push the controls below
    // it down. With a line spacing of 14 pixels the cap is 28.
    status_->setMaximumHeight(QFontMetrics(view::captionFont()).lineSpacing() * 2);
    view::setSecondary(status_);
    statusRow->addWidget(dot, 0, Qt::AlignVCenter);
    statusRow->addWidget(status_, 1);
    stack->addLayout(statusRow);
    onRefresh([this, dot] {
        const ChurchState &church = c_.state();
        // Running means that polling was started, not that Holyrics answered; the button depends
        // on this alone, the dot on both.
        const bool running = church.holyricsRunning();
        connect_->setText(running ? QStringLiteral("Desconectar") : QStringLiteral("Conectar"));
        connect_->setStyleSheet(running ? QStringLiteral("QPushButton { background: #d0302c; color: white; border-radius: 5px; padding: 4px 10px; }")
                                        : QStringLiteral("QPushButton { background: palette(highlight); color: white; border-radius: 5px; padding: 4px 10px; }"));
        // The answer is tested first, so green wins over orange when both hold. The grey is at 40
        // percent opacity, 102 of 255.
        dot->setColor(church.holyricsOK() ? QColor(52, 199, 89)
                      : running           ? QColor(255, 149, 0)
                                          : QColor(128, 128, 128, 102));
        status_->setText(church.holyricsStatus());
    });

    stack->addWidget(hint(QStringLiteral(
        "No Holyrics: Arquivo › Configurações › API Server. Ative o servidor, veja a porta e, em \"gerenciar "
        "permissões\", crie um token com permissão de leitura. Se o Holyrics estiver neste computador, use 127.0.0.1.")));

    auto *filters = new QHBoxLayout;
    filters->addWidget(toggle(QStringLiteral("Músicas"), bind::field(holyrics, &HolyricsSettings::showSongs)));
    filters->addWidget(toggle(QStringLiteral("Textos"), bind::field(holyrics, &HolyricsSettings::showTexts)));
    filters->addWidget(toggle(QStringLiteral("Versículos"), bind::field(holyrics, &HolyricsSettings::showVerseReference)));
    filters->addStretch(1);
    stack->addLayout(filters);
    // Too long for the inspector's column on one line.
    QCheckBox *fromBible = toggle(new WrappingCheckBox(QStringLiteral("Completar o texto dos versículos pelo banco da Bíblia")),
                                  bind::field(holyrics, &HolyricsSettings::verseFromBible));
    fromBible->setToolTip(QStringLiteral("A API do Holyrics só envia a referência; o Tavrixel busca o texto na "
                                         "Bíblia escolhida na aba Versículos."));
    stack->addWidget(fromBible);
    // The interval is in seconds: 0.2 asks five times a second, 2.0 once every two seconds.
    stack->addWidget(slider(QStringLiteral("Consultar a cada"), bind::field(holyrics, &HolyricsSettings::interval),
                            0.2, 2.0, QStringLiteral("%.1f s")));

    // Diagnosis, closed at first.
    auto *disclose = new QToolButton(this);
    disclose->setText(QStringLiteral("Diagnóstico (resposta do Holyrics)"));
    disclose->setFont(view::captionFont());
    disclose->setCheckable(true);
    disclose->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // The arrow and the hidden panel are set by hand here, because toggled is not emitted for the
    // initial closed state.
    disclose->setArrowType(Qt::RightArrow);
    disclose->setAutoRaise(true);
    stack->addWidget(disclose);
    auto *diagnosis = new QWidget(this);
    auto *diag = new QVBoxLayout(diagnosis);
    diag->setContentsMargins(0, 0, 0, 0);
    diag->setSpacing(6);
    raw_ = new QPlainTextEdit(diagnosis);
    raw_->setReadOnly(true);
    raw_->setFixedHeight(120);
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(10);
    raw_->setFont(mono);
    raw_->setPlaceholderText(QStringLiteral("(sem resposta ainda)"));
    diag->addWidget(raw_);
    auto *copy = new QPushButton(QStringLiteral("Copiar resposta"), diagnosis);
    copy->setObjectName(copy->text());
    copy->setFont(view::captionFont());
    diag->addWidget(copy, 0, Qt::AlignLeft);
    diagnosis->hide();
    stack->addWidget(diagnosis);
    // Opening or closing affects the panel alone; the raw reply keeps being refreshed while it is
    // hidden.
    connect(disclose, &QToolButton::toggled, this, [disclose, diagnosis](bool open) {
        disclose->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        diagnosis->setVisible(open);
    });
    connect(copy, &QPushButton::clicked, this, [this] {
        // Copies the reply held in the church state rather than the text in the box.
        QGuiApplication::clipboard()->setText(c_.state().holyricsRaw());
    });
    onRefresh([this] {
        // Replacing the text drops the selection and the scroll position, so an unchanged reply is
        // left alone and can be read between polls.
        if (raw_->toPlainText() != c_.state().holyricsRaw())
            raw_->setPlainText(c_.state().holyricsRaw());
    });
    return box;
}

// Shows what the church state holds from Holyrics, whether or not the lyrics layer is on air, so
// the operator can look at the text before putting it up.
QGroupBox *LyricsTab::nowBox()
{
    auto [box, stack] = group(QStringLiteral("No Holyrics agora"));
    nowTitle_ = new QLabel(this);
    QFont headline = nowTitle_->font();
    headline.setBold(true);
    nowTitle_->setFont(headline);
    stack->addWidget(nowTitle_);
    nowText_ = new QLabel(this);
    nowText_->setWordWrap(true);
    // Keeps room for the text, so the group does not collapse between slides.
    nowText_->setMinimumHeight(60);
    nowText_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    nowText_->setContentsMargins(8, 8, 8, 8);
    nowText_->setStyleSheet(QStringLiteral("QLabel { background: rgba(128,128,128,20); border-radius: 6px; }"));
    stack->addWidget(nowText_);
    // The button's callbacks capture the controller pointer, which must stay valid as long as the
    // tab does.
    ChurchController *ctl = &c_;
    onAir_ = new LayerButton(QStringLiteral("Letras"), c_.state(), [ctl] { return ctl->state().lyricsOn(); },
                             [ctl] { ctl->toggleLyrics(); }, this);
    stack->addWidget(onAir_);
    stack->addWidget(hint(QStringLiteral("Com a camada no ar, as letras acompanham o Holyrics sozinhas. Slide vazio, "
                                         "tela preta ou papel de parede no Holyrics tiram o texto do ar.")));
    onRefresh([this] {
        const ChurchState &church = c_.state();
        nowTitle_->setText(church.holyricsTitle());
        // An empty title hides its label, so no blank line is left above the text.
        nowTitle_->setVisible(!church.holyricsTitle().isEmpty());
        const bool empty = church.holyricsText().isEmpty();
        nowText_->setText(empty ? QStringLiteral("(nada sendo projetado ou slide vazio)") : church.holyricsText());
        QPalette p = nowText_->palette();
        // The normal colour comes from the tab's palette and not from the label's own, which may
        // still hold the grey of an earlier empty slide.
        p.setColor(QPalette::WindowText, empty ? QColor(128, 128, 128) : palette().color(QPalette::WindowText));
        nowText_->setPalette(p);
    });
    return box;
}

// Sends typed text on air without the Holyrics connection. The text lives in the field and is not
// bound to a setting, so refreshes do not touch it.
QGroupBox *LyricsTab::manualBox()
{
    auto [box, stack] = group(QStringLiteral("Texto manual (sem Holyrics)"));
    manual_ = new PlainTextField(this);
    manual_->setFixedHeight(70);
    stack->addWidget(manual_);
    auto *row = new QHBoxLayout;
    auto *show = new QPushButton(QStringLiteral("Mostrar no ar"), this);
    show->setObjectName(show->text());
    auto *clear = new QPushButton(QStringLiteral("Limpar texto"), this);
    clear->setObjectName(clear->text());
    row->addWidget(show);
    row->addWidget(clear);
    row->addStretch(1);
    stack->addLayout(row);
    // Text made up of spaces and line breaks counts as empty, so it cannot be sent.
    const auto enable = [this, show] { show->setEnabled(!manual_->toPlainText().trimmed().isEmpty()); };
    connect(manual_, &QPlainTextEdit::textChanged, this, enable);
    // Called once by hand, since textChanged has not fired for the field's initial content.
    enable();
    // The text is sent as typed; trimming serves just the check above.
    connect(show, &QPushButton::clicked, this,
            [this] { c_.sendManualLyrics(manual_->toPlainText()); });
    connect(clear, &QPushButton::clicked, this, [this] {
        // The empty lyrics must be set before applyLyrics, which would otherwise work with the
        // previous text. The manual field keeps its content and can be shown again.
        c_.setLyricsNow(LyricsNow{});
        c_.applyLyrics();
    });
    return box;
}

// Each control is bound to one field of the lyrics style, so a change is stored as it is made,
// with no apply step.
QGroupBox *LyricsTab::styleBox()
{
    const Binding<LyricsStyle> style = church(&ChurchSettings::lyrics);
    auto [box, stack] = group(QStringLiteral("Aparência das letras"));
    stack->addWidget(labelled(QStringLiteral("Posição"),
                              picker(bind::field(style, &LyricsStyle::position),
                                     std::vector<std::pair<LyricsPosition, QString>>{
                                         {LyricsPosition::bottom, QStringLiteral("Embaixo")},
                                         {LyricsPosition::center, QStringLiteral("Centro")},
                                         {LyricsPosition::top, QStringLiteral("Em cima")}})));
    stack->addWidget(labelled(QStringLiteral("Fundo"),
                              picker(bind::field(style, &LyricsStyle::box),
                                     std::vector<std::pair<LyricsBox, QString>>{
                                         {LyricsBox::glass, QStringLiteral("Vidro")},
                                         {LyricsBox::band, QStringLiteral("Faixa inteira")},
                                         {LyricsBox::shadow, QStringLiteral("Só texto com sombra")}})));
    // The last argument is a printf format for the value: the size appears without decimals, while
    // width and margin below show two.
    stack->addWidget(slider(QStringLiteral("Tamanho da letra"), bind::field(style, &LyricsStyle::fontSize), 24, 96,
                            QStringLiteral("%.0f")));
    stack->addWidget(slider(QStringLiteral("Largura máxima"), bind::field(style, &LyricsStyle::maxWidth), 0.4, 0.98,
                            QStringLiteral("%.2f")));
    stack->addWidget(slider(QStringLiteral("Margem"), bind::field(style, &LyricsStyle::margin), 0, 0.3,
                            QStringLiteral("%.2f")));
    auto *switches = new QHBoxLayout;
    switches->addWidget(toggle(QStringLiteral("Tudo maiúsculo"), bind::field(style, &LyricsStyle::uppercase)));
    switches->addWidget(toggle(QStringLiteral("Nome da música"), bind::field(style, &LyricsStyle::showTitle)));
    switches->addStretch(1);
    stack->addLayout(switches);
    QPushButton *sample = smallButton(QStringLiteral("Testar com texto de exemplo"));
    sample->setObjectName(sample->text());
    stack->addWidget(sample, 0, Qt::AlignLeft);
    // Takes the same route as the manual text, so the look can be judged without Holyrics, even in
    // the settings part, which has no manual field. The sample replaces whatever lyrics were
    // current.
    connect(sample, &QPushButton::clicked, this, [this] { c_.sendManualLyrics(sampleText()); });
    return box;
}

} // namespace tvx
