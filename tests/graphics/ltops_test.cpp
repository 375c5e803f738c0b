/*
 * Drives lower thirds, the crawl, the logo and the clock through an AppController and checks two
 * sides of an operation: the model (rundown, selection, on-air id, styles, layer flags) and the
 * renderer's snapshot. Time moves only through advance(), so a delayed bring-in or automatic out
 * can run only there, and the timing tests step just short of a due time and then just past it.
 * With the transition of 0.5 s, a take over a visible item fades it for 0.35 s and brings the next
 * one in at 0.4 s. idAt() reads the rundown as it stands at the call, so after an edit the same
 * index can name another item.
 */
#include "AppControllerTestAccess.h"
#include "ChurchControllerTestAccess.h"
#include "church/ChurchGraphics.h"
#include "football/SportsState.h"
#include "ltops_support.h"

#include "graphics/renderer/EditTarget.h"

using namespace tvx;
using tvx::test::ControllerFixture;

class LowerThirdOps : public ControllerFixture {};

// With the layer empty there is nothing to fade out first, so the fade-in starts at the very
// instant of the take and lasts the whole 0.5 s transition. Selection moves from A to B in the
// same call.
TEST_F(LowerThirdOps, TakeWithNothingShowingBringsTheItemInAtOnceAndAdvances)
{
    rundownOf(3);
    c->lowerThirdsController().takeLowerThird();
    EXPECT_EQ(c->lowerThirds().onAirID(), idAt(0));
    const GraphicsState s = onAir();
    EXPECT_EQ(s.lowerTitle, "A");
    EXPECT_EQ(s.lowerSubtitle, "cargo A");
    EXPECT_DOUBLE_EQ(s.lower.to, 1);
    EXPECT_DOUBLE_EQ(s.lower.start, now());
    EXPECT_DOUBLE_EQ(s.lower.duration, 0.5);
    EXPECT_EQ(c->lowerThirds().selection(), idAt(1));
}

// The generation count must stay put as well: later actions void delayed work by moving it on, so
// a take that does nothing must not cancel something still pending.
TEST_F(LowerThirdOps, TakeWithNothingSelectedChangesNothing)
{
    rundownOf(2);
    c->lowerThirds().setSelection(std::nullopt);
    const quint64 gen = AppControllerTestAccess::lowerGeneration(*c).count();
    c->lowerThirdsController().takeLowerThird();
    EXPECT_FALSE(c->lowerThirds().onAirID());
    EXPECT_EQ(AppControllerTestAccess::lowerGeneration(*c).count(), gen);
    EXPECT_DOUBLE_EQ(onAir().lower.to, 0);
}

// The take of B only starts A's fade-out. Until the bring-in runs, A remains the on-air id and its
// text stays in the snapshot, so the model and the picture agree during the fade.
TEST_F(LowerThirdOps, TakeWhileAnotherIsVisibleFadesItOutFirst)
{
    rundownOf(3);
    c->lowerThirdsController().takeLowerThird(); // A, selection moves to B
    advance(1);
    const double takeAt = now();
    c->lowerThirdsController().takeLowerThird(); // B
    GraphicsState s = onAir();
    EXPECT_DOUBLE_EQ(s.lower.to, 0);
    EXPECT_NEAR(s.lower.duration, 0.35, 1e-9); // 0.7 x transition
    EXPECT_EQ(c->lowerThirds().onAirID(), idAt(0));
    EXPECT_EQ(c->lowerThirds().selection(), idAt(2)); // advanced at the take, not at the bring-in

    // 0.39 s is 78 steps of 0.005 s, just before the bring-in is due at 0.4 s; the next 0.02 s
    // carry the clock to 0.41 s, just after it.
    advance(0.39);
    EXPECT_EQ(onAir().lowerTitle, "A");
    advance(0.02); // 0.7 x 0.5 + 0.05 = 0.4 s after the take
    s = onAir();
    EXPECT_EQ(c->lowerThirds().onAirID(), idAt(1));
    EXPECT_EQ(s.lowerTitle, "B");
    EXPECT_DOUBLE_EQ(s.lower.to, 1);
    // The bring-in starts its fade at the step in which the timer fires, so the tolerance is a
    // little more than one 0.005 s step.
    EXPECT_NEAR(s.lower.start, takeAt + 0.4, 0.006);
}

// Counting from B's take: B would come in at 0.4 s, C is taken at 0.1 s and so is due at 0.5 s.
// The check at 0.45 s lies after B's time and before C's, and the one at 0.55 s after both.
TEST_F(LowerThirdOps, TwoTakesWithinTheFadeOutBringOnlyTheSecond)
{
    rundownOf(3);
    c->lowerThirds().setAutoAdvance(false);
    c->lowerThirdsController().takeLowerThird(); // A
    advance(1);
    c->lowerThirds().setSelection(idAt(1));
    c->lowerThirdsController().takeLowerThird(); // B, pending
    advance(0.1);
    c->lowerThirds().setSelection(idAt(2));
    c->lowerThirdsController().takeLowerThird(); // C, pending; B's bring-in is void
    advance(0.35);
    EXPECT_EQ(onAir().lowerTitle, "A") << "B must never come in";
    EXPECT_EQ(c->lowerThirds().onAirID(), idAt(0));
    advance(0.1);
    EXPECT_EQ(onAir().lowerTitle, "C");
    EXPECT_EQ(c->lowerThirds().onAirID(), idAt(2));
}

// The item is already the one on air, so the take skips the fade-out. The new fade starts from the
// current value, 1, and goes to 1, which leaves the picture steady.
TEST_F(LowerThirdOps, RetakingTheItemOnAirIsImmediateWithoutADip)
{
    rundownOf(2);
    c->lowerThirds().setAutoAdvance(false);
    c->lowerThirdsController().takeLowerThird();
    advance(1);
    c->lowerThirdsController().takeLowerThird();
    const GraphicsState s = onAir();
    EXPECT_DOUBLE_EQ(s.lower.from, 1);
    EXPECT_DOUBLE_EQ(s.lower.to, 1);
    EXPECT_EQ(c->lowerThirds().onAirID(), idAt(0));
}

// Going out clears the on-air id at once although the layer is still visible. Taking the same item
// then no longer counts as a retake: it waits the usual 0.4 s, and 0.41 s is just past that.
TEST_F(LowerThirdOps, TakeDuringAnOutFadeWaitsLikeADifferentItem)
{
    rundownOf(2);
    c->lowerThirds().setAutoAdvance(false);
    c->lowerThirdsController().takeLowerThird();
    advance(1);
    c->lowerThirdsController().outLowerThird();
    advance(0.2); // still visible
    c->lowerThirdsController().takeLowerThird();
    EXPECT_FALSE(c->lowerThirds().onAirID());
    EXPECT_DOUBLE_EQ(onAir().lower.to, 0);
    advance(0.41);
    EXPECT_EQ(c->lowerThirds().onAirID(), idAt(0));
}

// The delay is 0.7 x transition + 0.05 s, so a transition of 0 still leaves 0.05 s, or 10 steps.
// In that gap the layer is already at 0 while A is still the on-air id.
TEST_F(LowerThirdOps, ZeroTransitionStillDelaysTheBringInBrieflyAndFadesJump)
{
    rundownOf(2);
    c->lowerThirds().setTransition(0);
    c->lowerThirdsController().takeLowerThird();
    EXPECT_DOUBLE_EQ(onAir().lower.value(now()), 1);
    c->lowerThirdsController().takeLowerThird(); // B over a visible A
    EXPECT_DOUBLE_EQ(onAir().lower.value(now()), 0);
    EXPECT_EQ(c->lowerThirds().onAirID(), idAt(0));
    advance(0.05);
    EXPECT_EQ(c->lowerThirds().onAirID(), idAt(1));
}

// The automatic out is counted from the bring-in, as transition plus hold: 0.5 + 5 = 5.5 s. Checks
// at 5.49 s and 5.51 s sit on either side of it.
TEST_F(LowerThirdOps, AutomaticOutLeavesOnTimeAndIsVoidedByLaterActions)
{
    rundownOf(3);
    c->lowerThirds().setAutoAdvance(false);
    c->lowerThirds().setAutoOut(5);
    c->lowerThirdsController().takeLowerThird();
    advance(5.49);
    EXPECT_EQ(c->lowerThirds().onAirID(), idAt(0));
    advance(0.02); // transition + autoOut = 5.5 s
    EXPECT_FALSE(c->lowerThirds().onAirID());
    EXPECT_DOUBLE_EQ(onAir().lower.to, 0);
    EXPECT_EQ(onAir().lowerTitle, "A") << "the layer fades out showing what it showed";

    // A new take voids the previous item's automatic out.
    c->lowerThirdsController().takeLowerThird(); // A again, out in 5.5 s
    // Three seconds is before A's out is due, so A is still on air when B is taken and its timer
    // is still waiting to be voided.
    advance(3);
    c->lowerThirds().setSelection(idAt(1));
    c->lowerThirdsController().takeLowerThird(); // B after the fade-out: its own out is 0.4 + 5.5 s away
    // Six seconds have now passed since A was taken again, beyond its automatic out, while B has
    // been taken for only three.
    advance(3);
    EXPECT_EQ(c->lowerThirds().onAirID(), idAt(1)) << "A's automatic out must not take B out";
    // This makes 5.95 s since B's take, just past the 0.4 + 5.5 = 5.9 s at which B's own out is
    // due.
    advance(2.95);
    EXPECT_FALSE(c->lowerThirds().onAirID());
}

// The test sets no automatic out and so relies on the default being zero, which means the item
// stays until someone takes it out.
TEST_F(LowerThirdOps, AutomaticOutAtZeroNeverFires)
{
    rundownOf(1);
    c->lowerThirdsController().takeLowerThird();
    advance(40);
    EXPECT_EQ(c->lowerThirds().onAirID(), idAt(0));
}

// Two reasons for the selection to stay where it is: the taken item is the last one, with no wrap
// to the start, or automatic advance is off.
TEST_F(LowerThirdOps, AutoAdvanceStopsAtTheEnd)
{
    rundownOf(2);
    c->lowerThirds().setSelection(idAt(1));
    c->lowerThirdsController().takeLowerThird();
    EXPECT_EQ(c->lowerThirds().selection(), idAt(1));
    c->lowerThirds().setAutoAdvance(false);
    c->lowerThirds().setSelection(idAt(0));
    c->lowerThirdsController().takeLowerThird();
    EXPECT_EQ(c->lowerThirds().selection(), idAt(0));
}

TEST_F(LowerThirdOps, ClearAllCancelsAPendingTakeAndTakesEveryLayerOut)
{
    rundownOf(2);
    c->lowerThirdsController().takeLowerThird(); // A
    c->lowerThirdsController().toggleCrawl();
    c->lowerThirdsController().toggleLogo();
    c->lowerThirdsController().toggleClock();
    advance(1);
    // B's bring-in is due 0.4 s from here, so the full second after clearAll() would let it run if
    // the clear had not voided it.
    c->lowerThirdsController().takeLowerThird(); // B pending
    c->clearAll();
    advance(1);
    EXPECT_FALSE(c->lowerThirds().onAirID());
    EXPECT_FALSE(c->layers().crawlOn());
    EXPECT_FALSE(c->layers().logoOn());
    EXPECT_FALSE(c->layers().clockOn());
    const GraphicsState s = onAir();
    EXPECT_EQ(s.lowerTitle, "A") << "the pending bring-in must do nothing";
    for (const Fade &f : {s.lower, s.crawl, s.logo, s.clock})
        EXPECT_DOUBLE_EQ(f.value(now()), 0);
}

// The verse count must move on by exactly one even though no verse was taken here, since that step
// is what voids delayed verse work. The flags drop at once, while the fades need the second that
// follows to reach 0.
TEST_F(LowerThirdOps, ClearAllTakesTheOtherDomainsOff)
{
    c->footballController().toggleScorebug();
    c->media().setSponsorsOn(true);
    c->church().setLyricsOn(true);
    c->church().setCountdownOn(true);
    const quint64 verseGen = ChurchControllerTestAccess::verseGeneration(c->churchController()).count();
    c->clearAll();
    EXPECT_FALSE(c->football().scorebugOn());
    EXPECT_FALSE(c->media().sponsorsOn());
    EXPECT_FALSE(c->church().lyricsOn());
    EXPECT_FALSE(c->church().countdownOn());
    EXPECT_EQ(ChurchControllerTestAccess::verseGeneration(c->churchController()).count(), verseGen + 1);
    advance(1);
    const GraphicsState s = onAir();
    EXPECT_DOUBLE_EQ(s.part<SportsState>().scorebug.value(now()), 0);
    EXPECT_DOUBLE_EQ(s.part<ChurchGraphics>().lyrics.value(now()), 0);
}

// The out comes while B is waiting. It must cancel the bring-in as well as leave A fading, or B
// would appear 0.4 s after the operator cleared the layer.
TEST_F(LowerThirdOps, OutVoidsAPendingBringIn)
{
    rundownOf(2);
    c->lowerThirdsController().takeLowerThird();
    advance(1);
    c->lowerThirdsController().takeLowerThird();
    c->lowerThirdsController().outLowerThird();
    advance(1);
    EXPECT_FALSE(c->lowerThirds().onAirID());
    EXPECT_EQ(onAir().lowerTitle, "A");
}

// An edit to the on-air item reaches the picture as text only. The fade's start time is compared
// because a restarted fade would show as a flicker on air.
TEST_F(LowerThirdOps, RenamingTheItemOnAirChangesTheTitleWithoutAFade)
{
    rundownOf(1);
    c->lowerThirdsController().takeLowerThird();
    advance(1);
    const Fade before = onAir().lower;
    auto items = c->lowerThirds().rundown();
    items[0].title = "Novo";
    c->lowerThirds().setRundown(items);
    EXPECT_EQ(onAir().lowerTitle, "Novo");
    EXPECT_DOUBLE_EQ(onAir().lower.start, before.start);
}

// ---- rundown edits ---------------------------------------------------------

TEST_F(LowerThirdOps, AddItemLandsAfterTheSelectionWithItsStyle)
{
    rundownOf(2);
    const QUuid styleId = c->lowerThirds().styles()[1].id;
    // The rundown is changed by editing a copy and setting it back whole, which keeps the items'
    // ids and with them the selection.
    auto items = c->lowerThirds().rundown();
    items[0].styleID = styleId;
    c->lowerThirds().setRundown(items);
    c->lowerThirdsController().addItem();
    ASSERT_EQ(c->lowerThirds().rundown().size(), 3u);
    // This refers into the controller's rundown, so it is read before the next addItem() changes
    // that list.
    const LowerThird &added = c->lowerThirds().rundown()[1];
    EXPECT_EQ(added.title, "Nome");
    EXPECT_EQ(added.subtitle, "Cargo / Função");
    EXPECT_EQ(added.styleID, styleId);
    EXPECT_EQ(c->lowerThirds().selection(), added.id);

    // Without a selection there is no position and no style to follow: the item goes to the end
    // and carries no style of its own.
    c->lowerThirds().setSelection(std::nullopt);
    c->lowerThirdsController().addItem();
    EXPECT_EQ(c->lowerThirds().rundown().back().id, *c->lowerThirds().selection());
    EXPECT_FALSE(c->lowerThirds().rundown().back().styleID);
}

// The copy needs an id of its own, because selection and on-air state are told apart by id. It
// becomes the selection, and with nothing selected the call leaves the rundown as it is.
TEST_F(LowerThirdOps, DuplicateCopiesTheSelectedItemRightAfterIt)
{
    rundownOf(2);
    c->lowerThirdsController().duplicateSelected();
    ASSERT_EQ(c->lowerThirds().rundown().size(), 3u);
    EXPECT_EQ(c->lowerThirds().rundown()[1].title, "A");
    EXPECT_NE(c->lowerThirds().rundown()[1].id, idAt(0));
    EXPECT_EQ(c->lowerThirds().selection(), c->lowerThirds().rundown()[1].id);
    c->lowerThirds().setSelection(std::nullopt);
    c->lowerThirdsController().duplicateSelected();
    EXPECT_EQ(c->lowerThirds().rundown().size(), 3u);
}

// After a delete the selection goes to the item that moved into the freed index, or to the one
// before when the last was deleted. An emptied rundown leaves no selection.
TEST_F(LowerThirdOps, DeleteMovesTheSelectionAndTakesOutTheItemOnAir)
{
    rundownOf(3);
    c->lowerThirds().setAutoAdvance(false);
    c->lowerThirdsController().takeLowerThird(); // A on air
    c->lowerThirdsController().deleteSelected(); // A
    EXPECT_FALSE(c->lowerThirds().onAirID());
    EXPECT_DOUBLE_EQ(onAir().lower.to, 0);
    EXPECT_EQ(c->lowerThirds().selection(), idAt(0)); // B, now at index 0
    c->lowerThirds().setSelection(idAt(1));
    c->lowerThirdsController().deleteSelected(); // C, the last
    EXPECT_EQ(c->lowerThirds().selection(), idAt(0));
    c->lowerThirdsController().deleteSelected(); // the only one
    EXPECT_TRUE(c->lowerThirds().rundown().empty());
    EXPECT_FALSE(c->lowerThirds().selection());
    c->lowerThirdsController().deleteSelected(); // nothing selected: nothing happens
}

// ---- style edits -----------------------------------------------------------

TEST_F(LowerThirdOps, AddStyleCopiesTheEditedStyleUnderANewName)
{
    // Cutting the list to three fixes the expected name: the fourth style is called "Estilo 4".
    // The copy takes the edited style's looks but not its id.
    std::vector<LTStyle> three(c->lowerThirds().styles().begin(), c->lowerThirds().styles().begin() + 3);
    c->lowerThirds().setStyles(three);
    c->lowerThirds().setEditingStyleID(three[1].id);
    c->lowerThirdsController().addStyle();
    ASSERT_EQ(c->lowerThirds().styles().size(), 4u);
    const LTStyle &added = c->lowerThirds().styles().back();
    EXPECT_EQ(added.name, "Estilo 4");
    EXPECT_NE(added.id, three[1].id);
    EXPECT_EQ(added.template_, three[1].template_);
    EXPECT_EQ(c->lowerThirds().editingStyleID(), added.id);
}

// Items, the default and the editing choice all refer to a style by id, so the delete has to clear
// each reference or they would point at nothing.
TEST_F(LowerThirdOps, DeletingTheEditedStyleFreesItsItemsAndTheDefault)
{
    rundownOf(3);
    const QUuid gone = c->lowerThirds().styles()[1].id;
    auto items = c->lowerThirds().rundown();
    items[0].styleID = gone;
    items[2].styleID = gone;
    c->lowerThirds().setRundown(items);
    c->lowerThirds().setDefaultStyleID(gone);
    c->lowerThirds().setEditingStyleID(gone);
    c->lowerThirdsController().deleteEditingStyle();
    for (const LTStyle &s : c->lowerThirds().styles())
        EXPECT_NE(s.id, gone);
    for (const LowerThird &i : c->lowerThirds().rundown())
        EXPECT_FALSE(i.styleID);
    EXPECT_FALSE(c->lowerThirds().defaultStyleID());
    EXPECT_EQ(c->lowerThirds().editingStyleID(), c->lowerThirds().styles().front().id);
    // With neither its own style nor a default, an item resolves to the first in the list.
    EXPECT_EQ(c->lowerThirdsController().style(c->lowerThirds().rundown()[0]).id, c->lowerThirds().styles().front().id);
}

// Since the first style is the final fallback for items, the list must not become empty, and the
// delete is refused when one is left.
TEST_F(LowerThirdOps, TheLastStyleCannotBeDeleted)
{
    c->lowerThirds().setStyles({LTStyle()});
    c->lowerThirds().setEditingStyleID(c->lowerThirds().styles().front().id);
    c->lowerThirdsController().deleteEditingStyle();
    EXPECT_EQ(c->lowerThirds().styles().size(), 1u);
}

// Presets are matched by name. Renaming one makes that name missing, so restoring appends it and
// keeps the renamed style; a second restore finds the names present and adds nothing.
TEST_F(LowerThirdOps, RestorePresetsAddsOnlyMissingNames)
{
    std::vector<LTStyle> styles = LTStyle::presets();
    styles[2].name = "Meu estilo";
    c->lowerThirds().setStyles(styles);
    c->lowerThirdsController().restorePresets();
    ASSERT_EQ(c->lowerThirds().styles().size(), 6u);
    EXPECT_EQ(c->lowerThirds().styles().back().name, LTStyle::presetNames()[2]);
    c->lowerThirdsController().restorePresets();
    EXPECT_EQ(c->lowerThirds().styles().size(), 6u);
}

// The preview replaces A on the layer without being a rundown item, hence no on-air id. Its fade
// starts from 0 although the layer stood at 1, and its text comes from the selected item, or from
// sample text when there is none.
TEST_F(LowerThirdOps, PreviewOfTheEditedStyleFadesInFromNothing)
{
    rundownOf(2);
    c->lowerThirds().setAutoAdvance(false);
    c->lowerThirdsController().takeLowerThird();
    advance(1);
    LTStyle edited = c->lowerThirds().styles()[3];
    c->lowerThirds().setEditingStyleID(edited.id);
    c->lowerThirdsController().previewEditingStyle();
    GraphicsState s = onAir();
    EXPECT_FALSE(c->lowerThirds().onAirID());
    EXPECT_EQ(s.lowerStyle, edited);
    EXPECT_EQ(s.lowerTitle, "A");
    EXPECT_DOUBLE_EQ(s.lower.from, 0);
    EXPECT_DOUBLE_EQ(s.lower.to, 1);

    c->lowerThirds().setSelection(std::nullopt);
    c->lowerThirdsController().previewEditingStyle();
    s = onAir();
    EXPECT_EQ(s.lowerTitle, "Nome de Exemplo");
    EXPECT_EQ(s.lowerSubtitle, "Cargo de exemplo");
    advance(60);
    EXPECT_DOUBLE_EQ(onAir().lower.value(now()), 1) << "no automatic out for the preview";
}

// ---- crawl, logo and clock -------------------------------------------------

TEST_F(LowerThirdOps, CrawlRestartsOnlyFromFullyOff)
{
    // crawlStart is the time the scrolling is measured from. It is renewed only when the layer has
    // fully faded out; switching on again 0.2 s into the fade-out keeps it, so the text does not
    // jump back.
    c->lowerThirdsController().toggleCrawl();
    EXPECT_TRUE(c->layers().crawlOn());
    EXPECT_DOUBLE_EQ(onAir().crawlStart, now());
    const double firstStart = now();
    advance(3);
    c->lowerThirdsController().toggleCrawl(); // off
    advance(0.2);     // still fading out
    c->lowerThirdsController().toggleCrawl(); // on again: carries on
    EXPECT_DOUBLE_EQ(onAir().crawlStart, firstStart);
    c->lowerThirdsController().toggleCrawl();
    advance(2);
    c->lowerThirdsController().toggleCrawl(); // from fully out: starts again
    EXPECT_DOUBLE_EQ(onAir().crawlStart, now());
    advance(1);
    // An explicit restart renews the start time even while the crawl is visible, and leaves it on.
    c->lowerThirdsController().restartCrawl();
    EXPECT_DOUBLE_EQ(onAir().crawlStart, now());
    EXPECT_TRUE(c->layers().crawlOn());
}

TEST_F(LowerThirdOps, LogoAndClockFollowTheirFlags)
{
    c->lowerThirdsController().toggleLogo();
    c->lowerThirdsController().toggleClock();
    EXPECT_TRUE(c->layers().logoOn());
    EXPECT_TRUE(c->layers().clockOn());
    advance(1);
    EXPECT_DOUBLE_EQ(onAir().logo.value(now()), 1);
    EXPECT_DOUBLE_EQ(onAir().clock.value(now()), 1);
    // Only the logo is switched off, which shows that the two fades are independent.
    c->lowerThirdsController().toggleLogo();
    advance(1);
    EXPECT_DOUBLE_EQ(onAir().logo.value(now()), 0);
    EXPECT_DOUBLE_EQ(onAir().clock.value(now()), 1);
}

TEST_F(LowerThirdOps, ImageChooserReturnsWhatThePanelGives)
{
    QString asked;
    c->imageChooser = [&](const QString &message) -> std::optional<QString> {
        asked = message;
        return std::nullopt;
    };
    EXPECT_FALSE(c->chooseImage("Escolha um PNG com transparência"));
    EXPECT_EQ(asked, "Escolha um PNG com transparência");
}

// ---- one operation, one write ------------------------------------------------

TEST_F(LowerThirdOps, EachOperationReachesTheAirInOneWrite)
{
    // An edit that copies nothing sees every write once: a count of them.
    int writes = 0;
    // Leaves the count running only while the operation does: dropEdit() takes the callback away
    // again, so the staging of the next case is not observed.
    const auto writesDuring = [&](const std::function<void()> &operation) {
        writes = 0;
        c->renderer()->beginEdit({[&writes](const GraphicsState &, GraphicsState &) { ++writes; }, {}}, 0.5);
        operation();
        c->renderer()->dropEdit();
        return writes;
    };
    const auto lt = [this]() -> LowerThirdsController & { return c->lowerThirdsController(); };
    // stage prepares the controller uncounted; operation is the part that must cost one write.
    struct Case {
        const char *name;
        std::function<void()> stage;
        std::function<void()> operation;
    };
    // The cases share one controller, so each starts from what the previous one left. Nothing here
    // calls advance(), so no delayed bring-in can add a write to a count.
    const Case cases[] = {
        {"apagar o estilo de três itens, um no ar",
         [&] {
             // Three items, the style list and the picture on air all change with this delete;
             // sent on one by one they would be several writes, with half-changed states on air in
             // between.
             rundownOf(3);
             const QUuid gone = c->lowerThirds().styles()[1].id;
             auto items = c->lowerThirds().rundown();
             for (LowerThird &item : items)
                 item.styleID = gone;
             c->lowerThirds().setRundown(items);
             c->lowerThirds().setEditingStyleID(gone);
             lt().takeLowerThird();
         },
         [&] { lt().deleteEditingStyle(); }},
        {"restaurar três estilos padrão",
         [&] {
             rundownOf(1);
             lt().takeLowerThird();
             c->lowerThirds().setStyles({c->lowerThirds().styles().front()});
         },
         [&] { lt().restorePresets(); }},
        {"apagar o item no ar",
         [&] {
             rundownOf(2);
             lt().takeLowerThird();
             // The take moved the selection on to the second item, so it is put back on the one
             // just taken before the delete.
             c->lowerThirds().setSelection(idAt(0));
         },
         [&] { lt().deleteSelected(); }},
        {"limpar tudo", [&] { lt().toggleCrawl(); }, [&] { lt().clear(); }},
    };
    for (const Case &k : cases) {
        k.stage();
        EXPECT_EQ(writesDuring(k.operation), 1) << k.name;
    }
}
