#pragma once

#include "core/ScreenSettings.h"
#include "devices/DisplayInfo.h"
#include "devices/MultiviewInfo.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScreen;

namespace tvx {

class GraphicsBus;
class OutputWindow;
class ScreenJob;
class ScreenSaverInhibit;
class SteadyTicker;

// Full-screen outputs on other displays: graphics as fill and key or over a
// solid colour, the programme, or a multiview. One steady ticker on the
// "tavrixel.screen-output" thread draws every window of the running output.
class ScreenOutput final : public QObject {
    Q_OBJECT
public:
    ScreenOutput();
    ~ScreenOutput() override;

    // The system's screens in the system's order.
    static std::vector<DisplayInfo> displays();
    // What the system tells of one screen.
    struct ScreenFacts {
        QString connector;  // "HDMI-1"
        QString serial;
        QString model;  // maker and model, when known
        int width = 0;  // pixels
        int height = 0;
    };
    // The display list of screens in the system's order: names numbered when
    // shared, ids made unique.
    static std::vector<DisplayInfo> describe(const std::vector<ScreenFacts> &screens);
    // Whether the output would cover a screen that shows the application.
    static bool coversApp(const ScreenSettings &settings);
    // The screen stored under `name` (an id, or an older version's name).
    static QScreen *screen(const std::optional<QString> &name);

    // Starts an output as the settings describe (replacing a running one);
    // an error text for the operator when it cannot.
    std::optional<QString> start(const ScreenSettings &settings, GraphicsBus &bus, ProgramFeed feed);
    void stop();
    bool running() const { return running_; }

    // Told when a screen the running output uses is unplugged; the output
    // has stopped by then. The argument is the screen's name.
    std::function<void(const QString &)> onScreenLost;

    // The output's windows, fill first (tests and benchmarks look at them).
    std::vector<OutputWindow *> windows() const;
    double fps() const;
    // The clock of the multiview (tests).
    std::function<QDateTime()> multiviewClock;

private:
    OutputWindow *makeWindow(QScreen *screen, const QColor &background);
    void close();
    void screenRemoved(QScreen *screen);

    std::vector<QPointer<OutputWindow>> windows_;
    std::unique_ptr<SteadyTicker> timer_;
    double fps_ = 0; // the running output's redraw rate
    std::shared_ptr<ScreenJob> job_;
    bool running_ = false;
    bool holdClicks_ = false;
    std::unique_ptr<ScreenSaverInhibit> awake_; // while running
};

} // namespace tvx
