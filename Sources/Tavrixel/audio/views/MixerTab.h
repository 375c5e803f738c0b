#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tvx {

class MasterMeterRow;
class StreamMonitor;

// The stream page's audio card: the master level and the way to the full
// mixer, which lives on the audio page.
class MixerTab final : public QWidget {
    Q_OBJECT
public:
    explicit MixerTab(const StreamMonitor &monitor, QWidget *parent = nullptr);

    MasterMeterRow *meters() const { return meters_; }
    QLabel *note() const { return note_; }
    QPushButton *openAudio() const { return openAudio_; }

signals:
    // "Abrir aba Áudio": the window shows the audio page.
    void audioPageWanted();

private:
    MasterMeterRow *meters_ = nullptr;
    QLabel *note_ = nullptr;
    QPushButton *openAudio_ = nullptr;
};

} // namespace tvx
