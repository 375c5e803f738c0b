#include "core/LTStyle.h"

#include <QHashFunctions>

namespace tvx {

std::vector<LTStyle> LTStyle::presets()
{
    LTStyle classic;
    classic.name = QStringLiteral("Clássico");

    LTStyle box;
    box.name = QStringLiteral("Caixa moderna");
    box.template_ = LTTemplate::box;
    box.motion = LTAnimation::slideLeft;
    box.barColor = {0.07, 0.07, 0.09, 0.92};
    box.accentColor = {0.86, 0.1, 0.16, 1};
    box.subtitleColor = {0.82, 0.82, 0.86, 1};
    box.accentWidth = 6;
    box.cornerRadius = 10;

    LTStyle minimal;
    minimal.name = QStringLiteral("Minimalista");
    minimal.template_ = LTTemplate::minimal;
    minimal.motion = LTAnimation::fade;
    minimal.accentColor = {1, 0.8, 0.1, 1};
    minimal.subtitleColor = {1, 1, 1, 0.88};
    minimal.accentWidth = 6;
    minimal.shadow = true;

    LTStyle band;
    band.name = QStringLiteral("Faixa");
    band.template_ = LTTemplate::band;
    band.uppercaseTitle = true;
    band.barColor = {0.02, 0.24, 0.56, 0.93};
    band.accentColor = {1, 0.8, 0.1, 1};
    band.subtitleColor = {1, 1, 1, 0.85};
    band.accentWidth = 6;

    LTStyle tags;
    tags.name = QStringLiteral("Etiquetas");
    tags.template_ = LTTemplate::tags;
    tags.motion = LTAnimation::pop;
    tags.barColor = {0.8, 0.08, 0.12, 1};
    tags.accentColor = {1, 1, 1, 1};
    tags.accentWidth = 0;
    tags.cornerRadius = 6;

    return {classic, box, minimal, band, tags};
}

QStringList LTStyle::presetNames()
{
    return {QStringLiteral("Clássico"), QStringLiteral("Caixa moderna"),
            QStringLiteral("Minimalista"), QStringLiteral("Faixa"), QStringLiteral("Etiquetas")};
}

QJsonObject LTStyle::toJson() const
{
    QJsonObject o;
    o.insert(QLatin1StringView("id"), json::uuidString(id));
    o.insert(QLatin1StringView("name"), name);
    o.insert(QLatin1StringView("template"), storedValue(template_));
    o.insert(QLatin1StringView("motion"), storedValue(motion));
    o.insert(QLatin1StringView("titleFont"), titleFont);
    o.insert(QLatin1StringView("subtitleFont"), subtitleFont);
    o.insert(QLatin1StringView("titleSize"), titleSize);
    o.insert(QLatin1StringView("subtitleSize"), subtitleSize);
    o.insert(QLatin1StringView("uppercaseTitle"), uppercaseTitle);
    o.insert(QLatin1StringView("uppercaseSubtitle"), uppercaseSubtitle);
    o.insert(QLatin1StringView("barColor"), barColor.toJson());
    o.insert(QLatin1StringView("accentColor"), accentColor.toJson());
    o.insert(QLatin1StringView("titleColor"), titleColor.toJson());
    o.insert(QLatin1StringView("subBarColor"), subBarColor.toJson());
    o.insert(QLatin1StringView("subtitleColor"), subtitleColor.toJson());
    o.insert(QLatin1StringView("heightFactor"), heightFactor);
    o.insert(QLatin1StringView("paddingX"), paddingX);
    o.insert(QLatin1StringView("accentWidth"), accentWidth);
    o.insert(QLatin1StringView("cornerRadius"), cornerRadius);
    o.insert(QLatin1StringView("minWidth"), minWidth);
    o.insert(QLatin1StringView("shadow"), shadow);
    o.insert(QLatin1StringView("x"), x);
    o.insert(QLatin1StringView("y"), y);
    o.insert(QLatin1StringView("showLogo"), showLogo);
    if (logoPath)
        o.insert(QLatin1StringView("logoPath"), *logoPath);
    o.insert(QLatin1StringView("logoBgColor"), logoBgColor.toJson());
    return o;
}

LTStyle LTStyle::fromJson(const QJsonObject &object, json::Issues *issues, const QString &context)
{
    json::Reader r(object, context, issues);
    LTStyle s;
    r.read(QStringLiteral("id"), s.id);
    r.read(QStringLiteral("name"), s.name);
    readEnum(r, QStringLiteral("template"), s.template_);
    readEnum(r, QStringLiteral("motion"), s.motion);
    r.read(QStringLiteral("titleFont"), s.titleFont);
    r.read(QStringLiteral("subtitleFont"), s.subtitleFont);
    r.read(QStringLiteral("titleSize"), s.titleSize);
    r.read(QStringLiteral("subtitleSize"), s.subtitleSize);
    r.read(QStringLiteral("uppercaseTitle"), s.uppercaseTitle);
    r.read(QStringLiteral("uppercaseSubtitle"), s.uppercaseSubtitle);
    readColor(r, QStringLiteral("barColor"), s.barColor);
    readColor(r, QStringLiteral("accentColor"), s.accentColor);
    readColor(r, QStringLiteral("titleColor"), s.titleColor);
    readColor(r, QStringLiteral("subBarColor"), s.subBarColor);
    readColor(r, QStringLiteral("subtitleColor"), s.subtitleColor);
    r.read(QStringLiteral("heightFactor"), s.heightFactor);
    r.read(QStringLiteral("paddingX"), s.paddingX);
    r.read(QStringLiteral("accentWidth"), s.accentWidth);
    r.read(QStringLiteral("cornerRadius"), s.cornerRadius);
    r.read(QStringLiteral("minWidth"), s.minWidth);
    r.read(QStringLiteral("shadow"), s.shadow);
    r.read(QStringLiteral("x"), s.x);
    r.read(QStringLiteral("y"), s.y);
    r.read(QStringLiteral("showLogo"), s.showLogo);
    r.read(QStringLiteral("logoPath"), s.logoPath);
    readColor(r, QStringLiteral("logoBgColor"), s.logoBgColor);
    return s;
}

size_t qHash(const LTStyle &s, size_t seed) noexcept
{
    seed = qHashMulti(seed, s.id, s.name, int(s.template_), int(s.motion), s.titleFont,
                      s.subtitleFont, s.titleSize, s.subtitleSize, s.uppercaseTitle,
                      s.uppercaseSubtitle);
    seed = qHashMulti(seed, s.barColor, s.accentColor, s.titleColor, s.subBarColor,
                      s.subtitleColor, s.heightFactor, s.paddingX, s.accentWidth, s.cornerRadius,
                      s.minWidth, s.shadow, s.x, s.y);
    return qHashMulti(seed, s.showLogo, s.logoPath.value_or(QString()), s.logoPath.has_value(),
                      s.logoBgColor);
}

} // namespace tvx
