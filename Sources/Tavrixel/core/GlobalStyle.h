#pragma once

#include "core/Json.h"
#include "core/RGBA.h"
#include "core/ShowEnums.h"

#include <QJsonObject>
#include <QString>

namespace tvx {

// The look of crawl, clock and logo. Sizes are design pixels; `logoHeight`
// and `margin` are fractions of the output frame.
struct GlobalStyle {
    QString crawlFont = QStringLiteral("HelveticaNeue-Medium");
    QString crawlLabelFont = QStringLiteral("HelveticaNeue-Bold");
    double crawlSize = 34;
    RGBA crawlBarColor{0.03, 0.03, 0.05, 0.88};
    RGBA crawlTextColor{1, 1, 1, 1};
    QString crawlLabel = QStringLiteral("AO VIVO");  // empty: no label box
    RGBA crawlLabelColor{0.8, 0.08, 0.1, 1};
    bool crawlAtTop = false;
    QString clockFont = QStringLiteral("HelveticaNeue-Bold");
    double clockSize = 34;
    RGBA clockBarColor{0.04, 0.12, 0.3, 0.94};
    RGBA clockTextColor{1, 1, 1, 1};
    Corner clockCorner = Corner::topLeft;
    bool clockShowDate = false;
    double clockRadius = 6;
    double logoHeight = 0.1;
    double logoOpacity = 1;  // multiplied with the logo layer's fade value
    Corner logoCorner = Corner::topRight;
    double margin = 0.06;

    bool operator==(const GlobalStyle &) const = default;

    QJsonObject toJson() const;
    static GlobalStyle fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                                const QString &context = QStringLiteral("global"));
};

size_t qHash(const GlobalStyle &style, size_t seed = 0) noexcept;

} // namespace tvx
