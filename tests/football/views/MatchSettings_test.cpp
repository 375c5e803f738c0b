/*
 * Drives the match settings page through its own widgets and compares the result with the match
 * the controller holds. The tests write by spin box, slider binding or button text, then read back
 * through match() or the widget that shows the value. Edits made on a copied Match reach the view
 * only once setMatch hands them over.
 */
#include "football/views/desk_support.h"

#include "football/views/FootballMatchView.h"
#include "football/views/OfficialsEditor.h"
#include "widgets/LabeledSlider.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

using namespace tvx;

namespace {

class MatchSettings : public test::DeskFixture {
protected:
    void SetUp() override
    {
        DeskFixture::SetUp();
        view = std::make_unique<FootballMatchView>(c->footballController());
    }
    void TearDown() override
    {
        // The view goes first, while the controller it was built on still exists.
        view.reset();
        DeskFixture::TearDown();
    }
    std::unique_ptr<FootballMatchView> view;
};

} // namespace

TEST_F(MatchSettings, LengthsStayInRangeAndTheNoteFollows)
{
    struct Case {
        QSpinBox *box;
        int typed;
        qint64 stored;
    };
    const auto half = [&] { return match().halfLength; };
    // One case below and one above each range: half length keeps to 5..60 and extra time to 1..30,
    // so 70 is stored as 60 and 0 as 1.
    for (const Case &k : {Case{view->halfLength(), 2, 5}, Case{view->halfLength(), 70, 60},
                          Case{view->extraLength(), 0, 1}, Case{view->extraLength(), 45, 30}}) {
        k.box->setValue(k.typed);
        EXPECT_EQ(k.box == view->halfLength() ? half() : match().extraLength, k.stored) << k.typed;
    }
    view->halfLength()->setValue(45);
    view->extraLength()->setValue(15);
    EXPECT_EQ(view->clockNote()->text(), "2º tempo conta de 0 a 45; prorrogação de 0 a 15. Lances: 12' 2T.");
    // The box starts ticked, so one click turns the per-half clock off and the second half carries
    // on from the 45 minutes set above.
    click(view.get(), "Relógio zera a cada tempo (padrão Brasil)");
    EXPECT_FALSE(match().clockPerHalf);
    EXPECT_EQ(view->clockNote()->text(), "Contagem corrida: 2º tempo começa em 45:00.");
}

TEST_F(MatchSettings, PlacementOfTheChosenGraphic)
{
    EXPECT_EQ(view->target(), PlaceTarget::penalties);
    const Placement def = SportsTheme::defaultPlacement(PlaceTarget::penalties);
    EXPECT_DOUBLE_EQ(view->placementSlider(2)->sliderValue(), def.y) << "no stored placement shows the default";
    view->placeBinding(&Placement::scale).write(0.8);
    const Placement stored = match().theme.placements.value("penalties");
    EXPECT_DOUBLE_EQ(stored.scale, 0.8);
    EXPECT_DOUBLE_EQ(stored.y, def.y) << "the first move stores a whole placement";

    // A nullopt leaves x as it was. "Esquerda" then moves only x, so y stays 0.9 and the scale
    // stays 0.8 from the earlier write.
    view->set(std::nullopt, 0.9);
    click(view.get(), "Esquerda");
    Placement p = match().theme.placement(PlaceTarget::penalties);
    EXPECT_DOUBLE_EQ(p.x, 0.28);
    EXPECT_DOUBLE_EQ(p.y, 0.9);
    EXPECT_DOUBLE_EQ(p.scale, 0.8);
    // The default comes back by dropping the stored entry, not by storing a copy of the default
    // values.
    click(view.get(), "Padrão");
    EXPECT_FALSE(match().theme.placements.contains("penalties"));

    // On air to adjust: a panel once; the banner only with a logged event.
    click(view.get(), "Mostrar no ar para ajustar");
    EXPECT_EQ(c->football().sportsPanelOn(), SportsPanel::penalties);
    click(view.get(), "Mostrar no ar para ajustar");
    EXPECT_EQ(c->football().sportsPanelOn(), SportsPanel::penalties) << "pressing again keeps it on";
    view->setTarget(PlaceTarget::banner);
    click(view.get(), "Mostrar no ar para ajustar");
    EXPECT_FALSE(c->football().sportsBannerOn());
    // With automatic showing off, logging the card cannot raise the banner, so the click alone
    // accounts for it.
    c->football().setAutoShowEvents(false);
    c->footballController().addCard(Side::home, std::nullopt, false);
    click(view.get(), "Mostrar no ar para ajustar");
    EXPECT_TRUE(c->football().sportsBannerOn());
}

TEST_F(MatchSettings, RestoringTheLookKeepsPlacesAndSounds)
{
    // This copy doubles as the expected value after the reset.
    Match m = match();
    m.theme.placements.insert("stats", Placement{0.3, 0.4, 0.7});
    m.theme.goalSoundPath = "/sons/gol.wav";
    m.theme.bannerSeconds = 3;
    m.theme.accentColor = RGBA{0.1, 0.2, 0.3, 1};
    c->football().setMatch(m);
    click(view.get(), "Restaurar visual padrão");
    const SportsTheme &t = match().theme;
    EXPECT_EQ(t.placements, m.theme.placements);
    EXPECT_EQ(t.goalSoundPath, "/sons/gol.wav");
    EXPECT_EQ(t.bannerSeconds, SportsTheme().bannerSeconds);
    EXPECT_EQ(t.accentColor, SportsTheme().accentColor);
}

TEST_F(MatchSettings, OfficialsAreEditedById)
{
    Match m = match();
    m.officials.clear();
    c->football().setMatch(m);
    OfficialsEditor *refs = view->officials();
    EXPECT_EQ(refs->rowCount(), 0);
    click(view.get(), "Adicionar");  // the first is the referees'
    click(view.get(), "Adicionar");
    ASSERT_EQ(match().officials.size(), 2u);
    EXPECT_EQ(refs->rowCount(), 2);
    // Ids are copied before the removal because positions shift: the second official moves from
    // index 1 to 0.
    const QUuid first = match().officials[0].id;
    const QUuid second = match().officials[1].id;
    refs->field(second, &Official::name).write("Ana");
    EXPECT_EQ(match().officials[1].name, "Ana");
    EXPECT_EQ(match().officials[0].name, "");
    refs->remove(first);
    ASSERT_EQ(match().officials.size(), 1u);
    EXPECT_EQ(match().officials[0].id, second);
    const Match before = match();
    // The binding looks its entry up by id when used, so for a removed id a write is dropped and a
    // read gives an empty string.
    refs->field(first, &Official::role).write("VAR");
    EXPECT_EQ(match(), before) << "an entry that is gone takes no writes";
    EXPECT_EQ(refs->field(first, &Official::role)(), "");
}
