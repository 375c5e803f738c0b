#pragma once

#include "core/FieldTable.h"
#include "core/RGBA.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace tvx {

// The L-frame look: a coloured L around a transparent hole through which the
// programme shows.
struct LFrameSettings {
    double size = 0.25;    // band width: right band of the width, bottom band of the height
    double margin = 0.02;  // gap between the output's top and left edges and the hole
    RGBA tint{0.05, 0.07, 0.13, 1.0};
    RGBA accent{1.0, 0.82, 0.1, 1.0};
    bool border = true;
    std::optional<QString> bgImagePath;
    QStringList sideImages;
    double sideSeconds = 8.0;
    std::optional<QString> bottomImagePath;
    QString bottomText;

    // The hole's side as a fraction of the output's (it keeps the output's
    // shape): what the band and the margin leave, never below 0.3.
    double holeFraction() const;

    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{field("size", &LFrameSettings::size),
                          field("margin", &LFrameSettings::margin),
                          field("tint", &LFrameSettings::tint),
                          field("accent", &LFrameSettings::accent),
                          field("border", &LFrameSettings::border),
                          field("bgImagePath", &LFrameSettings::bgImagePath),
                          field("sideImages", &LFrameSettings::sideImages),
                          field("sideSeconds", &LFrameSettings::sideSeconds),
                          field("bottomImagePath", &LFrameSettings::bottomImagePath),
                          field("bottomText", &LFrameSettings::bottomText)};
    }
    bool operator==(const LFrameSettings &o) const { return fields::equal(*this, o); }

    QJsonObject toJson() const { return fields::write(*this); }
    static LFrameSettings fromJson(const QJsonObject &o, json::Issues *issues = nullptr,
                                   const QString &context = QStringLiteral("midia.lframe"));
};

size_t qHash(const LFrameSettings &settings, size_t seed = 0) noexcept;

} // namespace tvx
