/*
 * A tool button whose menu is rebuilt from the controller's lists each time it is about to open,
 * and whose enabled entries each add one mixer channel when chosen.
 */
#include "audio/views/AddAudioChannelMenu.h"

#include "controller/AudioController.h"
#include "controller/StreamController.h"
#include "widgets/Symbols.h"

#include <QMenu>

namespace tvx {

AddAudioChannelMenu::AddAudioChannelMenu(AudioController &c, QWidget *parent) : QToolButton(parent)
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

void AddAudioChannelMenu::fill(QMenu *menu, AudioController &c)
{
    // Without this, each opening would add the whole list again below the old one.
    menu->clear();
    menu->addSection(QStringLiteral("Sons do próprio Tavrixel"));
    // own and, below, d are captured by value: the action is triggered after the loop has ended,
    // when the lists may have changed. Passing &c as context drops the connection when the
    // controller is destroyed.
    for (const AudioController::InternalAudio &own : AudioController::internalAudio())
        menu->addAction(own.name, &c, [&c, own] { c.addInternalAudio(own.id, own.name); });
    menu->addSeparator();
    if (c.stream().state().audioDevices().empty() && c.stream().state().deckLinkInputs().empty())
        menu->addAction(QStringLiteral("Nenhuma entrada de áudio encontrada"))->setEnabled(false);
    for (const CaptureDeviceInfo &d : c.stream().state().audioDevices())
        menu->addAction(d.name, &c, [&c, d] { c.addAudioChannel(d); });
    // The separator comes only with at least one source, so an empty group leaves no trace.
    if (!c.stream().state().deckLinkInputs().empty()) {
        menu->addSeparator();
        for (const CaptureDeviceInfo &d : c.stream().state().deckLinkInputs())
            menu->addAction(d.name + QStringLiteral(" (áudio SDI/HDMI)"), &c, [&c, d] { c.addAudioChannel(d); });
    }
    if (!c.stream().state().ndiSources().empty()) {
        menu->addSeparator();
        for (const CaptureDeviceInfo &d : c.stream().state().ndiSources())
            menu->addAction(d.name + QStringLiteral(" (áudio NDI)"), &c, [&c, d] { c.addAudioChannel(d); });
    }
}

} // namespace tvx
