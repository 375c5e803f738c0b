#pragma once

#include "core/ScreenSettings.h"
#include "devices/ScreenOutput.h"

#include <QObject>
#include <QString>
#include <vector>

namespace tvx {

class AppController;

// The screen output: its settings, the displays it can use and its state.
// Every write stores the value, then emits `changed` and the controller's
// `changed`; the fields with an observer then run it, whoever wrote them.
class ScreenState final : public QObject {
    Q_OBJECT
public:
    explicit ScreenState(AppController &owner) : owner_(owner) {}

    const ScreenSettings &settings() const { return settings_; }
    // Stores, then saves.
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

private:
    void publish();

    AppController &owner_;
    ScreenSettings settings_;
    std::vector<DisplayInfo> displays_;
    bool running_ = false;
    QString status_;
};

} // namespace tvx
