#pragma once

#include "core/FieldTable.h"
#include "core/RGBA.h"
#include "core/ShowEnums.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tvx {

// The screen outputs. Sizes here are real output pixels.
struct ScreenSettings {
    ScreenContent content = ScreenContent::graphics;
    ScreenMode mode = ScreenMode::solid;
    // Displays by the identifier the screen output lists; the fill display is
    // the only one in `solid` mode.
    std::optional<QString> fillScreenName;
    std::optional<QString> keyScreenName;
    RGBA background{0, 0, 0, 1};  // solid background in `solid` mode
    int width = 1920;
    int height = 1080;
    double fps = 60;
    // Without the glass cards' translucency, so dark parts do not flicker
    // under a luma key.
    bool opaqueArt = true;

    static constexpr auto fields()
    {
        using namespace fields;
        using S = ScreenSettings;
        return std::tuple{field("content", &S::content), field("mode", &S::mode),
                          field("fillScreenName", &S::fillScreenName),
                          field("keyScreenName", &S::keyScreenName), field("background", &S::background),
                          field("width", &S::width), field("height", &S::height), field("fps", &S::fps),
                          field("opaqueArt", &S::opaqueArt)};
    }

    bool operator==(const ScreenSettings &other) const { return fields::equal(*this, other); }

    QJsonObject toJson() const;
    static ScreenSettings fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                                   const QString &context = QStringLiteral("screen"));
};

size_t qHash(const ScreenSettings &settings, size_t seed = 0) noexcept;

} // namespace tvx
