// Teams, squads and placement: crests, squads from spreadsheets, players and
// captains, a new match with the same teams, swapped sides, and where each
// football graphic sits.

#include "controller/FootballController.h"

#include "sheets/RundownImport.h"
#include "graphics/renderer/Renderer.h"

#include "sheets/SpreadsheetReader.h"
#include "football/SquadSheet.h"

#include <algorithm>
#include <set>

namespace tvx {

// Only the path is stored in the match here. A cancelled dialog leaves the current crest as it is.
void FootballController::chooseCrest(Side side)
{
    const auto path = services_.chooseImage(QStringLiteral("Escudo do time (PNG com transparência)"));
    if (!path)
        return;
    // A file replaced on disk under the same name is read again.
    services_.renderer->reloadImage(*path);
    Match m = state_.match();
    m.team(side).crestPath = *path;
    state_.setMatch(m);
}

// The same panel and words as the rundown's sheet import.
std::optional<QString> FootballController::pickSheet()
{
    // When sheetChooser is set, it replaces the file dialog altogether, and its empty result
    // counts as a cancel too.
    if (sheetChooser)
        return sheetChooser();
    QStringList patterns;
    for (const QString extension : RundownImport::sheetExtensions)
        patterns << "*." + extension;
    return openFile(QStringLiteral("Planilha com colunas Nome, Cargo e (opcional) Estilo"),
                    QStringLiteral("Planilhas (%1)").arg(patterns.join(' ')));
}

// Returns how many players were taken in. A cancelled dialog or a refused replacement gives 0 and
// leaves the squad alone.
int FootballController::importSquad(Side side)
{
    const auto path = pickSheet();
    if (!path)
        return 0;
    // A squad typed by hand is not replaced without asking.
    const Team &team = state_.match().team(side);
    if (!team.players.empty() &&
        !services_.confirm(QStringLiteral("Substituir o elenco?"),
                 QStringLiteral("Os %1 jogadores de %2 serão trocados pelos da planilha.")
                     .arg(team.players.size())
                     .arg(team.name)))
        return 0;
    return importSquad(side, *path);
}

// Returns 0 both for a sheet that can't be read and for one without players, after setting an
// error message. The match is copied and written only past both checks, so a failed import keeps
// the old squad.
int FootballController::importSquad(Side side, const QString &path)
{
    SheetRows rows;
    try {
        rows = SpreadsheetReader::rows(path);
    } catch (const SpreadsheetReader::ReadError &e) {
        services_.setErrorMessage(e.description());
        return 0;
    }
    std::vector<Player> players = SquadSheet::players(rows);
    if (players.empty()) {
        services_.setErrorMessage(QStringLiteral("Não encontrei jogadores na planilha (colunas: Número, Nome, "
                                       "Posição, Titular, Capitão, Amarelos)."));
        return 0;
    }
    // Counted before the move below, since a moved-from vector has no dependable size.
    const int count = int(players.size());
    Match m = state_.match();
    m.team(side).players = std::move(players);
    state_.setMatch(m);
    return count;
}

// The new player gets the next free number above the highest in the squad: 1 for an empty squad,
// 12 when the highest is 11. At limits::shirt the number stops growing, so numbers can repeat
// there.
QUuid FootballController::addPlayer(Side side)
{
    Match m = state_.match();
    std::vector<Player> &squad = m.team(side).players;
    Player p;
    qint64 highest = 0;
    for (const Player &other : squad)
        highest = std::max(highest, other.number);
    p.number = std::min(highest + 1, limits::shirt);
    p.name = QStringLiteral("Jogador");
    // Read before the player joins the squad. With ten starters the new one becomes the eleventh;
    // with eleven the new one goes to the bench.
    p.starter = m.team(side).starters().size() < 11;
    squad.push_back(p);
    state_.setMatch(m);
    return p.id;
}

void FootballController::removePlayer(Side side, const std::optional<QUuid> &id)
{
    if (!id)
        return;
    Match m = state_.match();
    // Events already recorded keep the name and number they copied from this player.
    std::erase_if(m.team(side).players, [&id](const Player &p) { return p.id == *id; });
    state_.setMatch(m);
}

// destination is an index in the list as it was before the move. With A B C D, offset 0 and
// destination 3, A is set aside, B and C go before, D goes after, and the result is B C A D.
void FootballController::movePlayers(Side side, const std::vector<int> &offsets, int destination)
{
    Match m = state_.match();
    std::vector<Player> &squad = m.team(side).players;
    // The set drops repeated offsets, and the loop walks the squad in order, so moved players keep
    // their relative order. Offsets outside the squad match nothing.
    const std::set<int> chosen(offsets.begin(), offsets.end());
    std::vector<Player> moved, before, after;
    for (int i = 0; i < int(squad.size()); ++i) {
        if (chosen.count(i))
            moved.push_back(squad[size_t(i)]);
        else if (i < destination)
            before.push_back(squad[size_t(i)]);
        else
            after.push_back(squad[size_t(i)]);
    }
    squad = before;
    squad.insert(squad.end(), moved.begin(), moved.end());
    squad.insert(squad.end(), after.begin(), after.end());
    state_.setMatch(m);
}

void FootballController::setCaptain(Side side, const QUuid &id, bool on)
{
    Match m = state_.match();
    // One pass sets the flag on every player, so a side never ends up with two captains. With on
    // false the side is left without one.
    for (Player &p : m.team(side).players)
        p.captain = on && p.id == id;
    state_.setMatch(m);
}

void FootballController::newMatchKeepingTeams()
{
    const Batch batch(writes_);
    Match m = state_.match();
    m.homeScore = 0;
    m.awayScore = 0;
    m.events.clear();
    m.homePens.clear();
    m.awayPens.clear();
    m.period = MatchPeriod::preGame;
    m.clockElapsed = 0;
    m.clockRunning = false;
    m.clockStartedAt.reset();
    m.stoppage = 0;
    // Written before resetStats, which reads the match from state_ again and would otherwise work
    // on the old one.
    state_.setMatch(m);
    resetStats();
}

void FootballController::swapTeams()
{
    Match m = state_.match();
    std::swap(m.home, m.away);
    std::swap(m.homeScore, m.awayScore);
    std::swap(m.homePens, m.awayPens);
    // Events carry their own side, so they must follow the teams or goals and cards would be
    // listed under the wrong one.
    for (MatchEvent &e : m.events)
        e.side = otherSide(e.side);
    // A percent row with home at 60 becomes 40, while a count row of 3 and 5 becomes 5 and 3.
    for (StatLine &s : m.stats) {
        // A percent row's home value is the home share; the away value stays.
        if (s.isPercent)
            s.home = 100 - s.home;
        else
            std::swap(s.home, s.away);
    }
    state_.setMatch(m);
}

void FootballController::setPlacement(PlaceTarget target, const Placement &placement)
{
    Match m = state_.match();
    // Stored under the same key that resetPlacement removes.
    m.theme.placements.insert(storedValue(target), placement);
    state_.setMatch(m);
}

void FootballController::resetPlacement(PlaceTarget target)
{
    Match m = state_.match();
    // The entry is taken out rather than overwritten with a default, so the theme holds no
    // placement for this target.
    m.theme.placements.remove(storedValue(target));
    state_.setMatch(m);
}

} // namespace tvx
