/*
 * Builds the L-frame form: an on-air button above boxes for mixer values, shape, side images and
 * base. Controls write through bindings into the media settings, and each change the media state
 * publishes comes back as refresh(), which runs the updates the boxes registered with onRefresh().
 * The selected side image is the one thing kept here rather than in the settings; it is held as a
 * path, so it survives the list being filled again.
 */
#include "media/views/LFrameTab.h"

#include "controller/MediaController.h"
#include "graphics/views/LayerButton.h"
#include "media/views/FileRow.h"
#include "media/views/MediaBindings.h"
#include "media/views/MediaControls.h"
#include "widgets/RowList.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

// Turns the hole's centre, as a fraction of the output, into mixer units. With a hole of 0.8 and a
// margin of 0.02 the centre lies at 0.02 + 0.4 = 0.42 on both axes, giving x = (0.42 − 0.5) × 32 =
// −2.56 and y = (0.5 − 0.42) × 18 = 1.44, that is, left of and above the middle. Y is subtracted
// the other way round because the margin counts downwards while the mixer's y grows upwards.
LFrameTab::MixerValues LFrameTab::mixerValues(const LFrameSettings &l)
{
    // The hole has the output's proportions and sits `margin` from the top
    // and left edges.
    const double s = l.holeFraction();
    // One value serves both axes, since margin and hole are fractions of the width across and of
    // the height down.
    const double m = l.margin + s / 2;
    return {s, (m - 0.5) * 32, (0.5 - m) * 18};
}

QString LFrameTab::mixerLine(const LFrameSettings &l)
{
    const MixerValues v = mixerValues(l);
    // asprintf ignores the locale, so the decimals are written with a point on a Portuguese
    // desktop too.
    return QString::asprintf("Tamanho: %.2f   ·   Posição X: %.2f   ·   Posição Y: %.2f", v.size, v.x, v.y);
}

LFrameTab::LFrameTab(MediaController &c, QWidget *parent) : BoundForm(parent), c_(c)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    MediaController *ctl = &c_;
    onAir_ = new LayerButton(QStringLiteral("tela em L"), c_.state(), [ctl] { return ctl->state().lframeOn(); },
                             [ctl] { ctl->toggleLFrame(); });
    onAir_->setMinimumHeight(30);
    stack->addWidget(onAir_);
    stack->addWidget(mixerBox());
    stack->addWidget(shapeBox());
    stack->addWidget(sideBox());
    stack->addWidget(bottomBox());
    // Connected before the first refresh(), and both come after the boxes, whose widgets the
    // registered updates use.
    followMedia(*this, c_);
    refresh();
}

QWidget *LFrameTab::mixerBox()
{
    auto [box, rows] = group(QStringLiteral("Na ATEM (Upstream Key → DVE / PIP)"));
    rows->setSpacing(4);
    mixer_ = new QLabel(box);
    mixer_->setObjectName(QStringLiteral("mixerValues"));
    QFont digits = mixer_->font();
    digits.setStyleHint(QFont::Monospace);
    mixer_->setFont(digits);
    mixer_->setWordWrap(true);
    mixer_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rows->addWidget(mixer_);
    rows->addWidget(mediaview::helpText(QStringLiteral(
        "Encolha o programa com o DVE nesses valores para encaixar no buraco do L. Pode ser preciso um ajuste fino.")));
    // Computed from the stored settings rather than from the sliders, so the line also follows
    // changes made elsewhere.
    onRefresh([this] { mixer_->setText(mixerLine(c_.state().settings().lframe)); });
    return box;
}

QWidget *LFrameTab::shapeBox()
{
    // Bindings nest from the media settings to the L-frame to one field, so moving a slider stores
    // the whole settings value again through MediaState::setSettings.
    const Binding<LFrameSettings> lframe = bind::field(bind::media(c_), &MediaSettings::lframe);
    auto [box, rows] = group(QStringLiteral("Formato"));
    rows->addWidget(slider(QStringLiteral("Tamanho do L"), bind::field(lframe, &LFrameSettings::size), 0.12, 0.45,
                           QStringLiteral("%.2f")));
    rows->addWidget(slider(QStringLiteral("Margem"), bind::field(lframe, &LFrameSettings::margin), 0, 0.06,
                           QStringLiteral("%.2f")));
    rows->addWidget(colorRow(QStringLiteral("Cor de fundo"), bind::field(lframe, &LFrameSettings::tint)));
    rows->addWidget(colorRow(QStringLiteral("Moldura"), bind::field(lframe, &LFrameSettings::accent)));
    rows->addWidget(toggle(QStringLiteral("Moldura em volta do vídeo"), bind::field(lframe, &LFrameSettings::border)));
    const Binding<std::optional<QString>> image = bind::field(lframe, &LFrameSettings::bgImagePath);
    MediaController *ctl = &c_;
    // The same binding reads the path for the row and clears it: writing nullopt empties the
    // field, and the published change then refreshes the row. The flag given to chooseLImage is
    // false for the background and true for the base.
    background_ = new FileRow(QStringLiteral("Imagem de fundo"), image, [ctl] { ctl->chooseLImage(false); },
                              [image] { image.write(std::nullopt); }, box);
    onRefresh([this] { background_->refresh(); });
    rows->addWidget(background_);
    return box;
}

QWidget *LFrameTab::sideBox()
{
    auto [box, rows] = group(QStringLiteral("Lateral — anúncios em rodízio"));
    auto *header = new QHBoxLayout;
    header->addStretch(1);
    QPushButton *add = mediaview::addButton();
    removeSide_ = mediaview::removeButton();
    header->addWidget(add);
    header->addWidget(removeSide_);
    rows->addLayout(header);
    MediaController *ctl = &c_;
    connect(add, &QPushButton::clicked, ctl, [ctl] { ctl->addLSideImages(); });
    connect(removeSide_, &QPushButton::clicked, this, &LFrameTab::removeSelectedSide);

    // The order is the order of adding: no dragging here.
    sides_ = new RowList(false);
    sides_->setFixedHeight(110);
    // An invalid key means nothing is selected. The refresh brings the remove button in line with
    // the new selection.
    sides_->onSelect = [this](const QVariant &key) {
        sideSelection_ = key.isValid() ? std::optional<QString>(key.toString()) : std::nullopt;
        refresh();
    };
    rows->addWidget(sides_);
    onRefresh([this] {
        std::vector<RowList::Row> list;
        for (const QString &path : c_.state().settings().lframe.sideImages)
            list.push_back({path, {}, [path] {
                                // The path is both the row's key and all that its label is made
                                // from, so the signature beside it stays empty. The tooltip tells
                                // apart files of the same name in different folders.
                                auto *name = new QLabel(QFileInfo(path).fileName());
                                name->setContentsMargins(4, 2, 4, 2);
                                name->setToolTip(path);
                                return name;
                            }});
        sides_->setRows(std::move(list));
        // Comes after setRows(), since a row has to exist before it can be selected.
        sides_->select(sideSelection_ ? QVariant(*sideSelection_) : QVariant());
        removeSide_->setEnabled(sideSelection_.has_value());
    });
    const Binding<LFrameSettings> lframe = bind::field(bind::media(c_), &MediaSettings::lframe);
    rows->addWidget(slider(QStringLiteral("Troca a cada"), bind::field(lframe, &LFrameSettings::sideSeconds), 2, 60,
                           QStringLiteral("%.0f s")));
    return box;
}

QWidget *LFrameTab::bottomBox()
{
    const Binding<LFrameSettings> lframe = bind::field(bind::media(c_), &MediaSettings::lframe);
    auto [box, rows] = group(QStringLiteral("Base"));
    const Binding<std::optional<QString>> image = bind::field(lframe, &LFrameSettings::bottomImagePath);
    MediaController *ctl = &c_;
    bottom_ = new FileRow(QStringLiteral("Imagem da base"), image, [ctl] { ctl->chooseLImage(true); },
                          [image] { image.write(std::nullopt); }, box);
    onRefresh([this] { bottom_->refresh(); });
    rows->addWidget(bottom_);
    QLineEdit *text = lineEdit(bind::field(lframe, &LFrameSettings::bottomText),
                               QStringLiteral("Ou um texto (usado se não houver imagem)"));
    text->setObjectName(QStringLiteral("bottomText"));
    rows->addWidget(text);
    return box;
}

// Works on a copy of the settings and stores it in one write. removeAll takes out every entry
// equal to the selected path, so a file that was added twice goes completely.
void LFrameTab::removeSelectedSide()
{
    if (sideSelection_) {
        MediaSettings s = c_.state().settings();
        s.lframe.sideImages.removeAll(*sideSelection_);
        // Cleared before the write, because setSettings publishes a change that refreshes this
        // form, and that refresh would otherwise try to select the path just removed.
        sideSelection_.reset();
        c_.state().setSettings(s);
    }
    sideSelection_.reset();
    refresh();
}

} // namespace tvx
