/*
 * Stacks the live tab above the audio mixer, which sits in a card, inside one scroll area that
 * fills the view. The tabs work with the controller and its monitor themselves; the view adds just
 * the step from the mixer's request to the audio page in the settings.
 */
#include "window/StreamOperationView.h"

#include "audio/views/MixerTab.h"
#include "controller/StreamController.h"
#include "streaming/views/StreamLiveTab.h"
#include "widgets/OpCard.h"
#include "window/ViewSettings.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace tvx {

StreamOperationView::StreamOperationView(StreamController &controller, ViewSettings &settings, QWidget *parent)
    : QWidget(parent)
{
    live_ = new StreamLiveTab(controller);
    mixer_ = new MixerTab(controller.monitor());
    // The settings are the connection's context, so it ends with them and the captured reference
    // is not used afterwards.
    connect(mixer_, &MixerTab::audioPageWanted, &settings, [&settings] { settings.setPage(AppPage::audio); });
    auto *padded = new QWidget;
    auto *pad = new QVBoxLayout(padded);
    pad->setContentsMargins(12, 12, 12, 12);
    pad->addWidget(mixer_);

    auto *inner = new QWidget;
    auto *stack = new QVBoxLayout(inner);
    stack->setContentsMargins(0, 0, 6, 0);
    stack->setSpacing(14);
    stack->addWidget(live_);
    stack->addWidget(new OpCard(QStringLiteral("Áudio"), padded));
    stack->addStretch(1);

    scroll_ = new QScrollArea;
    scroll_->setWidget(inner);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    // An always visible bar keeps the content's width steady as its height changes.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    settings.keepScroll(scroll_, QStringLiteral("tvx.rolagem.transmissao"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
}

} // namespace tvx
