#pragma once

#include "core/Fade.h"
#include "core/RGBA.h"
#include "football/Match.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tvx {

// The content of the event banner, built from one logged event.
struct SportsBanner {
    EventKind kind = EventKind::goal;
    Side side = Side::home;
    QString title;
    QString line1;  // the player, or a team when no player is known
    QString line2;  // the event's team
    QString minute;
    QString scoreline;  // short names and score when the banner was built
    std::vector<SubPair> subs;

    bool operator==(const SportsBanner &) const = default;
};

// One run of the line-up ticker's text; a run with a tag is a team label in
// that team's first colour.
struct TickerSegment {
    QString text;
    std::optional<RGBA> tag;

    bool operator==(const TickerSegment &) const = default;
};

// The football part of the graphics state: what the football layers draw.
// Times are media-clock seconds; -1000 is long ago, so nothing animates.
struct SportsState {
    // The on-air copy of the controller's match, shared and never changed in
    // place, so copying the state for a frame costs no copy of the match.
    std::shared_ptr<const Match> match = std::make_shared<const Match>();
    Fade ticker;
    std::vector<TickerSegment> tickerSegments;
    double tickerStart = 0;
    Fade scorebug;
    Fade panel;
    SportsPanel panelKind = SportsPanel::intro;  // kept while the panel leaves
    Fade banner;
    std::optional<SportsBanner> bannerData;      // kept while the banner leaves
    double goalAnimStart = -1000;
    Side goalAnimSide = Side::home;
    double homeScoreAt = -1000;
    double awayScoreAt = -1000;
};

// The banner of one logged event, with the match's names and score as they
// are now; an own goal speaks of the team that conceded it.
SportsBanner eventBanner(const Match &match, const MatchEvent &event);

// The line-up ticker's runs for the teams and content the match chooses.
std::vector<TickerSegment> lineupTickerSegments(const Match &match);

// Fade lengths of the football layers, from the theme's animation time.
double sportsEntrySeconds(const SportsTheme &theme);
double sportsExitSeconds(const SportsTheme &theme);
double tickerFadeSeconds(const SportsTheme &theme);
// How long after a goal's start its banner comes in, by the goal style.
double goalBannerDelay(GoalAnimStyle style);

} // namespace tvx
