#pragma once

#include "controller/DomainServices.h"
#include "controller/ScreenState.h"
#include "controller/SdiState.h"
#include "devices/ScreenOutput.h"
#include "remote/RemoteAction.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace tvx {

class JsonEntries;
class StreamController;
struct SavedState;

// The SDI output and the screen outputs: device and display lists, start
// and stop, the Esc way out and the SDI counters. A screen output that shows
// the programme turns the stream's sources on, so it sits above the stream.
class OutputsController final : public QObject {
    Q_OBJECT
public:
    OutputsController(const DomainServices &services, StreamController &stream);
    // Stops both outputs: their threads read the renderer and the stream engine.
    ~OutputsController() override;

    SdiState &sdi() { return sdi_; }
    const SdiState &sdi() const { return sdi_; }
    ScreenState &screen() { return screen_; }
    const ScreenState &screen() const { return screen_; }
    ScreenOutput &screenOutput() { return screenOutput_; }

    // ---- SDI output -------------------------------------------------------
    void refreshDevices();
    void pickDefaultMode();
    const VideoDevice *selectedDevice() const;
    const VideoMode *selectedMode() const;
    void toggleOutput();
    void startOutput();
    void updateStats();
    // ---- screen outputs ---------------------------------------------------
    void refreshDisplays();
    void toggleScreenOutput();
    void startScreenOutput();
    void stopScreenOutput();
    // Where the screen output takes the programme and the multiview from.
    ProgramFeed programFeed();
    // Both outputs off, at quit.
    void stopAll();

    // The outputs' part of the state file.
    void writeSaved(SavedState &state) const;
    void applySaved(const SavedState &state);

    // ---- from a remote (OutputsController+Remote.cpp) -------------------------
    // The "Geral" rows that turn the SDI and the screen output on and off.
    const RemoteActionTable &remoteActions() const { return remoteActions_; }
    void addLiveState(JsonEntries &document) const;

private:
    friend struct AppControllerTestAccess;

    RemoteActionTable makeRemoteActions();

    DomainServices services_;
    StreamController &stream_;
    SdiState sdi_;
    ScreenState screen_;
    ScreenOutput screenOutput_;
    // SDI: the device and mode last chosen, kept while the device is away.
    std::optional<QString> lastDeviceName_;
    std::optional<quint32> lastModeID_;
    // The key filter that lets Esc leave an output covering the window; set
    // only while one runs.
    std::unique_ptr<QObject> escapeMonitor_;
    RemoteActionTable remoteActions_;
};

} // namespace tvx
