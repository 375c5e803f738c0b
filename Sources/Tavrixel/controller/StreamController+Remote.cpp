// The stream's remote actions ("Transmissão": the switcher and the quality)
// and its entries of the live-state document.
#include "controller/StreamController.h"

#include "streaming/monitor/StreamMonitor.h"
#include "remote/ControlParams.h"
#include "remote/JsonText.h"

namespace tvx {

using ControlParams::Params;

namespace {

// A missing index becomes 0, which is no source's position, as positions in the live state count
// from 1.
qint64 indexParam(const Params &params) { return ControlParams::intParam(params, QStringLiteral("index")).value_or(0); }

} // namespace

// Builds the table of actions, each with its entry, its parameters, what it runs and, for most, a
// check that can give a reason against it. The closures hold `this`, so the table must not be used
// after the controller is gone.
RemoteActionTable StreamController::makeRemoteActions()
{
    using namespace RemoteActions;
    const Group entry{QStringLiteral("Transmissão")};
    // Copies the settings, applies one change and sets them whole. The handlers capture this
    // helper by value because it is a local that ends with the function.
    const auto edit = [this](const std::function<void(StreamSettings &)> &change) {
        StreamSettings s = state_.settings();
        change(s);
        state_.setSettings(s);
    };
    return {
        {entry("cut", "CUT", ""), {}, always([this] { swapPreview(TransitionKind::cut); }),
         needing([this] { return swapNeeds(); })},
        // The engine steps up at its next pass: nothing a client reads changes at once.
        {entry("bitrate_up", "Subir qualidade (um degrau)", ""), {}, always([this] { bitrateUp(); }),
         needing([this] { return bitrateUpNeeds(); }), true},
        {entry("bitrate_mode", "Modo de qualidade (name: stable, auto, fixed)", ""),
         {oneOf("name", storedNames<BitrateMode>(), true)},
         [edit](const Params &params) {
             const auto name = params.constFind(QStringLiteral("name"));
             // A missing name and one that matches no stored value both end as no mode, and the
             // handler returns false with the settings untouched.
             const std::optional<BitrateMode> mode =
                 name == params.constEnd() ? std::nullopt : enumFromStoredValue<BitrateMode>(*name);
             if (!mode)
                 return false;
             edit([&](StreamSettings &s) { s.bitrateMode = *mode; });
             return true;
         }},
        {entry("auto", "AUTO", "transition"), {}, always([this] { swapPreview(TransitionKind::fade); }),
         needing([this] { return swapNeeds(); })},
        {entry("preview", "Prévia (fonte n)", ""),
         {required("index", K::integer)},
         [this](const Params &params) {
             const std::optional<QUuid> id = sourceID(params);
             if (id)
                 selectPreview(*id);
             // False tells that the index was missing or led to no source; nothing was selected
             // then.
             return id.has_value();
         },
         [this](const Params &params) { return previewNeeds(indexParam(params)); }},
        {entry("program", "Programa direto (fonte n)", ""),
         {required("index", K::integer)},
         [this](const Params &params) {
             const std::optional<QUuid> id = sourceID(params);
             // Goes to air with a cut, without passing through the preview.
             if (id)
                 takeSource(*id, TransitionKind::cut);
             return id.has_value();
         },
         [this](const Params &params) { return programNeeds(indexParam(params)); }},
        {entry("fade_time", "Tempo da fusão ±s", ""),
         {optional("seconds", K::number)},
         [edit](const Params &params) {
             const double seconds = ControlParams::doubleParam(params, QStringLiteral("seconds"), 0.1);
             // `seconds` is a step added to the present time, not a new time, and it may be
             // negative. The result stays within 0.1 and 5.0: from 4.95 a step of 0.1 gives 5.0,
             // and from 0.3 a step of -0.5 gives 0.1.
             edit([&](StreamSettings &s) { s.fadeSeconds = ControlParams::clampNumber(s.fadeSeconds + seconds, 0.1, 5.0); });
             return true;
         }},
    };
}

std::optional<QUuid> StreamController::sourceID(const Params &params) const
{
    const std::optional<qint64> n = ControlParams::intParam(params, QStringLiteral("index"));
    // A missing index gives no id straight away, without being looked up as position 0.
    return n ? sourceID(*n) : std::nullopt;
}

namespace {

// Keeps the sign and the milliseconds: 1500 ms give 1.5, and a `to` before `from` gives a negative
// number.
double secondsBetween(const QDateTime &from, const QDateTime &to) { return double(from.msecsTo(to)) / 1000.0; }

// Positions count from 1, so that 0 can stand for no id as well as for an id that is no longer in
// the list.
qint64 positionOf(const std::vector<VideoSource> &list, const std::optional<QUuid> &id)
{
    if (!id)
        return 0;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].id == *id)
            return qint64(i) + 1;
    return 0;
}

QString healthWord(StreamHealth health)
{
    switch (health) {
    case StreamHealth::off: return QStringLiteral("off");
    case StreamHealth::ready: return QStringLiteral("ready");
    case StreamHealth::live: return QStringLiteral("live");
    case StreamHealth::warning: return QStringLiteral("warning");
    case StreamHealth::failure: return QStringLiteral("failure");
    }
    // Reached only by a value outside the enumeration, as each case above returns.
    return QStringLiteral("off");
}

QString lightWord(DestLight light)
{
    switch (light) {
    // Idle goes out as "off", the same word `addLiveState` uses for a destination that has no
    // light yet.
    case DestLight::idle: return QStringLiteral("off");
    case DestLight::connecting: return QStringLiteral("connecting");
    case DestLight::live: return QStringLiteral("live");
    case DestLight::warning: return QStringLiteral("warning");
    case DestLight::error: return QStringLiteral("error");
    }
    return QStringLiteral("off");
}

} // namespace

QString StreamController::healthName() const
{
    // On air the monitor's verdict is passed on as it is. Off air it is reduced to three words:
    // "off" without the pipeline, "warning" for a recording the monitor warns about, "ready" for
    // the rest, even if the monitor says failure.
    if (state_.live())
        return healthWord(monitor_.health());
    if (!state_.pipelineOn())
        return QStringLiteral("off");
    // Off air, what a recording loses is the health; nothing else is.
    return state_.recording() && monitor_.health() == StreamHealth::warning ? QStringLiteral("warning")
                                                                             : QStringLiteral("ready");
}

// Written straight as text: a panel asks for it several times a second.
void StreamController::addLiveState(JsonEntries &d, const QDateTime &now) const
{
    using ControlParams::hms;
    const StreamSettings &s = state_.settings();
    const std::optional<VideoSource> program = s.program();
    const std::optional<QUuid> programID = program ? std::optional<QUuid>(program->id) : std::nullopt;
    const std::optional<QUuid> previewID = previewSourceID();
    d.insert("live", state_.live());
    d.insert("rec", state_.recording());
    d.insert("pipeline", state_.pipelineOn());
    d.insert("health", healthName());
    // The text is held back when neither live nor recording, so a verdict left from earlier is not
    // shown.
    d.insert("health_text", state_.live() || state_.recording() ? monitor_.healthText() : QString());
    d.insert("network_up", state_.networkUp());
    d.insert("live_time", state_.startedAt() ? hms(secondsBetween(*state_.startedAt(), now)) : QString());
    const std::optional<QDateTime> &recordSince = state_.recordStartedAt();
    // `startRecording` clears the start time and sets it at the first picture in a file. Until
    // then the recording is on without a time, and the panel gets "abrindo…" in place of a clock.
    d.insert("rec_time", recordSince             ? hms(secondsBetween(*recordSince, now))
                         : state_.recording() ? QStringLiteral("abrindo…")
                                              : QString());
    // A failure of the last recording is hidden while a new one runs.
    d.insert("rec_failure", state_.recording() ? QString() : state_.recordFailure());
    // True while less than the fade time has passed: 0.4 s into a fade of 1.0 s it is true, at 1.0
    // s it is false. It is worked out from `now`, so nothing has to reset it.
    d.insert("transition", state_.transitionStartedAt() &&
                               secondsBetween(*state_.transitionStartedAt(), now) < s.fadeSeconds);
    d.insert("fade_seconds", s.fadeSeconds);
    d.insert("bitrate_now", monitor_.videoKbpsNow());
    d.insert("bitrate_target", monitor_.videoKbpsTarget());
    d.insert("bitrate_mode", storedValue(s.bitrateMode));
    JsonText &sources = d.add("sources");
    sources.beginArray();
    for (size_t i = 0; i < s.sources.size(); ++i) {
        const VideoSource &source = s.sources[i];
        sources.beginObject();
        sources.field("index", qint64(i) + 1);
        sources.field("name", source.name);
        // An empty optional equals no id, so without a preview this is false for each source; the
        // same goes for the program below.
        sources.field("preview", previewID == source.id);
        sources.field("program", programID == source.id);
        sources.endObject();
    }
    sources.endArray();
    QString previewName;
    const qint64 previewIndex = positionOf(s.sources, previewID);
    // `positionOf` returns 0 or a position from 1 to the size of the list, so taking 1 away stays
    // within it. At 0 the name remains empty.
    if (previewIndex > 0)
        previewName = s.sources[size_t(previewIndex - 1)].name;
    d.insert("program_name", program ? program->name : QString());
    d.insert("preview_name", previewName);
    d.insert("program_index", positionOf(s.sources, programID));
    d.insert("preview_index", previewIndex);

    JsonText &destinations = d.add("destinations");
    destinations.beginArray();
    for (const StreamDestination &dest : s.destinations) {
        // Destinations that are switched off are left out, so a place in this array is not a place
        // in the settings.
        if (!dest.enabled)
            continue;
        // A destination that hasn't been started may have no entry among the lights yet; it is
        // then reported as "off".
        const auto light = state_.destState().constFind(dest.id);
        destinations.beginObject();
        destinations.field("name", dest.name);
        destinations.field("state", light == state_.destState().constEnd() ? QStringLiteral("off") : lightWord(*light));
        destinations.endObject();
    }
    destinations.endArray();
}

} // namespace tvx
