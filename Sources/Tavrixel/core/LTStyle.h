#pragma once

#include "core/FieldTable.h"
#include "core/RGBA.h"
#include "core/ShowEnums.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>
#include <vector>

namespace tvx {

// The look of a lower third. Sizes are design pixels of the 1920 x 1080
// canvas; `x` and `y` are fractions of the output frame.
struct LTStyle {
    QUuid id = QUuid::createUuid();
    QString name = QStringLiteral("Novo estilo");
    LTTemplate template_ = LTTemplate::classic;  // "template" is a C++ keyword
    LTAnimation motion = LTAnimation::wipe;
    QString titleFont = QStringLiteral("HelveticaNeue-Bold");
    QString subtitleFont = QStringLiteral("HelveticaNeue-Medium");
    double titleSize = 46;
    double subtitleSize = 30;
    bool uppercaseTitle = false;
    bool uppercaseSubtitle = false;
    RGBA barColor{0.04, 0.12, 0.3, 0.94};
    RGBA accentColor{0.96, 0.55, 0.06, 1};
    RGBA titleColor{1, 1, 1, 1};
    RGBA subBarColor{0.97, 0.97, 0.97, 0.96};
    RGBA subtitleColor{0.08, 0.1, 0.16, 1};
    double heightFactor = 1.6;  // bar height as a multiple of its font size
    double paddingX = 30;
    double accentWidth = 12;  // 0: no accent strip
    double cornerRadius = 0;
    double minWidth = 360;
    bool shadow = false;
    double x = 0.075;  // left edge, fraction of the output width
    double y = 0.84;   // bottom edge, fraction of the output height
    bool showLogo = false;
    std::optional<QString> logoPath;
    RGBA logoBgColor{1, 1, 1, 0.96};

    static constexpr auto fields()
    {
        using namespace fields;
        using S = LTStyle;
        return std::tuple{
            field("id", &S::id), field("name", &S::name), field("template", &S::template_),
            field("motion", &S::motion), field("titleFont", &S::titleFont),
            field("subtitleFont", &S::subtitleFont), field("titleSize", &S::titleSize),
            field("subtitleSize", &S::subtitleSize), field("uppercaseTitle", &S::uppercaseTitle),
            field("uppercaseSubtitle", &S::uppercaseSubtitle), field("barColor", &S::barColor),
            field("accentColor", &S::accentColor), field("titleColor", &S::titleColor),
            field("subBarColor", &S::subBarColor), field("subtitleColor", &S::subtitleColor),
            field("heightFactor", &S::heightFactor), field("paddingX", &S::paddingX),
            field("accentWidth", &S::accentWidth), field("cornerRadius", &S::cornerRadius),
            field("minWidth", &S::minWidth), field("shadow", &S::shadow), field("x", &S::x),
            field("y", &S::y), field("showLogo", &S::showLogo), field("logoPath", &S::logoPath),
            field("logoBgColor", &S::logoBgColor)};
    }

    bool operator==(const LTStyle &other) const { return fields::equal(*this, other); }

    // The five built-in looks, built anew with new ids on every call; a
    // preset is recognised by its name.
    static std::vector<LTStyle> presets();
    static QStringList presetNames();

    QJsonObject toJson() const;
    // Starts from `LTStyle()`; a missing "id" gives a new one.
    static LTStyle fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                            const QString &context = QStringLiteral("estilo"));
};

size_t qHash(const LTStyle &style, size_t seed = 0) noexcept;

} // namespace tvx
