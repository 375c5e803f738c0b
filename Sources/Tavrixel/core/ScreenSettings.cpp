#include "core/ScreenSettings.h"

#include <QHashFunctions>

namespace tvx {

QJsonObject ScreenSettings::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1StringView("content"), storedValue(content));
    o.insert(QLatin1StringView("mode"), storedValue(mode));
    if (fillScreenName)
        o.insert(QLatin1StringView("fillScreenName"), *fillScreenName);
    if (keyScreenName)
        o.insert(QLatin1StringView("keyScreenName"), *keyScreenName);
    o.insert(QLatin1StringView("background"), background.toJson());
    o.insert(QLatin1StringView("width"), width);
    o.insert(QLatin1StringView("height"), height);
    o.insert(QLatin1StringView("fps"), fps);
    o.insert(QLatin1StringView("opaqueArt"), opaqueArt);
    return o;
}

ScreenSettings ScreenSettings::fromJson(const QJsonObject &object, json::Issues *issues,
                                        const QString &context)
{
    json::Reader r(object, context, issues);
    ScreenSettings s;
    readEnum(r, QStringLiteral("content"), s.content);
    readEnum(r, QStringLiteral("mode"), s.mode);
    r.read(QStringLiteral("fillScreenName"), s.fillScreenName);
    r.read(QStringLiteral("keyScreenName"), s.keyScreenName);
    readColor(r, QStringLiteral("background"), s.background);
    r.read(QStringLiteral("width"), s.width);
    r.read(QStringLiteral("height"), s.height);
    r.read(QStringLiteral("fps"), s.fps);
    r.read(QStringLiteral("opaqueArt"), s.opaqueArt);
    return s;
}

size_t qHash(const ScreenSettings &s, size_t seed) noexcept
{
    return qHashMulti(seed, int(s.content), int(s.mode), s.fillScreenName.value_or(QString()),
                      s.fillScreenName.has_value(), s.keyScreenName.value_or(QString()),
                      s.keyScreenName.has_value(), s.background, s.width, s.height, s.fps,
                      s.opaqueArt);
}

} // namespace tvx
