#pragma once

#include <QStringList>

namespace tvx::ControlCatalog {

// The machine's IPv4 addresses a phone on the same network can reach, each as
// "192.168.0.10  (eth0)", in the system's order; loopback and link-local left out.
QStringList localAddresses();

} // namespace tvx::ControlCatalog
