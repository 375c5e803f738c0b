/*
 * Lays out the form for the vertical picture: a preview, the art behind and over the video, where
 * the video sits, and the output size and bitrate. Edits are written through verticalField, except
 * the preview switch, which is bound to StreamState itself, and the file choice, which the
 * controller handles. StreamState::changed runs the form's refresh, so the controls follow the
 * settings whoever changed them. The constructor builds the groups first and refreshes last, once
 * the refresh callbacks are registered.
 */
#include "streaming/views/VerticalTab.h"

#include "audio/views/ChannelBinding.h"
#include "controller/StreamController.h"
#include "widgets/ColorRow.h"
#include "widgets/ElidedLabel.h"
#include "graphics/views/ControllerBindings.h"
#include "widgets/LabeledSlider.h"
#include "widgets/ViewStyle.h"
#include "widgets/WheelGuard.h"
#include "streaming/monitor/VerticalFill.h"
#include "streaming/views/Stepper.h"
#include "streaming/views/StreamPreview.h"
#include "streaming/views/StreamTabSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

VerticalTab::VerticalTab(StreamController &c, QWidget *parent) : BoundForm(parent), c_(c)
{
    QVBoxLayout *col = streamtab::column(this);
    buildPreview(col);
    buildArt(col);
    buildPlacement(col);
    buildQuality(col);
    connect(&c.state(), &StreamState::changed, this, &BoundForm::refresh);
    refresh();
}

void VerticalTab::fillHeight(StreamController &c)
{
    const std::optional<double> fill = fullScreenVideoScale(c.state().settings());
    if (!fill)
        return;
    // Each write reads the settings afresh and changes one field, so the second keeps the scale
    // the first one stored.
    streamtab::verticalField(c, &VerticalSettings::videoScale).write(*fill);
    streamtab::verticalField(c, &VerticalSettings::videoY).write(0.5);
}

QPushButton *VerticalTab::button(const QString &text) const
{
    // Compares the full label, so changing a caption also changes what callers must ask for;
    // nullptr when no button carries the text. Looks only among the placement buttons, not those
    // of the file rows.
    for (QPushButton *b : placementButtons_->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void VerticalTab::buildPreview(QVBoxLayout *col)
{
    auto *stack = new QVBoxLayout;
    stack->setSpacing(6);
    preview_ = new StreamPreview(c_, true, this);
    preview_->setFixedWidth(150);
    previewOn_ = toggle(QStringLiteral("Prévia sempre ligada"),
                        bind::controllerField(c_.state(), &StreamState::showVerticalPreview, &StreamState::setShowVerticalPreview));
    stack->addWidget(preview_, 0, Qt::AlignHCenter);
    stack->addWidget(previewOn_, 0, Qt::AlignHCenter);
    col->addLayout(stack);
}

// Makes one row for an optional image path. path picks the settings field and choose the
// controller method, so background and frame share this code; name, chooseButton and clearButton
// are output parameters that set the tab's members. The label gets its text on refresh.
QWidget *VerticalTab::fileRow(const QString &title, std::optional<QString> VerticalSettings::*path,
                              void (StreamController::*choose)(), QLabel *&name, QPushButton *&chooseButton,
                              QPushButton *&clearButton)
{
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *label = new QLabel(title, row);
    // Under its title, so the buttons beside leave it room; cut in the
    // middle, the start of the name and its extension both show.
    auto *cut = new ElidedLabel(Qt::ElideMiddle, row);
    name = cut;
    view::setSecondary(name);
    chooseButton = new QPushButton(QStringLiteral("Escolher…"), row);
    clearButton = new QPushButton(QStringLiteral("Tirar"), row);
    connect(chooseButton, &QPushButton::clicked, &c_, choose);
    connect(clearButton, &QPushButton::clicked, this,
            [this, path] { streamtab::verticalField(c_, path).write(std::nullopt); });
    auto *titled = new QVBoxLayout;
    titled->setSpacing(0);
    titled->addWidget(label);
    titled->addWidget(name);
    h->addLayout(titled, 1);
    h->addWidget(chooseButton);
    h->addWidget(clearButton);
    QPushButton *clear = clearButton;
    // The callback outlives this call, so it holds the widget pointers by value. cut keeps the
    // ElidedLabel type that setFullText needs and that name, a QLabel pointer, has lost. A path of
    // "/artes/culto/fundo.png" shows as "fundo.png", with the whole path in the tooltip.
    onRefresh([this, path, cut, clear] {
        const std::optional<QString> &file = c_.state().settings().vertical.*path;
        // The name only: the row does not check that the file is still there.
        cut->setFullText(file ? QFileInfo(*file).fileName() : QStringLiteral("Nenhuma"));
        cut->setToolTip(file.value_or(QString()));
        clear->setEnabled(file.has_value());
    });
    return row;
}

void VerticalTab::buildArt(QVBoxLayout *col)
{
    auto [box, rows] = group(QStringLiteral("Arte"));
    color_ = colorRow(QStringLiteral("Cor de fundo"), streamtab::verticalField(c_, &VerticalSettings::bgColor));
    rows->addWidget(color_);
    rows->addWidget(fileRow(QStringLiteral("Fundo"), &VerticalSettings::bgImagePath,
                            &StreamController::chooseVerticalBackground, bgName_, bgChoose_, bgClear_));
    rows->addWidget(fileRow(QStringLiteral("Moldura (PNG)"), &VerticalSettings::overlayImagePath,
                            &StreamController::chooseVerticalOverlay, overlayName_, overlayChoose_, overlayClear_));
    rows->addWidget(streamtab::help(
        QStringLiteral("Faça as artes em 1080 × 1920. O fundo fica atrás do vídeo; a moldura (com transparência) fica "
                       "por cima — use para logo, nome do evento, QR Code, redes sociais.")));
    col->addWidget(box);
}

void VerticalTab::buildPlacement(QVBoxLayout *col)
{
    auto [box, rows] = group(QStringLiteral("Vídeo horizontal dentro da vertical"));
    position_ = slider(QStringLiteral("Posição"), streamtab::verticalField(c_, &VerticalSettings::videoY), 0, 1,
                       QStringLiteral("%.2f"));
    // The top of 3.2 leaves room for a full-height picture: with 1 as full width, a 16:9 video in
    // 1080 × 1920 is 607.5 high, and 1920 / 607.5 is about 3.16.
    scale_ = slider(QStringLiteral("Tamanho"), streamtab::verticalField(c_, &VerticalSettings::videoScale), 0.4, 3.2,
                    QStringLiteral("%.2f×"));
    rows->addWidget(position_);
    rows->addWidget(scale_);

    placementButtons_ = new QWidget(box);
    // Two a row, so the box fits the inspector's column.
    auto *buttons = new QGridLayout(placementButtons_);
    int placed = 0;
    buttons->setContentsMargins(0, 0, 0, 0);
    // placed counts the buttons and fixes the cell: the fourth is added with placed at 3 and lands
    // in row 1, column 1. The order of the calls is therefore the order on screen.
    auto add = [&](const QString &text, std::function<void()> action) {
        auto *b = new QPushButton(text, placementButtons_);
        QFont small = b->font();
        small.setPointSizeF(view::captionFont().pointSizeF());
        b->setFont(small);
        connect(b, &QPushButton::clicked, this, std::move(action));
        buttons->addWidget(b, placed / 2, placed % 2);
        ++placed;
    };
    // The handlers copy this binding, which refers to the controller and not to this function's
    // locals. The controller must therefore outlive the tab.
    auto y = streamtab::verticalField(c_, &VerticalSettings::videoY);
    add(QStringLiteral("Centro"), [y] { y.write(0.5); });
    add(QStringLiteral("Em cima"), [y] { y.write(0.3); });
    add(QStringLiteral("Largura total"),
        [this] { streamtab::verticalField(c_, &VerticalSettings::videoScale).write(1.0); });
    add(QStringLiteral("Tela cheia (corta as laterais)"), [this] { fillHeight(c_); });
    rows->addWidget(placementButtons_);
    rows->addWidget(streamtab::help(QStringLiteral("Acima de 1× o vídeo é cortado nas laterais (zoom).")));
    col->addWidget(box);
}

void VerticalTab::buildQuality(QVBoxLayout *col)
{
    auto [box, rows] = group(QStringLiteral("Qualidade da vertical"));
    size_ = new QComboBox(box);
    WheelGuard::guard(size_);
    // The shown text has a multiplication sign, the item data a plain "x": parseSize splits at
    // that letter and sizeText writes it, so the data has to keep this exact form.
    size_->addItem(QStringLiteral("1080 × 1920"), QStringLiteral("1080x1920"));
    size_->addItem(QStringLiteral("720 × 1280"), QStringLiteral("720x1280"));
    // activated comes only from the user's choice; setCurrentIndex in the refresh below doesn't
    // emit it, so showing a size never writes one.
    connect(size_, &QComboBox::activated, this, [this](int i) {
        // Both numbers are read before the first write, so the second doesn't depend on the combo
        // box, whose index a refresh in between may change.
        const auto wh = streamtab::parseSize(size_->itemData(i).toString());
        if (!wh)
            return;
        streamtab::verticalField(c_, &VerticalSettings::width).write(wh->first);
        streamtab::verticalField(c_, &VerticalSettings::height).write(wh->second);
    });
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("Tamanho"), box));
    sizeRow->addWidget(size_, 1);
    rows->addLayout(sizeRow);

    kbps_ = new Stepper([](qint64 v) { return QStringLiteral("Vídeo: %1 kbps").arg(v); },
                        streamtab::verticalField(c_, &VerticalSettings::videoKbps), 1500, 9000, [] { return 500; }, box);
    rows->addWidget(kbps_);
    rows->addWidget(
        streamtab::help(QStringLiteral("Instagram recomenda 1080 × 1920, 30 quadros/s, até ~4.000–6.000 kbps.")));
    onRefresh([this] {
        const VerticalSettings &v = c_.state().settings().vertical;
        // A size that isn't in the list gives index -1, and the box then shows no entry.
        size_->setCurrentIndex(size_->findData(streamtab::sizeText(v.width, v.height)));
        kbps_->refresh();
        // The vertical encoder and recorder keep the size and rate they started with.
        const QString why = streamtab::lockReason(c_, true, true);
        // Art and placement get no such lock from this tab.
        streamtab::lockFor(size_, why);
        streamtab::lockFor(kbps_, why);
    });
    col->addWidget(box);
}

} // namespace tvx
