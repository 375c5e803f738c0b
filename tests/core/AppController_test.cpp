// The controller's fields, lookups and the rules of applying a saved state.
#include "ControllerFixture.h"

#include "graphics/Renderer.h"

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

namespace {

class Controller : public ::testing::Test, public ControllerFixture {
protected:
    void SetUp() override { start(); }
    GraphicsState onAir() const { return controller->renderer()->snapshot(); }

    // Puts the first rundown item on air the way a take leaves it.
    LowerThird takeFirst()
    {
        const LowerThird item = controller->rundown().front();
        controller->setOnAirID(item.id);
        controller->renderer()->write([&](GraphicsState &s) {
            s.lower.go(1, 0, 0);
            s.lowerTitle = item.title;
        });
        return item;
    }
};

LTStyle named(const QString &name)
{
    LTStyle style;
    style.name = name;
    return style;
}

TEST_F(Controller, StyleOfAnItemFallsThroughOwnDefaultFirstThenNew)
{
    const std::vector<LTStyle> styles{named("A"), named("B"), named("C")};
    controller->setStyles(styles);
    LowerThird item;
    struct Case {
        std::optional<QUuid> own, fallback;
        QString expected;
    };
    for (const Case &k : {Case{styles[2].id, styles[1].id, "C"}, Case{QUuid::createUuid(), styles[1].id, "B"},
                          Case{std::nullopt, styles[1].id, "B"}, Case{QUuid::createUuid(), QUuid::createUuid(), "A"},
                          Case{std::nullopt, std::nullopt, "A"}}) {
        item.styleID = k.own;
        controller->setDefaultStyleID(k.fallback);
        EXPECT_EQ(controller->style(item).name, k.expected);
    }
    controller->setStyles({});
    EXPECT_EQ(controller->style(item).name, LTStyle().name);
}

TEST_F(Controller, RenamingTheItemOnAirChangesItOnAirWithoutANewFade)
{
    const LowerThird item = takeFirst();
    const Fade before = onAir().lower;
    std::vector<LowerThird> rundown = controller->rundown();
    rundown.front().title = QStringLiteral("Novo nome");
    controller->setRundown(rundown);
    EXPECT_EQ(onAir().lowerTitle, QStringLiteral("Novo nome"));
    EXPECT_EQ(onAir().lower.to, before.to);
    EXPECT_EQ(onAir().lower.start, before.start);
    EXPECT_EQ(onAir().lowerStyle.id, controller->style(item).id);
}

TEST_F(Controller, RundownChangesWhileLoadingOrWithNothingOnAirLeaveTheAirAlone)
{
    takeFirst();
    controller->loading = true;
    std::vector<LowerThird> rundown = controller->rundown();
    rundown.front().title = QStringLiteral("durante a carga");
    controller->setRundown(rundown);
    controller->loading = false;
    EXPECT_NE(onAir().lowerTitle, QStringLiteral("durante a carga"));

    controller->setOnAirID(std::nullopt);
    rundown.front().title = QStringLiteral("fora do ar");
    controller->setRundown(rundown);
    EXPECT_NE(onAir().lowerTitle, QStringLiteral("fora do ar"));
    EXPECT_TRUE(controller->projectDirty());
}

TEST_F(Controller, LayerFieldsGoOnAirAsTheyAreSet)
{
    controller->setCrawlText(QStringLiteral("Letreiro"));
    controller->setCrawlSpeed(60);
    controller->setClockSeconds(true);
    controller->setPremultiplied(false);
    controller->setLogoPath(QStringLiteral("/nao/existe.png"));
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
    SavedState keeps;
    keeps.rundown = controller->rundown();
    controller->apply(keeps);
    EXPECT_EQ(controller->onAirID(), item.id);
    EXPECT_EQ(onAir().lower.to, 1);

    controller->apply(SavedState{});
    EXPECT_FALSE(controller->onAirID().has_value());
    EXPECT_EQ(onAir().lower.to, 0);
    EXPECT_EQ(onAir().lower.duration, controller->transition());
}

TEST_F(Controller, ApplyKeepsWhatRuns)
{
    SavedState state;
    state.lastModeID = 7;
    state.screen.width = 1280;
    state.stream.fps = 60;
    const auto modeBefore = controller->modeID();
    const ScreenSettings screenBefore = controller->screenSettings();
    const StreamSettings streamBefore = controller->stream();

    controller->setRunning(true);
    controller->setScreenRunning(true);
    controller->setRecording(true);
    controller->apply(state);
    EXPECT_EQ(controller->modeID(), modeBefore);
    EXPECT_EQ(controller->lastModeID, 7u);
    EXPECT_EQ(controller->screenSettings(), screenBefore);
    EXPECT_EQ(controller->stream(), streamBefore);

    controller->setRunning(false);
    controller->setScreenRunning(false);
    controller->setRecording(false);
    controller->apply(state);
    EXPECT_EQ(controller->modeID(), 7u);
    EXPECT_EQ(controller->screenSettings().width, 1280);
    EXPECT_EQ(controller->stream().fps, 60);
}

TEST_F(Controller, ApplyWithoutHolyricsTokenKeepsTheCurrentOne)
{
    const auto withToken = [](const QString &token) {
        SavedState s;
        s.church.holyrics.token = token;
        s.church.holyrics.port = 8092;
        return s;
    };
    const auto token = [&] { return controller->church().holyrics.token; };
    controller->apply(withToken(QStringLiteral("segredo")));
    EXPECT_EQ(token(), QStringLiteral("segredo"));
    controller->apply(withToken(QString()));
    EXPECT_EQ(token(), QStringLiteral("segredo"));
    EXPECT_EQ(controller->church().holyrics.port, 8092);
    controller->apply(SavedState{});
    EXPECT_EQ(token(), QStringLiteral("segredo"));
    controller->apply(withToken(QStringLiteral("outro")));
    EXPECT_EQ(token(), QStringLiteral("outro"));
}

TEST_F(Controller, ApplyOfAnEmptyShowClearsSelectionAndEditedStyle)
{
    SavedState empty;
    empty.rundown.clear();
    empty.styles.clear();
    controller->apply(empty);
    EXPECT_FALSE(controller->selection().has_value());
    EXPECT_FALSE(controller->editingStyleID().has_value());
}

TEST_F(Controller, NestedApplyLeavesLoadingSetAndRequestsNoSave)
{
    controller->loading = true;
    const int generation = controller->saveGeneration();
    controller->apply(SavedState{});
    EXPECT_TRUE(controller->loading);
    EXPECT_EQ(controller->saveGeneration(), generation);
    controller->loading = false;
}

// Without an SDI device the stored device and mode stay, so starting once
// without the device plugged in forgets neither.
TEST_F(Controller, StoredSdiDeviceAndModeSurviveWithoutADevice)
{
    SavedState state;
    state.lastDeviceName = QStringLiteral("UltraStudio 4K Mini");
    state.lastModeID = 0x48703330;
    controller->apply(state);
    controller->refreshDevices();
    controller->pickDefaultMode();
    EXPECT_FALSE(controller->modeID().has_value()) << "no device: no mode in use";
    const SavedState snapshot = controller->currentState();
    EXPECT_EQ(snapshot.lastDeviceName, QStringLiteral("UltraStudio 4K Mini"));
    EXPECT_EQ(snapshot.lastModeID, 0x48703330u);
}

TEST_F(Controller, WithoutTheDeckLinkDriverTheStatusSaysSo)
{
    EXPECT_TRUE(controller->devices().empty());
    EXPECT_EQ(controller->status(), QStringLiteral("Driver Desktop Video não encontrado (só necessário para Blackmagic)."));
}

TEST_F(Controller, PublishedFieldsSignalTheirGroup)
{
    controller->setProjectDirty(true);
    int layers = 0, any = 0, sdi = 0;
    QObject::connect(controller.get(), &AppController::layersChanged, [&] { ++layers; });
    QObject::connect(controller.get(), &AppController::sdiChanged, [&] { ++sdi; });
    QObject::connect(controller.get(), &AppController::changed, [&] { ++any; });
    controller->setCrawlOn(true);
    controller->setCrawlOn(true);
    controller->setKeyMode(KeyMode::internalKey);
    EXPECT_EQ(layers, 2) << "every write signals, also of an equal value";
    EXPECT_EQ(sdi, 1);
    EXPECT_EQ(any, 3);
}

TEST_F(Controller, ProjectTitleNamesTheOpenProjectAndItsChanges)
{
    EXPECT_EQ(controller->projectTitle(), QStringLiteral("Tavrixel — Sem projeto"));
    controller->setProjectDirty(true);
    EXPECT_EQ(controller->projectTitle(), QStringLiteral("Tavrixel — Sem projeto"));
    controller->setProjectURL(QUrl::fromLocalFile(QStringLiteral("/shows/Culto de domingo.tavrixel")));
    EXPECT_EQ(controller->projectTitle(), QStringLiteral("Tavrixel — Culto de domingo •"));
    controller->setProjectDirty(false);
    EXPECT_EQ(controller->projectTitle(), QStringLiteral("Tavrixel — Culto de domingo"));
}

} // namespace

TEST_F(Controller, AMissingPictureIsToldToTheOperatorOnce)
{
    const QString missing = folder + QStringLiteral("/sumiu.png");
    EXPECT_TRUE(controller->renderer()->image(missing).isNull());
    QCoreApplication::processEvents();
    ASSERT_TRUE(controller->errorMessage());
    EXPECT_TRUE(controller->errorMessage()->contains(missing));

    controller->setErrorMessage(std::nullopt);
    EXPECT_TRUE(controller->renderer()->image(missing).isNull());
    QCoreApplication::processEvents();
    EXPECT_FALSE(controller->errorMessage());
}
