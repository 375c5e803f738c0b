/*
 * Describes the graphics that can be edited and builds the two callbacks that put one into a
 * graphics state. Freezing copies the edited look from a source state into a target state; showing
 * replaces the graphic's fade with a steady or a test one. The crawl, clock, logo and lower-third
 * style are handled here, while the other targets go to the `EditLook` entries whose page matches
 * the target's.
 */
#include "graphics/renderer/EditTarget.h"

#include "graphics/renderer/GraphicsState.h"

#include <algorithm>

namespace tvx {

namespace {

struct TargetInfo {
    EditTarget target;
    const char *stored;
    const char *label;
    const char *page;
};

// The row order is also the order `allEditTargets` returns. The stored and page texts are read as
// Latin-1, the labels as UTF-8.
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
    // The search result is dereferenced unchecked, so each target passed in must have its row in
    // `infos`.
    return *std::find_if(std::begin(infos), std::end(infos), [t](const TargetInfo &i) { return i.target == t; });
}

} // namespace

const std::vector<EditTarget> &allEditTargets()
{
    // Built on first use and never freed, so the reference stays valid even while other statics
    // are destroyed at exit.
    static const std::vector<EditTarget> &all = *new std::vector<EditTarget>([] {
        std::vector<EditTarget> v;
        for (const TargetInfo &i : infos)
            v.push_back(i.target);
        return v;
    }());
    return all;
}

QString storedValue(EditTarget target) { return QString::fromLatin1(info(target).stored); }

std::optional<EditTarget> editTargetFromStoredValue(const QString &text)
{
    // The match is exact and case-sensitive; an unknown text gives no target rather than a default
    // one.
    for (const TargetInfo &i : infos)
        if (text == QLatin1String(i.stored))
            return i.target;
    return std::nullopt;
}

QString label(EditTarget target) { return QString::fromUtf8(info(target).label); }

QString editPage(EditTarget target) { return QString::fromLatin1(info(target).page); }

Fade editTestFade(std::optional<double> testStart, double duration)
{
    // Without a test the value runs from 1 to 1, so the graphic stands fully shown. A test runs
    // from 0 to 1 and lasts at least 0.1, even when the duration given is zero or negative.
    if (!testStart)
        return Fade{1, 1, 0, 0};
    return Fade{0, 1, *testStart, std::max(duration, 0.1)};
}

void freezeEditedLook(EditTarget which, const GraphicsState &source, GraphicsState &target, const EditLooks &looks)
{
    switch (which) {
    case EditTarget::crawl:
        // The crawl, clock and logo share `global`, and it is copied whole: freezing one of them
        // also brings over the style of the other two.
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
    default:
        // Each look registered for the page is called, not just the first; one with no callback is
        // skipped, and a page without looks leaves the target as it was.
        for (const EditLook &look : looks)
            if (look.page == editPage(which) && look.freeze)
                look.freeze(which, source, target);
        break;
    }
}

void restartRotation(double &start, const EditStage &stage)
{
    // A test restarts the rotation at its own start. Otherwise a start of 0 counts as not yet
    // begun and takes the time editing began, while a rotation already running keeps its place.
    if (stage.testStart)
        start = *stage.testStart;
    else if (start == 0)
        start = stage.begun;
}

void showEditedGraphic(EditTarget which, GraphicsState &state, std::optional<double> testStart, double begun,
                       double duration, const MediaClock &clock, const WallSeconds &wallNow, const EditLooks &looks)
{
    const Fade test = editTestFade(testStart, duration);
    switch (which) {
    case EditTarget::crawl: {
        // Read before the fade is replaced below, as it tells whether the crawl was already
        // visible. If it was, its start is kept and the text does not jump; if not, the text
        // enters from the moment editing began.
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
    default: {
        const EditStage stage{testStart, begun, duration, &clock, wallNow};
        for (const EditLook &look : looks)
            if (look.page == editPage(which) && look.show)
                look.show(which, state, stage);
        break;
    }
    }
}

Renderer::EditSpec editSpec(EditTarget target, double begun, double duration, const MediaClock &clock,
                            WallSeconds wallNow, EditLooks looks)
{
    // The callbacks keep this pointer, so the clock must outlive the returned spec.
    const MediaClock *c = &clock;
    Renderer::EditSpec edit;
    // This callback copies `looks`, and the next one moves it away; built the other way round,
    // freezing would be left with a moved-from list.
    edit.freeze = [target, looks](const GraphicsState &source, GraphicsState &into) {
        freezeEditedLook(target, source, into, looks);
    };
    edit.show = [target, begun, duration, c, wallNow = std::move(wallNow),
                 looks = std::move(looks)](GraphicsState &state, std::optional<double> testStart) {
        showEditedGraphic(target, state, testStart, begun, duration, *c, wallNow, looks);
    };
    return edit;
}

} // namespace tvx
