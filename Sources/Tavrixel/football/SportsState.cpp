/*
 * Turns match data into ready texts for the football layers and gives the timings they animate
 * with. Both builders read the match they are given and return plain values, so a later change to
 * the match does not alter a banner or ticker already built. The banner takes one logged event,
 * while the ticker walks the chosen squads. The timing functions depend only on the theme or the
 * goal style.
 */
#include "football/SportsState.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>

namespace tvx {

SportsBanner eventBanner(const Match &m, const MatchEvent &event)
{
    // event.side is the team that gains from an own goal, so the team named in the banner is the
    // other one. b.side below still keeps event.side.
    const Team &eventTeam = m.team(event.kind == EventKind::ownGoal ? otherSide(event.side) : event.side);
    QString player;
    if (!event.playerName.isEmpty())
        player = ((event.playerNumber >= 1 ? QString::number(event.playerNumber) + QStringLiteral("  ")
                                           : QString()) +
                  event.playerName)
                     .toUpper();
    const QString scoring = QStringLiteral("GOL DO ") + m.team(event.side).name.toUpper();
    const QString teamCaps = eventTeam.name.toUpper();

    SportsBanner b;
    b.kind = event.kind;
    b.side = event.side;
    b.line2 = eventTeam.name;
    switch (event.kind) {
    case EventKind::goal: b.title = QStringLiteral("GOL"); break;
    case EventKind::penaltyGoal: b.title = QStringLiteral("GOL DE PÊNALTI"); break;
    case EventKind::ownGoal:
        b.title = QStringLiteral("GOL CONTRA");
        b.line2 = QStringLiteral("Gol contra · ") + eventTeam.name;
        break;
    case EventKind::yellow: b.title = QStringLiteral("CARTÃO AMARELO"); break;
    case EventKind::secondYellow: b.title = QStringLiteral("2º AMARELO · EXPULSO"); break;
    case EventKind::red: b.title = QStringLiteral("CARTÃO VERMELHO"); break;
    case EventKind::substitution:
        b.title = QStringLiteral("SUBSTITUIÇÃO · ") + eventTeam.short_.toUpper();
        break;
    }
    // An event without a player name falls back to "GOL DO" and the scoring team for goals, and to
    // the team's name for the rest. A number below 1 is left out of the player text.
    b.line1 = !player.isEmpty() ? player : isGoal(event.kind) ? scoring : teamCaps;
    b.minute = event.minute;
    // The score is read as it stands now, so a goal appears here only if the match already counts
    // it.
    b.scoreline = m.home.short_.toUpper() + ' ' + QString::number(m.homeScore) + QStringLiteral(" × ") +
                  QString::number(m.awayScore) + ' ' + m.away.short_.toUpper();
    b.subs = event.subPairs();
    return b;
}

std::vector<TickerSegment> lineupTickerSegments(const Match &m)
{
    static const QLocale &brazil = *new QLocale(QLocale::Portuguese, QLocale::Brazil);
    auto names = [](const std::vector<Player> &players) {
        QStringList texts;
        for (const Player &p : players)
            texts << (p.number >= 1 ? QString::number(p.number) + ' ' : QString()) + brazil.toUpper(p.name) +
                         (p.captain ? QStringLiteral(" (C)") : QString());
        return texts.join(QStringLiteral("  ·  "));
    };
    std::vector<Side> sides;
    // Each test excludes only the opposite choice, so any other value of tickerTeams shows both
    // teams, home first.
    if (m.tickerTeams != TickerTeams::away)
        sides.push_back(Side::home);
    if (m.tickerTeams != TickerTeams::home)
        sides.push_back(Side::away);
    const QString starterLabel =
        m.tickerContent == TickerContent::all ? QStringLiteral("TITULARES: ") : QString();

    std::vector<TickerSegment> runs;
    for (const Side side : sides) {
        const Team &team = m.team(side);
        // Each team gives two runs, its coloured label and then an untagged text with all its
        // parts.
        runs.push_back({(team.short_.isEmpty() ? team.name : team.short_).toUpper(), team.primary});
        QStringList parts;
        const std::vector<Player> starters = team.starters();
        const std::vector<Player> reserves = team.reserves();
        if (m.tickerContent != TickerContent::reserves && !starters.empty())
            parts << starterLabel + names(starters);
        if (m.tickerContent != TickerContent::starters && !reserves.empty())
            parts << QStringLiteral("RESERVAS: ") + names(reserves);
        // The placeholder appears only when there is neither a coach nor a listed player, so the
        // text run is never empty.
        if (!team.coach.isEmpty())
            parts << QStringLiteral("TÉC.: ") + brazil.toUpper(team.coach);
        else if (parts.isEmpty())
            parts << QStringLiteral("Elenco não cadastrado");
        runs.push_back({parts.join(QStringLiteral("   |   ")), std::nullopt});
    }
    return runs;
}

// The floors keep a fade even with an animation time of 0, giving 0.2, 0.15 and 0.3 seconds; a
// time of 1 gives 1, 0.55 and 0.6.
double sportsEntrySeconds(const SportsTheme &theme) { return std::max(theme.animSeconds, 0.2); }
double sportsExitSeconds(const SportsTheme &theme) { return std::max(theme.animSeconds * 0.55, 0.15); }
double tickerFadeSeconds(const SportsTheme &theme) { return std::max(theme.animSeconds * 0.6, 0.3); }

double goalBannerDelay(GoalAnimStyle style)
{
    switch (style) {
    case GoalAnimStyle::scorebug: return 2.3;
    case GoalAnimStyle::fullscreen: return 3.1;
    case GoalAnimStyle::off: break;
    }
    return 0;
}

} // namespace tvx
