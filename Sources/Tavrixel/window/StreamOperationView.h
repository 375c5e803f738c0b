#pragma once

#include <QWidget>

class QScrollArea;

namespace tvx {

class AppController;
class AudioMixerView;
class StreamLiveTab;

// The "Transmissão" page: the live control and, under it, the audio desk.
// Sources, destinations, the vertical version and the quality are set in
// the page's inspector; the switcher and the live card are on the rail.
class StreamOperationView final : public QWidget {
    Q_OBJECT
public:
    explicit StreamOperationView(AppController &controller, QWidget *parent = nullptr);

    StreamLiveTab *live() const { return live_; }
    AudioMixerView *mixer() const { return mixer_; }
    QScrollArea *scroll() const { return scroll_; }

private:
    StreamLiveTab *live_ = nullptr;
    AudioMixerView *mixer_ = nullptr;
    QScrollArea *scroll_ = nullptr;
};

} // namespace tvx
