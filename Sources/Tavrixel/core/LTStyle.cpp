/*
 * Builds the ready-made lower-third looks and passes JSON and hashing on to the field table. Each
 * look is a default style with some members replaced, so it also follows the defaults in the
 * header. Reading starts from a default style as well.
 */
#include "core/LTStyle.h"

namespace tvx {

std::vector<LTStyle> LTStyle::presets()
{
    // Only the name is set, so this look is the header's defaults; changing one of those changes
    // this preset, and the others wherever they don't override it.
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
    // Typed out a second time, so a preset added or renamed in presets() must be changed here too;
    // the names are how presets are recognised.
    return {QStringLiteral("Clássico"), QStringLiteral("Caixa moderna"),
            QStringLiteral("Minimalista"), QStringLiteral("Faixa"), QStringLiteral("Etiquetas")};
}

QJsonObject LTStyle::toJson() const
{
    return fields::write(*this);
}

LTStyle LTStyle::fromJson(const QJsonObject &object, json::Issues *issues, const QString &context)
{
    LTStyle s;
    fields::read(s, object, {context, issues});
    return s;
}

size_t qHash(const LTStyle &s, size_t seed) noexcept
{
    return fields::hash(s, seed);
}

} // namespace tvx
