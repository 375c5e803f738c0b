// The controller's fields, lookups and the rules of applying a saved state.
#include "AppControllerTestAccess.h"
#include "controller/OutputsController.h"
#include "ControllerFixture.h"

#include "audio/AudioTestSupport.h"
#include "graphics/renderer/Renderer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

using namespace tvx;
using namespace tvx::test;

namespace {

// SetUp builds a fresh controller for each test through the fixture's start(). Tests change the
// controller's state and compare it with onAir(), a snapshot of what the renderer holds.
class Controller : public ::testing::Test, public ControllerFixture {
protected:
    void SetUp() override { start(); }
    GraphicsState onAir() const { return controller->renderer()->snapshot(); }

    // Puts the first rundown item on air the way a take leaves it.
    LowerThird takeFirst()
    {
        // Needs a rundown with at least one item, which the controller has after start(). The id
        // is set in the controller's state and the fade and title in the renderer, as later edits
        // are matched by that id. The fade has length 0, so the layer is fully shown at once.
        const LowerThird item = controller->lowerThirds().rundown().front();
        controller->lowerThirds().setOnAirID(item.id);
        controller->renderer()->write([&](GraphicsState &s) {
            s.lower.go(1, 0, 0);
            s.lowerTitle = item.title;
        });
        return item;
    }
};

// Sets the name alone; tests that need the id read it from the style itself.
LTStyle named(const QString &name)
{
    LTStyle style;
    style.name = name;
    return style;
}

TEST_F(Controller, StyleOfAnItemFallsThroughOwnDefaultFirstThenNew)
{
    const std::vector<LTStyle> styles{named("A"), named("B"), named("C")};
    controller->lowerThirds().setStyles(styles);
    LowerThird item;
    // `own` is the style the item asks for and `fallback` the show's default; either may be
    // missing or name a style that isn't in the list.
    struct Case {
        std::optional<QUuid> own, fallback;
        QString expected;
    };
    // The item's own style C wins over default B. An own id that isn't in the list, or none, gives
    // B. When neither id is found, the first style, A, is used.
    for (const Case &k : {Case{styles[2].id, styles[1].id, "C"}, Case{QUuid::createUuid(), styles[1].id, "B"},
                          Case{std::nullopt, styles[1].id, "B"}, Case{QUuid::createUuid(), QUuid::createUuid(), "A"},
                          Case{std::nullopt, std::nullopt, "A"}}) {
        item.styleID = k.own;
        controller->lowerThirds().setDefaultStyleID(k.fallback);
        EXPECT_EQ(controller->lowerThirdsController().style(item).name, k.expected);
    }
    // With no styles at all there is no first one either, so a newly made style answers.
    controller->lowerThirds().setStyles({});
    EXPECT_EQ(controller->lowerThirdsController().style(item).name, LTStyle().name);
}

TEST_F(Controller, RenamingTheItemOnAirChangesItOnAirWithoutANewFade)
{
    const LowerThird item = takeFirst();
    const Fade before = onAir().lower;
    // The list is copied, edited and set back. The item keeps its id, and that is how the
    // controller knows it as the one on air.
    std::vector<LowerThird> rundown = controller->lowerThirds().rundown();
    rundown.front().title = QStringLiteral("Novo nome");
    controller->lowerThirds().setRundown(rundown);
    EXPECT_EQ(onAir().lowerTitle, QStringLiteral("Novo nome"));
    // An unchanged target and start time show that the title was replaced inside the running fade;
    // a new take would have restarted it.
    EXPECT_EQ(onAir().lower.to, before.to);
    EXPECT_EQ(onAir().lower.start, before.start);
    EXPECT_EQ(onAir().lowerStyle.id, controller->lowerThirdsController().style(item).id);
}

TEST_F(Controller, RundownChangesWhileLoadingOrWithNothingOnAirLeaveTheAirAlone)
{
    takeFirst();
    // While this flag is set, a rundown change must not reach the renderer, although the item's id
    // is still the one on air.
    AppControllerTestAccess::loading(*controller) = true;
    std::vector<LowerThird> rundown = controller->lowerThirds().rundown();
    rundown.front().title = QStringLiteral("durante a carga");
    controller->lowerThirds().setRundown(rundown);
    AppControllerTestAccess::loading(*controller) = false;
    EXPECT_NE(onAir().lowerTitle, QStringLiteral("durante a carga"));

    // The flag is off again here, so the missing on-air id is what keeps this edit from the
    // renderer.
    controller->lowerThirds().setOnAirID(std::nullopt);
    rundown.front().title = QStringLiteral("fora do ar");
    controller->lowerThirds().setRundown(rundown);
    EXPECT_NE(onAir().lowerTitle, QStringLiteral("fora do ar"));
    // Staying off the air doesn't make the edit vanish: the project still counts as changed.
    EXPECT_TRUE(controller->project().dirty());
}

TEST_F(Controller, LayerFieldsGoOnAirAsTheyAreSet)
{
    controller->layers().setCrawlText(QStringLiteral("Letreiro"));
    controller->layers().setCrawlSpeed(60);
    controller->layers().setClockSeconds(true);
    controller->sdi().setPremultiplied(false);
    // The file doesn't exist. The path must reach the renderer's state all the same, as setting it
    // does not depend on the picture being readable.
    controller->layers().setLogoPath(QStringLiteral("/nao/existe.png"));
    const GraphicsState s = onAir();
    EXPECT_EQ(s.crawlText, QStringLiteral("Letreiro"));
    EXPECT_EQ(s.crawlSpeed, 60);
    EXPECT_TRUE(s.clockSeconds);
    EXPECT_FALSE(s.premultipliedOutput);
    EXPECT_EQ(s.logoPath, QStringLiteral("/nao/existe.png"));
}

TEST_F(Controller, ApplyTakesOutTheLowerThirdWhoseItemIsGone)
{
    const LowerThird item = takeFirst();
    // This state carries the present rundown, so the item on air is found again and must stay up,
    // with its fade still heading for 1.
    SavedState keeps;
    keeps.rundown = controller->lowerThirds().rundown();
    controller->apply(keeps);
    EXPECT_EQ(controller->lowerThirds().onAirID(), item.id);
    EXPECT_EQ(onAir().lower.to, 1);

    // Here the id on air isn't in the rundown. The layer must leave by a fade to 0 over the usual
    // transition time, not by a cut, and the id must be cleared.
    controller->apply(SavedState{});
    EXPECT_FALSE(controller->lowerThirds().onAirID().has_value());
    EXPECT_EQ(onAir().lower.to, 0);
    EXPECT_EQ(onAir().lower.duration, controller->lowerThirds().transition());
}

TEST_F(Controller, ApplyKeepsWhatRuns)
{
    // These values differ from the ones in use, so each check below can tell a setting that was
    // taken from one that was kept.
    SavedState state;
    state.lastModeID = 7;
    state.screen.width = 1280;
    state.stream.fps = 60;
    const auto modeBefore = controller->sdi().modeID();
    const ScreenSettings screenBefore = controller->screen().settings();
    const StreamSettings streamBefore = controller->stream().settings();

    // With all three outputs running, apply() must leave the mode, screen and stream settings in
    // use as they are.
    controller->sdi().setRunning(true);
    controller->screen().setRunning(true);
    controller->stream().setRecording(true);
    controller->apply(state);
    EXPECT_EQ(controller->sdi().modeID(), modeBefore);
    // The stored mode is taken even while the output runs; the mode in use alone is held back.
    EXPECT_EQ(AppControllerTestAccess::lastModeID(*controller), 7u);
    EXPECT_EQ(controller->screen().settings(), screenBefore);
    EXPECT_EQ(controller->stream().settings(), streamBefore);

    // The same state is applied again with everything stopped, and now each value must go through.
    // This shows that running was what blocked it before.
    controller->sdi().setRunning(false);
    controller->screen().setRunning(false);
    controller->stream().setRecording(false);
    controller->apply(state);
    EXPECT_EQ(controller->sdi().modeID(), 7u);
    EXPECT_EQ(controller->screen().settings().width, 1280);
    EXPECT_EQ(controller->stream().settings().fps, 60);
}

TEST_F(Controller, ApplyWithoutHolyricsTokenKeepsTheCurrentOne)
{
    // The port is set along with the token, so the test can see that the other settings are taken
    // even when the token is empty.
    const auto withToken = [](const QString &token) {
        SavedState s;
        s.church.holyrics.token = token;
        s.church.holyrics.port = 8092;
        return s;
    };
    const auto token = [&] { return controller->church().settings().holyrics.token; };
    controller->apply(withToken(QStringLiteral("segredo")));
    EXPECT_EQ(token(), QStringLiteral("segredo"));
    // An empty token in a saved state means that none was saved, not that it should be erased, so
    // the one in use stays. A token with text replaces it, as the last step shows.
    controller->apply(withToken(QString()));
    EXPECT_EQ(token(), QStringLiteral("segredo"));
    EXPECT_EQ(controller->church().settings().holyrics.port, 8092);
    controller->apply(SavedState{});
    EXPECT_EQ(token(), QStringLiteral("segredo"));
    controller->apply(withToken(QStringLiteral("outro")));
    EXPECT_EQ(token(), QStringLiteral("outro"));
}

TEST_F(Controller, ApplyOfAnEmptyShowClearsSelectionAndEditedStyle)
{
    SavedState empty;
    // Both lists are emptied by hand so that the test doesn't depend on what a new SavedState
    // holds.
    empty.rundown.clear();
    empty.styles.clear();
    controller->apply(empty);
    EXPECT_FALSE(controller->lowerThirds().selection().has_value());
    EXPECT_FALSE(controller->lowerThirds().editingStyleID().has_value());
}

TEST_F(Controller, NestedApplyLeavesLoadingSetAndRequestsNoSave)
{
    // Stands for an outer load that is still under way. apply() must put the flag back as it found
    // it: clearing it would let the rest of the outer load count as edits and ask for saves.
    AppControllerTestAccess::loading(*controller) = true;
    const int generation = controller->saveGeneration();
    controller->apply(SavedState{});
    EXPECT_TRUE(AppControllerTestAccess::loading(*controller));
    EXPECT_EQ(controller->saveGeneration(), generation);
    // Reset by hand, since the test set it and the controller is still to be torn down.
    AppControllerTestAccess::loading(*controller) = false;
}

// Without an SDI device the stored device and mode stay, so starting once
// without the device plugged in forgets neither.
TEST_F(Controller, StoredSdiDeviceAndModeSurviveWithoutADevice)
{
    SavedState state;
    state.lastDeviceName = QStringLiteral("UltraStudio 4K Mini");
    state.lastModeID = 0x48703330;
    controller->apply(state);
    // The steps of a start: look for devices, then choose a mode. With no device found, neither
    // may overwrite the stored name and mode.
    controller->outputsController().refreshDevices();
    controller->outputsController().pickDefaultMode();
    EXPECT_FALSE(controller->sdi().modeID().has_value()) << "no device: no mode in use";
    // currentState() is what would be saved, so it must give the remembered values although no
    // mode is in use.
    const SavedState snapshot = controller->currentState();
    EXPECT_EQ(snapshot.lastDeviceName, QStringLiteral("UltraStudio 4K Mini"));
    EXPECT_EQ(snapshot.lastModeID, 0x48703330u);
}

TEST_F(Controller, WithoutTheDeckLinkDriverTheStatusSaysSo)
{
    EXPECT_TRUE(controller->sdi().devices().empty());
    EXPECT_EQ(controller->sdi().status(), QStringLiteral("Driver Desktop Video não encontrado (só necessário para Blackmagic)."));
}

TEST_F(Controller, PublishedFieldsSignalTheirGroup)
{
    // Marked as changed before the counters are connected, so the signals counted come from the
    // three writes alone: two from the layers and one from SDI, which make three for the
    // controller.
    controller->project().setDirty(true);
    int layers = 0, any = 0, sdi = 0;
    QObject::connect(&controller->layers(), &LayersState::changed, [&] { ++layers; });
    QObject::connect(&controller->sdi(), &SdiState::changed, [&] { ++sdi; });
    QObject::connect(controller.get(), &AppController::changed, [&] { ++any; });
    controller->layers().setCrawlOn(true);
    controller->layers().setCrawlOn(true);
    controller->sdi().setKeyMode(KeyMode::internalKey);
    EXPECT_EQ(layers, 2) << "every write signals, also of an equal value";
    EXPECT_EQ(sdi, 1);
    EXPECT_EQ(any, 3);
}

TEST_F(Controller, ProjectTitleNamesTheOpenProjectAndItsChanges)
{
    EXPECT_EQ(controller->projectController().projectTitle(), QStringLiteral("Tavrixel — Sem projeto"));
    controller->project().setDirty(true);
    // Without a file the title shows no change mark, even when there are changes. With one, the
    // name appears without folder or extension, followed by "•" while changes are unsaved.
    EXPECT_EQ(controller->projectController().projectTitle(), QStringLiteral("Tavrixel — Sem projeto"));
    controller->project().setUrl(QUrl::fromLocalFile(QStringLiteral("/shows/Culto de domingo.tavrixel")));
    EXPECT_EQ(controller->projectController().projectTitle(), QStringLiteral("Tavrixel — Culto de domingo •"));
    controller->project().setDirty(false);
    EXPECT_EQ(controller->projectController().projectTitle(), QStringLiteral("Tavrixel — Culto de domingo"));
}

} // namespace

TEST_F(Controller, AMissingPictureIsToldToTheOperatorOnce)
{
    const QString missing = folder + QStringLiteral("/sumiu.png");
    EXPECT_TRUE(controller->renderer()->image(missing).isNull());
    // The message reaches the controller through the event loop, so it can't be seen before events
    // are processed.
    QCoreApplication::processEvents();
    ASSERT_TRUE(controller->errorMessage());
    EXPECT_EQ(*controller->errorMessage(), "Não foi possível ler a imagem sumiu.png: arquivo não encontrado")
        << "named as the lists name it, not by its whole path";

    // Cleared so that a repeated message would show. The second request for the same path again
    // gives a null image but must stay silent, or a renderer asking for each frame would flood the
    // operator.
    controller->setErrorMessage(std::nullopt);
    EXPECT_TRUE(controller->renderer()->image(missing).isNull());
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->errorMessage());
}

// The stings' player is the controller's own: quitting ends its thread, so
// nothing plays into the router once the engines are gone.
TEST_F(Controller, ShutdownStopsTheStingsPlayer)
{
    const QString sting = freshFolder(QStringLiteral("vinheta")) + QStringLiteral("/gol.wav");
    writeWav(sting, {sine(440, 0.3f, 48000), sine(440, 0.3f, 48000)}, 48000);
    // The result is false when playing has begun.
    ASSERT_FALSE(controller->footballController().playSound(sting, 1.0));
    // The thread names itself once it runs.
    QElapsedTimer named;
    named.start();
    // The name has 15 characters, the most that Linux keeps for a thread. The limit of two minutes
    // is there for slow machines; normally the loop ends after a few short sleeps.
    while (!threadNames().contains(QStringLiteral("tavrixel.vinhet")) && named.elapsed() < 120'000)
        QThread::msleep(5);
    EXPECT_TRUE(threadNames().contains(QStringLiteral("tavrixel.vinhet"))) << threadNames().join(QLatin1Char(' ')).toStdString();
    controller->shutdown();
    // Checked with no wait, so shutdown() has to return after the thread has ended, not merely ask
    // it to stop.
    EXPECT_FALSE(threadNames().contains(QStringLiteral("tavrixel.vinhet"))) << threadNames().join(' ').toStdString();
}
