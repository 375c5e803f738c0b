#include "core/GlobalStyle.h"

#include <QHashFunctions>

namespace tvx {

QJsonObject GlobalStyle::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1StringView("crawlFont"), crawlFont);
    o.insert(QLatin1StringView("crawlLabelFont"), crawlLabelFont);
    o.insert(QLatin1StringView("crawlSize"), crawlSize);
    o.insert(QLatin1StringView("crawlBarColor"), crawlBarColor.toJson());
    o.insert(QLatin1StringView("crawlTextColor"), crawlTextColor.toJson());
    o.insert(QLatin1StringView("crawlLabel"), crawlLabel);
    o.insert(QLatin1StringView("crawlLabelColor"), crawlLabelColor.toJson());
    o.insert(QLatin1StringView("crawlAtTop"), crawlAtTop);
    o.insert(QLatin1StringView("clockFont"), clockFont);
    o.insert(QLatin1StringView("clockSize"), clockSize);
    o.insert(QLatin1StringView("clockBarColor"), clockBarColor.toJson());
    o.insert(QLatin1StringView("clockTextColor"), clockTextColor.toJson());
    o.insert(QLatin1StringView("clockCorner"), storedValue(clockCorner));
    o.insert(QLatin1StringView("clockShowDate"), clockShowDate);
    o.insert(QLatin1StringView("clockRadius"), clockRadius);
    o.insert(QLatin1StringView("logoHeight"), logoHeight);
    o.insert(QLatin1StringView("logoOpacity"), logoOpacity);
    o.insert(QLatin1StringView("logoCorner"), storedValue(logoCorner));
    o.insert(QLatin1StringView("margin"), margin);
    return o;
}

GlobalStyle GlobalStyle::fromJson(const QJsonObject &object, json::Issues *issues,
                                  const QString &context)
{
    json::Reader r(object, context, issues);
    GlobalStyle s;
    r.read(QStringLiteral("crawlFont"), s.crawlFont);
    r.read(QStringLiteral("crawlLabelFont"), s.crawlLabelFont);
    r.read(QStringLiteral("crawlSize"), s.crawlSize);
    readColor(r, QStringLiteral("crawlBarColor"), s.crawlBarColor);
    readColor(r, QStringLiteral("crawlTextColor"), s.crawlTextColor);
    r.read(QStringLiteral("crawlLabel"), s.crawlLabel);
    readColor(r, QStringLiteral("crawlLabelColor"), s.crawlLabelColor);
    r.read(QStringLiteral("crawlAtTop"), s.crawlAtTop);
    r.read(QStringLiteral("clockFont"), s.clockFont);
    r.read(QStringLiteral("clockSize"), s.clockSize);
    readColor(r, QStringLiteral("clockBarColor"), s.clockBarColor);
    readColor(r, QStringLiteral("clockTextColor"), s.clockTextColor);
    readEnum(r, QStringLiteral("clockCorner"), s.clockCorner);
    r.read(QStringLiteral("clockShowDate"), s.clockShowDate);
    r.read(QStringLiteral("clockRadius"), s.clockRadius);
    r.read(QStringLiteral("logoHeight"), s.logoHeight);
    r.read(QStringLiteral("logoOpacity"), s.logoOpacity);
    readEnum(r, QStringLiteral("logoCorner"), s.logoCorner);
    r.read(QStringLiteral("margin"), s.margin);
    return s;
}

size_t qHash(const GlobalStyle &s, size_t seed) noexcept
{
    seed = qHashMulti(seed, s.crawlFont, s.crawlLabelFont, s.crawlSize, s.crawlBarColor,
                      s.crawlTextColor, s.crawlLabel, s.crawlLabelColor, s.crawlAtTop, s.clockFont,
                      s.clockSize);
    return qHashMulti(seed, s.clockBarColor, s.clockTextColor, int(s.clockCorner),
                      s.clockShowDate, s.clockRadius, s.logoHeight, s.logoOpacity,
                      int(s.logoCorner), s.margin);
}

} // namespace tvx
