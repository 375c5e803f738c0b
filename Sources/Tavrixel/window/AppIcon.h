#pragma once

#include <QIcon>
#include <QString>

// The application's icon: the hicolor pictures in the share/ folder beside
// the program's folder, which is <prefix>/share once installed and the build
// folder's share/ when run from the build.
namespace tvx::appicon {

// The menu entry's name (its .desktop file), which the desktop matches to
// the window.
constexpr QLatin1StringView desktopId("br.com.tavrixel.Tavrixel");

// Every size found below `shareFolder`; a null icon when there is none.
QIcon load(const QString &shareFolder);
// The share/ folder beside the running program's folder.
QString shareFolder();
// The icon of every window, the start-up panel's and the About box's
// included, and the menu entry the desktop matches the windows to.
void install();

} // namespace tvx::appicon
