/*
 * Turns command-line arguments into a request for one picture, and paints that picture.
 * stillRequest parses the options, reads one JSON input and either decodes a graphics state
 * directly or has stateFromSaved build one from a saved state and the layers collected in a
 * StillTake. renderStill then draws the state into a transparent image. Layers are switched on
 * from time 0 of the media clock, apart from a banner delayed by a goal, so the requested time
 * decides how far each entry has got. Failures come back as nullopt with a Portuguese message in
 * the error string.
 */
#include "graphics/show/StillRender.h"

#include "core/FileError.h"

#include "church/ChurchGraphics.h"
#include "church/ChurchLook.h"
#include "church/OfferingQR.h"
#include "core/show/SavedState.h"
#include "football/SportsState.h"
#include "graphics/MediaFrameSource.h"
#include "graphics/renderer/Renderer.h"
#include "media/MediaGraphics.h"
#include "media/MediaSettings.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace tvx {

namespace {

// Tries the item's own style, then the saved default, then the first style in the list, and last
// the caller's fallback. An id that matches no style falls through to the next choice instead of
// failing. The result refers into `saved` or to `fallback`, so both must outlive its use.
const LTStyle &styleFor(const SavedState &saved, const LowerThird &item, LTStyle &fallback)
{
    auto byId = [&](const QUuid &id) -> const LTStyle * {
        auto it = std::find_if(saved.styles.begin(), saved.styles.end(), [&](const LTStyle &s) { return s.id == id; });
        return it == saved.styles.end() ? nullptr : &*it;
    };
    if (item.styleID)
        if (const LTStyle *s = byId(*item.styleID))
            return *s;
    if (saved.defaultStyleID)
        if (const LTStyle *s = byId(*saved.defaultStyleID))
            return *s;
    if (!saved.styles.empty())
        return saved.styles.front();
    return fallback;
}

// Reads the whole input, with "-" standing for standard input. `error` is written without a null
// check, so the caller must pass a valid pointer, as stillRequest does.
std::optional<QByteArray> readInput(const QString &path, QString *error)
{
    QFile file;
    bool opened = false;
    if (path == "-")
        opened = file.open(stdin, QIODevice::ReadOnly);
    else {
        file.setFileName(path);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        // Copied before any string is built, since later calls may change errno.
        const int err = errno;
        *error = QStringLiteral("Não foi possível abrir %1: %2.").arg(path, fileerror::reason(path, fileerror::Access::read, err));
        return std::nullopt;
    }
    return file.readAll();
}

// The church look as the settings push carries it, and the asked layers on.
void takeChurch(ChurchGraphics &c, const ChurchSettings &s, const StillTake &take, const QDateTime &wall,
                const std::function<void(Fade &)> &on)
{
    takeChurchLook(c, s);
    c.offeringSettings = s.offering;
    if (take.lyrics) {
        c.lyricsText = *take.lyrics;
        c.lyricsTitle = take.lyricsTitle;
        on(c.lyrics);
    }
    // Verses count from 1, so verse 1 is verses[0]. The lower bound is tested first, because a
    // zero or negative number must not reach the cast and the subtraction. A number past the end
    // leaves the layer off.
    if (take.verse && *take.verse >= 1 && size_t(*take.verse) <= s.verses.size()) {
        const Verse &card = s.verses[size_t(*take.verse - 1)];
        c.verseReference = card.reference;
        c.verseText = card.text;
        on(c.verse);
    }
    if (take.countdown) {
        const QDateTime from = wall.isValid() ? wall : QDateTime::currentDateTime();
        // The end is in seconds since the Unix epoch, on the wall clock: a countdown of 300 ends
        // 300 seconds after `wall`, or after the present moment when `wall` is not valid.
        c.countdownEnd = double(from.toMSecsSinceEpoch()) / 1000.0 + *take.countdown;
        on(c.countdown);
    }
    if (take.announcements)
        on(c.announce);
    if (take.offering) {
        // When refresh gives no image, offeringQR stays as it was and the layer is still switched
        // on.
        if (std::optional<QImage> qr = OfferingQR().refresh(s.offering))
            c.offeringQR = *qr;
        on(c.offering);
    }
}

// The saved media look, and the asked media layers brought in as the
// controller does from time 0.
void takeMedia(MediaGraphics &g, const SavedState &saved, const StillTake &take)
{
    const MediaSettings m = MediaSettings::fromJson(saved.media);
    g.takeLook(m, 0);
    const double anim = saved.match.theme.animSeconds;
    // A break switches the media fade on even when no media layer was asked for. The finite test
    // has to come before the clamp, which would pass NaN through; a saved fade of 90 seconds
    // becomes 60, and an infinite one becomes 0.
    if (take.media || take.breakEnd)
        g.fade.go(1, 0, std::isfinite(m.fadeSeconds) ? std::clamp(m.fadeSeconds, 0.0, 60.0) : 0.0);
    if (take.breakEnd) {
        g.countdownOn = true;
        // This end is on the media clock, as stillRequest works it out from the requested time,
        // unlike the church countdown, which ends on the wall clock.
        g.countdownEnd = *take.breakEnd;
    }
    if (take.lframe)
        g.showLFrame(true, 0, anim);
    if (take.sponsors)
        g.showSponsors(true, 0, anim);
}

// The one picture of a still render's media layer.
class StillPicture final : public MediaFrameSource {
public:
    explicit StillPicture(QImage picture) : picture_(std::move(picture)) {}
    // The time is ignored, so whatever moment is rendered shows the same picture.
    QImage currentFrame(double) override { return picture_; }

private:
    QImage picture_;
};

} // namespace

// Copies the saved settings first, then switches on the layers named in `take`. Numbers outside
// the rundown or the event list are skipped without a message here; stillRequest checks them
// beforehand so that the user hears of them.
GraphicsState stateFromSaved(const SavedState &saved, const StillTake &take, const QDateTime &wall)
{
    GraphicsState s;
    s.global = saved.global;
    s.crawlText = saved.crawlText;
    s.crawlSpeed = saved.crawlSpeed;
    s.logoPath = saved.logoPath;
    s.clockSeconds = saved.clockSeconds;
    s.premultipliedOutput = saved.premultiplied;
    // A negative saved transition counts as 0. The `on` helper uses this length for most layers,
    // while the ticker, the banner and the media layers take their own durations.
    const double length = std::max(saved.transition, 0.0);
    auto on = [&](Fade &fade) { fade.go(1, 0, length); };
    if (take.item && *take.item >= 1 && size_t(*take.item) <= saved.rundown.size()) {
        const LowerThird &item = saved.rundown[size_t(*take.item - 1)];
        LTStyle fallback;
        s.lowerTitle = item.title;
        s.lowerSubtitle = item.subtitle;
        s.lowerStyle = styleFor(saved, item, fallback);
        on(s.lower);
    }
    if (take.crawl) {
        s.crawlStart = 0;
        on(s.crawl);
    }
    if (take.clock)
        on(s.clock);
    if (take.logo)
        on(s.logo);
    // The state holds its own constant copy of the match, so this pointer does not depend on
    // `saved` staying alive.
    s.edit<SportsState>().match = std::make_shared<const Match>(saved.match);
    if (take.scorebug)
        on(s.edit<SportsState>().scorebug);
    if (take.panel) {
        s.edit<SportsState>().panelKind = *take.panel;
        on(s.edit<SportsState>().panel);
    }
    if (take.goal) {
        // As the goal action starts it: the scorebug style flashes the new
        // score when its pass hands over.
        s.edit<SportsState>().goalAnimStart = 0;
        // A still celebrates a goal of the home side only; the usage text promises the same.
        s.edit<SportsState>().goalAnimSide = Side::home;
        if (saved.match.theme.goalStyle == GoalAnimStyle::scorebug)
            s.edit<SportsState>().homeScoreAt = 2.1;
    }
    takeChurch(s.edit<ChurchGraphics>(), saved.church, take, wall, on);
    takeMedia(s.edit<MediaGraphics>(), saved, take);
    const SportsTheme &theme = saved.match.theme;
    if (take.ticker) {
        s.edit<SportsState>().tickerSegments = lineupTickerSegments(saved.match);
        s.edit<SportsState>().tickerStart = 0;
        s.edit<SportsState>().ticker.go(1, 0, tickerFadeSeconds(theme));
    }
    if (take.banner && *take.banner >= 1 && size_t(*take.banner) <= saved.match.events.size()) {
        s.edit<SportsState>().bannerData = eventBanner(saved.match, saved.match.events[size_t(*take.banner - 1)]);
        // Beside a goal the banner waits for the delay that the goal style asks for, so a render
        // at an early time may not show it yet. Without a goal it starts at 0.
        s.edit<SportsState>().banner.go(1, take.goal ? goalBannerDelay(theme.goalStyle) : 0, sportsEntrySeconds(theme));
    }
    return s;
}

// The options and defaults are spelled out by hand here, so a change to the parser or to the
// defaults in StillRequest needs the same change in this text.
QString stillUsage()
{
    return QStringLiteral(
        "Uso: tavrixel-render (--state ARQUIVO | --saved ARQUIVO [--take N] [--crawl] [--clock] [--logo]\n"
        "                      [--scorebug] [--goal] [--ticker] [--banner N] [--panel PAINEL]\n"
        "                      [--lyrics TEXTO [--lyrics-title TITULO]] [--verse N] [--countdown SEGUNDOS]\n"
        "                      [--announce] [--offering]\n"
        "                      [--media IMAGEM] [--lframe] [--sponsors] [--break SEGUNDOS])\n"
        "                     [--size LxA] [--time SEGUNDOS] [--wall AAAA-MM-DDTHH:MM:SS] -o SAIDA.png\n"
        "  --state   estado do grafismo em JSON (\"-\" lê da entrada padrão)\n"
        "  --saved   arquivo de estado ou de projeto; --take N coloca no ar a tarja N do roteiro (a partir de 1)\n"
        "            e --crawl, --clock, --logo ligam o letreiro, o relógio e o logo; --scorebug liga o placar\n"
        "            da partida e --goal comemora um gol do mandante no estilo do tema; --ticker liga a escalação\n"
        "            e --banner N a faixa do evento N da partida (a partir de 1; com --goal, quando o estilo a traz);\n"
        "            --panel põe no ar o painel intro, lineupHome, lineupAway, officials, crew, summary, penalties\n"
        "            ou stats; tudo entra no tempo 0\n"
        "            igreja: --lyrics põe o texto (linhas separadas por \\n) na camada de letras, --verse N o\n"
        "            versículo N da lista, --countdown a contagem com SEGUNDOS restantes, --announce os avisos\n"
        "            e --offering as ofertas no layout salvo, com o QR PIX\n"
        "  --size    tamanho da imagem (padrão 1920x1080)\n"
        "  --time    instante do relógio de mídia em segundos (padrão 10)\n"
        "  --wall    data e hora mostradas pelo relógio (padrão: agora)\n");
}

// Works in three stages: parse every option, check how the options fit together, then read and
// decode the input. Mistakes found in the first two stages are therefore reported before any file
// is opened. The first failure ends the work, and the output path is only stored, not tried.
std::optional<StillRequest> stillRequest(const QStringList &arguments, QString *error)
{
    QString dummy;
    // A caller may pass null; pointing at a local string lets the code below write its message
    // without testing.
    if (!error)
        error = &dummy;
    StillRequest request;
    QString statePath, savedPath;
    StillTake take;
    std::optional<double> breakSeconds;
    auto fail = [&](const QString &why) {
        *error = why;
        return std::nullopt;
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments[i];
        // Moves `i` onto the value, so the loop's own increment then steps past it. The next
        // argument is taken as it stands, which lets "-" and negative numbers through; nullopt
        // means that the arguments ran out.
        auto value = [&]() -> std::optional<QString> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        if (arg == "--crawl")
            take.crawl = true;
        else if (arg == "--clock")
            take.clock = true;
        else if (arg == "--logo")
            take.logo = true;
        else if (arg == "--scorebug")
            take.scorebug = true;
        else if (arg == "--goal")
            take.goal = true;
        else if (arg == "--announce")
            take.announcements = true;
        else if (arg == "--offering")
            take.offering = true;
        else if (arg == "--ticker")
            take.ticker = true;
        else if (arg == "--lframe")
            take.lframe = true;
        else if (arg == "--sponsors")
            take.sponsors = true;
        else if (arg == "--state" || arg == "--saved" || arg == "--take" || arg == "--banner" || arg == "--size"
                 || arg == "--time" || arg == "--wall" || arg == "-o" || arg == "--output" || arg == "--panel"
                 || arg == "--lyrics" || arg == "--lyrics-title" || arg == "--verse" || arg == "--countdown"
                 || arg == "--media" || arg == "--break") {
            const auto v = value();
            if (!v)
                return fail(QStringLiteral("Falta o valor de %1.").arg(arg));
            if (arg == "--state")
                statePath = *v;
            else if (arg == "--saved")
                savedPath = *v;
            else if (arg == "--panel") {
                // Names must match exactly, including case, and come from the enum's own table, so
                // a panel added there is accepted here as well.
                for (const auto &[panel, name] : enumNames<SportsPanel>())
                    if (*v == QLatin1String(name))
                        take.panel = panel;
                if (!take.panel)
                    return fail(QStringLiteral("Painel desconhecido: %1").arg(*v));
            } else if (arg == "--take" || arg == "--banner") {
                bool ok = false;
                const int n = v->toInt(&ok);
                if (!ok || n < 1)
                    return fail(QStringLiteral("%1 espera um número a partir de 1.").arg(arg));
                (arg == "--take" ? take.item : take.banner) = n;
            } else if (arg == "--lyrics") {
                // A backslash followed by the letter n, two characters as typed in a shell,
                // becomes one real line break.
                take.lyrics = QString(*v).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            } else if (arg == "--lyrics-title") {
                take.lyricsTitle = *v;
            } else if (arg == "--verse") {
                bool ok = false;
                const int n = v->toInt(&ok);
                if (!ok || n < 1)
                    return fail(QStringLiteral("--verse espera um número a partir de 1."));
                take.verse = n;
            } else if (arg == "--media") {
                take.media = true;
                request.mediaPicture = *v;
            } else if (arg == "--break") {
                bool ok = false;
                const double t = v->toDouble(&ok);
                if (!ok || !std::isfinite(t))
                    return fail(QStringLiteral("--break espera um número de segundos."));
                // Kept aside because --time may still follow; the end is worked out after the
                // loop.
                breakSeconds = t;
            } else if (arg == "--countdown") {
                bool ok = false;
                const double t = v->toDouble(&ok);
                if (!ok || !std::isfinite(t))
                    return fail(QStringLiteral("--countdown espera um número de segundos."));
                take.countdown = t;
            } else if (arg == "--size") {
                // Built once and never destroyed, so no destructor runs at exit. Five digits
                // always fit an int, and the range test below does the real limiting: 99999x10
                // matches the pattern but is refused for its width.
                static const QRegularExpression &form = *new QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
                const auto m = form.match(*v);
                const int w = m.hasMatch() ? m.captured(1).toInt() : 0;
                const int h = m.hasMatch() ? m.captured(2).toInt() : 0;
                if (w < 1 || h < 1 || w > 8192 || h > 8192)
                    return fail(QStringLiteral("--size espera LARGURAxALTURA entre 1 e 8192."));
                request.size = QSize(w, h);
            } else if (arg == "--time") {
                bool ok = false;
                const double t = v->toDouble(&ok);
                if (!ok || !std::isfinite(t))
                    return fail(QStringLiteral("--time espera um número de segundos."));
                request.time = t;
            } else if (arg == "--wall") {
                request.wallTime = QDateTime::fromString(*v, Qt::ISODate);
                if (!request.wallTime.isValid())
                    return fail(QStringLiteral("--wall espera AAAA-MM-DDTHH:MM:SS."));
            } else {
                // Only -o and --output should get this far. An option added to the list above
                // without a branch of its own would have its value stored as the output path.
                request.output = *v;
            }
        } else {
            return fail(QStringLiteral("Opção desconhecida: %1").arg(arg));
        }
    }
    // The two sides are equal when both paths are missing or both are given, so one comparison
    // refuses either case.
    if (statePath.isEmpty() == savedPath.isEmpty())
        return fail(QStringLiteral("Indique --state ou --saved (um dos dois)."));
    if (request.output.isEmpty())
        return fail(QStringLiteral("Indique o arquivo de saída com -o."));

    if ((take.media || take.lframe || take.sponsors || breakSeconds) && savedPath.isEmpty())
        return fail(QStringLiteral("As camadas de mídia vêm de um estado salvo (--saved)."));
    // With --time 10 and --break 90 the break ends at 100, and the picture shows 90 seconds left,
    // whichever option came first.
    if (breakSeconds)
        take.breakEnd = request.time + *breakSeconds;

    const auto bytes = readInput(statePath.isEmpty() ? savedPath : statePath, error);
    if (!bytes)
        return std::nullopt;
    json::Issues issues;
    if (!statePath.isEmpty()) {
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &parseError);
        // A failed parse gives a null document, which is not an object either, so this one test
        // covers broken JSON as well as a top-level array.
        if (!doc.isObject())
            return fail(QStringLiteral("%1 não é um objeto JSON.").arg(statePath));
        request.state = GraphicsState::fromJson(doc.object(), &issues);
    } else {
        const auto saved = SavedState::decode(*bytes, &issues);
        if (!saved)
            return fail(QStringLiteral("%1 não pôde ser lido: %2").arg(savedPath, issues.reasons.join("; ")));
        // stateFromSaved would quietly leave the layer out, so a number past the end of the list
        // is turned into an error here, where the list's length is known. The events and verses
        // below get the same treatment.
        if (take.item && size_t(*take.item) > saved->rundown.size())
            return fail(QStringLiteral("O roteiro tem %1 tarjas; não há a tarja %2.")
                            .arg(saved->rundown.size())
                            .arg(*take.item));
        if (take.banner && size_t(*take.banner) > saved->match.events.size())
            return fail(QStringLiteral("A partida tem %1 eventos; não há o evento %2.")
                            .arg(saved->match.events.size())
                            .arg(*take.banner));
        if (take.verse && size_t(*take.verse) > saved->church.verses.size())
            return fail(QStringLiteral("A lista tem %1 versículos; não há o versículo %2.")
                            .arg(saved->church.verses.size())
                            .arg(*take.verse));
        // The countdown and the clock read one moment.
        if (take.countdown && !request.wallTime.isValid())
            request.wallTime = QDateTime::currentDateTime();
        request.state = stateFromSaved(*saved, take, request.wallTime);
    }
    return request;
}

// Paints the request at its own size and returns the image. If the image cannot be created, the
// null image is returned before the renderer is touched, so callers should test for it.
QImage renderStill(Renderer &renderer, const StillRequest &request)
{
    QImage image(request.size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    // A new QImage has uninitialised pixels; without this fill, whatever the layers leave
    // uncovered would show garbage.
    image.fill(Qt::transparent);
    // Remembered so that the renderer can be given its own source back after the draw.
    MediaFrameSource *const before = renderer.mediaSource();
    // Declared outside the block below because the renderer is given a pointer to the picture
    // inside it, and that must stay valid until the draw is over.
    std::optional<StillPicture> picture;
    if (!request.mediaPicture.isEmpty()) {
        picture.emplace(renderer.image(request.mediaPicture));
        renderer.setMediaSource(&*picture);
    }
    renderer.draw(image, request.state, request.time, request.wallTime);
    // The picture dies with this function, so leaving it set would give the renderer a dangling
    // pointer. Without a media picture the source was never changed and needs no restoring.
    if (picture)
        renderer.setMediaSource(before);
    return image;
}

} // namespace tvx
