#pragma once

#include "controller/AppController.h"
#include "controller/MediaController.h"
#include "controller/OutputsController.h"
#include "controller/StreamController.h"

namespace tvx {

// The state only the controller writes, reached by tests that check it or
// stage a case (a state being applied).
struct AppControllerTestAccess {
    static bool &loading(AppController &c) { return c.loading_; }
    static std::optional<QString> &lastDeviceName(AppController &c) { return c.outputsController().lastDeviceName_; }
    static std::optional<quint32> &lastModeID(AppController &c) { return c.outputsController().lastModeID_; }
    static Generation &lowerGeneration(AppController &c) { return c.lowerThirdsController().lowerGeneration_; }
    static std::optional<QDateTime> &sheetModified(AppController &c)
    {
        return c.lowerThirdsController().sheetModified_;
    }
    static std::optional<QUuid> &holyricsReturnSourceID(AppController &c)
    {
        return c.streamController().holyricsReturnSourceID_;
    }
    static QMap<QString, QString> &streamKeys(AppController &c) { return c.streamController().streamKeys_; }
    static std::optional<SavedState> &editBackup(AppController &c) { return c.lowerThirdsController().editBackup_; }
    static std::unique_ptr<QObject> &escapeMonitor(AppController &c) { return c.outputsController().escapeMonitor_; }
    // The media player's end as the main thread receives it, with its serial.
    static void mediaPlayerEnded(AppController &c, quint64 serial) { c.mediaController().mediaPlayerEnded(serial); }
};

} // namespace tvx
