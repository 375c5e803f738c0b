#pragma once

#include "core/Fade.h"
#include "graphics/Placement.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace tvx {

// The full-screen football panels.
enum class SportsPanel { intro, lineupHome, lineupAway, officials, crew, summary, penalties, stats };

enum class TeamSide { home, away };

// The name of the placement target a panel is moved and scaled by.
QString placeTarget(SportsPanel panel);

// The look of the football graphics; holds the placements of the panels.
struct SportsTheme {
    QHash<QString, Placement> placements;  // by placement target name

    // Centred at full size when the theme names no placement for the target.
    Placement placement(const QString &target) const { return placements.value(target, Placement{}); }
};

// The football match as the draw pass reads it.
struct Match {
    SportsTheme theme;
    QStringList officials;
    QStringList crew;
};

// The football part of the graphics state.
struct SportsState {
    Match match;
    Fade scorebug;
    Fade panel;
    SportsPanel panelKind = SportsPanel::intro;
    Fade banner;
    Fade ticker;
    QStringList tickerSegments;
    double tickerStart = 0;
    TeamSide goalAnimSide = TeamSide::home;
    // -1000: long ago, so nothing animates.
    double goalAnimStart = -1000;
    double homeScoreAt = -1000;
    double awayScoreAt = -1000;
};

} // namespace tvx
