#pragma once

#include <QWidget>

namespace tvx {

class AppController;
class AudioMixerView;

// The audio page: the mixing desk in the centre, and beside it the inputs,
// the headphones and the master limiter in words and numbers.
class AudioPage final : public QWidget {
    Q_OBJECT
public:
    explicit AudioPage(AppController &controller, QWidget *parent = nullptr);

    AudioMixerView *mixer() const { return mixer_; }

private:
    AudioMixerView *mixer_ = nullptr;
};

} // namespace tvx
