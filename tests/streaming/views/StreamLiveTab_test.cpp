// The live tab, offscreen: source tiles, transition, the two big buttons and
// the destination rows, against a controller on a private state file.
#include "../../core/ControllerFixture.h"
#include "controller/StreamController.h"
#include "PixelProbe.h"

#include "streaming/monitor/StreamMonitor.h"
#include "streaming/views/DestinationStatusList.h"
#include "streaming/views/StreamLiveTab.h"
#include "streaming/views/StreamPreview.h"
#include "widgets/Tally.h"
#include "streaming/views/TileButton.h"
#include "widgets/LabeledSlider.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::test;

namespace {

// Joins the test framework with a running controller. The tests change the state through it or
// click the widgets, then compare the widgets with the state.
class StreamLiveTabTest : public ::testing::Test, public ControllerFixture {
protected:
    // Leaves three named sources with the first on air, and no destinations, which is what makes
    // the stream button refuse to start later on.
    void SetUp() override
    {
        start();
        advance(1);
        StreamSettings s = c().stream().settings();
        s.sources.clear();
        for (const char *name : {"Câmera 1", "Câmera 2", "Telão"}) {
            VideoSource v;
            v.name = name;
            s.sources.push_back(v);
        }
        s.programID = s.sources[0].id;
        s.destinations.clear();
        c().stream().setSettings(s);
    }
    AppController &c() { return *controller; }
    // Reads the current settings at each call, so after a removal the same index names another
    // source.
    const std::vector<VideoSource> &sources() { return c().stream().settings().sources; }

    // The fill of a tile, inside its border above the label, drawn with
    // the tab that hosts it (the glow of a tile is drawn by its host).
    QColor tileFill(TileButton *t)
    {
        // The tab has to be shown and its events processed before the tile has its final place.
        // mapTo then turns a point 6 pixels below the tile's top edge into tab coordinates.
        QWidget *tab = t->window();
        tab->resize(700, 900);
        tab->show();
        QCoreApplication::processEvents();
        return renderOver(*tab).pixelColor(t->mapTo(tab, QPoint(t->width() / 2, 6)));
    }
};

TEST_F(StreamLiveTabTest, TilesShowTheProgrammeAndThePreviewInTheirColours)
{
    StreamLiveTab tab(c().streamController());
    ASSERT_EQ(tab.tileCount(), 3);
    c().streamController().selectPreview(sources()[1].id);
    // The expected colour is the tint blended with the 236 grey that renderOver paints first. At
    // 0.92 opacity a channel of 0 becomes 236 × 0.08, about 19.
    const QColor onAir = over(withOpacity(Tally::onAir(), 0.92));
    const QColor ready = over(withOpacity(Tally::ready(), 0.92));
    const QColor other = over(withOpacity(standardGray(), 0.12));
    EXPECT_TRUE(near(tileFill(tab.tile(sources()[0].id)), onAir, 14));
    EXPECT_TRUE(near(tileFill(tab.tile(sources()[1].id)), ready, 14));
    EXPECT_TRUE(near(tileFill(tab.tile(sources()[2].id)), other));

    // A programme that names a removed source: the first source is on air.
    StreamSettings s = c().stream().settings();
    // A fresh id matches no source. The preview is cleared as well, so no tile is ready while the
    // fallback is checked.
    s.programID = QUuid::createUuid();
    s.previewID.reset();
    c().stream().setSettings(s);
    EXPECT_TRUE(near(tileFill(tab.tile(sources()[0].id)), onAir, 14));

    // Tapping a tile takes it with the configured transition.
    s = c().stream().settings();
    // A cut needs no time to run, so the result can be checked right after the click.
    s.transition = TransitionKind::cut;
    c().stream().setSettings(s);
    // The programme id set above was a random one. What moves to preview is therefore the source
    // that stood in for it, the first in the list, and not the id itself.
    tab.tile(sources()[2].id)->click();
    EXPECT_EQ(c().stream().settings().programID, sources()[2].id);
    EXPECT_TRUE(near(tileFill(tab.tile(sources()[2].id)), onAir, 14));
    // The source it replaced waits in preview.
    EXPECT_EQ(c().streamController().previewSourceID(), sources()[0].id);
    EXPECT_TRUE(near(tileFill(tab.tile(sources()[0].id)), ready, 14));
    EXPECT_TRUE(near(tileFill(tab.tile(sources()[1].id)), other));

    // Tiles follow the list.
    c().streamController().removeVideoSource(sources()[1].id);
    EXPECT_EQ(tab.tileCount(), 2);
    s = c().stream().settings();
    s.sources.clear();
    c().stream().setSettings(s);
    EXPECT_EQ(tab.tileCount(), 0);
}

TEST_F(StreamLiveTabTest, TheDurationShowsOnlyForAFade)
{
    StreamLiveTab tab(c().streamController());
    tab.cutChoice()->click();
    EXPECT_EQ(c().stream().settings().transition, TransitionKind::cut);
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false in both
    // cases here, because the tab has not been shown yet.
    EXPECT_TRUE(tab.duration()->isHidden());
    tab.fadeChoice()->click();
    EXPECT_EQ(c().stream().settings().transition, TransitionKind::fade);
    EXPECT_FALSE(tab.duration()->isHidden());
    EXPECT_EQ(tab.duration()->valueText(), "0.6 s");
    // The slider counts in whole steps; its last one stands for the longest fade, 2 seconds.
    tab.duration()->slider()->setValue(LabeledSlider::steps);
    EXPECT_DOUBLE_EQ(c().stream().settings().fadeSeconds, 2.0);

    // At the tab's narrowest the slider keeps a groove to drag, and its value shows.
    tab.resize(200, 700);
    tab.show();
    // The layout has to run before widths and positions mean anything.
    QCoreApplication::processEvents();
    EXPECT_GE(tab.duration()->slider()->width(), LabeledSlider::minimumSliderWidth);
    const QLabel *value = nullptr;
    // The value label is found by its text, which is "2.0 s" after the slider was moved to its
    // end.
    for (const QLabel *label : tab.duration()->findChildren<QLabel *>())
        if (label->text() == "2.0 s")
            value = label;
    ASSERT_NE(value, nullptr);
    // The label's geometry is relative to its parent, so its right edge is compared with the width
    // of the row and not with the tab's.
    EXPECT_LE(value->geometry().right(), tab.duration()->width());
}

TEST_F(StreamLiveTabTest, StoppingTheStreamAsksAndStoppingARecordingDoesNot)
{
    StreamLiveTab tab(c().streamController());
    EXPECT_EQ(tab.streamButton()->text(), "INICIAR TRANSMISSÃO");
    EXPECT_FALSE(tab.streamButton()->isOn());
    tab.streamButton()->click(); // no destination: refused with the reason
    EXPECT_FALSE(c().stream().live());
    EXPECT_EQ(c().errorMessage().value_or(""), "Ligue pelo menos um destino na aba Destinos.");

    // Set on the state directly, which goes past the controller's demand for a destination and
    // lets the button be tested in its on position.
    c().stream().setLive(true);
    EXPECT_EQ(tab.streamButton()->text(), "ENCERRAR TRANSMISSÃO");
    EXPECT_TRUE(tab.streamButton()->isOn());
    EXPECT_EQ(tab.streamButton()->tileStyle().tint, Tally::onAir());
    // The fixture answers the question with this value and records the title. With a refusal the
    // stream must stay live.
    confirmAnswer = false;
    tab.streamButton()->click();
    EXPECT_EQ(confirmations, QStringList{"Encerrar a transmissão?"});
    EXPECT_TRUE(c().stream().live());
    // The same click with a yes: this time the stream ends and the button goes back to its
    // starting text.
    confirmAnswer = true;
    tab.streamButton()->click();
    EXPECT_FALSE(c().stream().live());
    EXPECT_EQ(tab.streamButton()->text(), "INICIAR TRANSMISSÃO");

    // Emptied so that the check below speaks of the recording alone.
    confirmations.clear();
    c().stream().setRecording(true);
    EXPECT_EQ(tab.recordButton()->text(), "PARAR");
    EXPECT_TRUE(tab.recordButton()->isOn());
    tab.recordButton()->click();
    EXPECT_FALSE(c().stream().recording());
    EXPECT_TRUE(confirmations.isEmpty());
    EXPECT_EQ(tab.recordButton()->text(), "GRAVAR");
}

TEST_F(StreamLiveTabTest, VerticalMonitorOnlyWhileThatVersionIsNeeded)
{
    StreamLiveTab tab(c().streamController());
    // Hidden by its own flag, which can be read without showing the tab.
    EXPECT_TRUE(tab.verticalMonitor()->isHidden());
    c().stream().setShowVerticalPreview(true);
    EXPECT_FALSE(tab.verticalMonitor()->isHidden());
    c().stream().setShowVerticalPreview(false);
    EXPECT_TRUE(tab.verticalMonitor()->isHidden());
}

TEST_F(StreamLiveTabTest, DestinationRowsShowLightsStatusAndFigures)
{
    StreamSettings s = c().stream().settings();
    StreamDestination a = StreamDestination::make(StreamPlatform::youtube);
    StreamDestination b = StreamDestination::make(StreamPlatform::instagram);
    // One destination on and one off, to compare their rows side by side.
    b.enabled = false;
    s.destinations = {a, b};
    c().stream().setSettings(s);
    DestinationStatusList list(c().streamController());
    ASSERT_EQ(list.rowCount(), 2);
    // Finds a label by its object name inside the destination's row. The result is used without a
    // check, so the row and the name must exist.
    auto label = [&](const StreamDestination &d, const char *name) {
        return list.row(d.id)->findChild<QLabel *>(name);
    };
    EXPECT_EQ(label(a, "status")->text(), "Pronto");
    EXPECT_EQ(label(b, "status")->text(), "Desligado");
    EXPECT_EQ(label(b, "formato")->text(), "9:16");
    EXPECT_EQ(label(a, "formato")->text(), "16:9");

    // The light by state, sampled at its centre.
    QWidget *light = list.row(a.id)->findChild<QWidget *>("luz");
    // The light is drawn alone over the 236 grey, so a translucent colour has to be compared after
    // blending.
    auto lit = [&] { return renderOver(*light).pixelColor(4, 4); };
    // Before any state has arrived the light looks the same as idle.
    EXPECT_TRUE(near(lit(), over(secondaryLabel(light, 0.4))));
    // Idle is translucent and goes through the blend; the other colours are compared as they are.
    const std::pair<DestLight, QColor> lights[] = {
        {DestLight::idle, over(secondaryLabel(light, 0.4))}, {DestLight::connecting, QColor(255, 204, 0)},
        {DestLight::live, QColor(255, 59, 48)},              {DestLight::warning, QColor(255, 149, 0)},
        {DestLight::error, standardPurple()},
    };
    for (const auto &[state, colour] : lights) {
        c().stream().setDestState({{a.id, state}});
        EXPECT_TRUE(near(lit(), colour)) << int(state);
    }
    c().stream().setDestStatus({{a.id, QStringLiteral("No ar")}});
    EXPECT_EQ(label(a, "status")->text(), "No ar");

    // Figures: kbps only while live, drops only when there are some.
    c().streamMonitor().setSendFigures({{a.id, 5980.4}}, {{a.id, 0}}, {});
    EXPECT_TRUE(label(a, "kbps")->isHidden());
    EXPECT_TRUE(label(a, "descartes")->isHidden());
    c().stream().setLive(true);
    EXPECT_FALSE(label(a, "kbps")->isHidden());
    // Shown in whole numbers: 5980.4 becomes 5980.
    EXPECT_EQ(label(a, "kbps")->text(), "5980 kbps");
    c().streamMonitor().setSendFigures({{a.id, 6010}}, {{a.id, 3}}, {});
    EXPECT_EQ(label(a, "descartes")->text(), "3 desc.");
    EXPECT_FALSE(label(a, "descartes")->isHidden());
    // The stream is live, but this destination has no figure, so its label stays away.
    EXPECT_TRUE(label(b, "kbps")->isHidden());
    c().stream().setLive(false);

    // The switch, and the footer.
    EXPECT_EQ(list.upload()->text(), "Upload necessário: 6.2 Mbps");
    EXPECT_TRUE(list.fps()->isHidden());
    list.row(b.id)->findChild<QCheckBox *>()->click();
    EXPECT_TRUE(c().stream().settings().destinations[1].enabled);
    EXPECT_EQ(label(b, "status")->text(), "Pronto");
    // The figure is rounded to 30 and stays hidden until the pipeline is on, which is why it is
    // set first.
    c().streamMonitor().setFps(29.97);
    c().stream().setPipelineOn(true);
    EXPECT_FALSE(list.fps()->isHidden());
    EXPECT_EQ(list.fps()->text(), "30 quadros/s");
    c().stream().setPipelineOn(false);

    c().streamController().removeDestination(a.id);
    EXPECT_EQ(list.rowCount(), 1);
}

} // namespace
