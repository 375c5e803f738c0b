#include "window/AudioPage.h"

#include "audio/views/AudioMixerView.h"

#include <QHBoxLayout>

namespace tvx {

// The inputs, headphones and limiter settings are the page's inspector
// sections: the desk keeps the whole width for its strips.
AudioPage::AudioPage(AudioController &controller, QWidget *parent) : QWidget(parent)
{
    auto *columns = new QHBoxLayout(this);
    columns->setContentsMargins(0, 0, 0, 0);
    mixer_ = new AudioMixerView(controller);
    columns->addWidget(mixer_, 1);
}

} // namespace tvx
