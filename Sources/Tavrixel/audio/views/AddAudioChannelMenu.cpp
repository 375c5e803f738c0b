#include "audio/views/AddAudioChannelMenu.h"
#include "widgets/Symbols.h"

#include "controller/AppController.h"
#include "controller/AudioController.h"

#include <QMenu>

namespace tvx {

AddAudioChannelMenu::AddAudioChannelMenu(AppController &c, QWidget *parent) : QToolButton(parent)
{
    setText(QStringLiteral("Adicionar canal"));
    setIcon(symbol(QStringLiteral("plus")));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setPopupMode(QToolButton::InstantPopup);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *menu = new QMenu(this);
    setMenu(menu);
    // Read when opened, so it always lists the devices as they are.
    connect(menu, &QMenu::aboutToShow, this, [menu, &c] { fill(menu, c); });
}

void AddAudioChannelMenu::fill(QMenu *menu, AppController &c)
{
    menu->clear();
    menu->addSection(QStringLiteral("Sons do próprio Tavrixel"));
    for (const AudioController::InternalAudio &own : AudioController::internalAudio())
        menu->addAction(own.name, &c, [&c, own] { c.audioController().addInternalAudio(own.id, own.name); });
    menu->addSeparator();
    if (c.stream().audioDevices().empty() && c.stream().deckLinkInputs().empty())
        menu->addAction(QStringLiteral("Nenhuma entrada de áudio encontrada"))->setEnabled(false);
    for (const CaptureDeviceInfo &d : c.stream().audioDevices())
        menu->addAction(d.name, &c, [&c, d] { c.audioController().addAudioChannel(d); });
    if (!c.stream().deckLinkInputs().empty()) {
        menu->addSeparator();
        for (const CaptureDeviceInfo &d : c.stream().deckLinkInputs())
            menu->addAction(d.name + QStringLiteral(" (áudio SDI/HDMI)"), &c, [&c, d] { c.audioController().addAudioChannel(d); });
    }
    if (!c.stream().ndiSources().empty()) {
        menu->addSeparator();
        for (const CaptureDeviceInfo &d : c.stream().ndiSources())
            menu->addAction(d.name + QStringLiteral(" (áudio NDI)"), &c, [&c, d] { c.audioController().addAudioChannel(d); });
    }
}

} // namespace tvx
