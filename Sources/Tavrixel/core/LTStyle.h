#pragma once

#include "core/Json.h"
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

    bool operator==(const LTStyle &) const = default;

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
