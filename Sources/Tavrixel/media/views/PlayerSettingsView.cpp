/*
 * Builds the player's settings form out of controls bound to single fields of MediaSettings. Each
 * control is given a binding for its field, so there is no apply step and this class keeps no copy
 * of the values. The framing group adds a refresh step of its own, which shows the controls that
 * suit the current layout.
 */
#include "media/views/PlayerSettingsView.h"

#include "media/views/MediaBindings.h"
#include "media/views/MediaControls.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

PlayerSettingsView::PlayerSettingsView(MediaController &c, QWidget *parent) : BoundForm(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    // The root binding: bind::field narrows it to one member, and can be applied again to reach a
    // member of that member, as the window placement does.
    const Binding<MediaSettings> media = bind::media(c);

    auto [box, rows] = group(QStringLiteral("Reprodução"));
    QComboBox *end = picker(bind::field(media, &MediaSettings::endAction),
                            {{MediaEndAction::next, QStringLiteral("Tocar o próximo")},
                             {MediaEndAction::stop, QStringLiteral("Tirar do ar")},
                             {MediaEndAction::hold, QStringLiteral("Congelar no último quadro")}});
    end->setObjectName(QStringLiteral("endAction"));
    rows->addWidget(labelled(QStringLiteral("Ao terminar"), end));
    rows->addWidget(toggle(QStringLiteral("Repetir o item (loop)"), bind::field(media, &MediaSettings::loopItem)));
    rows->addWidget(slider(QStringLiteral("Volume"), bind::field(media, &MediaSettings::volume), 0, 1,
                           QStringLiteral("%.2f")));
    // The last arguments are the range and the readout's format: a fade runs from 0 to 2 s, and
    // 1.5 reads "1.5 s".
    rows->addWidget(slider(QStringLiteral("Fade"), bind::field(media, &MediaSettings::fadeSeconds), 0, 2,
                           QStringLiteral("%.1f s")));
    rows->addWidget(slider(QStringLiteral("Tempo imagens"), bind::field(media, &MediaSettings::imageSeconds), 2, 60,
                           QStringLiteral("%.0f s")));
    // The player has no output of its own: its sound reaches the computer
    // only through the mixer, as every other channel's does.
    rows->addWidget(mediaview::helpText(QStringLiteral(
        "O áudio dos vídeos vai para o mixer, no canal da mídia do Tavrixel. Para ouvi-lo no computador, "
        "escolha a saída dos fones em Áudio › Fones / retorno (PFL).")));
    stack->addWidget(box);
    stack->addWidget(framing(c));

    // These two come last, once framing has registered its refresh step, so that the first refresh
    // also sets the layout buttons and hides the half that doesn't apply.
    followMedia(*this, c);
    refresh();
}

// Returns the group box for the caller to place. The members it fills are used by the refresh
// step, so it has to run before the first refresh.
QWidget *PlayerSettingsView::framing(MediaController &c)
{
    const Binding<MediaSettings> media = bind::media(c);
    const Binding<MediaLayout> layout = bind::field(media, &MediaSettings::layout);
    auto [box, rows] = group(QStringLiteral("Enquadramento"));

    auto *segments = new QHBoxLayout;
    segments->setSpacing(0);
    // A button group is exclusive by default, which leaves one of the two layouts checked at a
    // time. It isn't a widget and no layout adopts it, hence the box as its parent.
    auto *choice = new QButtonGroup(box);
    // The order is fixed by the refresh step below, which takes index 0 as full screen and 1 as
    // window; swapping the entries would check the wrong button.
    const std::pair<MediaLayout, QString> options[2] = {{MediaLayout::fullscreen, QStringLiteral("Tela cheia")},
                                                        {MediaLayout::window, QStringLiteral("Janela")}};
    for (int i = 0; i < 2; ++i) {
        auto *b = new QPushButton(options[i].second, box);
        b->setCheckable(true);
        choice->addButton(b, i);
        segments->addWidget(b);
        layoutButtons_[i] = b;
        const MediaLayout value = options[i].first;
        // Listens to clicked, not toggled: the setChecked calls of a refresh emit toggled, which
        // would write the layout back. The value is captured by copy because the options array
        // ends with this function.
        connect(b, &QPushButton::clicked, this, [layout, value] { layout.write(value); });
    }
    segments->addStretch(1);
    rows->addLayout(segments);

    // One container, so that the placement sliders and the border toggle show and hide together.
    // Hiding them writes nothing, so the placement is kept while full screen is chosen.
    windowControls_ = new QWidget(box);
    auto *window = new QVBoxLayout(windowControls_);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(8);
    const Binding<Placement> place = bind::field(media, &MediaSettings::window);
    window->addWidget(slider(QStringLiteral("Tamanho"), bind::field(place, &Placement::scale), 0.2, 0.95,
                             QStringLiteral("%.2f")));
    window->addWidget(slider(QStringLiteral("Horizontal"), bind::field(place, &Placement::x), 0, 1,
                             QStringLiteral("%.2f")));
    window->addWidget(slider(QStringLiteral("Vertical"), bind::field(place, &Placement::y), 0, 1,
                             QStringLiteral("%.2f")));
    window->addWidget(toggle(QStringLiteral("Moldura de vidro"), bind::field(media, &MediaSettings::border)));
    rows->addWidget(windowControls_);
    fullscreenHelp_ = mediaview::helpText(QStringLiteral("Tela cheia cobre o programa (fundo preto nas sobras)."));
    rows->addWidget(fullscreenHelp_);

    onRefresh([this, layout] {
        const bool windowed = layout() == MediaLayout::window;
        // An exclusive group ignores unchecking its checked button. Going from full screen to
        // window, the first call therefore does nothing, and the second checks button 1, which
        // makes the group clear button 0.
        layoutButtons_[0]->setChecked(!windowed);
        layoutButtons_[1]->setChecked(windowed);
        windowControls_->setVisible(windowed);
        fullscreenHelp_->setVisible(!windowed);
    });
    return box;
}

} // namespace tvx
