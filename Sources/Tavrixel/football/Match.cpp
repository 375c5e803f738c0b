/*
 * Gives the match document its enum names, its starting values and its JSON entry points. Reading
 * and writing go through the field tables declared with each record; statistics rows and the theme
 * add a second step here, because some of their values depend on another field or on whether a key
 * was present at all. That second step runs after the table read and corrects the freshly built
 * value before it is returned.
 */
#include "football/Match.h"

#include <algorithm>

namespace tvx {

template <>
const EnumNames<MatchPeriod> &enumNames<MatchPeriod>()
{
    // The table is allocated once, on the first call, and never deleted, so the returned reference
    // stays usable even while other static objects are being destroyed at exit.
    static const EnumNames<MatchPeriod> &names = *new EnumNames<MatchPeriod>{
        {MatchPeriod::preGame, "preGame"}, {MatchPeriod::first, "first"},
        {MatchPeriod::halftime, "halftime"}, {MatchPeriod::second, "second"},
        {MatchPeriod::extra1, "extra1"},   {MatchPeriod::extra2, "extra2"},
        {MatchPeriod::penalties, "penalties"}, {MatchPeriod::fullTime, "fullTime"}};
    return names;
}

template <>
const EnumNames<EventKind> &enumNames<EventKind>()
{
    static const EnumNames<EventKind> &names = *new EnumNames<EventKind>{
        {EventKind::goal, "goal"},   {EventKind::penaltyGoal, "penaltyGoal"},
        {EventKind::ownGoal, "ownGoal"}, {EventKind::yellow, "yellow"},
        {EventKind::secondYellow, "secondYellow"}, {EventKind::red, "red"},
        {EventKind::substitution, "substitution"}};
    return names;
}

template <>
const EnumNames<Side> &enumNames<Side>()
{
    static const EnumNames<Side> &names = *new EnumNames<Side>{{Side::home, "home"}, {Side::away, "away"}};
    return names;
}

template <>
const EnumNames<TickerTeams> &enumNames<TickerTeams>()
{
    static const EnumNames<TickerTeams> &names = *new EnumNames<TickerTeams>{
        {TickerTeams::home, "home"}, {TickerTeams::away, "away"}, {TickerTeams::both, "both"}};
    return names;
}

template <>
const EnumNames<TickerContent> &enumNames<TickerContent>()
{
    static const EnumNames<TickerContent> &names = *new EnumNames<TickerContent>{{TickerContent::starters, "starters"},
                                                {TickerContent::reserves, "reserves"},
                                                {TickerContent::all, "all"}};
    return names;
}

template <>
const EnumNames<GoalAnimStyle> &enumNames<GoalAnimStyle>()
{
    static const EnumNames<GoalAnimStyle> &names = *new EnumNames<GoalAnimStyle>{{GoalAnimStyle::scorebug, "scorebug"},
                                                {GoalAnimStyle::fullscreen, "fullscreen"},
                                                {GoalAnimStyle::off, "off"}};
    return names;
}

template <>
const EnumNames<SportsPanel> &enumNames<SportsPanel>()
{
    static const EnumNames<SportsPanel> &names = *new EnumNames<SportsPanel>{
        {SportsPanel::intro, "intro"},         {SportsPanel::lineupHome, "lineupHome"},
        {SportsPanel::lineupAway, "lineupAway"}, {SportsPanel::officials, "officials"},
        {SportsPanel::crew, "crew"},           {SportsPanel::summary, "summary"},
        {SportsPanel::penalties, "penalties"}, {SportsPanel::stats, "stats"}};
    return names;
}

template <>
const EnumNames<PlaceTarget> &enumNames<PlaceTarget>()
{
    // These names are also the keys of the theme's `placements` map, so changing one would cut
    // stored placements off from their graphic.
    static const EnumNames<PlaceTarget> &names = *new EnumNames<PlaceTarget>{
        {PlaceTarget::intro, "intro"},         {PlaceTarget::lineupHome, "lineupHome"},
        {PlaceTarget::lineupAway, "lineupAway"}, {PlaceTarget::officials, "officials"},
        {PlaceTarget::crew, "crew"},           {PlaceTarget::summary, "summary"},
        {PlaceTarget::penalties, "penalties"}, {PlaceTarget::stats, "stats"},
        {PlaceTarget::banner, "banner"}};
    return names;
}

StatLine StatLine::fromJson(const QJsonObject &object, json::Issues *issues, const QString &context)
{
    StatLine line;
    const fields::Place place{context, issues};
    fields::read(line, object, place);
    // Needs `isPercent`, so it runs after the table read. A count starts at 0; a percent row may
    // go down to 100 − 1000000 = −999900, the value whose opposite share is exactly the upper
    // limit.
    const qint64 floor = line.isPercent ? 100 - limits::count : 0;
    const qint64 kept = std::clamp(line.home, floor, limits::count);
    // Only a changed value is reported: a count row with home −5 becomes 0 and leaves a note,
    // while a percent row keeps −5.
    if (kept != line.home)
        place.note(context + QStringLiteral(".home: fora do intervalo (%1); ajustado para %2")
                                 .arg(json::displayNumber(double(line.home)), json::displayNumber(double(kept))));
    line.home = kept;
    return line;
}

std::vector<StatLine> StatLine::defaults()
{
    auto row = [](const char *label) {
        StatLine s;
        s.label = QString::fromUtf8(label);
        return s;
    };
    // Possession is the one percent row and starts at 50 each, so the two shares add up to 100;
    // the other rows are counts from 0.
    StatLine possession = row("Posse de bola");
    possession.home = 50;
    possession.away = 50;
    possession.isPercent = true;
    return {possession,        row("Finalizações"), row("Finalizações no gol"), row("Escanteios"),
            row("Faltas"),     row("Impedimentos"), row("Defesas do goleiro")};
}

namespace {
std::vector<Official> officialRows(std::initializer_list<const char *> roles)
{
    std::vector<Official> rows;
    // Ids are made anew on every call, so two default lists share roles but not ids.
    for (const char *role : roles)
        rows.push_back(Official{QUuid::createUuid(), QString::fromUtf8(role), QString()});
    return rows;
}
} // namespace

std::vector<Official> Match::defaultOfficials()
{
    return officialRows({"Árbitro", "Assistente 1", "Assistente 2", "Quarto árbitro", "VAR"});
}

std::vector<Official> Match::defaultCrew()
{
    return officialRows({"Narração", "Comentários", "Reportagem"});
}

Team Team::awayDefaults()
{
    // Only what must differ from the home defaults is set; the secondary and goalkeeper colours,
    // formation and the rest keep the initialisers of `Team`.
    Team t;
    t.name = QStringLiteral("Visitante");
    t.short_ = QStringLiteral("VIS");
    t.primary = {0.75, 0.08, 0.1, 1.0};
    t.tertiary = {0.1, 0.1, 0.12, 1.0};
    return t;
}

SportsTheme SportsTheme::fromJson(const QJsonObject &object, json::Issues *issues,
                                  const QString &context)
{
    SportsTheme theme;
    fields::read(theme, object, {context, issues});
    // The key itself is checked because `version` starts at 2 in a new theme: without that test, a
    // stored theme with no version would pass as current.
    const bool current = object.contains(QLatin1StringView("version")) && theme.version >= 2;
    if (!current) {
        // An older stored form had other colours and fonts: they give way to today's.
        const SportsTheme defaults;
        // Only colours and fonts are replaced; placements, timings, texts and sounds keep what was
        // read.
        theme.panelColor = defaults.panelColor;
        theme.accentColor = defaults.accentColor;
        theme.textColor = defaults.textColor;
        theme.scoreBoxColor = defaults.scoreBoxColor;
        theme.scoreTextColor = defaults.scoreTextColor;
        theme.clockColor = defaults.clockColor;
        theme.boldFont = defaults.boldFont;
        theme.regularFont = defaults.regularFont;
    }
    // Looks at the raw object, since the field's default, `scorebug`, can't be told from a stored
    // one. With no style, `goalAnimation` false gives `off`; a stored style stands whatever the
    // switch says.
    const QJsonValue style = object.value(QLatin1StringView("goalStyle"));
    if (style.isUndefined() || style.isNull())
        theme.goalStyle = theme.goalAnimation ? GoalAnimStyle::scorebug : GoalAnimStyle::off;
    // Marks the theme as converted. If an old number stayed and were saved, the next load would
    // replace the operator's new colours and fonts again.
    theme.version = 2;
    return theme;
}

QJsonObject Match::toJson() const
{
    return fields::write(*this);
}

Match Match::fromJson(const QJsonObject &object, json::Issues *issues, const QString &context)
{
    Match m;
    fields::read(m, object, {context, issues});
    return m;
}

size_t qHash(const Match &match, size_t seed) noexcept
{
    // Hashing goes through the field helpers, as `operator==` does, so a field added to the table
    // needs no change here.
    return fields::hash(match, seed);
}

} // namespace tvx
