#pragma once

#include <QWidget>

namespace tvx {

class AudioController;
class AudioMixerView;

// The audio page: the mixing desk; the inputs, the headphones and the master
// limiter are set in the page's inspector.
class AudioPage final : public QWidget {
    Q_OBJECT
public:
    explicit AudioPage(AudioController &controller, QWidget *parent = nullptr);

    AudioMixerView *mixer() const { return mixer_; }

private:
    AudioMixerView *mixer_ = nullptr;
};

} // namespace tvx
