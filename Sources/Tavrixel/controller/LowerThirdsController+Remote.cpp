// The lower thirds' remote actions ("GC"): one row each, in protocol order.

#include "controller/LowerThirdsController.h"

#include "remote/ControlParams.h"

#include <algorithm>

namespace tvx {

using ControlParams::Params;

// Pairs each action with the check that tells why it cannot act now, none meaning it can. The
// callbacks capture this and read the state when they run, so the table can be built in the
// constructor and stay valid as the rundown changes.
RemoteActionTable LowerThirdsController::makeRemoteActions()
{
    using namespace RemoteActions;
    const Group entry{QStringLiteral("GC")};
    return {
        {entry("lt_toggle", "Tarja: entra / sai", "lt_on"), {}, always([this] {
             // The on-air id decides the direction, and the check below reads the same id, so an
             // out is never held back by an empty rundown.
             if (lowerThirds_.onAirID())
                 outLowerThird();
             else
                 takeSelection();
         }),
         needing([this] { return lowerThirds_.onAirID() ? std::nullopt : takeNeeds(); })},
        {entry("lt_take", "Tarja: no ar (selecionada ou n)", "lt_on"),
         {optional("index", K::integer)},
         [this](const Params &params) { return takeFromRemote(params); }, needing([this] { return takeNeeds(); })},
        {entry("lt_out", "Tarja: tirar", ""), {}, always([this] { outLowerThird(); }),
         needing([this] { return outNeeds(); })},
        {entry("lt_next", "Tarja: selecionar próxima", ""), {}, always([this] { moveLowerThirdSelection(1); }),
         needing([this] { return moveNeeds(1); })},
        {entry("lt_prev", "Tarja: selecionar anterior", ""), {}, always([this] { moveLowerThirdSelection(-1); }),
         needing([this] { return moveNeeds(-1); })},
        {entry("crawl_toggle", "Letreiro", "crawl_on"), {}, always([this] { toggleCrawl(); })},
        {entry("logo_toggle", "Logo / bug", "logo_on"), {}, always([this] { toggleLogo(); })},
        {entry("clock_toggle", "Relógio", "clock_on"), {}, always([this] { toggleClock(); })},
    };
}

// Selects the first item when nothing (still there) is selected, then takes.
void LowerThirdsController::takeSelection()
{
    // A selection whose item was deleted counts as no selection. With an empty rundown it becomes
    // none, and the take below then does nothing.
    if (!selectedItemIndex()) {
        const auto &rundown = lowerThirds_.rundown();
        lowerThirds_.setSelection(rundown.empty() ? std::nullopt : std::optional<QUuid>(rundown.front().id));
    }
    takeLowerThird();
}

// Takes the item the remote names, or the selected one when it names none. False means only that
// the index did not fit the rundown.
bool LowerThirdsController::takeFromRemote(const Params &params)
{
    if (!ControlParams::intParam(params, QStringLiteral("index"))) {
        takeSelection();
        return true;
    }
    // Checked against the rundown's present size, before the selection is touched, so a refused
    // index leaves both selection and air as they were.
    const std::optional<size_t> i = ControlParams::listIndex(params, lowerThirds_.rundown().size());
    if (!i)
        return false;
    lowerThirds_.setSelection(lowerThirds_.rundown()[*i].id);
    takeLowerThird();
    return true;
}

std::optional<QString> LowerThirdsController::takeNeeds() const
{
    if (lowerThirds_.rundown().empty())
        return QStringLiteral("O roteiro de tarjas está vazio: adicione uma tarja na página GC.");
    return std::nullopt;
}

std::optional<QString> LowerThirdsController::outNeeds() const
{
    if (!lowerThirds_.onAirID())
        return QStringLiteral("Nenhuma tarja no ar.");
    return std::nullopt;
}

// An empty rundown is reported first, in the same words as for a take. With no selection a move
// can always act, since it then picks an end of the list.
std::optional<QString> LowerThirdsController::moveNeeds(qint64 step) const
{
    if (const std::optional<QString> why = takeNeeds())
        return why;
    const std::optional<int> selected = selectedItemIndex();
    // With five items the last index is 4, and 4 + 1 equals the size. Only the end itself is
    // refused: a longer step from before it is allowed and stops at the end.
    if (selected && step > 0 && *selected + 1 == int(lowerThirds_.rundown().size()))
        return QStringLiteral("A tarja escolhida já é a última do roteiro.");
    if (selected && step < 0 && *selected == 0)
        return QStringLiteral("A tarja escolhida já é a primeira do roteiro.");
    return std::nullopt;
}

void LowerThirdsController::moveLowerThirdSelection(qint64 step)
{
    const auto &rundown = lowerThirds_.rundown();
    if (rundown.empty())
        return;
    const auto count = qint64(rundown.size());
    const std::optional<int> selected = selectedItemIndex();
    // With nothing selected the start lies just outside the list: of five items, a step of 1 goes
    // from -1 to 0, and a step of -1 goes from 5 to 4.
    const qint64 current = selected ? qint64(*selected) : (step >= 1 ? -1 : count);
    // The saturating sum keeps a huge step from overflowing before the clamp. From index 3 of
    // five, a step of 10 gives 13, held to 4; the selection does not wrap round.
    const qint64 next = std::clamp(ControlParams::saturatingAdd(current, step), qint64(0), count - 1);
    lowerThirds_.setSelection(rundown[size_t(next)].id);
}

} // namespace tvx
