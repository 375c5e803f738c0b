#pragma once

#include <QGroupBox>
#include <QUuid>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

namespace tvx {

class StreamController;
class DestinationsTab;

// One destination of the destinations tab, found by id at every read; once
// the destination is gone its fields read empty and their edits do nothing.
class DestinationBox final : public QGroupBox {
    Q_OBJECT
public:
    DestinationBox(StreamController &c, DestinationsTab &tab, QUuid id, QWidget *parent = nullptr);

    void refresh();

    QCheckBox *enabled() const { return enabled_; }
    QLineEdit *name() const { return name_; }
    QToolButton *remove() const { return remove_; }
    QComboBox *platform() const { return platform_; }
    QComboBox *format() const { return format_; }
    QLineEdit *url() const { return url_; }
    QLineEdit *key() const { return key_; }
    QToolButton *reveal() const { return reveal_; }
    QLabel *help() const { return help_; }
    QLabel *status() const { return status_; }

private:
    StreamController &c_;
    DestinationsTab &tab_;
    QUuid id_;
    QCheckBox *enabled_ = nullptr;
    QLineEdit *name_ = nullptr;
    QToolButton *remove_ = nullptr;
    QComboBox *platform_ = nullptr;
    QComboBox *format_ = nullptr;
    QLineEdit *url_ = nullptr;
    QLineEdit *key_ = nullptr;
    QToolButton *reveal_ = nullptr;
    QLabel *help_ = nullptr;
    QLabel *status_ = nullptr;
};

} // namespace tvx
