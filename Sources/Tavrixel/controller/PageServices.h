#pragma once

#include <QDateTime>

#include <functional>

namespace tvx {

class AppController;

// What a page may ask of the application beside its own domain's controller
// (and, for the church, the web source's page), and nothing more: a page is
// never handed the application itself. The window fills it (`pageServices`).
struct PageServices {
    // Wall-clock seconds since 1970 (the countdown's readout).
    std::function<double()> wallNow;
    // The date the match clock and event minutes read.
    std::function<QDateTime()> wallDate;
};

// The application's clocks, for the window to hand the pages it makes.
PageServices pageServices(AppController &app);

} // namespace tvx
