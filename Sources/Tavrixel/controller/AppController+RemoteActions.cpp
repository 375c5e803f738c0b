// The remote actions of the domains that have no table of their own yet: one
// catalog id and its text parameters run the same operations as the menus
// and buttons. A false answer means nothing changed.
#include "controller/AppController.h"

#include "audio/AudioMixer.h"
#include "live/StreamMonitor.h"
#include "remote/ControlParams.h"
#include "streaming/StreamEngine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace tvx {

using ControlParams::listIndex;
using ControlParams::Params;

namespace {

using Action = std::function<bool(AppController &, const Params &)>;

// An action that always runs.
template <typename F>
Action always(F f)
{
    // The parameters are ignored, and the true answer says the operation was called, not that it
    // succeeded.
    return [f](AppController &c, const Params &) {
        f(c);
        return true;
    };
}

// IEEE maxNum/minNum: a NaN gives the lower bound. Readers never give one;
// the rule keeps the bound whatever reaches here.
double clampNum(double value, double low, double high)
{
    // Tested first because comparisons with NaN are false, and std::clamp would hand the NaN back.
    if (std::isnan(value))
        return low;
    return std::clamp(value, low, high);
}

// The change is made on a copy and stored in one step, so other parts never see half-edited
// settings.
void editStream(AppController &c, const std::function<void(StreamSettings &)> &change)
{
    StreamSettings s = c.stream().settings();
    change(s);
    c.stream().setSettings(s);
}

// Wraps an edit of one channel, so the rows below say just what changes. The index is checked
// before the edit runs, which means the edit may rely on a channel being there.
Action channelEdit(const std::function<void(AudioChannel &, const Params &)> &change)
{
    return [change](AppController &c, const Params &params) {
        // The index is checked against the channel count at the moment of the call, not when the
        // table was built. A missing or unusable one answers false and stores nothing.
        const std::optional<size_t> i = listIndex(params, c.stream().settings().channels.size());
        if (!i)
            return false;
        editStream(c, [&](StreamSettings &s) { change(s.channels[*i], params); });
        return true;
    };
}

// The counterpart for settings that need no index. It answers true even when the value ends up the
// same, for instance at a limit.
Action masterEdit(const std::function<void(StreamSettings &, const Params &)> &change)
{
    return [change](AppController &c, const Params &params) {
        editStream(c, [&](StreamSettings &s) { change(s, params); });
        return true;
    };
}

// The fallback differs by caller: 0 where a level is set, 1 where it is moved by a step.
double db(const Params &params, double fallback)
{
    return ControlParams::doubleParam(params, QStringLiteral("db"), fallback);
}

// Keeps a fader between -60 and 12 dB: 20 becomes 12 and -75 becomes -60.
double faderDB(double value) { return clampNum(value, -60, 12); }

bool isPage(const QString &name)
{
    // A name outside this list is refused by the "page" action before it is stored, so a new page
    // must be added here to be reachable by remote.
    static const QStringList pages{QStringLiteral("gc"),    QStringLiteral("football"), QStringLiteral("media"),
                                   QStringLiteral("church"), QStringLiteral("audio"),   QStringLiteral("stream"),
                                   QStringLiteral("settings")};
    return pages.contains(name);
}

// One row whose domain has no table of its own yet.
struct Row {
    // Its group is what unmovedActions() filters by, so it must match the text its callers pass,
    // accents included.
    ControlAction catalog;
    std::vector<RemoteParam> params;
    // Receives the controller at each call instead of holding one, which lets a single static
    // table serve whichever controller asks.
    Action run;
    // Optional. A returned text is the reason why the action may not run now; nullopt lets it run,
    // and a row without this function has no such check.
    std::function<std::optional<QString>(AppController &)> blocked{};
};

// Built on the first call and kept for the life of the program, so references to its rows stay
// valid.
const std::vector<Row> &rows()
{
    using K = RemoteParam::Kind;
    using RemoteActions::optional;
    using RemoteActions::required;
    // In protocol order within each group.
    static const std::vector<Row> table = {
        // Transmissão
        {{"cut", "CUT", "Transmissão", ""}, {},
         always([](AppController &c) { c.swapPreview(TransitionKind::cut); })},
        {{"bitrate_up", "Subir qualidade (um degrau)", "Transmissão", ""}, {},
         always([](AppController &c) { c.bitrateUp(); })},
        {{"bitrate_mode", "Modo de qualidade (name: stable, auto, fixed)", "Transmissão", ""}, {required("name", K::text)},
         [](AppController &c, const Params &params) {
             // A missing name and an unknown one both end as an empty mode, so neither touches the
             // settings.
             const auto name = params.constFind(QStringLiteral("name"));
             const std::optional<BitrateMode> mode =
                 name == params.constEnd() ? std::nullopt : enumFromStoredValue<BitrateMode>(*name);
             if (!mode)
                 return false;
             editStream(c, [&](StreamSettings &s) { s.bitrateMode = *mode; });
             return true;
         }},
        {{"auto", "AUTO", "Transmissão", "transition"}, {},
         always([](AppController &c) { c.swapPreview(TransitionKind::fade); })},
        {{"preview", "Prévia (fonte n)", "Transmissão", ""}, {required("index", K::integer)},
         [](AppController &c, const Params &params) {
             // The index is turned into the source's id first; a number that fits no source
             // selects nothing and answers false.
             const std::optional<QUuid> id = c.sourceID(params);
             if (id)
                 c.selectPreview(*id);
             return id.has_value();
         }},
        {{"program", "Programa direto (fonte n)", "Transmissão", ""}, {required("index", K::integer)},
         [](AppController &c, const Params &params) {
             // The source goes to the programme with a cut and does not pass through the preview.
             const std::optional<QUuid> id = c.sourceID(params);
             if (id)
                 c.takeSource(*id, TransitionKind::cut);
             return id.has_value();
         }},
        {{"fade_time", "Tempo da fusão ±s", "Transmissão", ""}, {optional("seconds", K::number)},
         masterEdit([](StreamSettings &s, const Params &params) {
             // The value is a step, not a new time. Without it the fade grows by 0.1 s, and a
             // negative one shortens it: 1.0 with -0.5 gives 0.5, while 4.95 plus 0.1 stops at
             // 5.0.
             const double seconds = ControlParams::doubleParam(params, QStringLiteral("seconds"), 0.1);
             s.fadeSeconds = clampNum(s.fadeSeconds + seconds, 0.1, 5.0);
         })},
        // Áudio
        {{"mute", "Mudo do canal n", "Áudio", ""}, {required("index", K::integer)},
         channelEdit([](AudioChannel &ch, const Params &) { ch.muted = !ch.muted; })},
        {{"pfl", "PFL (fones) do canal n", "Áudio", ""}, {required("index", K::integer)},
         channelEdit([](AudioChannel &ch, const Params &) { ch.pfl = !ch.pfl; })},
        {{"gain_set", "Fader do canal n em dB (index, db)", "Áudio", ""}, {required("index", K::integer), required("db", K::number)},
         channelEdit([](AudioChannel &ch, const Params &params) { ch.gainDB = faderDB(db(params, 0)); })},
        {{"master_set", "Fader do master em dB", "Áudio", ""}, {required("db", K::number)},
         masterEdit([](StreamSettings &s, const Params &params) { s.masterDB = faderDB(db(params, 0)); })},
        {{"gain", "Ganho do canal n ±dB (knob)", "Áudio", ""}, {required("index", K::integer), optional("db", K::number)},
         channelEdit([](AudioChannel &ch, const Params &params) {
             // Relative to the present level, and limited after the sum: 11.5 with the default
             // step of 1 gives 12, not 12.5.
             ch.gainDB = faderDB(ch.gainDB + db(params, 1));
         })},
        {{"master_mute", "Mudo do master", "Áudio", "master_muted"}, {},
         masterEdit([](StreamSettings &s, const Params &) { s.masterMuted = !s.masterMuted; })},
        {{"master_gain", "Ganho do master ±dB (knob)", "Áudio", ""}, {optional("db", K::number)},
         masterEdit([](StreamSettings &s, const Params &params) {
             // The same step rule as for a channel: at -60 a further -3 stays at -60, and the next
             // +3 takes effect at once, giving -57.
             s.masterDB = faderDB(s.masterDB + db(params, 1));
         })},
        // Geral
        {{"clear_all", "Limpar tudo", "Geral", ""}, {},
         always([](AppController &c) { c.clearAll(); })},
        {{"page", "Mostrar página", "Geral", ""}, {required("name", K::text)},
         [](AppController &c, const Params &params) {
             const auto name = params.constFind(QStringLiteral("name"));
             if (name == params.constEnd() || !isPage(*name))
                 return false;
             // The name is stored before changed() is emitted, so whoever reads the setting in
             // answer to the signal finds the new page.
             QSettings().setValue(QStringLiteral("tvx.page"), *name);
             emit c.changed();
             return true;
         }},
        {{"sdi_toggle", "Saída SDI (Blackmagic)", "Geral", "sdi_on"}, {},
         always([](AppController &c) { c.toggleOutput(); })},
        // A screen output over the app's own screen asks at the computer first.
        {{"hdmi_toggle", "Saída HDMI (tela)", "Geral", "hdmi_on"}, {},
         always([](AppController &c) { c.toggleScreenOutput(); }),
         [](AppController &c) -> std::optional<QString> {
             // Only switching on can be refused. An output that is already running may be switched
             // off by remote even if it covers the application.
             if (!c.screen().running() && ScreenOutput::coversApp(c.screen().settings()))
                 return QStringLiteral("A saída em tela cobriria o Tavrixel: ligue-a no computador.");
             return std::nullopt;
         }},
    };
    return table;
}

} // namespace

// Binds the shared rows of one group to this controller. An unknown group gives an empty table.
RemoteActionTable AppController::unmovedActions(const QString &group)
{
    RemoteActionTable table;
    for (const Row &row : rows()) {
        if (row.catalog.group != group)
            continue;
        // The function is copied into the closure, but the controller is held as a plain pointer,
        // so the returned table must not be used after the controller is destroyed.
        RemoteAction action{row.catalog, row.params, [this, run = row.run](const Params &params) { return run(*this, params); }};
        // Left empty when the row has none, so an action without a condition can be told from one
        // whose condition allows it now.
        if (row.blocked)
            action.blocked = [this, blocked = row.blocked] { return blocked(*this); };
        table.push_back(std::move(action));
    }
    return table;
}

// Joins two sources: measured levels come from the mixer, while faders, mutes and PFL come from
// the settings. The levels are taken once at the top, so all channels and the master show the same
// reading.
QByteArray AppController::controlMetersJSON()
{
    const AudioMixer::Meters meters = streamEngine().mixer().meters();
    const StreamSettings &settings = stream().settings();
    QJsonArray channels;
    int index = 0;
    for (const AudioChannel &channel : settings.channels) {
        // Levels are looked up by channel id, not by position. A channel the mixer has not
        // measured gets a default level and still appears in the list.
        const MeterLevel level = meters.channels.value(channel.id);
        // The index is raised before use, so channels are numbered 1, 2, 3 in the order of the
        // settings.
        channels.append(QJsonObject{{QStringLiteral("index"), ++index},
                                    {QStringLiteral("lv"), QJsonArray{double(level.l), double(level.r)}},
                                    {QStringLiteral("db"), channel.gainDB},
                                    {QStringLiteral("muted"), channel.muted},
                                    {QStringLiteral("pfl"), channel.pfl}});
    }
    const QJsonObject document{
        {QStringLiteral("ch"), channels},
        {QStringLiteral("master"), QJsonArray{double(meters.master.l), double(meters.master.r)}},
        {QStringLiteral("master_db"), settings.masterDB},
        {QStringLiteral("master_muted"), settings.masterMuted},
        {QStringLiteral("gr"), streamMonitor().limiterGR()},
        {QStringLiteral("pipeline"), stream().pipelineOn()}};
    // The compact form has no line breaks or indentation, which keeps a message that may be asked
    // for often small.
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

// Turns the index parameter into the id of a source. The id stays right if the list is reordered
// later, while the index holds just for the list as it is now.
std::optional<QUuid> AppController::sourceID(const QHash<QString, QString> &params) const
{
    const auto &sources = stream_.settings().sources;
    const std::optional<size_t> i = listIndex(params, sources.size());
    // An empty answer is what makes the "preview" and "program" actions report false.
    return i ? std::optional<QUuid>(sources[*i].id) : std::nullopt;
}

} // namespace tvx
