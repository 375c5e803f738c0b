#pragma once

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;

namespace tvx {

class OutputsController;
class ColorRow;
struct DisplayInfo;
struct ScreenSettings;

// The screen (HDMI) output card: what the output shows, how graphics go out,
// on which screens, size, rate and opaque art; start and stop, the screen
// list refresh, the status line and a help text for the chosen set-up. Every
// control writes the controller's screen settings; nothing is kept here.
class ScreenOutputView final : public QWidget {
    Q_OBJECT
public:
    explicit ScreenOutputView(OutputsController &controller, QWidget *parent = nullptr);

    struct Resolution {
        QString label;
        int width;
        int height;
    };
    static const std::vector<Resolution> &resolutions();
    // The preset label of a size; Full HD for any other size.
    static QString resolutionLabel(int width, int height);
    static QString displayLabel(const DisplayInfo &display);
    static QString helpText(const ScreenSettings &settings);

    QWidget *settingsBlock() const { return block_; }
    QComboBox *contentPicker() const { return content_; }
    QComboBox *modePicker() const { return mode_; }
    QComboBox *fillPicker() const { return fill_; }
    QComboBox *keyPicker() const { return key_; }
    QComboBox *resolutionPicker() const { return resolution_; }
    QLabel *fillLabel() const { return fillLabel_; }
    ColorRow *backgroundRow() const { return background_; }
    QCheckBox *opaqueSwitch() const { return opaque_; }
    QList<QPushButton *> presetButtons() const { return presets_; }
    QList<QPushButton *> rateButtons() const { return rates_; }
    QPushButton *mainButton() const { return main_; }
    QPushButton *refreshButton() const { return refresh_; }
    QLabel *statusLine() const { return status_; }
    QLabel *help() const { return help_; }
    // Whether the form row holding `field` is shown.
    bool rowShown(QWidget *field) const;

private:
    void refresh();
    void edit(const std::function<void(ScreenSettings &)> &change);

    OutputsController &c_;
    QWidget *block_;
    QFormLayout *form_;
    QComboBox *content_;
    QComboBox *mode_;
    QComboBox *fill_;
    QLabel *fillLabel_;
    QComboBox *key_;
    ColorRow *background_;
    QWidget *presetRow_;
    QList<QPushButton *> presets_;
    QCheckBox *opaque_;
    QComboBox *resolution_;
    QWidget *rateRow_;
    QList<QPushButton *> rates_;
    QPushButton *main_;
    QPushButton *refresh_;
    QLabel *status_;
    QLabel *help_;
};

} // namespace tvx
