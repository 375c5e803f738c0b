#pragma once

#include "core/Fade.h"
#include "core/FieldTable.h"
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

    // Never saved: the table names every field for the checks that walk what
    // the layers draw.
    static constexpr auto fields()
    {
        using namespace fields;
        using B = SportsBanner;
        return std::tuple{field("kind", &B::kind),   field("side", &B::side),
                          field("title", &B::title), field("line1", &B::line1),
                          field("line2", &B::line2), field("minute", &B::minute),
                          field("scoreline", &B::scoreline),
                          field("subs", &B::subs)};
    }
    bool operator==(const SportsBanner &) const = default;
};

// One run of the line-up ticker's text; a run with a tag is a team label in
// that team's first colour.
struct TickerSegment {
    QString text;
    std::optional<RGBA> tag;

    // Never saved, like the banner's table.
    static constexpr auto fields()
    {
        using namespace fields;
        return std::tuple{field("text", &TickerSegment::text), field("tag", &TickerSegment::tag)};
    }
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

    // Never saved, like the banner's table.
    static constexpr auto fields()
    {
        using namespace fields;
        using S = SportsState;
        return std::tuple{field("match", &S::match),
                          field("ticker", &S::ticker),
                          field("tickerSegments", &S::tickerSegments),
                          field("tickerStart", &S::tickerStart),
                          field("scorebug", &S::scorebug),
                          field("panel", &S::panel),
                          field("panelKind", &S::panelKind),
                          field("banner", &S::banner),
                          field("bannerData", &S::bannerData),
                          field("goalAnimStart", &S::goalAnimStart),
                          field("goalAnimSide", &S::goalAnimSide),
                          field("homeScoreAt", &S::homeScoreAt),
                          field("awayScoreAt", &S::awayScoreAt)};
    }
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
