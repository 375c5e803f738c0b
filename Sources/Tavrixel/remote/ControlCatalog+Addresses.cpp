/*
 * Walks the interface list the system hands back and turns its IPv4 entries into lines of display
 * text, giving an empty list when the system call fails.
 */
#include "remote/ControlCatalog+Addresses.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <sys/socket.h>

namespace tvx::ControlCatalog {

QStringList localAddresses()
{
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    QStringList lines;
    for (ifaddrs *entry = list; entry; entry = entry->ifa_next) {
        // ifa_addr can be null for an interface without an address, so it is tested before the
        // family is read.
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        char host[1025] = {};
        if (getnameinfo(entry->ifa_addr, sizeof(sockaddr_in), host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
            continue;
        const QString address = QString::fromLatin1(host);
        if (address.startsWith(QStringLiteral("127.")) || address.startsWith(QStringLiteral("169.254.")))
            continue;
        lines << address + QStringLiteral("  (") + QString::fromLocal8Bit(entry->ifa_name) + u')';
    }
    freeifaddrs(list);
    return lines;
}

} // namespace tvx::ControlCatalog
