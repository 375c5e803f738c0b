#pragma once

#include "core/Fade.h"
#include "core/GlobalStyle.h"
#include "core/Json.h"
#include "core/LTStyle.h"
#include "graphics/GraphicsPart.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace tvx {

struct ChurchGraphics;  // church/ChurchGraphics.h
struct MediaGraphics;   // media/MediaGraphics.h
struct SportsState;     // football/SportsState.h

// Everything on air, as one value. The renderer keeps the live copy; every
// frame producer draws its own copy. The football, media and church parts are
// their domains' own types, read with `->` and changed through `edit()`.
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
    GraphicsPart<SportsState> sports;
    GraphicsPart<MediaGraphics> media;
    GraphicsPart<ChurchGraphics> church;
    bool premultipliedOutput = true;

    // The lower-third, crawl, logo and clock part as JSON (the football,
    // church and media parts belong to their own subsystems). A fade is an
    // object {from, to, start, duration} or a number held at that value.
    QJsonObject toJson() const;
    static GraphicsState fromJson(const QJsonObject &object, json::Issues *issues = nullptr,
                                  const QString &context = QStringLiteral("grafismo"));
};

QJsonObject fadeToJson(const Fade &fade);
// Reads a fade key; a bad value keeps `out`.
bool readFade(json::Reader &reader, const QString &key, Fade &out);

} // namespace tvx
