// The Holyrics lyrics feed: the poll loop, reading its replies, the lyrics
// layer and the API token kept in the key file.
#include "controller/AppController.h"

#include "church/HolyricsClient.h"
#include "core/CallTrace.h"
#include "graphics/GraphicsState.h"
#include "graphics/Renderer.h"
#include "streaming/StreamKeys.h"

#include <QPointer>

#include <cmath>

namespace tvx {

namespace {

// The key file's member that holds the token, beside the stream keys.
const QString tokenKey = QStringLiteral("holyrics.token");

// Published fields change only when the value does.
template<typename T>
void update(ChurchState &church, const T &(ChurchState::*get)() const, void (ChurchState::*set)(const T &),
            const T &value)
{
    if ((church.*get)() != value)
        (church.*set)(value);
}

// Strips spaces and tabs only; line breaks stay. A string of nothing but blanks ends with b equal
// to e and gives an empty result.
QString trimmedBlanks(const QString &s)
{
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

void AppController::startHolyrics()
{
    // Ends any loop already going, so two never poll side by side.
    cancelHolyrics();
    update(church_, &ChurchState::holyricsRunning, &ChurchState::setHolyricsRunning, true);
    update(church_, &ChurchState::holyricsOK, &ChurchState::setHolyricsOK, false);
    // Forgetting the last key makes the first reply count as new, even if it shows the same slide
    // as before the restart.
    holyricsLastKey_.clear();
    update(church_, &ChurchState::holyricsStatus, &ChurchState::setHolyricsStatus, QStringLiteral("Conectando…"));
    setHolyricsEnabled(true);
    // The first poll goes out at once, and its ticket is handed from cycle to cycle until
    // cancelHolyrics() voids it.
    pollHolyrics(holyricsGeneration_.renew());
}

void AppController::stopHolyrics()
{
    cancelHolyrics();
    update(church_, &ChurchState::holyricsRunning, &ChurchState::setHolyricsRunning, false);
    update(church_, &ChurchState::holyricsOK, &ChurchState::setHolyricsOK, false);
    update(church_, &ChurchState::holyricsStatus, &ChurchState::setHolyricsStatus, QStringLiteral("Desconectado"));
    setHolyricsEnabled(false);
}

void AppController::toggleHolyrics()
{
    if (church_.holyricsRunning())
        stopHolyrics();
    else
        startHolyrics();
}

void AppController::cancelHolyrics()
{
    calltrace::note(QStringLiteral("holyrics.cancel"));
    // Voided before the client is cancelled, so a callback that still arrives finds its ticket out
    // of date and neither takes the reply nor schedules a cycle.
    holyricsGeneration_.voidAll();
    if (holyricsClient_)
        holyricsClient_->cancel();
}

void AppController::setHolyricsEnabled(bool on)
{
    if (church_.settings().holyrics.enabled == on)
        return;
    ChurchSettings s = church_.settings();
    s.holyrics.enabled = on;
    storeChurch(s);
}

// One cycle: check the settings, post the request, take the reply, schedule the next. The next is
// scheduled only once this one has ended, so a slow reply delays the loop instead of piling up
// requests.
void AppController::pollHolyrics(const Ticket &ticket)
{
    const HolyricsSettings h = church_.settings().holyrics;
    // A failed check still schedules the next cycle, so a corrected token or address is picked up
    // without a restart.
    auto fail = [&](const QString &status) {
        update(church_, &ChurchState::holyricsOK, &ChurchState::setHolyricsOK, false);
        update(church_, &ChurchState::holyricsStatus, &ChurchState::setHolyricsStatus, status);
        nextHolyricsCycle(ticket);
    };
    if (trimmedBlanks(h.token).isEmpty())
        return fail(QStringLiteral("Informe o token da API do Holyrics"));
    const std::optional<QUrl> url = h.url(QStringLiteral("GetCurrentPresentation"));
    if (!url)
        return fail(QStringLiteral("Endereço (IP) inválido"));
    if (!holyricsClient_)
        holyricsClient_ = std::make_unique<HolyricsClient>();
    QPointer<AppController> self(this);
    // The settings are captured by value, so the status names the address that was really asked,
    // even if it was edited meanwhile. The QPointer covers a controller destroyed before the
    // reply.
    holyricsClient_->post(*url, holyrics::requestBody(), [self, ticket, h](const HolyricsExchange &exchange) {
        if (!self || !ticket.current())
            return;
        self->takeHolyricsReply(exchange, h);
        self->nextHolyricsCycle(ticket);
    });
}

// The pause between the end of one cycle and the next, read afresh each time.
void AppController::nextHolyricsCycle(const Ticket &ticket)
{
    const double interval = church_.settings().holyrics.interval;
    // Written as a negation so that NaN also falls back to 0.2. An interval of 0.1 becomes 0.2, 3
    // stays 3, and 60 becomes 5.
    const double wait = !(interval > 0.2) ? 0.2 : std::min(interval, 5.0);
    scheduler_->after(wait, this, ticket, [this, ticket] { pollHolyrics(ticket); });
}

// The checks run from no answer, through a reply cut short, to one whose status is not ok. Each of
// these returns before handleHolyrics(), so a failed poll does not blank the lyrics.
void AppController::takeHolyricsReply(const HolyricsExchange &e, const HolyricsSettings &h)
{
    if (!church_.holyricsRunning())
        return;
    auto status = [&](const QString &text) {
        update(church_, &ChurchState::holyricsStatus, &ChurchState::setHolyricsStatus, text);
    };
    if (!e.answered) {
        update(church_, &ChurchState::holyricsOK, &ChurchState::setHolyricsOK, false);
        return status(QStringLiteral("Sem resposta de ") + address(h) +
                      QStringLiteral(". Confira IP, porta e se o API Server está ativo."));
    }
    update(church_, &ChurchState::holyricsRaw, &ChurchState::setHolyricsRaw, holyrics::rawText(e.head));
    if (e.cut) {
        // The lyrics on air stay as they are.
        update(church_, &ChurchState::holyricsOK, &ChurchState::setHolyricsOK, false);
        return status(QStringLiteral("Resposta do Holyrics grande demais (mais de %1 MB): ignorada")
                          .arg(HolyricsClient::replyLimit / (1024 * 1024)));
    }
    if (!e.reply || e.reply->value(QLatin1String("status")) != QJsonValue(QStringLiteral("ok"))) {
        update(church_, &ChurchState::holyricsOK, &ChurchState::setHolyricsOK, false);
        return status(holyrics::refusal(e.code, e.reply));
    }
    update(church_, &ChurchState::holyricsOK, &ChurchState::setHolyricsOK, true);
    const QJsonValue data = e.reply->value(QLatin1String("data"));
    if (data.isObject()) {
        status(QStringLiteral("Conectado ao Holyrics (") + address(h) + u')');
        handleHolyrics(data.toObject());
    } else {
        status(QStringLiteral("Conectado (") + address(h) + QStringLiteral(") — o Holyrics não está apresentando nada agora"));
        // A good reply without a presentation is handled too, as an empty one, so that the end of
        // a presentation is noticed.
        handleHolyrics(std::nullopt);
    }
}

void AppController::handleHolyrics(const std::optional<QJsonObject> &presentation)
{
    const ChurchSettings &s = church_.settings();
    const HolyricsPresentation p = holyrics::interpret(
        presentation, s.holyrics, s.verseNumbers, [this](const QString &reference) { return cachedLookup(reference); });
    if (church_.holyricsType() != p.type) {
        const QString old = church_.holyricsType();
        church_.setHolyricsType(p.type);
        holyricsVideoSwitch(old, p.type);
    }
    update(church_, &ChurchState::holyricsTitle, &ChurchState::setHolyricsTitle, p.title);
    update(church_, &ChurchState::holyricsText, &ChurchState::setHolyricsText, p.text);
    // Polling brings the same slide again and again; only a change of type, title or text goes
    // further. Lyrics sent by hand therefore stay until Holyrics moves on.
    const QString key = p.type + u'|' + p.title + u'|' + p.text;
    if (key == holyricsLastKey_)
        return;
    holyricsLastKey_ = key;
    lyricsNow_ = p.now;
    applyLyrics();
}

void AppController::sendManualLyrics(const QString &text)
{
    church_.setLyricsOn(true);
    // holyricsLastKey_ is not touched, so the next poll of an unchanged slide does not replace
    // this text. Blank text makes applyLyrics() fade the layer out.
    lyricsNow_ = LyricsNow{text.trimmed(), QString(), false, false};
    applyLyrics();
}

void AppController::applyLyrics()
{
    const double now = mediaNow();
    const double length = lowerThirds().transition();
    const LyricsNow L = lyricsNow_;
    const double target = church_.lyricsOn() && !L.text.isEmpty() ? 1 : 0;
    writeOnAir([=](GraphicsState &g) {
        ChurchGraphics &c = g.church;
        // With no new text the old one is kept, so the layer fades out with its words still on it.
        if (!L.text.isEmpty()) {
            if (c.lyricsText != L.text) {
                // The former text is kept for the change only if the layer is visible, above 0.02;
                // otherwise stale words would show up beside the new ones.
                c.lyricsPrev = c.lyrics.value(now) > 0.02 ? c.lyricsText : QString();
                c.lyricsText = L.text;
                c.lyricsChanged = now;
            }
            c.lyricsTitle = L.title;
            c.lyricsIsReference = L.isReference;
            c.lyricsIsVerse = L.isVerse;
        }
        // The fade moves only when its target changes, so going from one slide to the next does
        // not restart it.
        if (c.lyrics.to != target)
            c.lyrics.go(target, now, length);
    });
}

// ---- the token --------------------------------------------------------------

void AppController::setHolyricsToken(const QString &token)
{
    ChurchSettings s = church_.settings();
    if (s.holyrics.token == token)
        return;
    s.holyrics.token = token;
    storeChurch(s);
}

// Every store of the church settings passes here: a new token goes to the
// key file, never to the state file or a project.
void AppController::keepHolyricsToken(const QString &token)
{
    // A show being loaded carries no token: it never clears the one kept.
    if (token == streamKeys_.value(tokenKey) || (loading_ && token.isEmpty()))
        return;
    if (token.isEmpty())
        streamKeys_.remove(tokenKey);
    else
        streamKeys_.insert(tokenKey, token);
    // Only a non-empty token gets here during a load, which means that the loaded state carried
    // it. restoreHolyricsToken() uses this mark to write the state file again.
    if (loading_)
        stateHeldToken_ = true;
    QString error;
    if (!StreamKeys::save(streamKeys_, &error))
        tellOperator(QStringLiteral("Não foi possível salvar o token do Holyrics: ") + error + u'.');
}

void AppController::restoreHolyricsToken()
{
    const QString stored = streamKeys_.value(tokenKey);
    // The key file wins over the settings whenever it holds a token; with none stored, the
    // settings stay as they are.
    if (!stored.isEmpty() && church_.settings().holyrics.token != stored) {
        ChurchSettings s = church_.settings();
        s.holyrics.token = stored;
        church_.setSettings(s);
    }
    // The state file read at start held the token: written again without it.
    if (std::exchange(stateHeldToken_, false))
        writeStateNow(true);
}

} // namespace tvx
