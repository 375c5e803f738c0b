// The dispatcher of the remote actions, made from the tables the domains
// register, and the remote's own forms of going on and off air.
#include "controller/ControlController.h"

#include "core/Scheduler.h"

#include <QStringList>

#include <utility>

namespace tvx {

using ControlParams::Params;

// Copies each row to the end of actions_ and keeps its index in byId_. An index stays right when
// the vector grows and moves its rows, where a pointer would not.
void ControlController::registerActions(const RemoteActionTable &table)
{
    for (const RemoteAction &row : table) {
        Q_ASSERT_X(!byId_.contains(row.catalog.id), "registerActions", qPrintable(row.catalog.id));
        RemoteAction stored = row;
        QStringList names;
        for (const RemoteParam &param : row.params)
            names << param.name;
        // Clients get the parameter names as one text: rows named "a" and "b" give "a,b", and a
        // row without parameters gives an empty text.
        stored.catalog.param = names.join(u',');
        // The size before push_back is the index the row is about to take, so insert has to come
        // first.
        byId_.insert(row.catalog.id, actions_.size());
        actions_.push_back(std::move(stored));
    }
}

std::vector<ControlAction> ControlController::catalog() const
{
    std::vector<ControlAction> rows;
    rows.reserve(actions_.size());
    for (const RemoteAction &action : actions_)
        rows.push_back(action.catalog);
    return rows;
}

// The pointer leads into actions_, so a later registerActions can leave it dangling; use it at
// once and don't store it.
const RemoteAction *ControlController::findAction(const QString &id) const
{
    const auto it = byId_.constFind(id);
    return it == byId_.constEnd() ? nullptr : &actions_[*it];
}

// The id, the parameters and `needs` are checked in that order before `run`, so a refusal from any
// of them comes before the action has touched anything.
ControlController::Outcome ControlController::dispatch(const QString &id, const Params &params)
{
    const RemoteAction *action = findAction(id);
    if (!action)
        return {404, {}};
    if (const RemoteParam *bad = RemoteActions::badParam(*action, params))
        return {400, RemoteActions::refusal(*bad)};
    if (action->needs)
        if (const std::optional<QString> why = action->needs(params))
            return {409, *why};
    // Opens an empty list for this run and sets the previous one aside, so an action that
    // dispatches another doesn't mix the two runs' notices.
    std::optional<QStringList> outer = std::exchange(heldNotices_, QStringList{});
    const bool ran = action->run(params);
    // Takes this run's notices and restores the previous state in one step. Outside a nested run
    // that state is nullopt, which makes holdNotice return false again.
    const QStringList told = *std::exchange(heldNotices_, std::move(outer));
    // Notices outrank the run's result: an action that returned true but left one is answered 409.
    if (!told.isEmpty())
        return {409, told.join(u' ')};
    return ran ? Outcome{} : Outcome{400, RemoteActions::nothingThere(*action, params)};
}

bool ControlController::holdNotice(const QString &message)
{
    if (!heldNotices_)
        return false;
    heldNotices_->append(message);
    return true;
}

RemoteActionTable ControlController::makeOwnActions()
{
    using namespace RemoteActions;
    const Group entry{QStringLiteral("Transmissão")};
    // Gives a reason while the stream is off, which blocks live_stop; nullopt lets it run.
    const auto offAir = [this]() -> std::optional<QString> {
        if (!switches_.live())
            return QStringLiteral("A transmissão não está no ar.");
        return std::nullopt;
    };
    // live_toggle asks goLiveNeeds only while off air, so a condition for starting can't block the
    // taps that stop.
    return {
        {entry("live_toggle", "NO AR (2 toques p/ encerrar)", "live"), {}, always([this] { twoTapToggle(true); }),
         needing([this] { return switches_.live() ? std::nullopt : switches_.goLiveNeeds(); })},
        {entry("live_start", "Iniciar transmissão", "live"), {}, always([this] { switches_.goLive(); }),
         needing([this]() -> std::optional<QString> {
             if (switches_.live())
                 return QStringLiteral("A transmissão já está no ar.");
             return switches_.goLiveNeeds();
         })},
        {entry("live_stop", "Encerrar transmissão", ""),
         {},
         always([this] {
             // Drops an arming left by a first live_toggle tap. live_start doesn't clear it, so a
             // stream started again within the 3 s could otherwise be stopped by a single tap.
             state_.setLiveArmedUntil(std::nullopt);
             switches_.stopLive();
         }),
         needing(offAir)},
        {entry("rec_toggle", "Gravar (2 toques p/ parar)", "rec"), {}, always([this] { twoTapToggle(false); })},
        // Turning the sources off while live or recording asks at the
        // computer; nobody at the phone could answer, so it is refused.
        {entry("pipeline_toggle", "Ligar sinal / fontes", "pipeline"),
         {},
         [this](const Params &) {
             // The switches return nothing, so success is judged by whether the state flipped; an
             // unchanged state becomes a 400.
             const bool wasOn = switches_.pipelineOn();
             wasOn ? switches_.stopPipeline() : switches_.startPipeline();
             return switches_.pipelineOn() != wasOn;
         },
         needing([this]() -> std::optional<QString> {
             if (switches_.pipelineOn() && (switches_.live() || switches_.recording()))
                 return QStringLiteral("Encerre a transmissão e a gravação antes de desligar as fontes.");
             return std::nullopt;
         })},
    };
}

RemoteActionTable ControlController::makeGeneralActions()
{
    using namespace RemoteActions;
    const Group entry{QStringLiteral("Geral")};
    // Allocated once and never deleted, so no destructor runs at exit; being static, it is used in
    // the lambda without a capture.
    static const QStringList &pages =
        *new QStringList{QStringLiteral("gc"),     QStringLiteral("football"), QStringLiteral("media"),
                         QStringLiteral("church"), QStringLiteral("audio"),    QStringLiteral("stream"),
                         QStringLiteral("settings")};
    return {
        {entry("clear_all", "Limpar tudo", ""),
         {},
         [this](const Params &) {
             if (clearAll)
                 clearAll();
             return true;
         },
         {},
         true},
        {entry("page", "Mostrar página", ""),
         {oneOf("name", pages, true)},
         [this](const Params &params) {
             const auto name = params.constFind(QStringLiteral("name"));
             if (name == params.constEnd() || !pages.contains(*name))
                 return false;
             // Stored before the signals, so a listener that builds the live-state document
             // already finds the new page.
             shownPage_ = *name;
             emit pageAsked(*name);
             emit state_.changed();
             return true;
         }},
    };
}

// A stop from a remote needs a second tap within 3 s instead of the menu's
// dialog, which nobody at the phone could answer.
void ControlController::twoTapToggle(bool live)
{
    const auto armed = [this, live] { return live ? state_.liveArmedUntil() : state_.recArmedUntil(); };
    const auto setArmed = [this, live](const std::optional<QDateTime> &until) {
        live ? state_.setLiveArmedUntil(until) : state_.setRecArmedUntil(until);
    };
    if (!(live ? switches_.live() : switches_.recording())) {
        setArmed(std::nullopt);
        live ? switches_.goLive() : switches_.startRecording();
        return;
    }
    const QDateTime now = services_.wallDate();
    // With a first tap at 10.0 s the arming lasts until 13.0 s: a tap at 12.0 s stops, one at 13.0
    // s or later arms afresh.
    if (armed() && *armed() > now) {
        setArmed(std::nullopt);
        live ? switches_.stopLive() : switches_.stopRecording();
        return;
    }
    setArmed(now.addMSecs(3000));
    disarmLater();
}

void ControlController::disarmLater()
{
    // Fires just after the 3 s are over. If a new tap has armed again meanwhile, its end is still
    // ahead and this call leaves it for the later timer.
    services_.scheduler->after(3.1, this, [this] {
        const QDateTime now = services_.wallDate();
        if (state_.liveArmedUntil() && !(*state_.liveArmedUntil() > now))
            state_.setLiveArmedUntil(std::nullopt);
        if (state_.recArmedUntil() && !(*state_.recArmedUntil() > now))
            state_.setRecArmedUntil(std::nullopt);
    });
}

} // namespace tvx
