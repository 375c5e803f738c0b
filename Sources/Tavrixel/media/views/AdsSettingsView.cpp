/*
 * Builds a one-box form for the ad break countdown: a switch and a text line, each tied to its own
 * MediaSettings field through one shared binding made from the controller.
 */
#include "media/views/AdsSettingsView.h"

#include "controller/MediaController.h"
#include "media/views/MediaBindings.h"
#include "media/views/MediaControls.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tvx {

AdsSettingsView::AdsSettingsView(MediaController &c, QWidget *parent) : BoundForm(parent)
{
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);
    const Binding<MediaSettings> media = bind::media(c);
    auto [box, rows] = group(QStringLiteral("Contagem regressiva"));
    rows->addWidget(toggle(QStringLiteral("Mostrar \"voltamos em\" durante o intervalo"),
                           bind::field(media, &MediaSettings::adCountdown)));
    // The object name lets findChild or a style sheet reach this line edit, so renaming it breaks
    // such lookups without a compile error.
    QLineEdit *label = lineEdit(bind::field(media, &MediaSettings::adCountdownText), QStringLiteral("Texto"));
    label->setObjectName(QStringLiteral("adCountdownText"));
    rows->addWidget(label);
    rows->addWidget(mediaview::helpText(QStringLiteral(
        "Os comerciais tocam em sequência e o player sai do ar sozinho no fim. O enquadramento (tela cheia ou "
        "janela) fica em Player, no painel da direita.")));
    stack->addWidget(box);
    followMedia(*this, c);
    // Comes last, when both bound rows are already in the box.
    refresh();
}

} // namespace tvx
