#pragma once

#include <QToolButton>

class QMenu;

namespace tvx {

class AudioController;

// "Adicionar canal": the program's own sounds, then the local inputs, the
// DeckLink inputs and the NDI sources, each adding a mixer channel.
class AddAudioChannelMenu final : public QToolButton {
    Q_OBJECT
public:
    explicit AddAudioChannelMenu(AudioController &c, QWidget *parent = nullptr);

    // Empties `menu` and fills it from the controller's lists as they are now.
    static void fill(QMenu *menu, AudioController &c);
};

} // namespace tvx
