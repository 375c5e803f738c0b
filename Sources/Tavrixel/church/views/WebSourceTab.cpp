/*
 * Builds the operator's form for the web source and ties it to two partners: the stored settings,
 * reached through bindings, and the page object, called directly to load, capture and scroll.
 * Editing a field changes a setting; load() hands the settings to the page before loading it.
 * Results return by two paths: status through the page's changed signal, and frames through a
 * shared store that the preview polls while the tab is shown. On-air state stays in the
 * controller, so the tab asks for it instead of keeping a flag.
 */
#include "church/views/WebSourceTab.h"

#include "church/WebPage.h"
#include "controller/ChurchController.h"
#include "graphics/views/LayerButton.h"
#include "widgets/FlowRow.h"
#include "widgets/LabeledSlider.h"
#include "widgets/PlacementSliders.h"
#include "widgets/Symbols.h"
#include "widgets/ViewStyle.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace tvx {

namespace {

// The newest captured frame over a checkerboard, or "Sem captura".
class CapturePreview final : public QWidget {
public:
    // Shared ownership keeps the store alive as long as the preview, whatever happens to the page
    // that fills it.
    explicit CapturePreview(std::shared_ptr<WebFrameStore> store, QWidget *parent)
        : QWidget(parent), store_(std::move(store))
    {
        setFixedHeight(150);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Painting uses the image fetched here, so a frame stored between two ticks appears at the
    // next call. A null image in the store brings the "Sem captura" text back.
    void take()
    {
        frame_ = store_->current();
        update();
    }
    bool hasFrame() const { return !frame_.isNull(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        p.setClipPath(clip);
        const int cell = 8;
        // The parity of column plus row picks the shade: the cell at (8, 0) gives 1 and is darker,
        // the one at (8, 8) gives 2 and is lighter. Cells that overrun the edge are cut by the
        // clip. The pattern shows through wherever the captured page is transparent.
        for (int y = 0; y < height(); y += cell)
            for (int x = 0; x < width(); x += cell)
                p.fillRect(x, y, cell, cell, ((x / cell + y / cell) % 2) ? QColor(200, 200, 200) : QColor(240, 240, 240));
        if (frame_.isNull()) {
            p.setPen(QColor(128, 128, 128));
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Sem captura"));
            return;
        }
        // Fits the whole frame without distortion and centres it: 1920×1080 in a 400×150 preview
        // becomes 266×150, drawn from x = 67.
        const QSize fitted = frame_.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect box(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(box, frame_);
    }

private:
    std::shared_ptr<WebFrameStore> store_;
    QImage frame_;
};

} // namespace

WebStatusLine::WebStatusLine(WebPage &web, QWidget *parent) : QWidget(parent), web_(web)
{
    auto *row = new QHBoxLayout(this);
    // The left margin of 14 holds the dot that paintEvent() draws: 8 pixels wide, then a gap of 6.
    row->setContentsMargins(14, 0, 0, 0);
    row->setSpacing(6);
    text_ = new QLabel(this);
    text_->setFont(view::captionFont());
    text_->setWordWrap(true);
    view::setSecondary(text_);
    row->addWidget(text_, 1);
    connect(&web, &WebPage::changed, this, &WebStatusLine::refresh);
    // The signal reports later changes, so the state at construction has to be read once by hand.
    refresh();
}

// The dot is painted by this widget and not by the label, so update() is needed even when the text
// stays the same and just the capture state has changed.
void WebStatusLine::refresh()
{
    lit_ = web_.capturing();
    text_->setText(web_.status());
    update();
}

void WebStatusLine::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(lit_ ? QColor(52, 199, 89) : QColor(128, 128, 128, 102));
    p.drawEllipse(QRectF(0, height() / 2.0 - 4, 8, 8));
}

// The page is kept by reference and its address goes into the scroll handlers, so it must outlive
// the tab.
WebSourceTab::WebSourceTab(ChurchController &c, WebPage &webPage, QWidget *parent) : ChurchForm(c, parent), web_(webPage)
{
    QBoxLayout *stack = column();
    const Binding<WebSourceSettings> web = church(&ChurchSettings::web);

    auto [pageBox, page] = group(QStringLiteral("Página"));
    url_ = lineEdit(bind::field(web, &WebSourceSettings::url), QStringLiteral("http://192.168.0.10:8080/placar"));
    connect(url_, &QLineEdit::returnPressed, this, &WebSourceTab::load);
    page->addWidget(url_);
    auto *loadRow = new QHBoxLayout;
    auto *loadButton = new QPushButton(QStringLiteral("Carregar / recarregar"), this);
    // Buttons carry their label as object name because button() looks them up by it; changing a
    // label changes the lookup key too.
    loadButton->setObjectName(loadButton->text());
    auto *unloadButton = new QPushButton(QStringLiteral("Descarregar"), this);
    unloadButton->setObjectName(unloadButton->text());
    loadRow->addWidget(loadButton);
    loadRow->addWidget(unloadButton);
    loadRow->addStretch(1);
    page->addLayout(loadRow);
    connect(loadButton, &QPushButton::clicked, this, &WebSourceTab::load);
    connect(unloadButton, &QPushButton::clicked, this, &WebSourceTab::unload);
    status_ = new WebStatusLine(web_, this);
    page->addWidget(status_);
    page->addWidget(hint(QStringLiteral(
        "Serve para o link de transmissão/OBS do Holyrics, placares on-line, chats, cotações, qualquer página. "
        "Com \"Fundo transparente\", só o conteúdo da página aparece sobre o vídeo.")));
    stack->addWidget(pageBox);

    auto [previewBox, previewStack] = group(QStringLiteral("Prévia da captura"));
    auto *preview = new CapturePreview(web_.frames(), this);
    preview_ = preview;
    previewStack->addWidget(preview);
    stack->addWidget(previewBox);
    // Four looks a second, whatever the capture rate. The timer is not started here but in
    // showEvent().
    timeline_ = new QTimer(this);
    timeline_->setInterval(250);
    connect(timeline_, &QTimer::timeout, preview, &CapturePreview::take);

    auto [sizeBox, sizeStack] = group(QStringLiteral("Tamanho em pixels"));
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("Largura"), this));
    width_ = integerField(bind::field(web, &WebSourceSettings::width));
    sizeRow->addWidget(width_);
    sizeRow->addWidget(new QLabel(QStringLiteral("Altura"), this));
    height_ = integerField(bind::field(web, &WebSourceSettings::height));
    sizeRow->addWidget(height_);
    sizeRow->addWidget(new QLabel(QStringLiteral("px"), this));
    sizeRow->addStretch(1);
    sizeStack->addLayout(sizeRow);
    auto *presets = new FlowRow;
    const struct {
        const char *label;
        int w, h;
    } sizes[] = {{"1920×1080", 1920, 1080}, {"1280×720", 1280, 720}, {"Faixa 1920×300", 1920, 300},
                 {"Quadrado 600×600", 600, 600}};
    for (const auto &preset : sizes) {
        QPushButton *b = smallButton(QString::fromUtf8(preset.label));
        b->setObjectName(b->text());
        presets->addWidget(b);
        // Width and height are copied into the handler because the preset table is gone once the
        // constructor returns.
        connect(b, &QPushButton::clicked, this, [this, w = preset.w, h = preset.h] { setSize(w, h); });
    }
    sizeStack->addLayout(presets);
    sizeStack->addWidget(hint(QStringLiteral("Medidas da página numa tela 1080p. Em 720p ou 4K o tamanho acompanha a resolução.")));
    sizeStack->addWidget(slider(QStringLiteral("Zoom da página"), bind::field(web, &WebSourceSettings::zoom), 0.25, 3.0,
                                QStringLiteral("%.2f×")));
    sizeStack->addWidget(slider(QStringLiteral("Quadros/s"), bind::field(web, &WebSourceSettings::fps), 2, 30,
                                QStringLiteral("%.0f")));
    sizeStack->addWidget(toggle(QStringLiteral("Fundo transparente"), bind::field(web, &WebSourceSettings::transparent)));
    stack->addWidget(sizeBox);

    auto [scrollBox, scroll] = group(QStringLiteral("Rolagem da página"));
    auto *scrollRow = new FlowRow;
    struct Scroll {
        QString label, icon;
        std::function<void()> run;
    };
    WebPage *source = &web_;
    // The handlers below call this binding at the moment of the click, so a height edited later
    // changes the step without rebuilding the buttons.
    const Binding<int> height = bind::field(web, &WebSourceSettings::height);
    const std::vector<Scroll> scrolls{
        {QStringLiteral("Topo"), QStringLiteral("arrow.up.to.line"), [source] { source->scrollToTop(); }},
        {QStringLiteral("Subir"), QStringLiteral("chevron.up.2"), [source, height] { source->scrollBy(pageStep(height(), false)); }},
        {QString(), QStringLiteral("chevron.up"), [source] { source->scrollBy(-120); }},
        {QString(), QStringLiteral("chevron.down"), [source] { source->scrollBy(120); }},
        {QStringLiteral("Descer"), QStringLiteral("chevron.down.2"), [source, height] { source->scrollBy(pageStep(height(), true)); }},
    };
    for (const Scroll &s : scrolls) {
        QPushButton *b = smallButton(s.label);
        b->setIcon(symbol(s.icon));
        // The two small-step buttons have no label, so their icon name serves as the key for
        // button(), as in "chevron.up".
        b->setObjectName(s.label.isEmpty() ? s.icon : s.label);
        scrollRow->addWidget(b);
        connect(b, &QPushButton::clicked, this, s.run);
    }
    scroll->addLayout(scrollRow);
    const Binding<double> speed = bind::field(web, &WebSourceSettings::scrollSpeed);
    scroll->addWidget(slider(QStringLiteral("Rolar sozinho"), speed, 0, 300, QStringLiteral("%.0f px/s")));
    auto *loopRow = new QHBoxLayout;
    loopRow->addWidget(toggle(QStringLiteral("Voltar ao topo no fim"), bind::field(web, &WebSourceSettings::scrollLoop)));
    loopRow->addStretch(1);
    QPushButton *stop = smallButton(QStringLiteral("Parar"));
    stop->setObjectName(stop->text());
    loopRow->addWidget(stop);
    scroll->addLayout(loopRow);
    // Stopping means storing a speed of 0, the same setting the slider edits, so both controls
    // agree and the button is disabled at 0.
    connect(stop, &QPushButton::clicked, this, [speed] { speed.write(0); });
    onRefresh([stop, speed] { stop->setEnabled(speed() != 0); });
    scroll->addWidget(hint(QStringLiteral(
        "Bom para letras longas, programação do evento, lista de aniversariantes e créditos. "
        "Funciona na página inteira ou na caixa com barra de rolagem.")));
    stack->addWidget(scrollBox);

    auto [placeBox, place] = group(QStringLiteral("Posição na tela"));
    place->addWidget(placement(bind::field(web, &WebSourceSettings::placement), 0.1, 2.0));
    stack->addWidget(placeBox);

    auto [cssBox, css] = group(QStringLiteral("CSS extra (opcional)"));
    css->setSpacing(6);
    QPlainTextEdit *cssEditor = textEditor(bind::field(web, &WebSourceSettings::css));
    QFont mono = view::captionFont();
    mono.setStyleHint(QFont::Monospace);
    // The families are tried in order; the style hint above guides the choice when neither is
    // installed.
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    cssEditor->setFont(mono);
    cssEditor->setFixedHeight(70);
    css->addWidget(cssEditor);
    css->addWidget(hint(QStringLiteral("Ex.: .logo { display: none; }  — vale depois de \"Carregar / recarregar\".")));
    stack->addWidget(cssBox);

    ChurchController *ctl = &c_;
    onAir_ = new LayerButton(QStringLiteral("Fonte web"), c_.state(), [ctl] { return ctl->state().webOn(); },
                             [ctl] { ctl->toggleWeb(); }, this);
    stack->addWidget(onAir_);
    stack->addStretch(1);
    // Comes last, once the widgets and their onRefresh callbacks exist.
    refresh();
}

// Searches nested children as well and returns null when no button has that object name.
QPushButton *WebSourceTab::button(const QString &label) const { return findChild<QPushButton *>(label); }

// The cast holds because the constructor stores a CapturePreview in preview_ and nothing else
// assigns it. The header sees a plain QWidget since the class is local to these sources.
bool WebSourceTab::previewHasFrame() const { return static_cast<CapturePreview *>(preview_)->hasFrame(); }

// Ties a text field to a whole number in both directions. Storing listens to textEdited, which
// setText() does not emit, so a refresh that rewrites the field does not store the value again.
QLineEdit *WebSourceTab::integerField(Binding<int> value)
{
    auto *field = new QLineEdit(this);
    field->setFixedWidth(80);
    // A text that is no whole number is not stored; the setting keeps its value.
    connect(field, &QLineEdit::textEdited, this, [value](const QString &text) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        // There is no range check at this point: typing 720 writes 7, 72 and then 720.
        if (ok)
            value.write(v);
    });
    onRefresh([field, value] {
        bool ok = false;
        field->text().trimmed().toInt(&ok);
        // The operator's unfinished text stays while they type.
        if (field->hasFocus() && !ok)
            return;
        // Text that parses is normalised, so 0720 becomes 720. The comparison matters because
        // setText() moves the cursor to the end, which would disturb typing at each refresh.
        const QString stored = QString::number(value());
        if (field->text() != stored)
            field->setText(stored);
    });
    return field;
}

// Moves by 80% of the height, so a fifth of the previous view stays visible: 1080 gives 864 down
// or -864 up, and 5000 is first cut to 2160 and gives 1728.
double WebSourceTab::pageStep(int height, bool down)
{
    const double h = std::clamp(height, 16, 2160);
    return (down ? 0.8 : -0.8) * h;
}

void WebSourceTab::load()
{
    // The order matters: the page loads from the settings it was last given, so applying them
    // later would load the old address or CSS. Starting capture when it already runs changes
    // nothing.
    web_.apply(c_.state().settings().web);
    web_.load(true);
    web_.startCapture();
}

void WebSourceTab::unload()
{
    // toggleWeb() flips the layer, so without this test unloading a page that is off air would put
    // the layer on.
    if (c_.state().webOn())
        c_.toggleWeb();
    web_.unload();
    // Fetches the emptied store at once instead of leaving the old frame up until the next tick.
    static_cast<CapturePreview *>(preview_)->take();
}

void WebSourceTab::setSize(int width, int height)
{
    ChurchSettings s = c_.state().settings();
    s.web.width = width;
    c_.state().setSettings(s);
    // The settings are read again between the two stores, so the second one builds on what the
    // state holds by then and not on the earlier copy.
    s = c_.state().settings();
    s.web.height = height;
    c_.state().setSettings(s);
}

void WebSourceTab::showEvent(QShowEvent *event)
{
    ChurchForm::showEvent(event);
    // Shows the newest frame immediately; the first tick would come 250 ms later.
    static_cast<CapturePreview *>(preview_)->take();
    timeline_->start();
}

void WebSourceTab::hideEvent(QHideEvent *event)
{
    ChurchForm::hideEvent(event);
    // Just the preview's polling ends here; capturing belongs to the page and goes on while the
    // tab is hidden.
    timeline_->stop();
}

} // namespace tvx
