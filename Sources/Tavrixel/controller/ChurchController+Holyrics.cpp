// The Holyrics lyrics feed: the poll loop, reading its replies, the lyrics
// layer and the API token kept in the key file.
#include "controller/ChurchController.h"

#include "controller/StreamController.h"

#include "church/ChurchGraphics.h"
#include "church/HolyricsClient.h"
#include "core/CallTrace.h"
#include "core/Scheduler.h"
#include "graphics/renderer/GraphicsState.h"

#include <QPointer>

#include <cmath>

namespace tvx {

namespace {

// Published fields change only when the value does.
template<typename T>
void update(ChurchState &church, const T &(ChurchState::*get)() const, void (ChurchState::*set)(const T &),
            const T &value)
{
    // The getter and setter come as member pointers, so one helper serves fields of different
    // types. The poll repeats the same values cycle after cycle, and this keeps the setter from
    // running each time.
    if ((church.*get)() != value)
        (church.*set)(value);
}

QString trimmedBlanks(const QString &s)
{
    // Strips spaces and tabs only, where QString::trimmed would also take line breaks. A text of
    // nothing but blanks comes out empty.
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return s.mid(b, e - b);
}

QString address(const HolyricsSettings &h) { return h.host + u':' + QString::number(h.port); }

} // namespace

// Ends a loop that may be running, then starts a new one under a fresh ticket. The ticket is
// handed from cycle to cycle, so at most one chain of polls stays alive.
void ChurchController::startHolyrics()
{
    cancelHolyrics();
    update(state_, &ChurchState::holyricsRunning, &ChurchState::setHolyricsRunning, true);
    update(state_, &ChurchState::holyricsOK, &ChurchState::setHolyricsOK, false);
    // Forgotten so that the first reply is applied even when it shows the same slide as before the
    // stop.
    holyricsLastKey_.clear();
    update(state_, &ChurchState::holyricsStatus, &ChurchState::setHolyricsStatus, QStringLiteral("Conectando…"));
    setHolyricsEnabled(true);
    pollHolyrics(holyricsGeneration_.renew());
}

void ChurchController::stopHolyrics()
{
    cancelHolyrics();
    update(state_, &ChurchState::holyricsRunning, &ChurchState::setHolyricsRunning, false);
    update(state_, &ChurchState::holyricsOK, &ChurchState::setHolyricsOK, false);
    update(state_, &ChurchState::holyricsStatus, &ChurchState::setHolyricsStatus, QStringLiteral("Desconectado"));
    setHolyricsEnabled(false);
}

void ChurchController::toggleHolyrics()
{
    if (state_.holyricsRunning())
        stopHolyrics();
    else
        startHolyrics();
}

void ChurchController::cancelHolyrics()
{
    calltrace::note(QStringLiteral("holyrics.cancel"));
    // The tickets are voided before the request is cancelled, so a callback set off by the cancel
    // already finds its ticket stale.
    holyricsGeneration_.voidAll();
    if (holyricsClient_)
        holyricsClient_->cancel();
}

void ChurchController::setHolyricsEnabled(bool on)
{
    // Starting a feed that is already marked as enabled does not store the settings again.
    if (state_.settings().holyrics.enabled == on)
        return;
    ChurchSettings s = state_.settings();
    s.holyrics.enabled = on;
    storeChurch(s);
}

void ChurchController::pollHolyrics(const Ticket &ticket)
{
    // A copy, taken for this cycle: the reply is read with the settings the request was sent with,
    // even if the operator changes them meanwhile.
    const HolyricsSettings h = state_.settings().holyrics;
    // A missing token or a bad address does not end the loop. The next cycle reads the settings
    // again, so polling begins by itself once they are filled in.
    auto fail = [&](const QString &status) {
        update(state_, &ChurchState::holyricsOK, &ChurchState::setHolyricsOK, false);
        update(state_, &ChurchState::holyricsStatus, &ChurchState::setHolyricsStatus, status);
        nextHolyricsCycle(ticket);
    };
    if (trimmedBlanks(h.token).isEmpty())
        return fail(QStringLiteral("Informe o token da API do Holyrics"));
    const std::optional<QUrl> url = h.url(QStringLiteral("GetCurrentPresentation"));
    if (!url)
        return fail(QStringLiteral("Endereço (IP) inválido"));
    if (!holyricsClient_)
        holyricsClient_ = std::make_unique<HolyricsClient>();
    QPointer<ChurchController> self(this);
    holyricsClient_->post(*url, holyrics::requestBody(), [self, ticket, h](const HolyricsExchange &exchange) {
        // A stale ticket ends the chain here: the reply is dropped and no further cycle is
        // planned. Otherwise the next one is planned after the reply was handled, so requests of
        // one chain do not overlap.
        if (!self || !ticket.current())
            return;
        self->takeHolyricsReply(exchange, h);
        self->nextHolyricsCycle(ticket);
    });
}

// The pause between the end of one cycle and the next, read afresh each time.
void ChurchController::nextHolyricsCycle(const Ticket &ticket)
{
    const double interval = state_.settings().holyrics.interval;
    // Held between 0.2 and 5 seconds: 0.1 waits 0.2, 1 waits 1, 9 waits 5. The negated test also
    // sends a NaN to 0.2.
    const double wait = !(interval > 0.2) ? 0.2 : std::min(interval, 5.0);
    services_.scheduler->after(wait, this, ticket, [this, ticket] { pollHolyrics(ticket); });
}

// Sorts the reply from worst to best: no answer, too large, refused, good. Just the good one
// reaches handleHolyrics, so the lyrics on air outlast a lost connection or an error.
void ChurchController::takeHolyricsReply(const HolyricsExchange &e, const HolyricsSettings &h)
{
    if (!state_.holyricsRunning())
        return;
    auto status = [&](const QString &text) {
        update(state_, &ChurchState::holyricsStatus, &ChurchState::setHolyricsStatus, text);
    };
    if (!e.answered) {
        update(state_, &ChurchState::holyricsOK, &ChurchState::setHolyricsOK, false);
        return status(QStringLiteral("Sem resposta de ") + address(h) +
                      QStringLiteral(". Confira IP, porta e se o API Server está ativo."));
    }
    // Stored before the reply is judged, so the raw text can also be seen for one that is cut or
    // refused.
    update(state_, &ChurchState::holyricsRaw, &ChurchState::setHolyricsRaw, holyrics::rawText(e.head));
    if (e.cut) {
        // The lyrics on air stay as they are.
        update(state_, &ChurchState::holyricsOK, &ChurchState::setHolyricsOK, false);
        return status(QStringLiteral("Resposta do Holyrics grande demais (mais de %1 MB): ignorada")
                          .arg(HolyricsClient::replyLimit / (1024 * 1024)));
    }
    // A reply without a "status" gives an undefined value, which differs from "ok" and so counts
    // as refused.
    if (!e.reply || e.reply->value(QLatin1String("status")) != QJsonValue(QStringLiteral("ok"))) {
        update(state_, &ChurchState::holyricsOK, &ChurchState::setHolyricsOK, false);
        return status(holyrics::refusal(e.code, e.reply));
    }
    update(state_, &ChurchState::holyricsOK, &ChurchState::setHolyricsOK, true);
    const QJsonValue data = e.reply->value(QLatin1String("data"));
    if (data.isObject()) {
        status(QStringLiteral("Conectado ao Holyrics (") + address(h) + u')');
        handleHolyrics(data.toObject());
    } else {
        status(QStringLiteral("Conectado (") + address(h) + QStringLiteral(") — o Holyrics não está apresentando nada agora"));
        // Good data that is no object means nothing is being presented. It is still passed on, as
        // none, so that the lyrics can follow.
        handleHolyrics(std::nullopt);
    }
}

void ChurchController::handleHolyrics(const std::optional<QJsonObject> &presentation)
{
    const ChurchSettings &s = state_.settings();
    const HolyricsPresentation p = holyrics::interpret(
        presentation, s.holyrics, s.verseNumbers, [this](const QString &reference) { return cachedLookup(reference); });
    if (state_.holyricsType() != p.type) {
        // Copied before the setter replaces it, since the video switch needs both the old type and
        // the new.
        const QString old = state_.holyricsType();
        state_.setHolyricsType(p.type);
        stream_.holyricsVideoSwitch(old, p.type);
    }
    update(state_, &ChurchState::holyricsTitle, &ChurchState::setHolyricsTitle, p.title);
    update(state_, &ChurchState::holyricsText, &ChurchState::setHolyricsText, p.text);
    const QString key = p.type + u'|' + p.title + u'|' + p.text;
    // The same slide comes back with each poll and stops here. This also lets lyrics sent by hand
    // stay on air until the presentation in Holyrics changes.
    if (key == holyricsLastKey_)
        return;
    holyricsLastKey_ = key;
    lyricsNow_ = p.now;
    applyLyrics();
}

void ChurchController::sendManualLyrics(const QString &text)
{
    // Switched on before applyLyrics, which reads it to decide whether the layer is shown. An
    // empty text still fades the layer out.
    state_.setLyricsOn(true);
    lyricsNow_ = LyricsNow{text.trimmed(), QString(), false, false};
    applyLyrics();
}

// Brings the lyrics layer in line with lyricsNow_ and the on switch, for the feed and for lyrics
// sent by hand alike.
void ChurchController::applyLyrics()
{
    const double now = mediaNow();
    const double length = transition();
    const LyricsNow L = lyricsNow_;
    const double target = state_.lyricsOn() && !L.text.isEmpty() ? 1 : 0;
    writes_.write([=](GraphicsState &g) {
        ChurchGraphics &c = g.edit<ChurchGraphics>();
        // An empty text leaves the old words in the layer, so they fade out with it instead of
        // vanishing at once.
        if (!L.text.isEmpty()) {
            if (c.lyricsText != L.text) {
                // The former text is kept as the previous one if the layer was more than 2%
                // visible. From a hidden layer there is nothing to change from, and the old words
                // must not show up again.
                c.lyricsPrev = c.lyrics.value(now) > 0.02 ? c.lyricsText : QString();
                c.lyricsText = L.text;
                c.lyricsChanged = now;
            }
            c.lyricsTitle = L.title;
            c.lyricsIsReference = L.isReference;
            c.lyricsIsVerse = L.isVerse;
        }
        // Changing slides while the layer is up leaves its fade alone; it starts just when the
        // target flips between 0 and 1.
        if (c.lyrics.to != target)
            c.lyrics.go(target, now, length);
    });
}

// ---- the token --------------------------------------------------------------

void ChurchController::setHolyricsToken(const QString &token)
{
    ChurchSettings s = state_.settings();
    if (s.holyrics.token == token)
        return;
    s.holyrics.token = token;
    storeChurch(s);
}

// Every store of the church settings passes here: a new token goes to the
// key file, never to the state file or a project.
void ChurchController::keepHolyricsToken(const QString &token)
{
    // A show being loaded carries no token: it never clears the one kept.
    const bool loading = services_.loading();
    // Skipping a token that is already kept avoids writing the key file each time the church
    // settings are stored.
    if (token == keptToken() || (loading && token.isEmpty()))
        return;
    // The token came in with the data being loaded. The flag asks restoreHolyricsToken to write
    // the state again.
    if (loading)
        stateHeldToken_ = true;
    if (const std::optional<QString> error = keepToken(token))
        services_.tellOperator(QStringLiteral("Não foi possível salvar o token do Holyrics: ") + *error + u'.');
}

namespace {
// The key file's member that holds the Holyrics token, beside the stream keys.
constexpr QLatin1StringView holyricsTokenKey("holyrics.token");
} // namespace

QString ChurchController::keptToken() const { return stream_.keyFileEntry(holyricsTokenKey); }

std::optional<QString> ChurchController::keepToken(const QString &token)
{
    QString error;
    // An empty token is handed over as no entry, not as an empty text.
    const std::optional<QString> entry = token.isEmpty() ? std::nullopt : std::optional(token);
    if (!stream_.setKeyFileEntry(holyricsTokenKey, entry, &error))
        return error;
    return std::nullopt;
}

// Puts the kept token back into the settings, which win nothing over the key file: where the two
// differ, a stored token replaces theirs. With none stored, the settings stay as they are.
void ChurchController::restoreHolyricsToken()
{
    const QString stored = keptToken();
    if (!stored.isEmpty() && state_.settings().holyrics.token != stored) {
        ChurchSettings s = state_.settings();
        s.holyrics.token = stored;
        // Set directly and not through storeChurch, since the token has just come from the key
        // file and need not be kept again.
        state_.setSettings(s);
    }
    // The state file read at start held the token: written again without it.
    if (std::exchange(stateHeldToken_, false))
        rewriteState();
}

} // namespace tvx
