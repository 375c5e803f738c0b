#pragma once

#include <QString>

#include <memory>

namespace tvx {

// Keeps the desktop's screen saver and display sleep away while it lives,
// through the freedesktop screen-saver service on the session bus. Without
// a bus or the service it does nothing. Main thread only: the answer to the
// request arrives through the event loop.
class ScreenSaverInhibit final {
public:
    explicit ScreenSaverInhibit(const QString &reason);
    ~ScreenSaverInhibit();
    ScreenSaverInhibit(const ScreenSaverInhibit &) = delete;
    ScreenSaverInhibit &operator=(const ScreenSaverInhibit &) = delete;

    struct Hold; // the cookie, and whether it was already let go

private:
    std::shared_ptr<Hold> hold_;
};

} // namespace tvx
