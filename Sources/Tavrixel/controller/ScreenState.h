#pragma once

#include "core/ScreenSettings.h"
#include "devices/ScreenOutput.h"

#include <QObject>
#include <QString>
#include <vector>

namespace tvx {

// The screen output: its settings, the displays it can use and its state.
// Every write stores the value, then emits `changed`; the fields with an
// observer then emit its signal, whoever wrote them.
class ScreenState final : public QObject {
    Q_OBJECT
public:

    const ScreenSettings &settings() const { return settings_; }
    // Stores, then `savedFieldWritten`.
    void setSettings(const ScreenSettings &value);
    const std::vector<DisplayInfo> &displays() const { return displays_; }
    void setDisplays(const std::vector<DisplayInfo> &value)
    {
        displays_ = value;
        publish();
    }
    const bool &running() const { return running_; }
    void setRunning(const bool &value)
    {
        running_ = value;
        publish();
    }
    const QString &status() const { return status_; }
    void setStatus(const QString &value)
    {
        status_ = value;
        publish();
    }

signals:
    void changed();
    // A field of the saved state changed.
    void savedFieldWritten();

private:
    void publish();

    ScreenSettings settings_;
    std::vector<DisplayInfo> displays_;
    bool running_ = false;
    QString status_;
};

} // namespace tvx
