#pragma once

#include <QUuid>
#include <QWidget>

#include <map>
#include <vector>

class QGridLayout;
class QGroupBox;
class QPushButton;

namespace tvx {

class StreamController;
class DestinationStatusList;
class LabeledSlider;
class StereoMeter;
class StreamPreview;
class TileButton;

// The operator's main stream control: the programme monitor (and the 9:16
// one while that version is needed), a tile per source to take it, the
// transition, the stream and record buttons, the destinations and the
// master level.
class StreamLiveTab final : public QWidget {
    Q_OBJECT
public:
    explicit StreamLiveTab(StreamController &c, QWidget *parent = nullptr);

    void refresh();

    StreamPreview *monitor() const { return monitor_; }
    StreamPreview *verticalMonitor() const { return verticalMonitor_; }
    TileButton *tile(const QUuid &id) const;
    int tileCount() const { return int(tiles_.size()); }
    QPushButton *cutChoice() const { return cut_; }
    QPushButton *fadeChoice() const { return fade_; }
    LabeledSlider *duration() const { return duration_; }
    TileButton *streamButton() const { return stream_; }
    TileButton *recordButton() const { return record_; }
    DestinationStatusList *destinations() const { return destinations_; }
    StereoMeter *masterMeter() const { return meter_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildProgramme();
    QWidget *buildButtons();
    QWidget *buildMaster();
    void refreshTiles();
    void placeTiles();

    StreamController &c_;
    StreamPreview *monitor_ = nullptr;
    StreamPreview *verticalMonitor_ = nullptr;
    QGroupBox *programme_ = nullptr;
    QGridLayout *grid_ = nullptr;
    int columns_ = 0;
    std::vector<QUuid> placed_;
    std::map<QUuid, TileButton *> tiles_;
    QPushButton *cut_ = nullptr;
    QPushButton *fade_ = nullptr;
    LabeledSlider *duration_ = nullptr;
    TileButton *stream_ = nullptr;
    TileButton *record_ = nullptr;
    DestinationStatusList *destinations_ = nullptr;
    StereoMeter *meter_ = nullptr;
};

} // namespace tvx
