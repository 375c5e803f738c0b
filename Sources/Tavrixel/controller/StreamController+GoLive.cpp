// Going live: one publisher per enabled destination while the programme is
// live, each reporting into its destination's light and text.
#include "controller/StreamController.h"

#include "core/Scheduler.h"

#include "streaming/RTMPEndpoint.h"
#include "streaming/RTMPPublisher.h"
#include "streaming/StreamEngine.h"
#include "streaming/StreamKeys.h"
#include "streaming/StreamLog.h"

#include <QCoreApplication>
#include <QPointer>
#include <QStringList>

namespace tvx {
namespace {

// Where a publisher was stopped from, for the stream log.
QString place(const char *file, int line)
{
    const QString path = QString::fromUtf8(file);
    // With no slash `lastIndexOf` gives -1, so `mid(0)` keeps the whole name; "/a/b/X.cpp" and 12
    // give "X.cpp:12".
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1) + QLatin1Char(':') + QString::number(line);
}

QString reportText(const RTMPPublisher::State &state)
{
    switch (state.kind) {
    case RTMPPublisherState::Connecting: return QStringLiteral("connecting(\"%1\")").arg(state.text);
    case RTMPPublisherState::Retrying: return QStringLiteral("retrying(\"%1\")").arg(state.text);
    case RTMPPublisherState::Failed: return QStringLiteral("failed(\"%1\")").arg(state.text);
    case RTMPPublisherState::Idle: return QStringLiteral("idle");
    case RTMPPublisherState::Live: return QStringLiteral("live");
    case RTMPPublisherState::Stopped: return QStringLiteral("stopped");
    }
    return {};
}

QString bitrateModeLabel(BitrateMode mode)
{
    switch (mode) {
    case BitrateMode::stable: return QStringLiteral("estável");
    case BitrateMode::automatic: return QStringLiteral("automático");
    case BitrateMode::fixed: return QStringLiteral("fixo");
    }
    return {};
}

std::vector<StreamDestination> enabledDestinations(const StreamSettings &s)
{
    std::vector<StreamDestination> out;
    for (const StreamDestination &d : s.destinations)
        if (d.enabled)
            out.push_back(d);
    return out;
}

} // namespace

QString StreamController::streamKey(const QUuid &id) const
{
    // An id without an entry gives an empty string, the same as a cleared field, so callers can't
    // tell the two apart here.
    return streamKeys_.value(json::uuidString(id));
}

void StreamController::setStreamKey(const QUuid &id, const QString &key)
{
    // A cleared field is a key of its own, the empty one: the entry stays.
    streamKeys_.insert(json::uuidString(id), key);
    QString error;
    const bool saved = StreamKeys::save(streamKeys_, &error);
    // Typing into a key field saves at every key: a full disk is told once.
    if (!saved && !keysFailing_)
        services_.tellOperator(QStringLiteral("Não foi possível salvar as chaves de transmissão: ") + error + ".");
    // A save that works resets the flag, so the next failure after it is told again.
    keysFailing_ = !saved;
    state_.announceKeys();
}

QString StreamController::keyFileEntry(const QString &name) const { return streamKeys_.value(name); }

bool StreamController::setKeyFileEntry(const QString &name, const std::optional<QString> &value, QString *error)
{
    // No value removes the entry, while an empty string is stored as one. Unlike `setStreamKey`,
    // this neither tells the operator nor announces the keys: the caller gets the outcome and the
    // error text.
    if (value)
        streamKeys_.insert(name, *value);
    else
        streamKeys_.remove(name);
    return StreamKeys::save(streamKeys_, error);
}

double StreamController::uploadNeededMbps() const
{
    const StreamSettings &s = state_.settings();
    double kbps = 0;
    for (const StreamDestination &d : enabledDestinations(s)) {
        // Each destination has a publisher of its own, so its video and audio count in full even
        // when two share a format. With 6000 kbps horizontal, 4000 vertical and 160 audio, one
        // destination of each format needs 6160 + 4160 = 10320 kbps, or 10.32 Mbps.
        const double video = d.format == StreamFormat::vertical ? double(s.vertical.videoKbps) : double(s.videoKbps);
        kbps += video + double(s.audioKbps);
    }
    return kbps / 1000.0;
}

void StreamController::goLive()
{
    if (state_.live())
        return;
    const StreamSettings &s = state_.settings();
    // Logged ahead of the checks below, so an attempt that is refused leaves its settings in the
    // log too.
    StreamLog::log(QStringLiteral("goLive — %1x%2@%3 %4 kbps, qualidade %5, sinal %6 — v%7")
                       .arg(s.width)
                       .arg(s.height)
                       .arg(s.fps)
                       .arg(s.videoKbps)
                       .arg(bitrateModeLabel(s.bitrateMode),
                            state_.pipelineOn() ? QStringLiteral("ligado") : QStringLiteral("desligado"),
                            StreamLog::appVersion()));
    // Refusal comes before any state is changed, so there is nothing to undo on this path.
    if (const std::optional<QString> why = goLiveNeeds()) {
        services_.setErrorMessage(*why);
        return;
    }
    // Must be set before the destinations connect: `connectDestinations` returns at once while the
    // state is not live.
    state_.setLive(true);
    state_.setStartedAt(services_.wallDate());
    pushMultiview();
    if (state_.pipelineOn()) {
        connectDestinations();
        return;
    }
    startStreamPipeline();
    // The destinations connect once the programme has its first picture,
    // so that no stream starts before there is anything to send; a stop
    // before then connects nothing.
    QPointer<StreamController> self(this);
    // The tick's callback only queues a call on the application's thread. The controller is tested
    // there, when the call runs, because it may be gone by then.
    engine().afterNextTick([self] {
        QMetaObject::invokeMethod(
            qApp, [self] {
                if (self)
                    self->connectDestinations();
            },
            Qt::QueuedConnection);
    });
}

std::optional<QString> StreamController::goLiveNeeds() const
{
    const std::vector<StreamDestination> enabled = enabledDestinations(state_.settings());
    if (enabled.empty())
        return QStringLiteral("Ligue pelo menos um destino na aba Destinos.");
    QStringList invalid;
    // One bad destination holds back the whole start. The loop still goes through them all, so
    // that a single message names each one to correct, as in "A, B.".
    for (const StreamDestination &d : enabled)
        if (!RTMPEndpoint::parse(d.url, streamKey(d.id)))
            invalid << d.name;
    if (!invalid.isEmpty())
        return QStringLiteral("Confira o endereço e a chave de: ") + invalid.join(QStringLiteral(", ")) + QLatin1Char('.');
    return std::nullopt;
}

void StreamController::connectDestinations()
{
    // Asked again because `stopLive` may have run between `goLive` and the queued call. Should the
    // call come twice, `startDestination` leaves alone a destination that already has a publisher.
    if (!state_.live())
        return;
    for (const StreamDestination &d : enabledDestinations(state_.settings()))
        startDestination(d);
}

void StreamController::setDestLight(const QUuid &id, DestLight light, const QString &text)
{
    // Lights and texts are two maps, each copied, changed and set whole. The light is set first,
    // so for a moment the new light stands beside the old text.
    QMap<QUuid, DestLight> lights = state_.destState();
    lights.insert(id, light);
    state_.setDestState(lights);
    QMap<QUuid, QString> texts = state_.destStatus();
    texts.insert(id, text);
    state_.setDestStatus(texts);
}

void StreamController::startDestination(const StreamDestination &destination)
{
    if (ending_)
        return;
    // The address is parsed again with the key as it is now, since this also runs long after
    // `goLive` made its check: on a reconnect, from the watch in the monitor loop, or when a
    // destination is switched on while live.
    const std::optional<RTMPEndpoint> endpoint = RTMPEndpoint::parse(destination.url, streamKey(destination.id));
    if (!endpoint) {
        StreamLog::log(QStringLiteral("startDestination ") + destination.name + QStringLiteral(": endereço/chave inválidos"));
        setDestLight(destination.id, DestLight::error, QStringLiteral("Endereço ou chave inválidos"));
        return;
    }
    // Checked before the light changes and the ticket is renewed; the other way round, a second
    // start would show a working destination as connecting and cut off its publisher's reports.
    if (engine().hasPublisher(destination.id)) {
        StreamLog::log(QStringLiteral("startDestination ") + destination.name + QStringLiteral(": já está ativo"));
        return;
    }
    setDestLight(destination.id, DestLight::connecting, QStringLiteral("Conectando…"));
    // The entry made here also marks the destination as started: `stopLive` walks these keys to
    // put the lights out.
    const Ticket ticket = destToken_[destination.id].renew();
    StreamLog::log(QStringLiteral("startDestination ") + destination.name + QStringLiteral(" → ") + endpoint->host);

    QPointer<StreamController> self(this);
    // Copied for the callback, which runs after this call has returned and can't rely on the
    // caller's `destination`.
    const QUuid id = destination.id;
    const QString name = destination.name;
    engine().startPublisher(id, name, *endpoint, destination.format, state_.settings(),
                                  [self, id, name, ticket](const RTMPPublisher::State &state) {
                                      // Reports arrive on the publisher's thread.
                                      QMetaObject::invokeMethod(
                                          qApp, [self, id, name, ticket, state] {
                                              // The ticket is tested on delivery, not when the
                                              // report is made: a report may already be in the
                                              // queue when the publisher is stopped, and would
                                              // otherwise light the destination again.
                                              if (!self || !ticket.current())
                                                  return;
                                              StreamLog::log(QLatin1Char('[') + name + QStringLiteral("] ")
                                                             + reportText(state));
                                              self->updateDestination(id, state);
                                          },
                                          Qt::QueuedConnection);
                                  });
}

void StreamController::updateDestination(const QUuid &id, const RTMPPublisher::State &state)
{
    // Connecting, retrying and failed show the publisher's own text. Idle and stopped share one
    // light and differ in the text, which is empty for the first and "Encerrado" for the second.
    switch (state.kind) {
    case RTMPPublisherState::Connecting: setDestLight(id, DestLight::connecting, state.text); break;
    case RTMPPublisherState::Retrying: setDestLight(id, DestLight::warning, state.text); break;
    case RTMPPublisherState::Failed: setDestLight(id, DestLight::error, state.text); break;
    case RTMPPublisherState::Idle: setDestLight(id, DestLight::idle, QString()); break;
    case RTMPPublisherState::Live: setDestLight(id, DestLight::live, QStringLiteral("No ar")); break;
    case RTMPPublisherState::Stopped: setDestLight(id, DestLight::idle, QStringLiteral("Encerrado")); break;
    }
}

void StreamController::stopPublisher(const QUuid &id, const QString &reason, const char *file, int line)
{
    // Written even when the engine turns out to have no publisher for `id`; in that case the
    // ticket and the light below stay as they are.
    StreamLog::log(QStringLiteral("stopPublisher ") + json::uuidString(id).left(8) + QStringLiteral(" — ") + reason
                   + QStringLiteral(" (") + place(file, line) + QLatin1Char(')'));
    // A stopped publisher says nothing more: its destination reads ended now.
    if (engine().stopPublisher(id)) {
        destToken_.erase(id);
        setDestLight(id, DestLight::idle, QStringLiteral("Encerrado"));
    }
}

void StreamController::reconnectDestination(QUuid id)
{
    if (!state_.live())
        return;
    for (const StreamDestination &d : state_.settings().destinations) {
        if (d.id != id)
            continue;
        // A destination that is switched off is left alone, so a reconnect can't start it.
        if (!d.enabled)
            return;
        stopPublisher(id, QStringLiteral("reconectar"), __FILE__, __LINE__);
        // The closure holds a copy of the destination, as the settings list may change during the
        // half second. Live is asked again when the wait is over, so a stop in between starts
        // nothing.
        services_.scheduler->after(0.5, this, [this, d] {
            if (state_.live())
                startDestination(d);
        });
        return;
    }
}

void StreamController::ensureDestinationsRunning()
{
    // Holds off until more than 4000 ms after the start, leaving time for the first picture that
    // `goLive` waits for. If this runs within the half second of a reconnect, the delayed start
    // then finds a publisher and does nothing.
    if (!state_.live() || !state_.startedAt() || state_.startedAt()->msecsTo(services_.wallDate()) <= 4000)
        return;
    for (const StreamDestination &d : enabledDestinations(state_.settings())) {
        if (engine().hasPublisher(d.id))
            continue;
        StreamLog::log(QStringLiteral("vigia: ") + d.name
                       + QStringLiteral(" estava sem publicador com a transmissão no ar — religando"));
        startDestination(d);
    }
}

void StreamController::addDestination(StreamPlatform platform)
{
    StreamSettings s = state_.settings();
    // Nothing is started here, even while live: if the new destination is enabled,
    // `ensureDestinationsRunning` finds it without a publisher and starts it.
    s.destinations.push_back(StreamDestination::make(platform));
    state_.setSettings(s);
}

void StreamController::removeDestination(QUuid id)
{
    if (state_.live())
        stopPublisher(id, QString(), __FILE__, __LINE__);
    StreamSettings s = state_.settings();
    std::erase_if(s.destinations, [&](const StreamDestination &d) { return d.id == id; });
    state_.setSettings(s);
    // This blanks the key but keeps an empty entry under the id; it also saves the key file and
    // announces the change.
    setStreamKey(id, QString());
}

void StreamController::setDestinationEnabled(QUuid id, bool on)
{
    StreamSettings s = state_.settings();
    auto it = std::find_if(s.destinations.begin(), s.destinations.end(),
                           [&](const StreamDestination &d) { return d.id == id; });
    if (it == s.destinations.end())
        return;
    it->enabled = on;
    const StreamDestination destination = *it;
    // The setting is stored whether live or not. Off air that is all, as `goLive` reads the
    // enabled destinations when it starts; on air the publisher is started or stopped to match.
    state_.setSettings(s);
    if (!state_.live())
        return;
    if (on)
        startDestination(destination);
    else
        stopPublisher(id, QString(), __FILE__, __LINE__);
}

void StreamController::stopLive(bool ask)
{
    if (!state_.live())
        return;
    // With `ask` false the dialog is skipped; declining it leaves everything running, since
    // nothing has been stopped yet.
    if (ask && !services_.confirm(QStringLiteral("Encerrar a transmissão?"), QStringLiteral("Todos os destinos serão desconectados.")))
        return;
    StreamLog::log(QStringLiteral("stopLive (ask: ") + (ask ? QStringLiteral("true") : QStringLiteral("false"))
                   + QLatin1Char(')'));
    engine().stopOutputs(QStringLiteral("encerrar transmissão"));
    // Stopped publishers report nothing more: every started destination ends here.
    for (const auto &[id, publisher] : destToken_)
        setDestLight(id, DestLight::idle, QStringLiteral("Encerrado"));
    // Emptied after the loop above, which needs the keys to know which destinations were started.
    destToken_.clear();
    // From here a connection still queued by `goLive`, or a reconnect still waiting, finds the
    // state not live and gives up.
    state_.setLive(false);
    state_.setStartedAt(std::nullopt);
    pushMultiview();
}

} // namespace tvx
