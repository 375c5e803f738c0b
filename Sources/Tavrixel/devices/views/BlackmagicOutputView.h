#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace tvx {

class OutputsController;

// The SDI output panel: device, format, key mode, premultiplied fill, start
// and stop, the device list refresh, the status line and, while the output
// runs, its frame counters. Holds nothing of its own.
class BlackmagicOutputView final : public QWidget {
    Q_OBJECT
public:
    explicit BlackmagicOutputView(OutputsController &controller, QWidget *parent = nullptr);

    QComboBox *devicePicker() const { return device_; }
    QComboBox *formatPicker() const { return format_; }
    QComboBox *keyPicker() const { return key_; }
    QCheckBox *premultipliedToggle() const { return premultiplied_; }
    QPushButton *mainButton() const { return main_; }
    QPushButton *refreshButton() const { return refresh_; }
    QLabel *statusLine() const { return status_; }
    QLabel *counterLine() const { return counters_; }
    QLabel *keyingLine() const { return keying_; }

private:
    void refresh();

    OutputsController &c_;
    QComboBox *device_;
    QComboBox *format_;
    QComboBox *key_;
    QCheckBox *premultiplied_;
    QPushButton *main_;
    QPushButton *refresh_;
    QLabel *status_;
    QLabel *counters_;
    QLabel *keying_;
};

} // namespace tvx
