/*
 * Describes the graphics that can be edited and connects them to the renderer's edit hooks. One
 * table supplies the stored text, label and page of each target, and the lookups in both
 * directions read it. editSpec() packs two callbacks: freeze copies a target's settings from one
 * state to another, and show overwrites its fade so that it is visible or plays a test entrance.
 * Settings and fades are kept apart: freezing touches no fade, and showing changes no look.
 */
#include "graphics/EditTarget.h"

#include "graphics/GraphicsState.h"

#include <algorithm>

namespace tvx {

namespace {

struct TargetInfo {
    EditTarget target;
    const char *stored;
    const char *label;
    const char *page;
};

// The order here is the order allEditTargets() returns. The stored text is matched exactly, case
// included, so changing one makes text saved under the old spelling come back as nullopt.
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

// Precondition: the target has a row in infos, because the search result is dereferenced directly.
// A new target therefore needs its row before any of the lookups below is called with it.
const TargetInfo &info(EditTarget t)
{
    return *std::find_if(std::begin(infos), std::end(infos), [t](const TargetInfo &i) { return i.target == t; });
}

} // namespace

const std::vector<EditTarget> &allEditTargets()
{
    // Built from the table on the first call and then kept, so the returned reference stays valid
    // for later use.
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

// Labels hold accented letters and are read as UTF-8; the stored and page texts are plain ASCII,
// for which Latin-1 is enough.
QString label(EditTarget target) { return QString::fromUtf8(info(target).label); }

QString editPage(EditTarget target) { return QString::fromLatin1(info(target).page); }

Fade editTestFade(std::optional<double> testStart, double duration)
{
    if (!testStart)
        return Fade{1, 1, 0, 0};
    // The floor keeps a test from having zero length: a duration of 0 gives 0.1, while 0.5 stays
    // 0.5.
    return Fade{0, 1, *testStart, std::max(duration, 0.1)};
}

// Copies only what the chosen target is drawn from and leaves the rest of the destination alone.
// Some settings are shared: crawl, clock and logo each bring the whole of global, and the church
// targets each bring the theme, so freezing one of them also carries that shared part for its
// neighbours.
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
        target.church.theme = source.church.theme;
        target.church.versePlacement = source.church.versePlacement;
        break;
    case EditTarget::announce:
        target.church.theme = source.church.theme;
        target.church.announcements = source.church.announcements;
        target.church.announceSeconds = source.church.announceSeconds;
        target.church.announcePlacement = source.church.announcePlacement;
        break;
    case EditTarget::countdown:
        target.church.theme = source.church.theme;
        target.church.countdownSettings = source.church.countdownSettings;
        break;
    case EditTarget::offering:
        target.church.theme = source.church.theme;
        target.church.offeringSettings = source.church.offeringSettings;
        target.church.offeringQR = source.church.offeringQR;
        break;
    case EditTarget::lyrics:
    case EditTarget::churchLook:
        target.church.theme = source.church.theme;
        target.church.lyricsStyle = source.church.lyricsStyle;
        break;
    case EditTarget::sponsors:
        target.media.sponsorPaths = source.media.sponsorPaths;
        target.media.sponsorSeconds = source.media.sponsorSeconds;
        target.media.sponsorPlacement = source.media.sponsorPlacement;
        target.media.sponsorLabel = source.media.sponsorLabel;
        target.media.sponsorStyle = source.media.sponsorStyle;
        break;
    case EditTarget::lframe:
        target.media.l = source.media.l;
        break;
    }
}

void showEditedGraphic(EditTarget which, GraphicsState &state, std::optional<double> testStart, double begun,
                       double duration, const MediaClock &clock)
{
    const Fade test = editTestFade(testStart, duration);
    switch (which) {
    case EditTarget::crawl: {
        // Read before the fade is replaced below, since afterwards the crawl's earlier visibility
        // is lost.
        const double shown = state.crawl.value(clock.now());
        state.crawl = test;
        // A test restarts the crawl at the test's start. Without one, a crawl that was practically
        // invisible starts at begun, while one already showing keeps its crawlStart, so its text
        // does not jump when editing opens.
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
        state.church.verse = test;
        break;
    case EditTarget::announce:
        state.church.announce = test;
        break;
    case EditTarget::countdown:
        state.church.countdown = test;
        break;
    case EditTarget::offering:
        state.church.offering = test;
        break;
    // Both targets are previewed through the lyrics, the same pairing freezeEditedLook() uses.
    case EditTarget::lyrics:
    case EditTarget::churchLook:
        state.church.lyrics = test;
        break;
    case EditTarget::sponsors:
        state.media.sponsors = test;
        break;
    case EditTarget::lframe:
        state.media.lframe = test;
        break;
    }
}

Renderer::EditSpec editSpec(EditTarget target, double begun, double duration, const MediaClock &clock)
{
    // The show callback keeps this pointer, so the clock must outlive the returned spec. The other
    // values are captured by copy.
    const MediaClock *c = &clock;
    Renderer::EditSpec edit;
    edit.freeze = [target](const GraphicsState &source, GraphicsState &into) {
        freezeEditedLook(target, source, into);
    };
    edit.show = [target, begun, duration, c](GraphicsState &state, std::optional<double> testStart) {
        showEditedGraphic(target, state, testStart, begun, duration, *c);
    };
    return edit;
}

} // namespace tvx
