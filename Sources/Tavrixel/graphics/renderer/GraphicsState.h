#pragma once

#include "core/Fade.h"
#include "core/GlobalStyle.h"
#include "core/Json.h"
#include "core/LTStyle.h"
#include "graphics/GraphicsParts.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tvx {

// Everything on air, as one value. The renderer keeps the live copy; every
// frame producer draws its own copy. A domain's part is its own type, read
// with `part<T>()` and changed through `edit<T>()`.
struct GraphicsState {
    GlobalStyle global;
    Fade lower;
    QString lowerTitle;
    QString lowerSubtitle;
    LTStyle lowerStyle;
    Fade crawl;
    QString crawlText;
    double crawlSpeed = 140;  // design pixels per second
    double crawlStart = 0;    // media-clock time the text starts at the right edge
    Fade logo;
    std::optional<QString> logoPath;
    Fade clock;
    bool clockSeconds = false;
    GraphicsParts parts;
    bool premultipliedOutput = true;

    template <typename T>
    const T &part() const
    {
        return parts.part<T>();
    }
    template <typename T>
    T &edit()
    {
        return parts.edit<T>();
    }

    // The lower-third, crawl, logo and clock part as JSON (the domains'
    // parts belong to their own subsystems). A fade is an
    // object {from, to, start, duration} or a number held at that value.
    QJsonObject toJson() const;
    static GraphicsState fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                                  const QString &context = QStringLiteral("grafismo"));
};

QJsonObject fadeToJson(const Fade &fade);
// Reads a fade key; a bad value keeps `out`.
bool readFade(json::Reader &reader, const QString &key, Fade &out);

} // namespace tvx
