#pragma once

#include <QByteArray>

namespace tvx {

// The page a browser gets at "/": the control panel of the phone.
QByteArray webPanelPage();

} // namespace tvx
