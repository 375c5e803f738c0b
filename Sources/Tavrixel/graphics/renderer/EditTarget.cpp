#include "graphics/renderer/EditTarget.h"

#include "church/ChurchGraphics.h"
#include "football/SportsState.h"
#include "graphics/renderer/GraphicsState.h"
#include "media/MediaGraphics.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {

struct TargetInfo {
    EditTarget target;
    const char *stored;
    const char *label;
    const char *page;
};

const TargetInfo infos[] = {
    {EditTarget::crawl, "crawl", "Letreiro", "gc"},
    {EditTarget::clock, "clock", "Relógio", "gc"},
    {EditTarget::logo, "logo", "Logo", "gc"},
    {EditTarget::lowerStyle, "lowerStyle", "Estilo de tarja", "gc"},
    {EditTarget::verse, "verse", "Versículo", "church"},
    {EditTarget::announce, "announce", "Avisos", "church"},
    {EditTarget::countdown, "countdown", "Contagem regressiva", "church"},
    {EditTarget::offering, "offering", "Ofertas", "church"},
    {EditTarget::lyrics, "lyrics", "Letras", "church"},
    {EditTarget::churchLook, "churchLook", "Visual da Igreja", "church"},
    {EditTarget::sponsors, "sponsors", "Patrocínio", "media"},
    {EditTarget::lframe, "lframe", "Tela em L", "media"},
};

const TargetInfo &info(EditTarget t)
{
    return *std::find_if(std::begin(infos), std::end(infos), [t](const TargetInfo &i) { return i.target == t; });
}

} // namespace

const std::vector<EditTarget> &allEditTargets()
{
    static const std::vector<EditTarget> all = [] {
        std::vector<EditTarget> v;
        for (const TargetInfo &i : infos)
            v.push_back(i.target);
        return v;
    }();
    return all;
}

QString storedValue(EditTarget target) { return QString::fromLatin1(info(target).stored); }

std::optional<EditTarget> editTargetFromStoredValue(const QString &text)
{
    for (const TargetInfo &i : infos)
        if (text == QLatin1String(i.stored))
            return i.target;
    return std::nullopt;
}

QString label(EditTarget target) { return QString::fromUtf8(info(target).label); }

QString editPage(EditTarget target) { return QString::fromLatin1(info(target).page); }

Fade editTestFade(std::optional<double> testStart, double duration)
{
    if (!testStart)
        return Fade{1, 1, 0, 0};
    return Fade{0, 1, *testStart, std::max(duration, 0.1)};
}

void freezeEditedLook(EditTarget which, const GraphicsState &source, GraphicsState &target)
{
    switch (which) {
    case EditTarget::crawl:
        target.global = source.global;
        target.crawlText = source.crawlText;
        target.crawlSpeed = source.crawlSpeed;
        break;
    case EditTarget::clock:
        target.global = source.global;
        target.clockSeconds = source.clockSeconds;
        break;
    case EditTarget::logo:
        target.global = source.global;
        target.logoPath = source.logoPath;
        break;
    case EditTarget::lowerStyle:
        target.lowerStyle = source.lowerStyle;
        break;
    case EditTarget::verse:
        target.church.edit().theme = source.church->theme;
        target.church.edit().versePlacement = source.church->versePlacement;
        break;
    case EditTarget::announce:
        target.church.edit().theme = source.church->theme;
        target.church.edit().announcements = source.church->announcements;
        target.church.edit().announceSeconds = source.church->announceSeconds;
        target.church.edit().announcePlacement = source.church->announcePlacement;
        break;
    case EditTarget::countdown:
        target.church.edit().theme = source.church->theme;
        target.church.edit().countdownSettings = source.church->countdownSettings;
        break;
    case EditTarget::offering:
        target.church.edit().theme = source.church->theme;
        target.church.edit().offeringSettings = source.church->offeringSettings;
        target.church.edit().offeringQR = source.church->offeringQR;
        break;
    case EditTarget::lyrics:
    case EditTarget::churchLook:
        target.church.edit().theme = source.church->theme;
        target.church.edit().lyricsStyle = source.church->lyricsStyle;
        break;
    case EditTarget::sponsors:
        target.media.edit().sponsorPaths = source.media->sponsorPaths;
        target.media.edit().sponsorSeconds = source.media->sponsorSeconds;
        target.media.edit().sponsorPlacement = source.media->sponsorPlacement;
        target.media.edit().sponsorLabel = source.media->sponsorLabel;
        target.media.edit().sponsorStyle = source.media->sponsorStyle;
        break;
    case EditTarget::lframe:
        target.media.edit().l = source.media->l;
        break;
    }
}

QString sampleLyric() { return QStringLiteral("Exemplo de letra na tela\nsegunda linha do refrão"); }

QString sampleVerseReference() { return QStringLiteral("João 3:16"); }

QString sampleVerseText()
{
    return QStringLiteral("Porque Deus amou o mundo de tal maneira que deu o seu Filho unigênito.");
}

namespace {

// A rotation restarts with the test; without one it runs from the edit's
// start unless it was already running.
void restartRotation(double &start, std::optional<double> testStart, double begun)
{
    if (testStart)
        start = *testStart;
    else if (start == 0)
        start = begun;
}

// A countdown already past gets the end it would have if started now.
void freshCountdownEnd(ChurchGraphics &church, const WallSeconds &wallNow)
{
    const double now = wallNow ? wallNow() : double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    if (church.countdownEnd >= now)
        return;
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(now * 1000)));
    church.countdownEnd = double(church.countdownSettings.endDate(from).toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

void showEditedGraphic(EditTarget which, GraphicsState &state, std::optional<double> testStart, double begun,
                       double duration, const MediaClock &clock, const WallSeconds &wallNow)
{
    const Fade test = editTestFade(testStart, duration);
    switch (which) {
    case EditTarget::crawl: {
        const double shown = state.crawl.value(clock.now());
        state.crawl = test;
        if (testStart)
            state.crawlStart = *testStart;
        else if (shown <= 0.01)
            state.crawlStart = begun;
        break;
    }
    case EditTarget::clock:
        state.clock = test;
        break;
    case EditTarget::logo:
        state.logo = test;
        break;
    case EditTarget::lowerStyle:
        break; // the studio preview stages the lower third itself
    case EditTarget::verse:
        state.church.edit().verse = test;
        if (state.church->verseText.isEmpty()) {
            state.church.edit().verseReference = sampleVerseReference();
            state.church.edit().verseText = sampleVerseText();
        }
        break;
    case EditTarget::announce:
        state.church.edit().announce = test;
        restartRotation(state.church.edit().announceStart, testStart, begun);
        break;
    case EditTarget::countdown:
        state.church.edit().countdown = test;
        freshCountdownEnd(state.church.edit(), wallNow);
        break;
    case EditTarget::offering:
        state.church.edit().offering = test;
        break;
    case EditTarget::lyrics:
    case EditTarget::churchLook:
        state.church.edit().lyrics = test;
        if (state.church->lyricsText.isEmpty())
            state.church.edit().lyricsText = sampleLyric();
        break;
    case EditTarget::sponsors:
        state.media.edit().sponsors = test;
        restartRotation(state.media.edit().sponsorStart, testStart, begun);
        break;
    case EditTarget::lframe:
        state.media.edit().lframe = test;
        restartRotation(state.media.edit().lStart, testStart, begun);
        break;
    }
}

Renderer::EditSpec editSpec(EditTarget target, double begun, double duration, const MediaClock &clock,
                            WallSeconds wallNow)
{
    const MediaClock *c = &clock;
    Renderer::EditSpec edit;
    edit.freeze = [target](const GraphicsState &source, GraphicsState &into) {
        freezeEditedLook(target, source, into);
    };
    edit.show = [target, begun, duration, c, wallNow = std::move(wallNow)](GraphicsState &state,
                                                                           std::optional<double> testStart) {
        showEditedGraphic(target, state, testStart, begun, duration, *c, wallNow);
    };
    return edit;
}

} // namespace tvx
