#pragma once

#include <QWidget>

class QScrollArea;

namespace tvx {

class StreamController;
class MixerTab;
class StreamLiveTab;
class ViewSettings;

// The "Transmissão" page: the live control and, under it, the master level
// with the way to the audio page, where the full mixer is.
// Sources, destinations, the vertical version and the quality are set in
// the page's inspector; the switcher and the live card are on the rail.
class StreamOperationView final : public QWidget {
    Q_OBJECT
public:
    StreamOperationView(StreamController &controller, ViewSettings &settings, QWidget *parent = nullptr);

    StreamLiveTab *live() const { return live_; }
    MixerTab *mixer() const { return mixer_; }
    QScrollArea *scroll() const { return scroll_; }

private:
    StreamLiveTab *live_ = nullptr;
    MixerTab *mixer_ = nullptr;
    QScrollArea *scroll_ = nullptr;
};

} // namespace tvx
