// The audio's remote actions ("Áudio": the channels and the master), its
// entries of the live-state document and the remote's meters.
#include "controller/AudioController.h"

#include "controller/StreamController.h"

#include "audio/AudioMixer.h"
#include "streaming/monitor/StreamMonitor.h"
#include "remote/ControlParams.h"
#include "remote/JsonText.h"
#include "streaming/StreamEngine.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tvx {

using ControlParams::listIndex;
using ControlParams::Params;

namespace {

// An absent "db" yields the fallback, which differs by caller: 0 dB for the actions that set a
// fader, 1 dB for the relative ones, so a knob message without a value moves the fader up one
// step.
double db(const Params &params, double fallback)
{
    return ControlParams::doubleParam(params, QStringLiteral("db"), fallback);
}

// Both the absolute and the relative actions pass their result through here, so a remote edit
// leaves a gain within -60 to 12 dB. With a fader at 11.5, a step of 1 gives 12.5, stored as 12.
double faderDB(double value) { return ControlParams::clampNumber(value, -60, 12); }

} // namespace

// The returned handlers keep a reference to the stream state, not a copy, so they see the settings
// as they are when an action runs. The table must therefore not be used after that state is gone.
RemoteActionTable AudioController::makeRemoteActions()
{
    using K = RemoteParam::Kind;
    using RemoteActions::optional;
    using RemoteActions::required;
    const QString group = QStringLiteral("Áudio");
    const auto entry = [&group](const char *id, const char *label, const char *feedback) {
        return ControlAction{QString::fromLatin1(id), QString::fromUtf8(label), group, QString::fromLatin1(feedback)};
    };
    // The channels and the master are stream settings: each edit is one write of them.
    StreamState &stream = stream_.state();
    // Wraps a change so that it works on a copy of the settings, which then goes back through
    // setSettings in one piece.
    const auto master = [&stream](std::function<void(StreamSettings &, const Params &)> change) {
        return [&stream, change = std::move(change)](const Params &params) {
            StreamSettings s = stream.settings();
            change(s, params);
            stream.setSettings(s);
            return true;
        };
    };
    // Like `master`, but the change receives the one channel that the parameters select. The index
    // is checked against the list as it is at the time of the call, since channels may have come
    // or gone since the table was built.
    const auto channel = [&stream](std::function<void(AudioChannel &, const Params &)> change) {
        return [&stream, change = std::move(change)](const Params &params) {
            StreamSettings s = stream.settings();
            const std::optional<size_t> i = listIndex(params, s.channels.size());
            // Returning before setSettings means an index that matches no channel writes nothing,
            // and the false result tells the caller that the action did not run.
            if (!i)
                return false;
            change(s.channels[*i], params);
            stream.setSettings(s);
            return true;
        };
    };
    // Evaluated against the current settings when asked: a text is the reason the channel actions
    // cannot run, and nullopt means that they can. The master actions carry no such condition.
    const RemoteNeeds channels = RemoteActions::needing([&stream]() -> std::optional<QString> {
        if (stream.settings().channels.empty())
            return QStringLiteral("Não há canais de áudio: adicione um na aba Áudio.");
        return std::nullopt;
    });
    // The mute and PFL actions toggle, so sending one twice restores the earlier state. The
    // feedback name "master_muted" must match the key that addLiveState inserts.
    return {
        {entry("mute", "Mudo do canal n", ""), {required("index", K::integer)},
         channel([](AudioChannel &ch, const Params &) { ch.muted = !ch.muted; }), channels},
        {entry("pfl", "PFL (fones) do canal n", ""), {required("index", K::integer)},
         channel([](AudioChannel &ch, const Params &) { ch.pfl = !ch.pfl; }), channels},
        {entry("gain_set", "Fader do canal n em dB (index, db)", ""),
         {required("index", K::integer), required("db", K::number)},
         channel([](AudioChannel &ch, const Params &params) { ch.gainDB = faderDB(db(params, 0)); }), channels},
        {entry("master_set", "Fader do master em dB", ""), {required("db", K::number)},
         master([](StreamSettings &s, const Params &params) { s.masterDB = faderDB(db(params, 0)); })},
        {entry("gain", "Ganho do canal n ±dB (knob)", ""), {required("index", K::integer), optional("db", K::number)},
         channel([](AudioChannel &ch, const Params &params) { ch.gainDB = faderDB(ch.gainDB + db(params, 1)); }),
         channels},
        {entry("master_mute", "Mudo do master", "master_muted"), {},
         master([](StreamSettings &s, const Params &) { s.masterMuted = !s.masterMuted; })},
        {entry("master_gain", "Ganho do master ±dB (knob)", ""), {optional("db", K::number)},
         master([](StreamSettings &s, const Params &params) { s.masterDB = faderDB(s.masterDB + db(params, 1)); })},
    };
}

void AudioController::addLiveState(JsonEntries &d) const
{
    const StreamSettings &s = stream_.state().settings();
    JsonText &channels = d.add("channels");
    channels.beginArray();
    for (size_t i = 0; i < s.channels.size(); ++i) {
        const AudioChannel &ch = s.channels[i];
        channels.beginObject();
        channels.field("db", ch.gainDB);
        // Positions go out counted from 1, so the first channel is 1, as in metersJSON.
        channels.field("index", qint64(i) + 1);
        channels.field("muted", ch.muted);
        channels.field("name", ch.name);
        channels.field("pfl", ch.pfl);
        channels.endObject();
    }
    channels.endArray();
    d.insert("master_muted", s.masterMuted);
    d.insert("master_db", s.masterDB);
}

QByteArray AudioController::metersJSON()
{
    // Reading the engine builds it if nothing has yet, so asking for meters can be what creates
    // it.
    const AudioMixer::Meters meters = stream_.engine().mixer().meters();
    const StreamSettings &settings = stream_.state().settings();
    QJsonArray channels;
    int index = 0;
    for (const AudioChannel &channel : settings.channels) {
        // Levels are matched by channel id, not by position. A channel the mixer has no reading
        // for gets a default MeterLevel and still appears in the array.
        const MeterLevel level = meters.channels.value(channel.id);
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
        {QStringLiteral("gr"), monitor_.limiterGR()},
        {QStringLiteral("pipeline"), stream_.state().pipelineOn()}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

} // namespace tvx
