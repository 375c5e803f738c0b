#pragma once

#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tvx {

class ControlController;

// Remote control on or off, its port and PIN, whether the server listens,
// the addresses to type into a phone or Companion, and the panel opened in
// the browser. The three settings live in the user settings, where the
// control front reads them.
class ControlSettingsView final : public QWidget {
    Q_OBJECT
public:
    explicit ControlSettingsView(ControlController &c, QWidget *parent = nullptr);

    // What tests replace: the machine's addresses and the browser.
    std::function<QStringList()> addresses;
    std::function<void(const QUrl &)> openBrowser;

    void refresh();
    // Four digits from the system's random source, leading zeros kept.
    static QString drawPin(quint32 number);

    QCheckBox *enabledSwitch() const { return enabled_; }
    QLineEdit *portField() const { return port_; }
    QPushButton *applyButton() const { return apply_; }
    QLabel *statusText() const { return status_; }
    QWidget *statusDot() const { return dot_; }
    QLineEdit *pinField() const { return pin_; }
    QPushButton *drawButton() const { return draw_; }
    QLabel *pinNote() const { return pinNote_; }
    QLabel *companionLines() const { return lines_; }
    QPushButton *browserButton() const { return browser_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The port a phone reaches: the one listened on, else the stored one as it will be used.
    int reachablePort() const;

    ControlController &c_;
    QStringList shownAddresses_;
    QCheckBox *enabled_ = nullptr;
    QLineEdit *port_ = nullptr;
    QPushButton *apply_ = nullptr;
    QWidget *dot_ = nullptr;
    QLabel *status_ = nullptr;
    QLineEdit *pin_ = nullptr;
    QPushButton *draw_ = nullptr;
    QLabel *pinNote_ = nullptr;
    QLabel *lines_ = nullptr;
    QPushButton *browser_ = nullptr;
};

} // namespace tvx
