/*
 * Holds the look settings as plain members with their defaults, and lists each of them once in a
 * table. Equality, hashing and the JSON conversions all go through that table, so no member is
 * handled by hand anywhere else. Reading starts from the defaults set here, which makes them the
 * values a read falls back on.
 */
#pragma once

#include "core/FieldTable.h"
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

    // A member added above has to be listed here too, or two styles differing only in it compare
    // equal and it is never saved. The quoted name is the stored key: changing it cuts off values
    // saved under the old one.
    static constexpr auto fields()
    {
        using namespace fields;
        using S = GlobalStyle;
        return std::tuple{
            field("crawlFont", &S::crawlFont), field("crawlLabelFont", &S::crawlLabelFont),
            field("crawlSize", &S::crawlSize), field("crawlBarColor", &S::crawlBarColor),
            field("crawlTextColor", &S::crawlTextColor), field("crawlLabel", &S::crawlLabel),
            field("crawlLabelColor", &S::crawlLabelColor), field("crawlAtTop", &S::crawlAtTop),
            field("clockFont", &S::clockFont), field("clockSize", &S::clockSize),
            field("clockBarColor", &S::clockBarColor), field("clockTextColor", &S::clockTextColor),
            field("clockCorner", &S::clockCorner), field("clockShowDate", &S::clockShowDate),
            field("clockRadius", &S::clockRadius), field("logoHeight", &S::logoHeight),
            field("logoOpacity", &S::logoOpacity), field("logoCorner", &S::logoCorner),
            field("margin", &S::margin)};
    }

    bool operator==(const GlobalStyle &other) const { return fields::equal(*this, other); }

    QJsonObject toJson() const;
    static GlobalStyle fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                                const QString &context = QStringLiteral("global"));
};

// Goes over the same table as operator==, since Qt's hash containers need equal styles to give
// equal hashes.
size_t qHash(const GlobalStyle &style, size_t seed = 0) noexcept;

} // namespace tvx
