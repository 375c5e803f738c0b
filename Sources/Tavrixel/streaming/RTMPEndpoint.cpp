/*
 * Turns a destination's URL and stream key into the host, port, app, tcUrl and stream name a
 * session publishes with, and tells whether that host is local. parse gives up with nullopt at the
 * first unusable piece, so an endpoint it returns has a non-empty host, app and stream name.
 * onLocalNetwork judges the host text alone, without a name lookup.
 */
#include "streaming/RTMPEndpoint.h"

#include <QHostAddress>
#include <QStringList>
#include <QUrl>

namespace tvx {

std::optional<RTMPEndpoint> RTMPEndpoint::parse(const QString &rawUrl, const QString &rawKey)
{
    QString text = rawUrl.trimmed();
    const QString key = rawKey.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.contains("://"))
        text.prepend("rtmp://");
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != "rtmp" && scheme != "rtmps")
        return std::nullopt;
    if (url.host().isEmpty())
        return std::nullopt;
    // QUrl refuses ports above 65535; -1 means none was written.
    const int explicitPort = url.port(-1);

    RTMPEndpoint e;
    // The host as the user wrote it (QUrl lowers its case).
    e.host = url.host();
    // The search starts after the scheme, so a host named "rtmp" is not matched there. If the
    // written form differs by more than case, QUrl's form stays.
    const qsizetype at = text.indexOf(e.host, text.indexOf("://") + 3, Qt::CaseInsensitive);
    if (at >= 0)
        e.host = text.mid(at, e.host.size());
    e.tls = scheme == "rtmps";
    e.port = explicitPort >= 0 ? quint16(explicitPort) : (e.tls ? 443 : 1935);

    QStringList pieces = url.path(QUrl::FullyDecoded).split('/', Qt::SkipEmptyParts);
    // For the path /live/abc, key "k" gives app "live/abc" and stream "k"; an empty key gives app
    // "live" and stream "abc".
    if (!key.isEmpty()) {
        e.streamName = key;
    } else {
        if (pieces.size() < 2)
            return std::nullopt;
        e.streamName = pieces.takeLast();
    }
    if (pieces.isEmpty())
        return std::nullopt;
    e.app = pieces.join('/');
    const QString query = url.query(QUrl::FullyEncoded);
    if (!query.isEmpty())
        e.app += "?" + query;
    // QUrl returns an IPv6 host without brackets; in tcUrl they keep its colons apart from the
    // port.
    const QString host = e.host.contains(':') ? "[" + e.host + "]" : e.host;
    e.tcUrl = scheme + "://" + host + (explicitPort >= 0 ? ":" + QString::number(explicitPort) : QString()) + "/" + e.app;
    return e;
}

bool RTMPEndpoint::onLocalNetwork() const
{
    const QString name = host.toLower();
    if (name == QStringLiteral("localhost") || name.endsWith(QStringLiteral(".localhost"))
        || name.endsWith(QStringLiteral(".local")))
        return true;
    const QHostAddress address(name);
    if (address.isNull())
        return false;
    static const char *const localRanges[] = {"10.0.0.0/8",     "172.16.0.0/12", "192.168.0.0/16",
                                              "169.254.0.0/16", "fc00::/7"};
    if (address.isLoopback() || address.isLinkLocal())
        return true;
    for (const char *range : localRanges)
        if (address.isInSubnet(QHostAddress::parseSubnet(QString::fromLatin1(range))))
            return true;
    return false;
}

} // namespace tvx
