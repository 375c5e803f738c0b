#pragma once

#include "graphics/views/BoundForm.h"
#include "core/StreamSettings.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tvx {

class StreamController;
class StreamController;
class ColorRow;
class LabeledSlider;
class Stepper;

// The 9:16 version of the programme: its preview, background colour and
// pictures, where and how large the 16:9 picture sits in it, and its size
// and bitrate (locked while a transmission or recording uses them).
class VerticalTab final : public BoundForm {
    Q_OBJECT
public:
    explicit VerticalTab(StreamController &c, QWidget *parent = nullptr);

    // "Tela cheia (corta as laterais)": the 16:9 picture fills the height.
    static void fillHeight(StreamController &c);

    QWidget *preview() const { return preview_; }
    QCheckBox *previewAlwaysOn() const { return previewOn_; }
    ColorRow *background() const { return color_; }
    QLabel *backgroundName() const { return bgName_; }
    QPushButton *chooseBackground() const { return bgChoose_; }
    QPushButton *clearBackground() const { return bgClear_; }
    QLabel *overlayName() const { return overlayName_; }
    QPushButton *clearOverlay() const { return overlayClear_; }
    LabeledSlider *position() const { return position_; }
    LabeledSlider *scale() const { return scale_; }
    QPushButton *button(const QString &text) const;
    QComboBox *size() const { return size_; }
    Stepper *videoKbps() const { return kbps_; }

private:
    void buildPreview(QVBoxLayout *col);
    void buildArt(QVBoxLayout *col);
    void buildPlacement(QVBoxLayout *col);
    void buildQuality(QVBoxLayout *col);
    // A picture row: title, file name or "Nenhuma", choose and clear.
    QWidget *fileRow(const QString &title, std::optional<QString> VerticalSettings::*path, void (StreamController::*choose)(),
                     QLabel *&name, QPushButton *&chooseButton, QPushButton *&clearButton);

    StreamController &c_;
    QWidget *preview_ = nullptr;
    QCheckBox *previewOn_ = nullptr;
    ColorRow *color_ = nullptr;
    QLabel *bgName_ = nullptr;
    QPushButton *bgChoose_ = nullptr;
    QPushButton *bgClear_ = nullptr;
    QLabel *overlayName_ = nullptr;
    QPushButton *overlayChoose_ = nullptr;
    QPushButton *overlayClear_ = nullptr;
    LabeledSlider *position_ = nullptr;
    LabeledSlider *scale_ = nullptr;
    QWidget *placementButtons_ = nullptr;
    QComboBox *size_ = nullptr;
    Stepper *kbps_ = nullptr;
};

} // namespace tvx
