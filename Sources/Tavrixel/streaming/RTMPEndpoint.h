#pragma once

#include <QString>

#include <optional>

namespace tvx {

// Where to publish: parsed from a destination's URL and stream key.
struct RTMPEndpoint {
    QString host;
    quint16 port = 1935;
    bool tls = false;
    QString app;
    QString tcUrl;
    QString streamName; // normally the stream key: never shown or logged

    // Nothing when the URL and key do not make a usable endpoint.
    static std::optional<RTMPEndpoint> parse(const QString &url, const QString &key);
    // A server on this machine or its local network (a loopback, private or
    // link-local address, "localhost", a ".local" name): reaching it needs
    // no internet.
    bool onLocalNetwork() const;
};

} // namespace tvx
