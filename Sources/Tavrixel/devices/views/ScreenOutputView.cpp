/*
 * Builds the panel for screen outputs and keeps it in step with the controller's screen state.
 * Each setting changed by the user goes through edit(), which copies the settings, changes the
 * copy and writes it back whole. The state's changed signal then runs refresh(), which refills the
 * pickers, shows the rows that matter for the chosen content and mode, and locks the settings
 * while an output runs. The fixed lists of contents, modes, resolutions and rates are matched by
 * position in several places, so their order must stay the same in each.
 */
#include "devices/views/ScreenOutputView.h"
#include "widgets/Symbols.h"

#include "controller/OutputsController.h"
#include "devices/views/FocusWheel.h"
#include "widgets/ColorRow.h"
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

#include <array>

namespace tvx {

// The order matters: the picker's rows follow it, a chosen row is looked up in it by number, and
// the first entry is the fallback label.
const std::vector<ScreenOutputView::Resolution> &ScreenOutputView::resolutions()
{
    // Allocated once and never freed, so the list stays valid even while other static objects are
    // being destroyed at exit.
    static const std::vector<Resolution> &list = *new std::vector<Resolution>{
        {QStringLiteral("1920 × 1080 (Full HD)"), 1920, 1080},
        {QStringLiteral("1280 × 720 (HD)"), 1280, 720},
        {QStringLiteral("3840 × 2160 (4K)"), 3840, 2160},
    };
    return list;
}

QString ScreenOutputView::resolutionLabel(int width, int height)
{
    for (const Resolution &r : resolutions())
        if (r.width == width && r.height == height)
            return r.label;
    // A size outside the table, such as 1366×768, shows the first label; the stored width and
    // height are not touched by this.
    return resolutions().front().label;
}

QString ScreenOutputView::displayLabel(const DisplayInfo &d)
{
    // A main display "HDMI-1" reads "HDMI-1 — 1920×1080 (principal)"; others have nothing after
    // the size.
    return QStringLiteral("%1 — %2×%3%4")
        .arg(d.name)
        .arg(d.width)
        .arg(d.height)
        .arg(d.isMain ? QStringLiteral(" (principal)") : QString());
}

QString ScreenOutputView::helpText(const ScreenSettings &s)
{
    // Programme and multiview have one text each. Only graphics goes on to the mode, which decides
    // between the luma or chroma advice and the fill and key advice.
    switch (s.content) {
    case ScreenContent::program:
        return QStringLiteral("Mostra o mesmo que vai para a transmissão: a fonte no ar com o grafismo por cima. Ideal "
                              "para um monitor ou telão. As fontes de vídeo são ligadas sozinhas.");
    case ScreenContent::multiview:
        return QStringLiteral("Prévia e programa em cima, todas as entradas embaixo, com o nome e a luz de cada uma "
                              "(vermelho = no ar, verde = prévia), relógio e tempo de transmissão.");
    case ScreenContent::graphics:
        break;
    }
    if (s.mode == ScreenMode::solid)
        return QStringLiteral("Preto: use Luma Key na ATEM (cores muito escuras na arte também ficam transparentes). "
                              "Verde: use Chroma Key num Upstream Key. Para o melhor recorte, use o modo Fill + Key "
                              "com duas telas.");
    return QStringLiteral("ATEM: no Downstream Key escolha Fill = entrada da tela do Fill e Key = entrada da tela do "
                          "Key, com Pre Multiplied ligado. Todas as cores ficam perfeitas.");
}

ScreenOutputView::ScreenOutputView(OutputsController &controller, QWidget *parent) : QWidget(parent), c_(controller)
{
    // All the settings rows sit in this one widget, so refresh() can lock them with a single call.
    // The start and refresh buttons stay outside it and remain usable while an output runs.
    block_ = new QWidget;
    form_ = new QFormLayout(block_);
    form_->setContentsMargins(0, 0, 0, 0);
    content_ = new QComboBox;
    // Rows are in the order of the ScreenContent cases: the handler indexes allCases with the row,
    // and refresh() casts the case back to a row. The mode picker below works the same way.
    content_->addItems({QStringLiteral("Só grafismo (key na ATEM)"), QStringLiteral("Programa completo (vídeo + grafismo)"),
                        QStringLiteral("Multiview (prévia, programa e entradas)")});
    mode_ = new QComboBox;
    mode_->addItems({QStringLiteral("Fill + Key em duas telas (key linear)"),
                     QStringLiteral("Uma tela com fundo sólido (luma/chroma)")});
    fill_ = new QComboBox;
    key_ = new QComboBox;
    resolution_ = new QComboBox;
    // Rows carry only a label, with no blank row first, so row 2 is entry 2 of the table,
    // 3840×2160.
    for (const Resolution &r : resolutions())
        resolution_->addItem(r.label);
    for (QComboBox *picker : {content_, mode_, fill_, key_, resolution_})
        FocusWheel::apply(picker);
    // Left empty here because its text depends on the mode; refresh() sets it.
    fillLabel_ = new QLabel;
    // The row keeps no colour of its own: it reads the current one from the settings and writes a
    // new one through edit(), like the other controls.
    background_ = new ColorRow(
        QStringLiteral("Cor de fundo"),
        Binding<RGBA>{[this] { return c_.screen().settings().background; },
                      [this](const RGBA &color) { edit([&](ScreenSettings &s) { s.background = color; }); }});
    presetRow_ = new QWidget;
    auto *presetLayout = new QHBoxLayout(presetRow_);
    presetLayout->setContentsMargins(0, 0, 0, 0);
    const std::pair<QString, RGBA> presetColors[] = {
        {QStringLiteral("Preto (luma)"), RGBA{0, 0, 0, 1}},
        {QStringLiteral("Verde (chroma)"), RGBA{0, 0.69, 0.25, 1}},
        {QStringLiteral("Azul"), RGBA{0, 0.28, 0.73, 1}},
    };
    for (const auto &[title, color] : presetColors) {
        auto *button = new QPushButton(title);
        // The click handler outlives this constructor, while the preset table is local to it, so
        // the handler needs its own copy of the colour.
        const RGBA value = color;
        connect(button, &QPushButton::clicked, this, [this, value] { edit([&](ScreenSettings &s) { s.background = value; }); });
        presetLayout->addWidget(button);
        presets_ << button;
    }
    presetLayout->addStretch();
    opaque_ = new QCheckBox(QStringLiteral("Arte opaca (recomendado para Luma Key)"));
    opaque_->setToolTip(
        QStringLiteral("Remove a translucidez do vidro: evita que partes escuras/azuis 'pisquem' no Luma Key."));
    rateRow_ = new QWidget;
    auto *rateLayout = new QHBoxLayout(rateRow_);
    rateLayout->setContentsMargins(0, 0, 0, 0);
    rateLayout->setSpacing(0);
    // refresh() compares against the same three rates in the same order to decide which button is
    // checked, so both lists must change together.
    for (const double fps : {30.0, 50.0, 60.0}) {
        auto *button = new QPushButton(QString::number(int(fps)));
        button->setCheckable(true);
        connect(button, &QPushButton::clicked, this, [this, fps] { edit([&](ScreenSettings &s) { s.fps = fps; }); });
        rateLayout->addWidget(button);
        rates_ << button;
    }
    rateLayout->addStretch();

    form_->addRow(QStringLiteral("Mostrar"), content_);
    form_->addRow(QStringLiteral("Modo"), mode_);
    form_->addRow(fillLabel_, fill_);
    form_->addRow(QStringLiteral("Tela do Key"), key_);
    form_->addRow(background_);
    form_->addRow(presetRow_);
    form_->addRow(opaque_);
    form_->addRow(QStringLiteral("Resolução"), resolution_);
    form_->addRow(QStringLiteral("Quadros/s"), rateRow_);

    main_ = new QPushButton;
    main_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    main_->setMinimumHeight(34);
    refresh_ = new QPushButton(QStringLiteral("Atualizar telas"));
    refresh_->setMinimumHeight(34);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(main_, 1);
    buttons->addWidget(refresh_);
    status_ = new QLabel;
    status_->setWordWrap(true);
    status_->setFont(view::calloutFont());
    view::setSecondary(status_);
    help_ = new QLabel;
    help_->setWordWrap(true);
    help_->setFont(view::captionFont());
    view::setSecondary(help_);

    auto *column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addWidget(block_);
    column->addLayout(buttons);
    column->addWidget(status_);
    column->addWidget(help_);

    connect(content_, &QComboBox::activated, this,
            [this](int i) { edit([&](ScreenSettings &s) { s.content = allCases<ScreenContent>()[size_t(i)]; }); });
    connect(mode_, &QComboBox::activated, this,
            [this](int i) { edit([&](ScreenSettings &s) { s.mode = allCases<ScreenMode>()[size_t(i)]; }); });
    // The "—" row has no data and gives nullopt, which clears the stored screen; other rows give
    // the display's id, not its visible label.
    const auto screenChoice = [](QComboBox *picker, int i) {
        const QVariant v = picker->itemData(i);
        return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    connect(fill_, &QComboBox::activated, this, [this, screenChoice](int i) {
        // The id is read before edit() runs, because a refresh set off by the change clears and
        // refills this picker.
        const std::optional<QString> id = screenChoice(fill_, i);
        edit([&](ScreenSettings &s) { s.fillScreenName = id; });
    });
    connect(key_, &QComboBox::activated, this, [this, screenChoice](int i) {
        const std::optional<QString> id = screenChoice(key_, i);
        edit([&](ScreenSettings &s) { s.keyScreenName = id; });
    });
    connect(resolution_, &QComboBox::activated, this, [this](int i) {
        const Resolution r = resolutions()[size_t(i)];
        // Two writes, as the width and the height are two settings.
        edit([&](ScreenSettings &s) { s.width = r.width; });
        edit([&](ScreenSettings &s) { s.height = r.height; });
    });
    connect(opaque_, &QCheckBox::clicked, this, [this](bool on) { edit([&](ScreenSettings &s) { s.opaqueArt = on; }); });
    // The running state is asked at the time of the click, so the button acts on the present state
    // whatever its text says.
    connect(main_, &QPushButton::clicked, this, [this] {
        if (c_.screen().running())
            c_.stopScreenOutput();
        else
            c_.startScreenOutput();
    });
    connect(refresh_, &QPushButton::clicked, this, [this] { c_.refreshDisplays(); });
    connect(&c_.screen(), &ScreenState::changed, this, &ScreenOutputView::refresh);
    // Fills the pickers, texts and row visibility for the first time, before any changed signal
    // has come.
    refresh();
}

// The change works on a copy and must finish inside this call, as the callers' lambdas capture by
// reference. Starting from the current settings keeps the other fields as they are.
void ScreenOutputView::edit(const std::function<void(ScreenSettings &)> &change)
{
    ScreenSettings settings = c_.screen().settings();
    change(settings);
    c_.screen().setSettings(settings);
}

bool ScreenOutputView::rowShown(QWidget *field) const
{
    // isHidden tells whether the field itself was hidden, so the answer is right even before the
    // panel is on screen, when isVisible would be false for all fields. A field without a row in
    // the form gives false.
    return !field->isHidden() && form_->indexOf(field) >= 0;
}

void ScreenOutputView::refresh()
{
    // One copy serves the whole pass, so the rows, pickers and help text agree with each other.
    const ScreenSettings s = c_.screen().settings();
    const bool graphicsOnly = s.content == ScreenContent::graphics;
    // For programme and multiview both flags are false, even though the stored mode still holds
    // one of the two, so the rows of either mode disappear.
    const bool fillKey = graphicsOnly && s.mode == ScreenMode::fillKey;
    const bool solid = graphicsOnly && s.mode == ScreenMode::solid;

    const auto fillScreens = [this](QComboBox *picker, const std::optional<QString> &current) {
        const QSignalBlocker quiet(picker);
        picker->clear();
        picker->addItem(QStringLiteral("—"));
        for (const DisplayInfo &d : c_.screen().displays())
            picker->addItem(displayLabel(d), d.id);
        // A stored screen that is not listed matches no option.
        picker->setCurrentIndex(current ? picker->findData(*current) : 0);
    };
    fillScreens(fill_, s.fillScreenName);
    fillScreens(key_, s.keyScreenName);
    {
        // The indexes below are set from the state, and the blockers keep them from being
        // signalled as changes.
        const QSignalBlocker a(content_), b(mode_), d(resolution_);
        content_->setCurrentIndex(int(s.content));
        mode_->setCurrentIndex(int(s.mode));
        // The label comes from the same table as the rows, so the text always matches one of them.
        resolution_->setCurrentText(resolutionLabel(s.width, s.height));
    }
    fillLabel_->setText(fillKey ? QStringLiteral("Tela do Fill") : QStringLiteral("Tela de saída"));
    opaque_->setChecked(s.opaqueArt);
    background_->refresh();
    // A rate of 50 checks only the second button, and a stored rate outside the three, such as 25,
    // checks none. The fuzzy comparison allows for rounding in the stored double.
    for (int i = 0; i < rates_.size(); ++i)
        rates_[i]->setChecked(qFuzzyCompare(s.fps, std::array{30.0, 50.0, 60.0}[size_t(i)]));

    // The output screen and the rate are shown for every content. Fill and key adds mode, key
    // screen and resolution; a solid background adds mode, colour, presets, opaque art and
    // resolution. Hidden rows keep their stored values, which return when the mode is chosen
    // again.
    form_->setRowVisible(mode_, graphicsOnly);
    form_->setRowVisible(key_, fillKey);
    form_->setRowVisible(background_, solid);
    form_->setRowVisible(presetRow_, solid);
    form_->setRowVisible(opaque_, solid);
    form_->setRowVisible(resolution_, graphicsOnly);

    const bool running = c_.screen().running();
    // The settings are read when an output starts, so they are locked until it stops.
    block_->setEnabled(!running);
    main_->setText(running ? QStringLiteral("Parar saída em tela") : QStringLiteral("Iniciar saída em tela"));
    main_->setIcon(symbol(running ? QStringLiteral("stop.circle.fill") : QStringLiteral("display"), Qt::white));
    main_->setProperty("tint", running ? QStringLiteral("red") : QStringLiteral("accent"));
    main_->setStyleSheet(running ? QStringLiteral("QPushButton { background: #d0302c; color: white; border-radius: 6px; padding: 6px 12px; }")
                                 : QStringLiteral("QPushButton { background: #0a64d8; color: white; border-radius: 6px; padding: 6px 12px; }"));
    status_->setText(c_.screen().status());
    help_->setText(helpText(s));
}

} // namespace tvx
