#pragma once

#include <QGroupBox>
#include <QUuid>

#include <map>

class QLabel;
class QVBoxLayout;

namespace tvx {

class StreamController;

// "Destinos": per destination its switch, light, name, format, status and,
// while live, what it sends and drops; under them the upload needed and the
// programme's frame rate.
class DestinationStatusList final : public QGroupBox {
    Q_OBJECT
public:
    explicit DestinationStatusList(StreamController &c, QWidget *parent = nullptr);

    void refresh();

    // The row of a destination: a QCheckBox, the light (named "luz") and
    // QLabels named "nome", "formato", "status", "kbps" and "descartes".
    QWidget *row(const QUuid &id) const;
    int rowCount() const { return int(rows_.size()); }
    QLabel *upload() const { return upload_; }
    QLabel *fps() const { return fps_; }

private:
    StreamController &c_;
    QVBoxLayout *list_ = nullptr;
    std::map<QUuid, QWidget *> rows_;
    QLabel *upload_ = nullptr;
    QLabel *fps_ = nullptr;
};

} // namespace tvx
